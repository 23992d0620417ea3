/*
 * Turns each dialog call into a DialogRequest and gets its answer from the installed hook or,
 * without one, from a Qt dialog. The message functions differ in how they fill the request and
 * share Ask; InputQuery and FileDialog::Execute test for the hook themselves, because their Qt
 * side is not a message box. The hook is the one piece of state shared by all of them. FileDialog
 * adds its own questions about overwriting and creating, which go back through MessageDlg and so
 * reach the hook too.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "platform/base/fs.h"
#include "platform/base/installed_hook.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace ui {
namespace {

base::TInstalledHook<DialogHook>& InstalledHook() {
  // A local static is built on first use, so the hook can be set at any point of start-up.
  static base::TInstalledHook<DialogHook> hook;
  return hook;
}

// Returns a copy, so a hook that installs another one while it runs does not destroy itself.
DialogHook Hook() { return InstalledHook().Get(); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string CaptionOf(MsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return ApplicationTitle();
  }
}

QMessageBox::Icon IconOf(MsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

// Shows a Qt message box with our buttons, each answering its modal result.
int RunBox(const DialogRequest& r) {
  // The box starts without buttons; they are added below so that their pointers can be matched to
  // results.
  QMessageBox box(IconOf(r.type), Q(r.caption), Q(r.text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  const struct {
    MsgDlgButtons bit;
    QMessageBox::StandardButton button;
    int result;
  } kButtons[] = {
      {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
      {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
      {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
      {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
  };
  std::vector<std::pair<QAbstractButton*, int>> answers;
  for (const auto& b : kButtons) {
    if (r.buttons & b.bit) answers.push_back({box.addButton(b.button), b.result});
  }
  // A mask that matches no row, such as 0, still gets a button to close the box with.
  if (answers.empty()) answers.push_back({box.addButton(QMessageBox::Ok), mrOk});
  // MessageDlg passes -1, -1, which leaves the placement to Qt.
  if (r.x >= 0 && r.y >= 0) box.move(r.x, r.y);
  box.exec();
  for (const auto& [button, result] : answers) {
    if (box.clickedButton() == button) return result;
  }
  // Reached when the box closed without one of the listed buttons. The mildest answer on offer is
  // taken: mbYesNoCancel gives mrCancel, mbYesNo gives mrNo, mbOK gives mrOk.
  return (r.buttons & mbCancel) ? mrCancel : (r.buttons & mbNo) ? mrNo : mrOk;
}

int Ask(DialogRequest& request) {
  // The request is passed by mutable reference, so what the hook writes into it is visible to the
  // caller.
  if (const DialogHook hook = Hook()) return hook(request);
  return RunBox(request);
}

std::string StripExt(const std::string& ext) {
  // Skips the leading stars and dots only: "*.txt" and ".txt" give "txt", ".tar.gz" gives
  // "tar.gz", and "*.*" gives an empty string, meaning no default extension.
  size_t i = 0;
  while (i < ext.size() && (ext[i] == '*' || ext[i] == '.')) ++i;
  return ext.substr(i);
}

}  // namespace

void SetDialogHook(DialogHook hook) { InstalledHook().Set(std::move(hook)); }

// result is left untouched when there is no hook, so the caller must test the return value first.
bool AskHook(DialogRequest& request, int& result) {
  const DialogHook hook = Hook();
  if (!hook) return false;
  result = hook(request);
  return true;
}

// The unnamed parameter is the help context, which has no effect here.
int MessageDlgPos(const std::string& text, MsgDlgType type, MsgDlgButtons buttons, int, int x, int y) {
  DialogRequest request;
  request.kind = DialogRequest::Message;
  request.type = type;
  request.caption = CaptionOf(type);
  request.text = text;
  request.buttons = buttons;
  request.x = x;
  request.y = y;
  return Ask(request);
}

int MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons, int help_context) {
  return MessageDlgPos(text, type, buttons, help_context, -1, -1);
}

void ShowMessage(const std::string& text) {
  // kind and buttons keep their defaults, a Message with a single OK.
  DialogRequest request;
  request.type = mtCustom;
  request.caption = ApplicationTitle();
  request.text = text;
  Ask(request);
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  DialogRequest request;
  request.kind = DialogRequest::MessageBox;
  request.caption = caption.empty() ? ApplicationTitle() : caption;
  request.text = text;
  // The low four bits choose the buttons and the next four the icon. MB_YESNO | MB_ICONQUESTION is
  // 0x24: 0x24 & 0x0F is 4, giving mbYesNo, and 0x24 & 0xF0 is 0x20, giving mtConfirmation.
  // Unlisted values fall back to OK and to no icon.
  switch (flags & 0x0F) {
    case MB_OKCANCEL: request.buttons = mbOKCancel; break;
    case MB_YESNOCANCEL: request.buttons = mbYesNoCancel; break;
    case MB_YESNO: request.buttons = mbYesNo; break;
    default: request.buttons = mbOK; break;
  }
  switch (flags & 0xF0) {
    case MB_ICONERROR: request.type = mtError; break;
    case MB_ICONQUESTION: request.type = mtConfirmation; break;
    case MB_ICONWARNING: request.type = mtWarning; break;
    case MB_ICONINFORMATION: request.type = mtInformation; break;
    default: request.type = mtCustom; break;
  }
  return Ask(request);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  DialogRequest request;
  request.kind = DialogRequest::InputQuery;
  request.caption = caption;
  request.text = prompt;
  request.buttons = mbOKCancel;
  request.value = value;
  if (const DialogHook hook = Hook()) {
    // value is written only after mrOk, so a cancel keeps the caller's text even if the hook
    // changed the request.
    if (hook(request) != mrOk) return false;
    value = request.value;
    return true;
  }
  bool ok = false;
  const QString answer = QInputDialog::getText(QApplication::activeWindow(), Q(caption), Q(prompt),
                                               QLineEdit::Normal, Q(value), &ok);
  if (ok) value = answer.toStdString();
  return ok;
}

// Splits at the bars and then takes the parts in pairs. "Text|*.txt;*.md|All|*.*" has four parts
// and gives "Text (*.txt *.md)" and "All (*)". A last description without patterns is dropped, and
// an empty filter gives an empty list.
std::vector<std::string> QtNameFilters(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1) {
    parts.push_back(filter.substr(start, bar - start));
  }
  parts.push_back(filter.substr(start));
  std::vector<std::string> filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns;
    size_t from = 0;
    const std::string& list = parts[i + 1];
    // The last pattern has no semicolon, so semi is set to the list's end; from then becomes size
    // + 1 and ends the loop. A trailing semicolon yields one empty pattern, which is skipped.
    for (size_t semi; from <= list.size(); from = semi + 1) {
      semi = list.find(';', from);
      if (semi == std::string::npos) semi = list.size();
      std::string pattern = base::Trim(list.substr(from, semi - from));
      if (pattern == "*.*") pattern = "*";  // names without a dot are files too
      if (!pattern.empty()) patterns += (patterns.empty() ? "" : " ") + pattern;
    }
    filters.push_back(parts[i] + " (" + patterns + ")");
  }
  return filters;
}

// With the default "txt", "report" becomes "report.txt" and "report.md" stays. It serves the
// hook's answers; Qt's dialog gets the same extension through setDefaultSuffix.
std::string FileDialog::WithDefaultExt(const std::string& name) const {
  const std::string ext = StripExt(default_ext_);
  if (ext.empty() || name.empty() || !base::ExtractFileExt(name).empty()) return name;
  return name + "." + ext;
}

// Asks only where the options call for it: a save over an existing file, or an open of a missing
// one. Under a hook the question arrives as a second request, of kind Message, after the file
// request.
bool FileDialog::Confirmed(const std::string& chosen) const {
  const bool exists = base::FileExists(chosen);
  if (save_ && exists && (options_ & ofOverwritePrompt)) {
    return MessageDlg(chosen + " already exists.\nDo you want to replace it?", mtWarning, mbYesNo) == mrYes;
  }
  if (!save_ && !exists && (options_ & ofCreatePrompt)) {
    return MessageDlg(chosen + "\nThis file does not exist.\nDo you want to create it?", mtConfirmation,
                      mbYesNo) == mrYes;
  }
  return true;
}

bool FileDialog::Execute(QWidget* parent) {
  std::vector<std::string> chosen;
  if (const DialogHook hook = Hook()) {
    DialogRequest request;
    request.kind = save_ ? DialogRequest::FileSave : DialogRequest::FileOpen;
    request.caption = title_;
    request.text = filter_;
    request.value = file_name_;
    request.filter_index = filter_index_;
    // An accepted answer without a file name counts as a cancel.
    if (hook(request) != mrOk || request.value.empty()) return false;
    filter_index_ = request.filter_index;
    chosen.push_back(WithDefaultExt(request.value));
  } else {
    QFileDialog dialog(parent ? parent : QApplication::activeWindow(), Q(title_), Q(initial_dir_));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Confirmed asks about overwriting; without this option the user would be asked twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save_) {
      // With ofCreatePrompt a missing name has to get past the dialog, or Confirmed could never
      // offer to create it.
      const bool must_exist = (options_ & ofFileMustExist) && !(options_ & ofCreatePrompt);
      dialog.setFileMode((options_ & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                         : must_exist                    ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
    }
    QStringList filters;
    for (const auto& f : QtNameFilters(filter_)) filters << Q(f);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      // The index counts from 1, so 2 selects filters[1]; one out of range leaves Qt's own choice.
      if (filter_index_ >= 1 && filter_index_ <= filters.size()) dialog.selectNameFilter(filters[filter_index_ - 1]);
    }
    dialog.setDefaultSuffix(Q(StripExt(default_ext_)));
    if (!file_name_.empty()) dialog.selectFile(Q(file_name_));
    if (dialog.exec() != QDialog::Accepted) return false;
    for (const QString& f : dialog.selectedFiles()) chosen.push_back(f.toStdString());
    const auto index = filters.indexOf(dialog.selectedNameFilter());
    // indexOf gives -1 when there are no filters, and the old index then stays.
    if (index >= 0) filter_index_ = static_cast<int>(index) + 1;
  }
  // file_name_ and files_ are stored only after this check, so a refusal keeps the previous
  // choice.
  if (chosen.empty() || !Confirmed(chosen.front())) return false;
  files_ = chosen;
  file_name_ = chosen.front();
  return true;
}

}  // namespace ui
