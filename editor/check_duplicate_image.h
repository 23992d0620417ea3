// The duplicate image dialog: the stored picture and the new one side by
// side, answered Add (Tag 1) or Skip (Tag 0).
//
// States: hidden --Ask--> modal with Tag 0 --Add--> hidden, Tag 1;
// --Skip or the close box--> hidden, Tag 0. Every showing starts from
// Skip, so the close box never repeats an earlier Add. Closing empties both
// views: no picture is kept between two questions.
#pragma once

#include "editor/picture_transfer.h"
#include "imaging/qt/image_scroll_box.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/panels.h"

namespace editor {

class TCheckDuplicateImage_F : public ui::Form {
  Q_OBJECT

 public:
  explicit TCheckDuplicateImage_F(QWidget* owner = nullptr);

  ui::Label* ExistingImage_L;
  ui::Label* NewImage_L;
  ui::Panel* Panel1;
  ui::Panel* Panel2;
  imaging::TImageScrollBox* ExistingImage_P;
  imaging::TImageScrollBox* NewImage_P;
  ui::Button* ok_B;
  ui::Button* Cancel_B;

  void ok_BClick();
  void Cancel_BClick();
  void FormClose();

  // Fills the dialog from the question, places it over `over`, shows it
  // modally; true when the answer is Add.
  bool Ask(const TDuplicateQuestion& question, const ui::Form& over);
};

}  // namespace editor
