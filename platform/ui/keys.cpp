/*
 * Translates Qt key and mouse events into virtual-key codes, typed characters and shift bits, and
 * remembers which modifiers and mouse buttons are down. The conversions read just the event they
 * are given. TrackInputState writes two file-level variables that GetAsyncKeyState reads later, so
 * a polled answer is as fresh as the last event tracked. The variables have no lock, so tracking
 * and polling belong on one thread.
 */
#include "platform/ui/keys.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {
namespace {

Qt::KeyboardModifiers tracked_modifiers;
Qt::MouseButtons tracked_buttons;

// Zero means no keypad code and sends VirtualKeyOf on to NamedKey. Key_7 gives 96 + 7 = 103, while
// a keypad Home gives 0 here and VK_HOME there.
int KeypadKey(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + (key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Enter: return VK_RETURN;
    default: return 0;
  }
}

int NamedKey(int key) {
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus: case Qt::Key_Equal: return 187;
    case Qt::Key_Minus: return 189;
    default: break;
  }
  // The offsets rely on the code ranges running without gaps: F5 is 112 + 4 = 116. Qt reports
  // letters by their upper-case key, so C is 67 with or without Shift.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  return 0;
}

}  // namespace

int VirtualKeyOf(const QKeyEvent& event) {
  if (event.modifiers() & Qt::KeypadModifier) {
    if (int vk = KeypadKey(event.key())) return vk;
  }
  return NamedKey(event.key());
}

char KeyCharOf(const QKeyEvent& event) {
  // Answered by key code, since a control character in the event's text would fail the range test
  // below.
  switch (event.key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    default: break;
  }
  const QString text = event.text();
  // One UTF-16 unit of printable ASCII passes: "a" gives 97, while "é" (233) and a surrogate pair
  // give 0.
  if (text.size() != 1) return 0;
  const char16_t c = text.at(0).unicode();
  return c >= 32 && c < 127 ? static_cast<char>(c) : 0;
}

ShiftState ShiftStateOf(const QInputEvent& event) {
  ShiftState s = 0;
  const auto mods = event.modifiers();
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (mods & Qt::AltModifier) s |= ssAlt;
  // Key and wheel events fail this cast and so carry no button bits. Ctrl+Shift with the left
  // button held gives 4 + 1 + 8 = 13.
  if (const auto* mouse = dynamic_cast<const QMouseEvent*>(&event)) {
    if (mouse->buttons() & Qt::LeftButton) s |= ssLeft;
    if (mouse->buttons() & Qt::RightButton) s |= ssRight;
    if (mouse->buttons() & Qt::MiddleButton) s |= ssMiddle;
    if (event.type() == QEvent::MouseButtonDblClick) s |= ssDouble;
  }
  return s;
}

void TrackInputState(const QInputEvent& event) {
  tracked_modifiers = event.modifiers();
  if (const auto* key = dynamic_cast<const QKeyEvent*>(&event)) {
    // The modifiers of a modifier key's own event describe the state before it.
    const bool press = event.type() == QEvent::KeyPress;
    // Corrects the one flag that belongs to the key itself; the other modifiers stay as the event
    // reported them.
    auto set = [&](Qt::KeyboardModifier m) { tracked_modifiers.setFlag(m, press); };
    if (key->key() == Qt::Key_Shift) set(Qt::ShiftModifier);
    if (key->key() == Qt::Key_Control) set(Qt::ControlModifier);
    if (key->key() == Qt::Key_Alt) set(Qt::AltModifier);
  }
  if (const auto* mouse = dynamic_cast<const QMouseEvent*>(&event)) {
    // Key events leave the buttons alone, so a held button survives typing.
    tracked_buttons = mouse->buttons();
  }
}

int16_t GetAsyncKeyState(int virtual_key) {
  bool down = false;
  switch (virtual_key) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
      down = tracked_modifiers & Qt::ShiftModifier; break;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
      down = tracked_modifiers & Qt::ControlModifier; break;
    case VK_MENU: case VK_LMENU: case VK_RMENU:
      down = tracked_modifiers & Qt::AltModifier; break;
    case VK_LBUTTON: down = tracked_buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = tracked_buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = tracked_buttons & Qt::MiddleButton; break;
    default: break;
  }
  // As a signed 16-bit value 0x8000 is -32768, the negative number IsKeyDown tests for. Codes not
  // listed above, such as VK_SPACE, give 0.
  return down ? static_cast<int16_t>(0x8000) : 0;
}

}  // namespace ui
