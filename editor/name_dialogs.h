// The one-line name dialogs: a category of an album, a category of an
// attached folder, and a new folder of the Locate Folder dialog.
//
// States: hidden --ShowModal--> modal (activation sets Tag 0, enables OK
// exactly when the trimmed name is not empty, selects a non-empty name and
// focuses it); typing keeps OK enabled exactly while the trimmed name is not
// empty; Enter acts as OK while OK is enabled; --OK with a name that is not
// blank--> hidden, Tag 1, the name trimmed in the edit; OK on a blank name
// shows the dialog's message and stays; --Cancel or the close box--> hidden,
// Tag 0.
#pragma once

#include <string>

#include "editor/album_slots.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace editor {

class TNameInput_F : public ui::Form {
  Q_OBJECT

 public:
  ui::Label* Label1;
  ui::Edit* Name_T;
  ui::Button* ok_B;
  ui::Button* Cancel_B;

  std::string Name() const { return Name_T->Text(); }

  void FormActivate();
  void Name_TChange();
  void Name_TKeyPress(char& key);
  void ok_BClick();
  void Cancel_BClick();

 protected:
  TNameInput_F(QWidget* owner, TAlbumPrompts& prompts, const std::string& caption, int max_length,
               const std::string& label, std::string empty_message);

 private:
  TAlbumPrompts& prompts_;
  std::string empty_message_;
};

class TNewAlbumCategory_F : public TNameInput_F {
  Q_OBJECT

 public:
  TNewAlbumCategory_F(QWidget* owner, TAlbumPrompts& prompts);
};

class TNewFolderCategory_F : public TNameInput_F {
  Q_OBJECT

 public:
  TNewFolderCategory_F(QWidget* owner, TAlbumPrompts& prompts);
};

// The caller sets the caption and the maximum length.
class TSingleInput_F : public TNameInput_F {
  Q_OBJECT

 public:
  TSingleInput_F(QWidget* owner, TAlbumPrompts& prompts);
};

}  // namespace editor
