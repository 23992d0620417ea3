// Colours as the programs store them: 0x00BBGGRR for a blue-green-red value,
// 0x80000000 + index for a symbolic system colour that follows the desktop.
//
// Colour text is stored data: ColorToString gives the name of a named colour
// ("clBlack", "clWindowText") and "$" followed by 8 upper-case hex digits for
// any other value; StringToColor reads both (names without regard to case,
// numbers as the strict integer conversion reads them) and raises
// EConvertError for anything else. StringToColor(ColorToString(c)) == c.
#pragma once

#include <cstdint>
#include <string>

class QColor;

namespace ui {

using Color = int32_t;

constexpr Color SystemColor(int index) { return static_cast<Color>(0x80000000u | unsigned(index)); }

inline constexpr Color clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000,
                       clOlive = 0x008080, clNavy = 0x800000, clPurple = 0x800080,
                       clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0,
                       clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                       clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                       clWhite = 0xFFFFFF, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6,
                       clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
inline constexpr Color clScrollBar = SystemColor(0), clBackground = SystemColor(1),
                       clActiveCaption = SystemColor(2), clInactiveCaption = SystemColor(3),
                       clMenu = SystemColor(4), clWindow = SystemColor(5),
                       clWindowFrame = SystemColor(6), clMenuText = SystemColor(7),
                       clWindowText = SystemColor(8), clCaptionText = SystemColor(9),
                       clActiveBorder = SystemColor(10), clInactiveBorder = SystemColor(11),
                       clAppWorkSpace = SystemColor(12), clHighlight = SystemColor(13),
                       clHighlightText = SystemColor(14), clBtnFace = SystemColor(15),
                       clBtnShadow = SystemColor(16), clGrayText = SystemColor(17),
                       clBtnText = SystemColor(18), clInactiveCaptionText = SystemColor(19),
                       clBtnHighlight = SystemColor(20), cl3DDkShadow = SystemColor(21),
                       cl3DLight = SystemColor(22), clInfoText = SystemColor(23),
                       clInfoBk = SystemColor(24);
inline constexpr Color clNone = 0x1FFFFFFF, clDefault = 0x20000000;

std::string ColorToString(Color color);
Color StringToColor(const std::string& text);
bool IsSystemColor(Color color);

// The colour as painted now: system colours through the application palette.
QColor ToQColor(Color color);
Color FromQColor(const QColor& color);

}  // namespace ui
