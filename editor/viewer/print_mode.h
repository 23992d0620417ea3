// TPrintMode_F: the print-mode dialog of the viewer's Print command.
//
// States: hidden --ShowModal--> modal; activation sets Tag 0, Original
// Size and both spins 0, so only an OK of this showing counts;
// --OK--> hidden, Tag 1, the spins' values stored; --Cancel or the close
// box--> hidden, Tag 0.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/spin_edit.h"

namespace editor {

class TPrintMode_F : public ui::Form {
  Q_OBJECT

 public:
  explicit TPrintMode_F(QWidget* owner);

  ui::ComboBox* Mode_L;
  ui::SpinEdit* Width_T;
  ui::SpinEdit* Height_T;
  ui::Button* ok_B;
  ui::Button* Cancel_B;

  // Whole inches, stored by OK.
  int StoredWidth = 0;
  int StoredHeight = 0;

  void FormActivate();
  // Modes 0, 1 and 5 use neither spin, 2 the width, 3 the height, 4 both.
  void Mode_LChange();
  void ok_BClick();
  void Cancel_BClick();
};

}  // namespace editor
