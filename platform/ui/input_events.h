// The input and drag events of any widget, as std::function members that run
// inside the guard.
//
// Events(widget) attaches the handler set to a widget on first use; it lives
// as long as the widget. Key handlers: OnKeyDown receives the virtual-key
// code and consumes the key when it sets it to 0; OnKeyPress receives the
// typed character and swallows it when it sets it to 0 (another character is
// typed in its place). Mouse: OnMouseDown, then on release OnClick (when the
// release is inside the widget) before OnMouseUp; OnDblClick on the second
// press. Drag events belong to the drag controller (drag_controller.h).
#pragma once

#include <functional>

#include <QPoint>

#include "platform/ui/keys.h"

class QWidget;
class QKeyEvent;
class QWheelEvent;

namespace ui {

enum MouseButton { mbLeft, mbRight, mbMiddle };
enum DragState { dsDragEnter, dsDragLeave, dsDragMove };

struct InputHandlers {
  std::function<void(QWidget* sender)> OnClick;
  std::function<void(QWidget* sender)> OnDblClick;
  std::function<void(QWidget* sender, MouseButton, ShiftState, int x, int y)> OnMouseDown;
  std::function<void(QWidget* sender, MouseButton, ShiftState, int x, int y)> OnMouseUp;
  std::function<void(QWidget* sender, ShiftState, int x, int y)> OnMouseMove;
  // mouse_pos is in screen coordinates; handled = true consumes the wheel.
  std::function<void(QWidget* sender, ShiftState, QPoint mouse_pos, bool& handled)> OnMouseWheelDown;
  std::function<void(QWidget* sender, ShiftState, QPoint mouse_pos, bool& handled)> OnMouseWheelUp;
  std::function<void(QWidget* sender, int& key, ShiftState)> OnKeyDown;
  std::function<void(QWidget* sender, int& key, ShiftState)> OnKeyUp;
  std::function<void(QWidget* sender, char& key)> OnKeyPress;

  // x, y are in the coordinates of the widget the handler belongs to.
  // accept starts true when OnDragOver is set.
  std::function<void(QWidget* sender, QWidget* source, int x, int y, DragState, bool& accept)> OnDragOver;
  std::function<void(QWidget* sender, QWidget* source, int x, int y)> OnDragDrop;
  // target is null when the drag ended without a drop.
  std::function<void(QWidget* sender, QWidget* target, int x, int y)> OnEndDrag;
};

InputHandlers& Events(QWidget* widget);
// The handler set of a widget, or null when none was attached.
InputHandlers* FindEvents(const QWidget* widget);

// Runs the key handlers of a set for one key event; true when consumed.
bool RunKeyHandlers(QWidget* sender, InputHandlers& handlers, QKeyEvent& event);
// Runs the wheel handlers; true when a handler set handled.
bool RunWheelHandlers(QWidget* sender, InputHandlers& handlers, const QWheelEvent& event);

}  // namespace ui
