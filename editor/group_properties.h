// The group dialog "Menu Group Properties": a group's name, position,
// description and colours.
//
// States: hidden --ShowModal--> modal (activation sets Tag 0, selects a
// non-empty name and focuses it) --OK with a name that is not blank-->
// hidden, Tag 1; --Cancel (empties the description) or the close box-->
// hidden, Tag 0. The name is kept as typed; only the check trims it.
#pragma once

#include "editor/album_slots.h"
#include "platform/ui/color_button.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/page_control.h"
#include "platform/ui/spin_edit.h"

namespace editor {

class TGroupProperties_F : public ui::Form {
  Q_OBJECT

 public:
  TGroupProperties_F(QWidget* owner, TAlbumPrompts& prompts);

  ui::PageControl* PageControl1;
  ui::Edit* GroupName_T;
  ui::SpinEdit* Index_L;
  ui::Memo* Description_Memo;
  ui::ColorButton* TextColor_B;
  ui::ColorButton* BGColor_B;
  ui::Button* DefaultColors_B;
  ui::Button* ok_B;
  ui::Button* Cancel_B;

  void FormActivate();
  void ok_BClick();
  void Cancel_BClick();
  void DefaultColors_BClick();

 private:
  TAlbumPrompts& prompts_;
};

}  // namespace editor
