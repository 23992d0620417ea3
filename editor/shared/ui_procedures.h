// The shared routines that talk to the user: message boxes placed over the
// active window, placing a dialog over another window, the busy cursor.
#pragma once

#include <string>

#include "platform/ui/dialogs.h"

namespace ui {
class Form;
}

namespace editor {

// The message dialog, its top-left corner placed so that the message stands
// over the middle of the active form: X = form left + width/2 - (text
// width/2 + 50), Y = form top + height/2 - 50, the text measured in the main
// form's font. A negative coordinate is left to the dialog; both negative (or
// no active form) centre it on the screen. Answers the modal result.
int CenteredMessageDlg(const std::string& message, ui::MsgDlgType type, ui::MsgDlgButtons buttons,
                       int help_context);
void ShowInfo(const std::string& message);
// Places `form` over the middle of `over`, kept on the primary screen.
void CenterFormOver(ui::Form& form, const ui::Form& over);
// False shows the hourglass, true the arrow again; there is no nesting.
void SetBusyCursor(bool restore);

}  // namespace editor
