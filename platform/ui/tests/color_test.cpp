/*
 * Pins down the text form of colours and their conversion to and from QColor. Names and
 * eight-digit hexadecimal numbers must convert both ways without loss, while reading also accepts
 * other letter case, decimal and shorter hexadecimal.
 */
#include "platform/ui/color.h"

#include <gtest/gtest.h>

#include <QColor>

#include "platform/base/exception.h"

namespace ui {
namespace {

TEST(Color, StoredTextsRoundTripExactly) {
  const struct {
    const char* text;
    Color value;
  } cases[] = {
      {"clBlack", clBlack},         {"clWindowText", clWindowText},
      {"clWindow", clWindow},       {"clBtnFace", clBtnFace},
      {"clRed", clRed},             {"clHighlight", clHighlight},
      {"$00F8FFCE", 0x00F8FFCE},    {"$00000001", 1},
      {"$FFFFFFFF", -1},            {"clNone", clNone},
      {"$80000019", static_cast<Color>(0x80000019u)},
  };
  // Checks both directions, so the table holds just the spelling that ColorToString itself
  // produces.
  for (const auto& c : cases) {
    EXPECT_EQ(StringToColor(c.text), c.value) << c.text;
    EXPECT_EQ(ColorToString(c.value), c.text) << c.text;
  }
}

TEST(Color, EveryValueSurvivesTextAndBack) {
  // Includes both sides of the sign bit, as Color is signed: 0x7FFFFFFF is the largest positive
  // value and 0x80000000 the most negative.
  for (uint32_t v : {0u, 0x80u, 0x123456u, 0x00FFFFFEu, 0x7FFFFFFFu, 0x80000000u, 0x8000000Fu,
                     0x1FFFFFFFu, 0x20000000u, 0xFFFFFFFFu}) {
    const Color c = static_cast<Color>(v);
    EXPECT_EQ(StringToColor(ColorToString(c)), c) << v;
  }
}

TEST(Color, NamesAreReadWithoutRegardToCaseAndNumbersInDecimal) {
  EXPECT_EQ(StringToColor("CLRED"), clRed);
  EXPECT_EQ(StringToColor("clwindowtext"), clWindowText);
  // Red is the lowest byte, so 255, or $0000ff, is pure red.
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_EQ(StringToColor("$0000ff"), clRed);
}

TEST(Color, BadTextRaises) {
  // Blanks are not trimmed, and $100000000 needs 33 bits, one more than a colour holds.
  for (const char* text : {"", "clPink", "$", "$1G", " clRed", "clRed ", "$100000000", "abc"}) {
    EXPECT_THROW(StringToColor(text), base::EConvertError) << '"' << text << '"';
  }
}

TEST(Color, QtColorsHoldBlueGreenRed) {
  EXPECT_EQ(ToQColor(0x00F8FFCE), QColor(0xCE, 0xFF, 0xF8));
  EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);
  EXPECT_TRUE(IsSystemColor(clBtnFace));
  EXPECT_FALSE(IsSystemColor(clWhite));
}

}  // namespace
}  // namespace ui
