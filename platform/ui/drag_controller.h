// The in-application drag of a control onto another, driven by ordinary
// mouse events.
//
// States: idle --BeginDrag--> pending --mouse moved `threshold` pixels from
// where the drag began--> dragging. While dragging, every move asks the
// widget under the mouse (the nearest one with an OnDragOver) whether it
// accepts the source; the button's release drops on the last widget that
// accepted (its OnDragDrop), then the source's OnEndDrag runs with that
// target (null when nothing accepted or the drag never left pending).
// The release that ends a drag is not delivered to the widget under it.
// Handlers are those of input_events.h.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace ui {

class DragController {
 public:
  static DragController& Instance();

  // immediate starts dragging at once; otherwise after `threshold` pixels.
  void BeginDrag(QWidget* source, bool immediate = false, int threshold = 20);
  // Ends the drag without a drop (the source's OnEndDrag gets no target).
  void CancelDrag();
  bool Pending() const { return source_ && !dragging_; }
  bool Dragging() const { return source_ && dragging_; }
  QWidget* Source() const { return source_; }

  // The mouse at a screen point; the application feeds these from the events.
  void NoteMouse(QPoint global) { last_mouse_ = global; }
  void MouseMoved(QPoint global);
  void MouseReleased(QPoint global);

 private:
  QWidget* TargetAt(QPoint global) const;
  void Leave(QPoint global);
  void Finish(QWidget* target, QPoint global);

  QPointer<QWidget> source_;
  QPointer<QWidget> over_;  // the widget last asked
  bool over_accepted_ = false;
  bool dragging_ = false;
  QPoint start_;
  QPoint last_mouse_;
  int threshold_ = 20;
};

inline void BeginDrag(QWidget* source, bool immediate = false, int threshold = 20) {
  DragController::Instance().BeginDrag(source, immediate, threshold);
}

}  // namespace ui
