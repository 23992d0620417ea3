/*
 * Lets the user pull out a rectangle on the shown picture and hands a cropped copy of it to
 * OnQuickSelect. The press fixes one corner, moves update the other for the overlay to draw, and
 * the release works out the crop from the press and release points. The overlay paints only while
 * pressed_ is set.
 */
#include "imaging/qt/quick_select_mouse_handler.h"

#include <algorithm>

#include <QPainter>

#include "imaging/transforms/geometric_transforms.h"
#include "imaging/qt/image_scroll_box.h"
#include "platform/ui/screen_cursor.h"

namespace imaging {

TQuickSelectMouseHandler::TQuickSelectMouseHandler(TImageScrollBox& view) : TMouseHandler(view) {
  ui::SetControlCursor(view.InnerImage(), ui::crDefault);
  overlay_ = new TPaintOverlay(view.InnerImage());
  overlay_->OnPaint = [this](QPainter& painter) {
    if (pressed_) DrawDottedFrame(painter, QRect(start_, end_).normalized());
  };
}

// The QPointer is null if the parent widget has already destroyed the overlay, and deleting null
// does nothing.
TQuickSelectMouseHandler::~TQuickSelectMouseHandler() { delete overlay_.data(); }

void TQuickSelectMouseHandler::MouseDown(ui::MouseButton, ui::ShiftState, int x, int y) {
  if (View().Centered()) return;
  pressed_ = true;
  start_ = end_ = QPoint(x, y);
  if (overlay_) overlay_->update();
}

void TQuickSelectMouseHandler::MouseMove(ui::ShiftState shift, int x, int y) {
  if (!pressed_ || !(shift & ui::ssLeft)) return;
  const TDibGraphic& display = View().DisplayGraphic();
  // The inner max keeps the upper bound from falling below 0 when the display copy is empty.
  end_ = QPoint(std::clamp(x, 0, std::max(0, display.Width() - 1)),
                std::clamp(y, 0, std::max(0, display.Height() - 1)));
  if (overlay_) overlay_->update();
}

void TQuickSelectMouseHandler::MouseUp(ui::MouseButton, ui::ShiftState, int x, int y) {
  if (!pressed_) return;
  // Ends the drag on every way out: a selection too small, a normal return, or an exception from
  // the crop or the callback.
  struct Release {
    TQuickSelectMouseHandler& handler;
    ~Release() {
      handler.pressed_ = false;
      if (handler.overlay_) handler.overlay_->update();
    }
  } release{*this};
  TDibGraphic& display = View().DisplayGraphic();
  const int w = display.Width(), h = display.Height();
  // The press may come from outside the picture widget's picture; both
  // corners are limited to the display copy.
  const int rx = std::clamp(x, 0, w), ry = std::clamp(y, 0, h);
  const int sx = std::clamp(start_.x(), 0, w), sy = std::clamp(start_.y(), 0, h);
  const int left = std::min(sx, rx), right = std::max(sx, rx);
  const int top = std::min(sy, ry), bottom = std::max(sy, ry);
  if (right - left < 1 || bottom - top < 1) return;
  TCropTransform crop;
  crop.Top = top;
  crop.Left = left;
  // The crop takes margins, not coordinates: on a display 100 wide, left 20 and right 50 give
  // margins of 20 and 50, leaving 30 columns.
  crop.Bottom = h - bottom;
  crop.Right = w - right;
  TDibGraphic selected;
  crop.ApplyOnDest(display, selected);
  QRect rect;
  // As right() is one past the last column, QRect's width() is one more than the selection's, 31
  // in that example.
  rect.setCoords(left, top, right, bottom);
  if (View().OnQuickSelect) View().OnQuickSelect(&View(), selected, rect);
}

}  // namespace imaging
