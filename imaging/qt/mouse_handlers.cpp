/*
 * Supplies the default press tracking of a mouse mode and the hand that drags the picture. A drag
 * starts on press, turns each move into new scroll positions and ends on release, with pressed_
 * telling the three steps whether one is running.
 */
#include "imaging/qt/mouse_handlers.h"

#include "imaging/qt/image_scroll_box.h"
#include "platform/ui/screen_cursor.h"

namespace imaging {

void TMouseHandler::MouseDown(ui::MouseButton, ui::ShiftState, int, int) { pressed_ = true; }
void TMouseHandler::MouseUp(ui::MouseButton, ui::ShiftState, int, int) { pressed_ = false; }
void TMouseHandler::MouseMove(ui::ShiftState, int, int) {}

TDragMouseHandler::TDragMouseHandler(TImageScrollBox& view) : TMouseHandler(view) {
  ui::SetControlCursor(view.InnerImage(), ui::crHandOpened);
}

void TDragMouseHandler::MouseDown(ui::MouseButton button, ui::ShiftState, int x, int y) {
  TImageScrollBox& view = View();
  // With no scroll bar showing there is nothing to move, so no drag starts.
  if (!view.HorzScrollBar().Visible() && !view.VertScrollBar().Visible()) return;
  if (button == ui::mbRight) return;
  pressed_ = true;
  press_x_ = x;
  press_y_ = y;
  saved_cursor_ = ui::ScreenCursor();
  ui::SetScreenCursor(ui::crHandClosed);
}

void TDragMouseHandler::MouseMove(ui::ShiftState, int x, int y) {
  if (!pressed_) return;
  TImageScrollBox& view = View();
  // With the press at 100, a move to 90 scrolls by 10.
  view.HorzScrollBar().SetPosition(view.HorzScrollBar().Position() + press_x_ - x);
  view.VertScrollBar().SetPosition(view.VertScrollBar().Position() + press_y_ - y);
  view.UpdateWindow();
}

void TDragMouseHandler::MouseUp(ui::MouseButton, ui::ShiftState, int, int) {
  if (!pressed_) return;
  if (ui::ScreenCursor() == ui::crHandClosed) ui::SetScreenCursor(saved_cursor_);
  pressed_ = false;
}

}  // namespace imaging
