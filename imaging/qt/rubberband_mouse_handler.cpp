/*
 * Lets the user draw, resize and move a selection band over the shown picture, and tells the view
 * through OnRubberbandChange. A press either grabs a handle of the band or starts a new one, and
 * moves then change the corners as band_movement_ says. While resizing, corner 2 is the one that
 * moves; the release puts the corners back in order. visible_ means a band exists and drawn_ that
 * the overlay paints it; they differ only between BeforeRedraw and AfterRedraw.
 */
#include "imaging/qt/rubberband_mouse_handler.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include <QPainter>

#include "imaging/qt/image_scroll_box.h"
#include "platform/base/exception.h"
#include "platform/ui/screen_cursor.h"

namespace imaging {
namespace {

// Indexed by grab handle, clockwise from the top left: even numbers 0 to 6 are corners, odd
// numbers 1 to 7 are edges, 8 is the inside. Movement 0 changes both coordinates, 1 only y, 2 only
// x, and 3 shifts the whole band.
constexpr std::array<int, 9> kMovements = {0, 1, 0, 2, 0, 1, 0, 2, 3};
constexpr std::array<int, 9> kCursors = {ui::crSizeNWSE, ui::crSizeNS,   ui::crSizeNESW,
                                         ui::crSizeWE,   ui::crSizeNWSE, ui::crSizeNS,
                                         ui::crSizeNESW, ui::crSizeWE,   ui::crHandOpened};

// A distance of 3 pixels still counts as near, 4 does not.
bool Near(int a, int b) { return std::abs(a - b) < 4; }
bool Between(int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

}  // namespace

int GrabHandleToBandMovement(int grab_handle) {
  if (grab_handle < 0 || grab_handle > 8)
    throw base::Exception("Invalid GrabHandle, GrabHandleToBandMovement");
  return kMovements[grab_handle];
}

int GrabHandleToCursor(int grab_handle) {
  if (grab_handle < 0 || grab_handle > 8)
    throw base::Exception("Invalid GrabHandle, GrabHandleToCursor");
  return kCursors[grab_handle];
}

TRubberbandMouseHandler::TRubberbandMouseHandler(TImageScrollBox& view) : TMouseHandler(view) {
  ui::SetControlCursor(view.InnerImage(), ui::crDefault);
  // Without tracking, Qt sends moves only while a button is down, and the cursor could not change
  // as the mouse passes over the handles.
  view.InnerImage()->setMouseTracking(true);
  overlay_ = new TPaintOverlay(view.InnerImage());
  overlay_->OnPaint = [this](QPainter& painter) {
    if (!drawn_) return;
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    // Opaque mode fills the gaps between the white dots with the background colour, so the line
    // shows on light pixels too.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor(0, 0, 0x80));
    const QPoint corners[] = {{x1_, y1_}, {x2_, y1_}, {x2_, y2_}, {x1_, y2_}, {x1_, y1_}};
    painter.drawPolyline(corners, 5);
  };
}

TRubberbandMouseHandler::~TRubberbandMouseHandler() {
  EraseBand();
  delete overlay_.data();
}

void TRubberbandMouseHandler::DrawBand() {
  visible_ = true;
  drawn_ = true;
  if (overlay_) overlay_->update();
}

void TRubberbandMouseHandler::EraseBand() {
  visible_ = false;
  drawn_ = false;
  if (overlay_) overlay_->update();
}

// Sends the corners in sorted order whichever way the band was pulled, or four zeros when there is
// no band.
void TRubberbandMouseHandler::Report() const {
  if (!View().OnRubberbandChange) return;
  QRect rect;
  if (visible_)
    rect.setCoords(std::min(x1_, x2_), std::min(y1_, y2_), std::max(x1_, x2_), std::max(y1_, y2_));
  else
    rect.setCoords(0, 0, 0, 0);
  View().OnRubberbandChange(rect);
}

void TRubberbandMouseHandler::HideBand() {
  if (!visible_) return;
  EraseBand();
  Report();
}

void TRubberbandMouseHandler::SetBand(QPoint p1, QPoint p2) {
  EraseBand();
  x1_ = p1.x(), y1_ = p1.y(), x2_ = p2.x(), y2_ = p2.y();
  DrawBand();
  Report();
}

// First match wins, corners before edges. Inside means at least 4 pixels
// from every edge: the band's own edges are handles.
int TRubberbandMouseHandler::HitTest(int x, int y) const {
  // Tested first, so when a band is so small that its corners overlap, the press takes corner 2
  // and can pull the band larger.
  if (Near(x, x2_) && Near(y, y2_)) return 4;
  if (Near(x, x1_) && Near(y, y1_)) return 0;
  if (Near(x, x2_) && Near(y, y1_)) return 2;
  if (Near(x, x1_) && Near(y, y2_)) return 6;
  if (Near(y, y1_) && Between(x, x1_, x2_)) return 1;
  if (Near(y, y2_) && Between(x, x1_, x2_)) return 5;
  if (Near(x, x1_) && Between(y, y1_, y2_)) return 7;
  if (Near(x, x2_) && Between(y, y1_, y2_)) return 3;
  if (QRect(QPoint(x1_ + 4, y1_ + 4), QPoint(x2_ - 5, y2_ - 5)).contains(x, y)) return 8;
  return kNoGrabHandle;
}

QPoint TRubberbandMouseHandler::KeptInside(int x, int y) const {
  const TDibGraphic& display = View().DisplayGraphic();
  return {std::clamp(x, 0, std::max(0, display.Width() - 1)),
          std::clamp(y, 0, std::max(0, display.Height() - 1))};
}

void TRubberbandMouseHandler::MouseDown(ui::MouseButton, ui::ShiftState, int x, int y) {
  if (View().Centered()) return;
  // The coordinates of a hidden band are left over from earlier, so they are not tested.
  const int hit = visible_ ? HitTest(x, y) : kNoGrabHandle;
  if (hit != kNoGrabHandle) {
    grab_handle_ = hit;
    band_movement_ = GrabHandleToBandMovement(hit);
    // Makes the grabbed side corner 2. With a band from 10 to 50, grabbing the left edge (7) gives
    // x1_ 50 and x2_ 10: the right edge stays put while the left one follows the mouse.
    if (hit == 0 || hit == 6 || hit == 7) std::swap(x1_, x2_);
    if (hit == 0 || hit == 1 || hit == 2) std::swap(y1_, y2_);
  } else {
    HideBand();
    band_movement_ = 0;
    grab_handle_ = 4;
    // The new band starts as a single point and stays hidden until the first move draws it, so a
    // plain click just removes the old band.
    x1_ = x2_ = x;
    y1_ = y2_ = y;
  }
  pressed_ = true;
  last_x_ = x;
  last_y_ = y;
}

void TRubberbandMouseHandler::MouseMove(ui::ShiftState shift, int x, int y) {
  if (View().Centered()) return;
  if (!pressed_) {
    if (visible_) {
      const int hit = HitTest(x, y);
      ui::SetControlCursor(View().InnerImage(),
                           hit == kNoGrabHandle ? ui::crDefault : GrabHandleToCursor(hit));
    }
    return;
  }
  if (!(shift & ui::ssLeft)) return;
  QPoint point = KeptInside(x, y);
  if (band_movement_ == 3) {
    // The step is taken from the previous move, not from the press, so the last position has to
    // advance each time.
    const int dx = x - last_x_, dy = y - last_y_;
    last_x_ = x;
    last_y_ = y;
    EraseBand();
    const QPoint p1 = KeptInside(x1_ + dx, y1_ + dy), p2 = KeptInside(x2_ + dx, y2_ + dy);
    x1_ = p1.x(), y1_ = p1.y(), x2_ = p2.x(), y2_ = p2.y();
  } else {
    // Dragging an edge keeps the other coordinate of corner 2, so a top or bottom edge changes
    // only the height.
    if (band_movement_ == 1) point.setX(x2_);
    if (band_movement_ == 2) point.setY(y2_);
    EraseBand();
    x2_ = point.x();
    y2_ = point.y();
  }
  DrawBand();
  Report();
}

void TRubberbandMouseHandler::MouseUp(ui::MouseButton, ui::ShiftState, int, int) {
  if (!pressed_) return;
  if (visible_) {
    // HitTest names its handles on the basis that corner 1 is the top left, which no longer holds
    // after a swap on press or a drag past the opposite side.
    if (x1_ > x2_) std::swap(x1_, x2_);
    if (y1_ > y2_) std::swap(y1_, y2_);
    // A band without width or height selects nothing and is dropped.
    if (x1_ == x2_ || y1_ == y2_) EraseBand();
  }
  pressed_ = false;
}

// A redraw keeps the band (hidden while the display copy is rebuilt) unless
// the view is Centered; afterwards it is scaled to the new display size.
void TRubberbandMouseHandler::BeforeRedraw() {
  if (!visible_) return;
  EraseBand();
  // EraseBand has already cleared visible_, so returning here drops the band for good and
  // AfterRedraw does nothing.
  if (View().Centered()) return;
  old_width_ = View().DisplayGraphic().Width();
  old_height_ = View().DisplayGraphic().Height();
  // Marks the band as existing while drawn_ stays false: the overlay paints nothing during the
  // rebuild, yet AfterRedraw knows to bring it back.
  visible_ = true;
}

// The size the band was scaled to becomes the old one: the zoom setter runs
// these hooks around a redraw that runs them too, and the band must be
// scaled once.
void TRubberbandMouseHandler::AfterRedraw() {
  if (!visible_) return;
  const TDibGraphic& display = View().DisplayGraphic();
  // Guards the divisions by the old size below.
  if (old_width_ > 0 && old_height_ > 0) {
    const auto scale = [](int v, int now, int before) {
      // Multiplies in 64 bits before dividing, to avoid overflow and early rounding: x 30 on a
      // display going from 100 to 250 wide becomes 75.
      return static_cast<int>(static_cast<int64_t>(v) * now / before);
    };
    x1_ = scale(x1_, display.Width(), old_width_), x2_ = scale(x2_, display.Width(), old_width_);
    y1_ = scale(y1_, display.Height(), old_height_),
    y2_ = scale(y2_, display.Height(), old_height_);
  }
  old_width_ = display.Width();
  old_height_ = display.Height();
  DrawBand();
  Report();
}

}  // namespace imaging
