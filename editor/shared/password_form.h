// The password dialog of an encrypted album, shared by the editor and the
// player.
//
// States: hidden --ShowModal--> modal (activation empties the edit,
// disables OK, focuses the edit and sets Tag 0) --OK--> hidden with Tag 1;
// --Cancel, Esc or the close box--> hidden with Tag 0. The caller reads the
// result from Tag and the text from Password_T, and should empty the edit
// once it has taken the text: a password is never kept longer than needed.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace editor {

class TPassword_F : public ui::Form {
 public:
  explicit TPassword_F(QWidget* owner = nullptr);

  static constexpr int kMaxPasswordLength = 20;

  ui::Label* Label1;
  ui::Edit* Password_T;
  ui::Button* OK_B;
  ui::Button* Cancel_B;

  void FormActivate();
  void Password_TChange();
  void Password_TKeyPress(char& key);
  void OK_BClick();
  void Cancel_BClick();
};

}  // namespace editor
