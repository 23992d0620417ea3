// The screen cursor: one program-wide value without a stack. The editor reads
// it back as its busy flag, and the imaging library's nested hourglass writes
// the same value, so this header stays free of Qt. Main thread only.
#pragma once

class QWidget;

namespace ui {

inline constexpr int crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                     crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                     crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                     crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17,
                     crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                     crSizeAll = -22;
// The open and the closed hand of the picture view's drag mode.
inline constexpr int crHandOpened = 100, crHandClosed = 101;

int ScreenCursor();
// Shows the cursor over every window of the program; crDefault gives each
// control its own cursor back.
void SetScreenCursor(int cursor);
// The cursor a control shows while the screen cursor is crDefault.
void SetControlCursor(QWidget* control, int cursor);

}  // namespace ui
