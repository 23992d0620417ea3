// Dialog services: message dialogs, the plain message box captioned with the
// application's title, the input query, and the open and save dialogs.
//
// Every dialog first asks the dialog hook when one is installed: a test (or
// a scripted run) answers there instead of a box blocking the loop. Without
// a hook the dialogs are Qt's, the file dialogs non-native so that they
// behave alike everywhere and can be found among the application's windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ui {

enum MsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using MsgDlgButtons = unsigned;
inline constexpr MsgDlgButtons mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16,
                               mbRetry = 32, mbIgnore = 64, mbAll = 128, mbHelp = 256;
inline constexpr MsgDlgButtons mbYesNo = mbYes | mbNo, mbYesNoCancel = mbYes | mbNo | mbCancel,
                               mbOKCancel = mbOK | mbCancel;

// Plain message box flags and answers; the answers equal the modal results.
inline constexpr unsigned MB_OK = 0, MB_OKCANCEL = 1, MB_YESNOCANCEL = 3, MB_YESNO = 4,
                          MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                          MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

struct DialogRequest {
  enum Kind { Message, MessageBox, InputQuery, FileOpen, FileSave, PrinterSetup } kind = Message;
  MsgDlgType type = mtInformation;
  std::string caption;
  std::string text;     // the message or the prompt
  MsgDlgButtons buttons = mbOK;
  int x = -1, y = -1;   // -1: centred on the screen
  std::string value;    // input text or file name; the hook writes the answer here
  int filter_index = 1; // file dialogs: the filter entry (from 1); the hook may choose another
};
// Returns the modal result (mrOk, mrYes, ...; mrCancel or 0 for a cancel).
using DialogHook = std::function<int(DialogRequest& request)>;
void SetDialogHook(DialogHook hook);  // an empty hook restores the boxes
// Lets the hook answer a request; false when no hook is installed.
bool AskHook(DialogRequest& request, int& result);

int MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons, int help_context = 0);
// Placed with its top-left corner at x, y (screen); -1, -1 centres it.
int MessageDlgPos(const std::string& text, MsgDlgType type, MsgDlgButtons buttons, int help_context,
                  int x, int y);
void ShowMessage(const std::string& text);
// Captioned with the application's title when caption is empty.
int MessageBox(const std::string& text, const std::string& caption = "", unsigned flags = MB_OK);
// True after OK; value is the initial text and receives the answer.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);

// "Description|*.a;*.b|..." as Qt's name filters ("Description (*.a *.b)").
std::vector<std::string> QtNameFilters(const std::string& filter);

using OpenOptions = unsigned;
inline constexpr OpenOptions ofOverwritePrompt = 1, ofHideReadOnly = 2, ofAllowMultiSelect = 4,
                             ofPathMustExist = 8, ofFileMustExist = 16, ofCreatePrompt = 32,
                             ofNoChangeDir = 64;

class FileDialog {
 public:
  const std::string& DefaultExt() const { return default_ext_; }
  void SetDefaultExt(const std::string& ext) { default_ext_ = ext; }
  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& name) { file_name_ = name; }
  const std::vector<std::string>& Files() const { return files_; }
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  int FilterIndex() const { return filter_index_; }  // from 1
  void SetFilterIndex(int index) { filter_index_ = index; }
  const std::string& InitialDir() const { return initial_dir_; }
  void SetInitialDir(const std::string& dir) { initial_dir_ = dir; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  OpenOptions Options() const { return options_; }
  void SetOptions(OpenOptions options) { options_ = options; }

  // True when the user chose a file; FileName and Files hold the choice.
  bool Execute(QWidget* parent = nullptr);

 protected:
  explicit FileDialog(bool save) : save_(save) {}

 private:
  bool Confirmed(const std::string& chosen) const;
  std::string WithDefaultExt(const std::string& name) const;

  bool save_;
  std::string default_ext_;
  std::string file_name_;
  std::vector<std::string> files_;
  std::string filter_;
  int filter_index_ = 1;
  std::string initial_dir_;
  std::string title_;
  OpenOptions options_ = ofHideReadOnly;
};

class OpenDialog : public FileDialog {
 public:
  OpenDialog() : FileDialog(false) {}
};

class SaveDialog : public FileDialog {
 public:
  SaveDialog() : FileDialog(true) {}
};

}  // namespace ui
