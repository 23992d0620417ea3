// TRubberbandMouseHandler: a selection rectangle over the shown picture that
// is drawn, moved and resized by grab handles, follows zoom changes and
// reports every change through the view's OnRubberbandChange.
//
// The band's points P1 and P2 are in coordinates of the display copy, which
// are those of the picture widget (it scrolls with the picture). An overlay
// of the picture widget paints the band: a dotted white line on navy; erasing
// is an update of the overlay. The report carries the band normalised, as a
// QRect whose left(), top(), right() and bottom() are the smaller X, the
// smaller Y, the larger X and the larger Y; a hidden band reports (0, 0, 0, 0).
//
// Grab handles: 0 corner P1, 1 edge at Y1, 2 corner (X2, Y1), 3 edge at X2,
// 4 corner P2, 5 edge at Y2, 6 corner (X1, Y2), 7 edge at X1, 8 inside.
// Band movements: 0 the corner follows the mouse, 1 only Y, 2 only X, 3 the
// whole band moves. A drag always moves P2: the points are swapped at the
// press so that the dragged corner or edge is P2.
//
// Nothing happens in a Centered view, and there the band disappears at the
// next redraw.
#pragma once

#include <QPointer>
#include <QRect>

#include "imaging/qt/mouse_handlers.h"
#include "imaging/qt/paint_overlay.h"

namespace imaging {

inline constexpr int kNoGrabHandle = -1;

// Raise base::Exception "Invalid GrabHandle, GrabHandleToBandMovement" or
// "Invalid GrabHandle, GrabHandleToCursor" outside 0..8.
int GrabHandleToBandMovement(int grab_handle);
int GrabHandleToCursor(int grab_handle);

class TRubberbandMouseHandler : public TMouseHandler {
 public:
  explicit TRubberbandMouseHandler(TImageScrollBox& view);
  ~TRubberbandMouseHandler() override;

  // When visible: erased and reported as (0, 0, 0, 0).
  void HideBand() override;
  bool Visible() const { return visible_; }
  // The band as it is now, not normalised: P1 top left, P2 bottom right.
  QRect Band() const { return QRect(QPoint(x1_, y1_), QPoint(x2_, y2_)); }
  // Shows the band from P1 to P2 (display copy coordinates) and reports it.
  void SetBand(QPoint p1, QPoint p2);
  // The handle at a point of the display copy, kNoGrabHandle for none.
  int HitTest(int x, int y) const;

  void BeforeRedraw() override;
  void AfterRedraw() override;
  void MouseDown(ui::MouseButton button, ui::ShiftState shift, int x, int y) override;
  void MouseMove(ui::ShiftState shift, int x, int y) override;
  void MouseUp(ui::MouseButton button, ui::ShiftState shift, int x, int y) override;

 private:
  void DrawBand();
  void EraseBand();
  void Report() const;
  QPoint KeptInside(int x, int y) const;

  QPointer<TPaintOverlay> overlay_;
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  bool visible_ = false;
  bool drawn_ = false;
  int grab_handle_ = kNoGrabHandle;
  int band_movement_ = 0;
  int last_x_ = 0, last_y_ = 0;
  int old_width_ = 0, old_height_ = 0;
};

}  // namespace imaging
