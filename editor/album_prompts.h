// The album routines' prompts on the screen: the plain message box or
// ShowInfo, and the password dialog centred over the main window.
#pragma once

#include "editor/album_slots.h"
#include "editor/shared/password_form.h"

namespace editor {

class TFormAlbumPrompts : public TAlbumPrompts {
 public:
  TFormAlbumPrompts(TPassword_F& dialog, ui::Form& main_form) : dialog_(dialog), main_(main_form) {}
  void Message(Box box, const std::string& text) override;
  // Empties the dialog's edit once the text is taken.
  bool AskPassword(const std::string& caption, std::string& password) override;

 private:
  TPassword_F& dialog_;
  ui::Form& main_;
};

}  // namespace editor
