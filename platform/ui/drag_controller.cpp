/*
 * Turns a stream of mouse positions into drag events on the handlers of the source and target
 * widgets. A non-null source_ means a drag exists, and dragging_ tells whether it has passed the
 * threshold. NoteMouse must have run before BeginDrag, which measures from the last noted point.
 * Widgets are held in QPointer because handlers run in mid-drag and may delete them.
 */
#include "platform/ui/drag_controller.h"

#include <cstdlib>

#include <QApplication>

#include "platform/ui/guard.h"
#include "platform/ui/input_events.h"

namespace ui {

DragController& DragController::Instance() {
  static DragController controller;
  return controller;
}

void DragController::BeginDrag(QWidget* source, bool immediate, int threshold) {
  if (!source) return;
  source_ = source;
  over_ = nullptr;
  over_accepted_ = false;
  dragging_ = immediate;
  threshold_ = threshold;
  start_ = last_mouse_;
}

void DragController::CancelDrag() {
  if (!source_) return;
  // Leave comes first, since it passes source_ to the handler and Finish clears it.
  Leave(last_mouse_);
  Finish(nullptr, last_mouse_);
}

QWidget* DragController::TargetAt(QPoint global) const {
  for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
    const InputHandlers* handlers = FindEvents(w);
    if (handlers && handlers->OnDragOver) return w;
    // Stops at the window, so a dialog does not hand the drag to the window that owns it.
    if (w->isWindow()) break;
  }
  return nullptr;
}

void DragController::Leave(QPoint global) {
  if (!over_) return;
  QWidget* old = over_;
  // Cleared before the handler runs, so a nested call cannot leave the same widget twice.
  over_ = nullptr;
  over_accepted_ = false;
  bool accept = true;
  const QPoint p = old->mapFromGlobal(global);
  Fire(Events(old).OnDragOver, old, source_.data(), p.x(), p.y(), dsDragLeave, accept);
}

void DragController::MouseMoved(QPoint global) {
  if (!source_) return;
  if (!dragging_) {
    const QPoint d = global - start_;
    // Either axis is enough: with a threshold of 20, a move of (19, 19) stays pending and (20, 0)
    // starts the drag.
    if (std::abs(d.x()) < threshold_ && std::abs(d.y()) < threshold_) return;
    dragging_ = true;
  }
  QWidget* target = TargetAt(global);
  if (target != over_) Leave(global);
  // The leave handler may have ended the drag, so source_ is tested again.
  if (!target || !source_) return;
  const DragState state = target == over_ ? dsDragMove : dsDragEnter;
  over_ = target;
  bool accept = true;
  const QPoint p = target->mapFromGlobal(global);
  Fire(Events(target).OnDragOver, target, source_.data(), p.x(), p.y(), state, accept);
  over_accepted_ = accept;
}

void DragController::MouseReleased(QPoint global) {
  if (!source_) return;
  // Asks once more at the release point, so the drop rests on an answer for that place.
  if (dragging_) MouseMoved(global);
  QWidget* target = dragging_ && over_accepted_ ? over_.data() : nullptr;
  over_ = nullptr;
  if (target) {
    const QPoint p = target->mapFromGlobal(global);
    Fire(Events(target).OnDragDrop, target, source_.data(), p.x(), p.y());
  }
  Finish(target, global);
}

void DragController::Finish(QWidget* target, QPoint global) {
  QPointer<QWidget> source = source_;
  // The state is reset before OnEndDrag, so that handler can begin a new drag.
  source_ = nullptr;
  dragging_ = false;
  over_accepted_ = false;
  if (!source) return;
  const QPoint p = source->mapFromGlobal(global);
  Fire(Events(source).OnEndDrag, source.data(), target, p.x(), p.y());
}

}  // namespace ui
