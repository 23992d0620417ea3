// Virtual-key codes, shift states and the asynchronous key state.
//
// Key handlers receive the Windows virtual-key code of a key; setting the key
// to 0 inside a handler consumes it. The asynchronous key state is kept from
// the input events the application has seen, so it is the same for real and
// for synthesised events.
#pragma once

#include <cstdint>

class QKeyEvent;
class QInputEvent;

namespace ui {

enum VirtualKey : int {
  VK_LBUTTON = 1, VK_RBUTTON = 2, VK_MBUTTON = 4,
  VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13,
  VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_PAUSE = 19,
  VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
  VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
  VK_INSERT = 45, VK_DELETE = 46,
  VK_MULTIPLY = 106, VK_ADD = 107, VK_SUBTRACT = 109, VK_DECIMAL = 110, VK_DIVIDE = 111,
  VK_F1 = 112, VK_F12 = 123,
  VK_LSHIFT = 160, VK_RSHIFT = 161, VK_LCONTROL = 162, VK_RCONTROL = 163,
  VK_LMENU = 164, VK_RMENU = 165,
};
// '0'..'9' and 'A'..'Z' are their own codes; the keypad digits are 96..105.

// Shift state of a key or mouse event, a set of these bits.
using ShiftState = uint32_t;
inline constexpr ShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8,
                            ssRight = 16, ssMiddle = 32, ssDouble = 64;

// The virtual-key code of a Qt key event; 0 for keys without one.
int VirtualKeyOf(const QKeyEvent& event);
// The character a key press types (Enter 13, Esc 27, Backspace 8, Tab 9),
// 0 when it types none.
char KeyCharOf(const QKeyEvent& event);
ShiftState ShiftStateOf(const QInputEvent& event);

// The key state as the platform reports it: bit 15 set (a negative value)
// while the key or mouse button is down. Shift, Ctrl and Alt answer for their
// generic and their left and right codes alike.
int16_t GetAsyncKeyState(int virtual_key);
inline bool IsKeyDown(int virtual_key) { return GetAsyncKeyState(virtual_key) < 0; }

// Fed by the application with every input event it dispatches.
void TrackInputState(const QInputEvent& event);

}  // namespace ui
