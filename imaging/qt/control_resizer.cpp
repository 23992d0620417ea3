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
constexpr std::array<unsigned, 8> kBoxEdges = {kLeft | kTop,  kLeft | kBottom, kRight | kBottom, kRight | kTop,
                                               kTop,          kLeft,           kBottom,          kRight};
constexpr std::array<int, 8> kBoxCursors = {ui::crSizeNWSE, ui::crSizeNESW, ui::crSizeNWSE, ui::crSizeNESW,
                                            ui::crSizeNS,   ui::crSizeWE,   ui::crSizeNS,   ui::crSizeWE};

QRect Shrunk(const QRect& r, int by) { return r.adjusted(by, by, -by, -by); }

}  // namespace

// One grab box: a square in the box colour that hands its drag to the resizer.
class TControlResizer::TGrabBox : public QWidget {
 public:
  TGrabBox(TControlResizer& owner, int index) : QWidget(owner.parentWidget()), owner_(owner), index_(index) {
    ui::SetControlCursor(this, kBoxCursors[index]);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ui::ToQColor(owner_.box_color_)); }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && owner_.resizable_)
      owner_.BeginDrag(index_, mapToParent(event->position().toPoint()));
  }
  void mouseMoveEvent(QMouseEvent* event) override { owner_.DragTo(mapToParent(event->position().toPoint())); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) owner_.EndDrag(mapToParent(event->position().toPoint()));
  }

 private:
  TControlResizer& owner_;
  int index_;
};

TControlResizer::TControlResizer(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  ui::SetControlCursor(this, ui::crSizeAll);
  resize(25, 25);
  for (int i = 0; i < 8; ++i) boxes_[i] = new TGrabBox(*this, i);
  overlay_ = new TPaintOverlay(Parent);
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

void TControlResizer::SetBoxSize(int Value) {
  box_size_ = Value;
  PlaceBoxes();
}

void TControlResizer::SetBoxColor(ui::Color Value) {
  box_color_ = Value;
  for (QPointer<QWidget>& box : boxes_)
    if (box) box->update();
}

void TControlResizer::SetTargetControl(TResizerTarget* Value) {
  if (setting_target_) return;
  setting_target_ = true;
  ShowBoxes(false);
  target_ = Value;
  if (target_) {
    FollowTarget();
    raise();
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

void TControlResizer::SetShown(bool Value) {
  setVisible(Value);
  ShowBoxes(Value);
}

void TControlResizer::PlaceBoxes() {
  const QRect r = geometry();
  const int half = box_size_ / 2;
  const int l = r.left() - half, t = r.top() - half;
  const int rr = r.left() + r.width() - half, b = r.top() + r.height() - half;
  const int mx = r.left() + r.width() / 2 - half, my = r.top() + r.height() / 2 - half;
  const std::array<QPoint, 8> at = {QPoint(l, t),   QPoint(l, b),  QPoint(rr, b),  QPoint(rr, t),
                                    QPoint(mx, t),  QPoint(l, my), QPoint(mx, b),  QPoint(rr, my)};
  for (int i = 0; i < 8; ++i) {
    if (!boxes_[i]) continue;
    boxes_[i]->setGeometry(QRect(at[i], QSize(box_size_, box_size_)));
    boxes_[i]->raise();
  }
}

void TControlResizer::ShowBoxes(bool Value) {
  for (QPointer<QWidget>& box : boxes_)
    if (box) box->setVisible(Value && isVisible());
}

void TControlResizer::moveEvent(QMoveEvent*) { PlaceBoxes(); }
void TControlResizer::resizeEvent(QResizeEvent*) { PlaceBoxes(); }

void TControlResizer::paintEvent(QPaintEvent*) {}

QRect TControlResizer::Moved(const QRect& Bounds, QPoint Delta, bool KeepMinimum) const {
  if (handle_ == kBody) return Bounds.translated(Delta);
  const unsigned edges = kBoxEdges[handle_];
  const int min_w = KeepMinimum ? min_width_ : 0;
  const int min_h = KeepMinimum ? min_height_ : 0;
  int l = Bounds.left(), t = Bounds.top();
  int r = l + Bounds.width(), b = t + Bounds.height();
  if (edges & kLeft) l = std::min(l + Delta.x(), r - min_w);
  if (edges & kRight) r = std::max(r + Delta.x(), l + min_w);
  if (edges & kTop) t = std::min(t + Delta.y(), b - min_h);
  if (edges & kBottom) b = std::max(b + Delta.y(), t + min_h);
  return QRect(l, t, r - l, b - t);
}

void TControlResizer::BeginDrag(int Handle, QPoint Point) {
  if (Handle == kBody ? !movable_ : !resizable_) return;
  handle_ = Handle;
  press_ = Point;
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

void TControlResizer::DragTo(QPoint Point) {
  if (!Dragging()) return;
  frame_ = Moved(start_, Point - press_, true);
  if (overlay_) overlay_->update();
  const TControlResizerEvent& report = handle_ == kBody ? OnMoving : OnResizing;
  if (report) report(this, geometry(), Shrunk(frame_, box_size_));
}

void TControlResizer::EndDrag(QPoint Point) {
  if (!Dragging()) return;
  const bool body = handle_ == kBody;
  const QRect before = start_;
  QRect after = Moved(start_, Point - press_, false);
  handle_ = kNone;
  if (mouseGrabber() == this) releaseMouse();
  frame_ = QRect();
  if (overlay_) overlay_->update();
  if (!body || after.topLeft() != before.topLeft()) setGeometry(body ? QRect(after.topLeft(), before.size()) : after);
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

void TControlResizer::DoResized(QRect OldBounds) {
  if (OnResized) OnResized(this, OldBounds, geometry());
}

void TControlResizer::DoMoved(QRect OldBounds) {
  if (OnMoved) OnMoved(this, OldBounds, geometry());
}

void TControlResizer::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    BeginDrag(kBody, mapToParent(event->position().toPoint()));
  } else if (event->button() == Qt::RightButton && popup_) {
    popup_->popup(event->globalPosition().toPoint());
  }
}

void TControlResizer::mouseMoveEvent(QMouseEvent* event) { DragTo(mapToParent(event->position().toPoint())); }

void TControlResizer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) EndDrag(mapToParent(event->position().toPoint()));
}

}  // namespace imaging
