// The folder dialog: an attached folder's name, group and position, its
// path, its categories (the folder's direct sub-folders) and its notes.
//
// The category buttons change the disk at once: a category made, renamed
// or removed stays so when the dialog is then cancelled. A category name is
// one path component (IsSinglePathComponent); others are refused with
// "Invalid name.". Removing a category removes an empty folder only.
//
// The path is chosen through "select.." (the Locate Folder dialog) and can
// only be shortened by typing Backspace; the category list follows every
// change of it.
//
// States: hidden --ShowModal--> modal (activation: Tag 0, page "General",
// the position spin from the chosen group, the categories listed)
// --OK with a name and an existing folder--> hidden, Tag 1, name and path
// trimmed, a final '/' dropped from a path longer than "/";
// --Cancel or the close box--> hidden, Tag 0, the category list emptied.
#pragma once

#include <memory>
#include <string>

#include "editor/album_schema.h"
#include "editor/album_slots.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/page_control.h"
#include "platform/ui/spin_edit.h"

namespace editor {

class TLocateFolder_F;
class TNewFolderCategory_F;

class TFolder_F : public ui::Form {
  Q_OBJECT

 public:
  TFolder_F(QWidget* owner, TAlbumPrompts& prompts);
  ~TFolder_F() override;

  ui::PageControl* PageControl1;
  ui::ComboBox* Section_L;
  ui::Edit* Name_T;
  ui::SpinEdit* Index_L;
  ui::Edit* Path_T;
  ui::Button* Locate_B;
  ui::ListBox* Category_L;
  ui::Button* BewCategory_B;
  ui::Button* ModifyCategory_B;
  ui::Button* DeleteCategory_B;
  ui::Memo* Description_Memo;
  ui::Button* ok_B;
  ui::Button* Cancel_B;
  ui::Button* Help_B;
  // The longest path OK accepts: what the item's LOC field holds.
  int PathLimit = kLocSize;
  std::unique_ptr<TLocateFolder_F> LocateFolder;
  std::unique_ptr<TNewFolderCategory_F> NewCategory;

  void FormActivate();
  void Section_LChange();
  void LoadCatagories();
  void Path_TChange();
  void Path_TKeyPress(char& key);
  void Locate_BClick();
  void BewCategory_BClick();
  void ModifyCategory_BClick();
  void DeleteCategory_BClick();
  void ok_BClick();
  void Cancel_BClick();
  void FormClose();
  void Help_BClick();

 private:
  // The path with a final '/'.
  std::string FolderPrefix() const;
  bool FolderLocated() const;
  // The name dialog over this one with `name`; the trimmed name after OK.
  bool AskCategory(const std::string& name, std::string& chosen);
  void Info(const std::string& text);

  TAlbumPrompts& prompts_;
};

}  // namespace editor
