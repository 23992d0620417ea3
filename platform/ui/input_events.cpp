/*
 * Turns a widget's Qt events into calls of its optional handlers. Events creates one hook per
 * widget on first use, and the hook's filter then sees events before the widget does. Mouse events
 * go on to the widget after the handlers ran, while key and wheel events stop there when
 * RunKeyHandlers or RunWheelHandlers returns true.
 */
#include "platform/ui/input_events.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include "platform/ui/application.h"
#include "platform/ui/guard.h"

namespace ui {
namespace {

MouseButton ButtonOf(const QMouseEvent& e) {
  if (e.button() == Qt::RightButton) return mbRight;
  if (e.button() == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

// Lives as a child of its widget and filters the widget's own events.
class EventHook : public QObject {
 public:
  // The widget owns the hook as a child, so hook and handlers go when it is destroyed, and
  // references from Events end with it.
  explicit EventHook(QWidget* widget) : QObject(widget), widget_(widget) {
    setObjectName("ui::EventHook");
    widget->installEventFilter(this);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      // Buttons click from the keyboard as well, so their own signal counts.
      QObject::connect(button, &QAbstractButton::clicked, this,
                       [this] { Fire(handlers.OnClick, widget_); });
    }
  }

  InputHandlers handlers;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        // A form that previewed the key does not see it again when Qt hands
        // it on from the control.
        if (widget_->isWindow() && Application::PreviewedEvent() == event) return false;
        return RunKeyHandlers(widget_, handlers, *static_cast<QKeyEvent*>(event));
      case QEvent::MouseButtonPress:
        MousePress(*static_cast<QMouseEvent*>(event));
        return false;
      case QEvent::MouseButtonDblClick:
        // Qt sends this in place of the second press. OnMouseDown therefore runs here too, and a
        // release inside the widget makes another OnClick.
        MousePress(*static_cast<QMouseEvent*>(event));
        Fire(handlers.OnDblClick, widget_);
        return false;
      case QEvent::MouseButtonRelease:
        MouseRelease(*static_cast<QMouseEvent*>(event));
        return false;
      case QEvent::MouseMove: {
        const auto& e = *static_cast<QMouseEvent*>(event);
        const QPoint p = e.position().toPoint();
        Fire(handlers.OnMouseMove, widget_, ShiftStateOf(e), p.x(), p.y());
        return false;
      }
      case QEvent::Wheel:
        return RunWheelHandlers(widget_, handlers, *static_cast<QWheelEvent*>(event));
      default:
        return false;
    }
  }

 private:
  void MousePress(const QMouseEvent& e) {
    if (e.button() == Qt::LeftButton) pressed_inside_ = true;
    const QPoint p = e.position().toPoint();
    Fire(handlers.OnMouseDown, widget_, ButtonOf(e), ShiftStateOf(e), p.x(), p.y());
  }

  void MouseRelease(const QMouseEvent& e) {
    const QPoint p = e.position().toPoint();
    // A click needs a left press seen here and a release inside the widget. Buttons are left out
    // because their clicked signal already fires OnClick.
    const bool click = e.button() == Qt::LeftButton && pressed_inside_ &&
                       widget_->rect().contains(p) &&
                       !qobject_cast<QAbstractButton*>(widget_);
    if (e.button() == Qt::LeftButton) pressed_inside_ = false;
    // OnClick may delete the widget and this hook with it, so the members are touched again only
    // if the widget is still alive.
    QPointer<QWidget> alive(widget_);
    if (click) Fire(handlers.OnClick, widget_);
    if (alive) Fire(handlers.OnMouseUp, widget_, ButtonOf(e), ShiftStateOf(e), p.x(), p.y());
  }

  QWidget* widget_;
  bool pressed_inside_ = false;
};

EventHook* FindHook(const QWidget* widget) {
  // EventHook declares no Q_OBJECT, so the name is what tells the hook from other child objects.
  return widget ? widget->findChild<EventHook*>("ui::EventHook", Qt::FindDirectChildrenOnly)
                : nullptr;
}

}  // namespace

InputHandlers& Events(QWidget* widget) {
  EventHook* hook = FindHook(widget);
  if (!hook) hook = new EventHook(widget);
  return hook->handlers;
}

InputHandlers* FindEvents(const QWidget* widget) {
  EventHook* hook = FindHook(widget);
  return hook ? &hook->handlers : nullptr;
}

bool RunKeyHandlers(QWidget* sender, InputHandlers& handlers, QKeyEvent& event) {
  // A character put in place of the typed one is delivered without handlers.
  static bool replaying = false;
  if (replaying) return false;
  const bool press = event.type() == QEvent::KeyPress;
  const auto& key_handler = press ? handlers.OnKeyDown : handlers.OnKeyUp;
  if (key_handler) {
    int key = VirtualKeyOf(event);
    if (key != 0) {
      Fire(key_handler, sender, key, ShiftStateOf(event));
      // A handler that sets key to 0 consumes the event: OnKeyPress does not run and the widget
      // does not see the key.
      if (key == 0) return true;
    }
  }
  if (!press || !handlers.OnKeyPress) return false;
  char typed = KeyCharOf(event);
  if (typed == 0) return false;
  const char original = typed;
  Fire(handlers.OnKeyPress, sender, typed);
  if (typed == 0) return true;
  // When OnKeyPress turns ',' into '.', the typed event is dropped and a new press carrying '.' is
  // sent. The flag keeps that press from running handlers again; sendEvent returns after delivery,
  // so it can be cleared at once.
  if (typed != original) {
    QKeyEvent replaced(QEvent::KeyPress, 0, event.modifiers(), QString(QChar(typed)));
    replaying = true;
    QCoreApplication::sendEvent(sender, &replaced);
    replaying = false;
    return true;
  }
  return false;
}

bool RunWheelHandlers(QWidget* sender, InputHandlers& handlers, const QWheelEvent& event) {
  const int delta = event.angleDelta().y();
  // A delta of -120 picks OnMouseWheelDown, a positive one OnMouseWheelUp. Purely horizontal turns
  // have delta 0 and pass through.
  const auto& handler = delta < 0 ? handlers.OnMouseWheelDown : handlers.OnMouseWheelUp;
  if (delta == 0 || !handler) return false;
  bool handled = false;
  Fire(handler, sender, ShiftStateOf(event), event.globalPosition().toPoint(), handled);
  return handled;
}

}  // namespace ui
