/*
 * Builds the widget rows that the editor's dialogs have in common and runs the checks behind their
 * buttons. The row builders create their controls, place them in the caller's layout and hand back
 * the pointers, leaving it to the caller to attach handlers. The category choice and the OK check
 * report a refusal through the caller's prompts and return false, so that a click handler can
 * simply stop. No state is kept between calls.
 */
#include "editor/item_dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/shared/ui_procedures.h"
#include "platform/base/strings.h"

namespace editor {

std::string StoredNotes(const std::string& text) {
  // Only the emptiness test uses the trimmed copy: " a " is returned with its blanks, "   "
  // becomes empty.
  return base::Trim(text).empty() ? std::string() : text;
}

void SetDialogLook(ui::Form& form, const std::string& caption, int width, int height) {
  form.SetCaption(caption);
  form.SetBorderStyle(ui::bsSingle);
  form.SetBorderIcons(ui::biSystemMenu);
  form.SetClientWidth(width);
  form.SetClientHeight(height);
  QFont arial("Arial");
  arial.setPixelSize(11);
  form.SetFont(arial);
}

ui::Edit* AddPathRow(QFormLayout& form, QWidget* page, const char* label,
                     const std::string& button_caption, ui::Button*& button) {
  auto* row = new QHBoxLayout;
  auto* path = new ui::Edit(page);
  button = new ui::Button(page, button_caption);
  row->addWidget(path, 1);
  row->addWidget(button);
  form.addRow(label, row);
  return path;
}

TCategoryControls AddCategoryRow(QFormLayout& form, QWidget* page) {
  TCategoryControls c{new ui::ListBox(page), new ui::Button(page, "New.."),
                      new ui::Button(page, "Modify.."), new ui::Button(page, "Delete")};
  c.List->SetSorted(true);
  auto* row = new QHBoxLayout;
  auto* buttons = new QVBoxLayout;
  for (ui::Button* b : {c.New, c.Modify, c.Delete}) buttons->addWidget(b);
  // The stretch takes the spare height, so the buttons stay together at the top beside a taller
  // list.
  buttons->addStretch(1);
  row->addWidget(c.List, 1);
  row->addLayout(buttons);
  form.addRow("Categories :", row);
  return c;
}

ui::Memo* AddNotesPage(ui::PageControl& pages) {
  QWidget* notes = pages.AddPage("Notes");
  auto* layout = new QVBoxLayout(notes);
  auto* memo = new ui::Memo(notes);
  layout->addWidget(memo);
  return memo;
}

void AddButtonRow(QBoxLayout& layout, std::initializer_list<ui::Button*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (ui::Button* b : buttons) row->addWidget(b);
  layout.addLayout(row);
}

bool CategoryChosen(const ui::ListBox& list, TAlbumPrompts& prompts, const std::string& verb) {
  // Tested before the selection, because an empty list has none either and would get the request
  // to select.
  if (list.Count() == 0) {
    prompts.Message(TAlbumPrompts::Box::Info, "No categories to " + verb + ".");
    return false;
  }
  if (list.ItemIndex() < 0) {
    prompts.Message(TAlbumPrompts::Box::Info, "Please select category to " + verb + ".");
    return false;
  }
  return true;
}

bool ConfirmCategoryDelete(const std::string& category) {
  // Any result other than mrYes counts as a refusal.
  return CenteredMessageDlg(
             "Are you sure you want to delete " + base::Quoted(category) + " category.",
             ui::mtConfirmation, ui::mbYesNo, 0) == ui::mrYes;
}

bool NameAndPathAccepted(ui::Edit& name, ui::Edit& path, ui::PageControl& pages,
                         TAlbumPrompts& prompts, const std::string& no_name,
                         const std::string& bad_path, bool (*exists)(const std::string&),
                         int path_limit) {
  // The trimmed texts are written back before any test, so the caller later reads from the edits
  // what was checked here.
  name.SetText(base::Trim(name.Text()));
  path.SetText(base::Trim(path.Text()));
  if (name.Text().empty()) {
    prompts.Message(TAlbumPrompts::Box::Info, no_name);
    // Both edits are taken to stand on page 0, which must be in front for the focus to be seen.
    pages.SetActivePageIndex(0);
    name.setFocus();
    return false;
  }
  std::string text = path.Text();
  // The size test keeps the root "/" whole. "/a/" becomes "/a"; only one slash goes, so "/a//"
  // becomes "/a/".
  if (text.size() > 1 && text.back() == '/') {
    text.pop_back();
    path.SetText(text);
  }
  // The length comes first, so `exists` is not called for an overlong path. path_limit must not be
  // negative: the cast would turn it into a huge limit.
  if (text.size() <= static_cast<size_t>(path_limit) && exists(text)) return true;
  prompts.Message(TAlbumPrompts::Box::Info, bad_path);
  pages.SetActivePageIndex(0);
  path.setFocus();
  return false;
}

}  // namespace editor
