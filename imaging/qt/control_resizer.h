// TControlResizer: a move-and-resize frame around a target rectangle.
//
// The resizer lies over its target grown by BoxSize on each side; its eight
// grab boxes are squares of BoxSize centred on its edges, half a box outside
// them, in the order top left, bottom left, bottom right, top right, top
// middle, left middle, bottom middle, right middle. Dragging the body moves
// the whole frame (Movable), dragging a box moves only that box's edges
// (Resizable), never across the opposite edge. During a drag the resizer
// and its boxes are hidden and an overlay of the parent paints the frame
// (LineSize nested dotted rectangles); the frame stays at least MinWidth by
// MinHeight. On release the overlay is cleared, the resizer takes the new
// bounds (a box drag by the same edge rule, without the minimum), the target
// gets those bounds less BoxSize on each side when both sizes stay positive,
// and OnMoved or OnResized reports the bounds before and after.
//
// States: idle --press on body/box--> dragging --release--> idle.
#pragma once

#include <array>
#include <functional>

#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "imaging/qt/paint_overlay.h"
#include "platform/ui/color.h"

namespace imaging {

// What a resizer moves: a rectangle in its parent's coordinates.
class TResizerTarget {
 public:
  virtual ~TResizerTarget() = default;
  virtual QRect TargetBounds() const = 0;
  virtual void SetTargetBounds(const QRect& bounds) = 0;
};

class TControlResizer : public QWidget {
 public:
  // -1 is the body; 0..7 the grab boxes.
  static constexpr int kBody = -1;

  explicit TControlResizer(QWidget* parent);
  ~TControlResizer() override;

  int MinWidth() const { return min_width_; }
  void SetMinWidth(int value) { min_width_ = value; }
  int MinHeight() const { return min_height_; }
  void SetMinHeight(int value) { min_height_ = value; }
  int BoxSize() const { return box_size_; }
  void SetBoxSize(int value);
  ui::Color BoxColor() const { return box_color_; }
  void SetBoxColor(ui::Color value);
  int LineSize() const { return line_size_; }
  void SetLineSize(int value) { line_size_ = value; }
  bool Resizable() const { return resizable_; }
  void SetResizable(bool value) { resizable_ = value; }
  bool Movable() const { return movable_; }
  void SetMovable(bool value) { movable_ = value; }
  QMenu* PopupMenu() const { return popup_; }
  void SetPopupMenu(QMenu* value) { popup_ = value; }
  TResizerTarget* TargetControl() const { return target_; }
  // Surrounds the target by BoxSize and shows; none hides the resizer.
  void SetTargetControl(TResizerTarget* value);
  // Places the resizer around its target again.
  void FollowTarget();
  // Shows or hides the resizer with its boxes.
  void SetShown(bool value);

  // The drag, as the mouse drives it; point is in the parent's coordinates.
  void BeginDrag(int handle, QPoint point);
  void DragTo(QPoint point);
  void EndDrag(QPoint point);
  bool Dragging() const { return handle_ != kNone; }
  // The frame drawn while dragging (the parent's coordinates).
  QRect DragFrame() const { return frame_; }

  using TControlResizerEvent =
      std::function<void(TControlResizer* sender, QRect old_bounds, QRect new_bounds)>;
  TControlResizerEvent OnResizing;
  TControlResizerEvent OnResized;
  TControlResizerEvent OnMoving;
  TControlResizerEvent OnMoved;

 protected:
  virtual void DoResized(QRect old_bounds);
  virtual void DoMoved(QRect old_bounds);
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class TGrabBox;
  static constexpr int kNone = -2;

  QRect Moved(const QRect& bounds, QPoint delta, bool keep_minimum) const;
  void PlaceBoxes();
  void ShowBoxes(bool value);

  int min_width_ = 8;
  int min_height_ = 8;
  int box_size_ = 5;
  ui::Color box_color_ = 0;
  int line_size_ = 2;
  bool resizable_ = true;
  bool movable_ = true;
  bool setting_target_ = false;
  QPointer<QMenu> popup_;
  TResizerTarget* target_ = nullptr;
  std::array<QPointer<QWidget>, 8> boxes_{};
  QPointer<TPaintOverlay> overlay_;
  int handle_ = kNone;
  QPoint press_;
  QRect start_;
  QRect frame_;
};

}  // namespace imaging
