/*
 * Mouse events on the body or on a grab box are mapped to the parent's coordinates and feed one
 * BeginDrag, DragTo, EndDrag sequence. Until release only frame_ follows the mouse, for the
 * overlay to paint and the handlers to report; EndDrag then works out the final bounds from the
 * start bounds and passes them to the widget, the target and the closing event. The boxes and the
 * overlay are siblings of the resizer, so its position and visibility have to be carried over to
 * them in code.
 */
#include "imaging/qt/control_resizer.h"

#include <algorithm>

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "imaging/qt/paint_overlay.h"
#include "platform/ui/screen_cursor.h"

namespace imaging {
namespace {

enum Edge : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

// The edges each grab box moves, in the boxes' order.
constexpr std::array<unsigned, 8> kBoxEdges = {
    kLeft | kTop, kLeft | kBottom, kRight | kBottom, kRight | kTop, kTop, kLeft, kBottom, kRight};
// Same order as kBoxEdges and as the positions in PlaceBoxes; the three must change together. Box
// 1, the bottom left, thus gets the NESW cursor.
constexpr std::array<int, 8> kBoxCursors = {ui::crSizeNWSE, ui::crSizeNESW, ui::crSizeNWSE,
                                            ui::crSizeNESW, ui::crSizeNS,   ui::crSizeWE,
                                            ui::crSizeNS,   ui::crSizeWE};

// A rectangle under twice by wide or high comes out without a positive size: width 8 less 5 on
// each side is -2, which EndDrag tests for.
QRect Shrunk(const QRect& r, int by) { return r.adjusted(by, by, -by, -by); }

}  // namespace

// One grab box: a square in the box colour that hands its drag to the resizer.
class TControlResizer::TGrabBox : public QWidget {
 public:
  // A child of the resizer's parent, because half of each box lies outside the resizer, where a
  // child of the resizer would be clipped.
  TGrabBox(TControlResizer& owner, int index)
      : QWidget(owner.parentWidget()), owner_(owner), index_(index) {
    ui::SetControlCursor(this, kBoxCursors[index]);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), ui::ToQColor(owner_.box_color_));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && owner_.resizable_)
      owner_.BeginDrag(index_, mapToParent(event->position().toPoint()));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    owner_.DragTo(mapToParent(event->position().toPoint()));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) owner_.EndDrag(mapToParent(event->position().toPoint()));
  }

 private:
  TControlResizer& owner_;
  int index_;
};

TControlResizer::TControlResizer(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  ui::SetControlCursor(this, ui::crSizeAll);
  resize(25, 25);
  for (int i = 0; i < 8; ++i) boxes_[i] = new TGrabBox(*this, i);
  overlay_ = new TPaintOverlay(parent);
  overlay_->OnPaint = [this](QPainter& painter) {
    if (!Dragging()) return;
    for (int i = 0; i < line_size_; ++i) DrawDottedFrame(painter, Shrunk(frame_, i));
  };
  hide();
}

// The boxes and the overlay are children of the parent: they go with it or
// with the resizer, whichever goes first.
TControlResizer::~TControlResizer() {
  for (QPointer<QWidget>& box : boxes_) delete box.data();
  delete overlay_.data();
}

void TControlResizer::SetBoxSize(int value) {
  box_size_ = value;
  PlaceBoxes();
}

void TControlResizer::SetBoxColor(ui::Color value) {
  box_color_ = value;
  for (QPointer<QWidget>& box : boxes_)
    if (box) box->update();
}

void TControlResizer::SetTargetControl(TResizerTarget* value) {
  // Ignores a call made from within this one, for instance by code that reacts to the show or the
  // new geometry.
  if (setting_target_) return;
  setting_target_ = true;
  ShowBoxes(false);
  target_ = value;
  if (target_) {
    FollowTarget();
    raise();
    // Must come before ShowBoxes, which leaves the boxes hidden while the resizer is.
    show();
    ShowBoxes(true);
  } else {
    hide();
  }
  setting_target_ = false;
}

void TControlResizer::FollowTarget() {
  if (!target_) return;
  setGeometry(target_->TargetBounds().adjusted(-box_size_, -box_size_, box_size_, box_size_));
  PlaceBoxes();
}

void TControlResizer::SetShown(bool value) {
  setVisible(value);
  ShowBoxes(value);
}

void TControlResizer::PlaceBoxes() {
  const QRect r = geometry();
  // With a 5 pixel box half is 2: a resizer at x 5, 110 wide, gets its left boxes at 3 and its
  // right ones at 113. Left plus width is used because QRect::right() is one less.
  const int half = box_size_ / 2;
  const int l = r.left() - half, t = r.top() - half;
  const int rr = r.left() + r.width() - half, b = r.top() + r.height() - half;
  const int mx = r.left() + r.width() / 2 - half, my = r.top() + r.height() / 2 - half;
  const std::array<QPoint, 8> at = {QPoint(l, t),  QPoint(l, b),  QPoint(rr, b), QPoint(rr, t),
                                    QPoint(mx, t), QPoint(l, my), QPoint(mx, b), QPoint(rr, my)};
  for (int i = 0; i < 8; ++i) {
    if (!boxes_[i]) continue;
    boxes_[i]->setGeometry(QRect(at[i], QSize(box_size_, box_size_)));
    boxes_[i]->raise();
  }
}

void TControlResizer::ShowBoxes(bool value) {
  for (QPointer<QWidget>& box : boxes_)
    if (box) box->setVisible(value && isVisible());
}

void TControlResizer::moveEvent(QMoveEvent*) { PlaceBoxes(); }
void TControlResizer::resizeEvent(QResizeEvent*) { PlaceBoxes(); }

void TControlResizer::paintEvent(QPaintEvent*) {}

// Each edge stops at the opposite one, less the minimum when asked. With left 10, right 50 and a
// minimum of 8, moving the left edge by +60 gives min(70, 42) = 42, so width 8; without the
// minimum it stops at 50 with width 0.
QRect TControlResizer::Moved(const QRect& bounds, QPoint delta, bool keep_minimum) const {
  if (handle_ == kBody) return bounds.translated(delta);
  const unsigned edges = kBoxEdges[handle_];
  const int min_w = keep_minimum ? min_width_ : 0;
  const int min_h = keep_minimum ? min_height_ : 0;
  int l = bounds.left(), t = bounds.top();
  int r = l + bounds.width(), b = t + bounds.height();
  if (edges & kLeft) l = std::min(l + delta.x(), r - min_w);
  if (edges & kRight) r = std::max(r + delta.x(), l + min_w);
  if (edges & kTop) t = std::min(t + delta.y(), b - min_h);
  if (edges & kBottom) b = std::max(b + delta.y(), t + min_h);
  return QRect(l, t, r - l, b - t);
}

void TControlResizer::BeginDrag(int handle, QPoint point) {
  if (handle == kBody ? !movable_ : !resizable_) return;
  handle_ = handle;
  press_ = point;
  start_ = geometry();
  frame_ = start_;
  // The resizer paints nothing itself; it keeps the mouse while its boxes
  // are hidden.
  ShowBoxes(false);
  if (isVisible()) grabMouse();
  if (overlay_) {
    overlay_->raise();
    overlay_->update();
  }
}

void TControlResizer::DragTo(QPoint point) {
  if (!Dragging()) return;
  // Taken from the start bounds and the whole distance, so clamping does not build up a drift and
  // the frame comes back when the mouse does.
  frame_ = Moved(start_, point - press_, true);
  if (overlay_) overlay_->update();
  const TControlResizerEvent& report = handle_ == kBody ? OnMoving : OnResizing;
  // The bounds passed are the resizer's, not yet changed by the drag, and the frame less BoxSize,
  // as a target would get it; OnMoved and OnResized carry outer bounds instead.
  if (report) report(this, geometry(), Shrunk(frame_, box_size_));
}

void TControlResizer::EndDrag(QPoint point) {
  if (!Dragging()) return;
  const bool body = handle_ == kBody;
  const QRect before = start_;
  QRect after = Moved(start_, point - press_, false);
  // After Moved, which reads handle_, and before the calls below, so that the overlay paints no
  // frame and a nested EndDrag returns at once.
  handle_ = kNone;
  if (mouseGrabber() == this) releaseMouse();
  frame_ = QRect();
  if (overlay_) overlay_->update();
  if (!body || after.topLeft() != before.topLeft())
    setGeometry(body ? QRect(after.topLeft(), before.size()) : after);
  // Read back, since setGeometry keeps to the widget's minimum and maximum size.
  after = geometry();
  SetShown(true);
  raise();
  PlaceBoxes();
  const QRect inner = Shrunk(after, box_size_);
  if (target_ && inner.width() > 0 && inner.height() > 0) target_->SetTargetBounds(inner);
  if (body)
    DoMoved(before);
  else
    DoResized(before);
}

void TControlResizer::DoResized(QRect old_bounds) {
  if (OnResized) OnResized(this, old_bounds, geometry());
}

void TControlResizer::DoMoved(QRect old_bounds) {
  if (OnMoved) OnMoved(this, old_bounds, geometry());
}

void TControlResizer::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    BeginDrag(kBody, mapToParent(event->position().toPoint()));
  } else if (event->button() == Qt::RightButton && popup_) {
    popup_->popup(event->globalPosition().toPoint());
  }
}

void TControlResizer::mouseMoveEvent(QMouseEvent* event) {
  DragTo(mapToParent(event->position().toPoint()));
}

void TControlResizer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) EndDrag(mapToParent(event->position().toPoint()));
}

}  // namespace imaging
