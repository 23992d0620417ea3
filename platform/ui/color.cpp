/*
 * Converts stored colour numbers to text and back, and to Qt colours for painting. Both text
 * directions share one name table, with hex digits for values that have no name. For painting, a
 * system colour is resolved by its index through the application palette, or through fixed values
 * where the palette has no role, so its result can change while that of a plain value cannot.
 */
#include "platform/ui/color.h"

#include <array>
#include <limits>

#include <QApplication>
#include <QColor>
#include <QPalette>

#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace ui {
namespace {

struct NamedColor {
  Color value;
  const char* name;
};

// Order matters only for values with two names: the first one is written.
constexpr std::array<NamedColor, 47> kNamedColors = {{
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"},
    {clOlive, "clOlive"}, {clNavy, "clNavy"}, {clPurple, "clPurple"},
    {clTeal, "clTeal"}, {clGray, "clGray"}, {clSilver, "clSilver"},
    {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},
    {clWhite, "clWhite"}, {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"}, {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"}, {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"}, {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"}, {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"}, {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"},
    {clNone, "clNone"}, {clDefault, "clDefault"},
}};

// Classic desktop values for the system colours a palette has no role for.
QColor FixedSystemColor(int index) {
  // Reached only from the default branch of PaletteColor, so a case added here has no effect if
  // that switch already handles the index.
  switch (index) {
    case 0: return QColor(0xC8, 0xC8, 0xC8);
    case 1: return QColor(0x00, 0x80, 0x80);
    case 2: return QColor(0x00, 0x00, 0x80);
    case 3: return QColor(0x80, 0x80, 0x80);
    case 6: return QColor(0x00, 0x00, 0x00);
    case 9: return QColor(0xFF, 0xFF, 0xFF);
    case 12: return QColor(0x80, 0x80, 0x80);
    case 19: return QColor(0xC0, 0xC0, 0xC0);
    default: return QColor(0xC0, 0xC0, 0xC0);
  }
}

QColor PaletteColor(int index) {
  // Without an application object the colours come from a default-constructed palette.
  const QPalette palette = qApp ? QApplication::palette() : QPalette();
  switch (index) {
    case 4: case 15: case 10: case 11: return palette.color(QPalette::Button);
    case 5: return palette.color(QPalette::Base);
    case 7: case 8: return palette.color(QPalette::Text);
    case 13: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 16: return palette.color(QPalette::Mid);
    // Takes the text colour from the disabled group, unlike the other roles, which use the
    // palette's current group.
    case 17: return palette.color(QPalette::Disabled, QPalette::Text);
    case 18: return palette.color(QPalette::ButtonText);
    case 20: return palette.color(QPalette::Light);
    case 21: return palette.color(QPalette::Shadow);
    case 22: return palette.color(QPalette::Midlight);
    case 23: return palette.color(QPalette::ToolTipText);
    case 24: return palette.color(QPalette::ToolTipBase);
    default: return FixedSystemColor(index);
  }
}

}  // namespace

// Only the top byte decides: 0x80000008 qualifies, while clNone (top byte 0x1F) and clDefault
// (0x20) do not.
bool IsSystemColor(Color color) { return (static_cast<uint32_t>(color) & 0xFF000000u) == 0x80000000u; }

std::string ColorToString(Color color) {
  for (const auto& named : kNamedColors) {
    if (named.value == color) return named.name;
  }
  // The unsigned cast keeps system values without a name at 8 digits: SystemColor(30) becomes
  // "$8000001E", and the plain value 0x123456 becomes "$00123456".
  return "$" + base::IntToHex(static_cast<uint32_t>(color), 8);
}

Color StringToColor(const std::string& text) {
  for (const auto& named : kNamedColors) {
    if (base::SameText(text, named.name)) return named.value;
  }
  // Read in 64 bits because system colours written as hex exceed the signed 32-bit range. Both
  // signed and unsigned spellings are accepted, so "-1" and "$FFFFFFFF" give the same Color.
  const int64_t value = base::StrToInt64(text);
  if (value < std::numeric_limits<int32_t>::min() ||
      value > int64_t{std::numeric_limits<uint32_t>::max()}) {
    throw base::EConvertError("'" + text + "' is not a valid integer value");
  }
  return static_cast<Color>(static_cast<uint32_t>(value));
}

QColor ToQColor(Color color) {
  // Neither value is a real colour. Read as plain numbers, their low three bytes would paint
  // clNone white and clDefault black.
  if (color == clNone || color == clDefault) return QColor(Qt::transparent);
  if (IsSystemColor(color)) return PaletteColor(color & 0xFF);
  const uint32_t v = static_cast<uint32_t>(color);
  // Red is in the lowest byte: clMaroon, 0x000080, becomes red 128 with green and blue 0.
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Alpha is dropped and the top byte is 0, so the way back is not exact: a system colour returns as
// the plain value it had at that moment, and a transparent one as clBlack.
Color FromQColor(const QColor& color) {
  return static_cast<Color>(unsigned(color.red()) | unsigned(color.green()) << 8 |
                            unsigned(color.blue()) << 16);
}

}  // namespace ui
