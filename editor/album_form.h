// The album dialog: an album item's name, group and position, its album
// file (created new or located), its notes, the album's categories and its
// password.
//
// The category and password buttons act on the album file at once, whether
// the dialog is then closed with OK or Cancel, and only when the file named
// in Path_T is located: not blank, existing, extension ".alb" in any case.
// They work in album slot 1, which the category list switches to the
// dialog's album and back; the password buttons first open Path_T's album
// there and act only when slot 1 then holds that very file, so a path typed
// by hand never changes the encryption of the album shown before.
//
// Category names are unique ignoring the case of ASCII letters: a new name
// or a rename onto another category's name is refused with "Category
// already exists."; a rename of a category to other letter case is not.
//
// States: hidden --ShowModal--> modal (activation: Tag 0, page "General",
// Locate_B "Create.." for the caption "New Album", else "Locate..")
// --OK with a name and an existing file--> hidden, Tag 1; --Cancel or the
// close box--> hidden, Tag 0.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/album_schema.h"
#include "editor/album_slots.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/page_control.h"
#include "platform/ui/spin_edit.h"

namespace editor {

class TNewAlbumCategory_F;

class TAlbum_F : public ui::Form {
  Q_OBJECT

 public:
  TAlbum_F(QWidget* owner, TAlbumSlots& album_slots, TAlbumPrompts& prompts);
  ~TAlbum_F() override;

  static constexpr int kPasswordPage = 2;

  ui::PageControl* PageControl1;
  ui::Edit* Name_T;
  ui::SpinEdit* Index_L;
  ui::ComboBox* Section_L;
  ui::Edit* Path_T;
  ui::Button* Locate_B;
  ui::ListBox* Category_L;
  ui::Button* BewCategory_B;
  ui::Button* ModifyCategory_B;
  ui::Button* DeleteCategory_B;
  ui::Memo* Description_Memo;
  ui::Label* Label8;
  ui::Edit* password1_T;
  ui::Edit* password2_T;
  ui::Button* SetPassword_B;
  ui::Button* ClearPassword_B;
  ui::Button* ok_B;
  ui::Button* Cancel_B;
  ui::Button* Help_B;
  // The longest path OK accepts: what the item's LOC field holds.
  int PathLimit = kLocSize;
  ui::OpenDialog OpenDialog1;
  ui::SaveDialog SaveDialog1;
  std::unique_ptr<TNewAlbumCategory_F> NewCategory;

  // The progress of a change of encryption ("42% completed", empty at the
  // ends), for the main window's status bar.
  std::function<void(const std::string& text)> OnProgressText;

  bool AlbumLocated() const;

  void FormActivate();
  void Section_LChange();
  void Locate_BClick();
  void LoadCatagories();
  void BewCategory_BClick();
  void ModifyCategory_BClick();
  void DeleteCategory_BClick();
  void SetPassword_BClick();
  void ClearPassword_BClick();
  void ok_BClick();
  void Cancel_BClick();
  void Help_BClick();

 private:
  void Info(const std::string& text) { prompts_.Message(TAlbumPrompts::Box::Info, text); }
  // The name dialog over this one with `name`; false unless OK.
  bool AskCategory(const std::string& name);
  // Whether a category other than `except` (letter case ignored) is listed
  // or used by a picture.
  bool CategoryTaken(const std::string& name, const std::string& except);
  // Slot 1 holds Path_T's album afterwards, or false.
  bool OpenOwnAlbum();
  // ChangeEncryption of slot 1's album with the progress shown; false on
  // failure or error.
  bool ChangeEncryption(const std::string& password);

  TAlbumSlots& slots_;
  TAlbumPrompts& prompts_;
};

}  // namespace editor
