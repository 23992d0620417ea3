/*
 * Turns window positions into dialog positions and passes the results to the ui layer. ShowInfo
 * goes through CenteredMessageDlg, while CenterFormOver leaves the arithmetic to CenterRectOver.
 * No state is kept here; the active form, main form and screen size are read afresh on each call.
 */
#include "editor/shared/ui_procedures.h"

#include <QFontMetrics>

#include "editor/shared/general_procedures.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/screen_cursor.h"

namespace editor {

int CenteredMessageDlg(const std::string& message, ui::MsgDlgType type, ui::MsgDlgButtons buttons,
                       int help_context) {
  int x = -1, y = -1;
  // Without an application object there is no form to ask for, so x and y stay at -1.
  if (ui::Application::Exists()) {
    const ui::Form* active = ui::App().ActiveForm();
    const ui::Form* main = ui::App().MainForm();
    if (active) {
      // With no main form, the active form's font is used for measuring instead.
      const QFont font = main ? main->Font() : active->Font();
      const int width = QFontMetrics(font).horizontalAdvance(QString::fromStdString(message));
      x = active->Left() + active->Width() / 2 - (width / 2 + 50);
      y = active->Top() + active->Height() / 2 - 50;
    }
  }
  return ui::MessageDlgPos(message, type, buttons, help_context, x, y);
}

void ShowInfo(const std::string& message) { CenteredMessageDlg(message, ui::mtInformation, ui::mbOK, 0); }

void CenterFormOver(ui::Form& form, const ui::Form& over) {
  // The calculation works on a copy, and only top and left are written back, so the form keeps its
  // size.
  FormRect rect{form.Left(), form.Top(), form.Width(), form.Height()};
  CenterRectOver(rect, FormRect{over.Left(), over.Top(), over.Width(), over.Height()}, ui::App().ScreenWidth(),
                 ui::App().ScreenHeight());
  form.SetTop(rect.top);
  form.SetLeft(rect.left);
}

void SetBusyCursor(bool restore) { ui::SetScreenCursor(restore ? ui::crDefault : ui::crHourGlass); }

}  // namespace editor
