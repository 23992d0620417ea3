// The Locate Folder dialog: a folder chosen in a directory combo with its
// tree and a file list that shows folders only, with steps one level up and
// a button that makes a new folder.
//
// The chosen folder is what the status bar's panel shows after one blank:
// the combo's folder on activation and on each change of it, the list's
// entry on each change of its selection. OK before anything was chosen gives
// the combo's start text "Drives", which no caller takes for a folder.
//
// States: hidden --ShowModal--> modal (Tag 0) --OK--> hidden, Tag 1;
// --Cancel or the close box--> hidden, Tag 0.
#pragma once

#include <memory>
#include <string>

#include "editor/album_slots.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_explorer.h"
#include "platform/ui/form.h"
#include "platform/ui/panels.h"

namespace editor {

class TSingleInput_F;

class TLocateFolder_F : public ui::Form {
  Q_OBJECT

 public:
  TLocateFolder_F(QWidget* owner, TAlbumPrompts& prompts);
  ~TLocateFolder_F() override;

  ui::DirTreeCombo* DriveView;
  ui::FileListView* FilelistView;
  ui::SpeedButton* SpeedButton1;
  ui::SpeedButton* SpeedButton2;
  ui::StatusBar* StatusBar1;
  ui::Button* ok_B;
  ui::Button* Cancel_B;
  std::unique_ptr<TSingleInput_F> SingleInput;

  // The status panel without its leading blank.
  std::string ChosenFolder() const;

  void FormActivate();
  void DriveViewPathChange();
  void FilelistViewItemChange();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void ok_BClick();
  void Cancel_BClick();

 private:
  TAlbumPrompts& prompts_;
};

}  // namespace editor
