// The details dialog of one picture: caption, file date and time, size
// text (shown only) and notes.
//
// States: hidden --ShowModal--> modal, Tag 0 and the focus on the caption;
// --OK (or Enter in the caption or the notes) with an hour 0..23, a minute
// 0..59 and a date the locale reads--> hidden, Tag 1; an invalid entry
// shows its message and keeps the dialog open with the focus on that
// field; --Cancel or the close box--> hidden, Tag 0.
#pragma once

#include "platform/base/datetime.h"
#include "platform/ui/calendar_popup.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace editor {

class TDetails_F : public ui::Form {
  Q_OBJECT

 public:
  explicit TDetails_F(QWidget* owner);

  ui::Edit* Caption_T;
  ui::Edit* Date_T;
  ui::Edit* Hour_T;
  ui::Edit* Minute_T;
  ui::Edit* FileSize_T;
  ui::Memo* Notes_T;
  ui::Button* ok_B;
  ui::Button* Cancel_B;
  ui::Button* Button1;
  ui::CalendarPopup Calendar3;

  void FormActivate();
  void ok_BClick();
  void Cancel_BClick();
  void Button1Click();

  // The date and time the fields hold; call after an OK only.
  base::TDateTime EnteredDateTime() const;
};

}  // namespace editor
