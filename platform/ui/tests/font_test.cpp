/*
 * Checks the fonts that MakeFont returns for given faces, heights, styles and point sizes.
 * QFontInfo is asked for the family because it reports the font actually matched, while QFont
 * repeats the requested name.
 */
#include "platform/ui/font.h"

#include <QFontInfo>
#include <gtest/gtest.h>

#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

TEST(Font, WindowsFaceNamesResolveToInstalledFamilies) {
  TestApp();
  for (const char* face : {"Arial", "MS Sans Serif", "Small Fonts"}) {
    const QFontInfo info(MakeFont(face, -11));
    EXPECT_EQ(info.family().toStdString(), "Liberation Sans") << face;
  }
}

TEST(Font, HeightStylesAndPoints) {
  TestApp();
  const QFont section = MakeFont("Arial", -11, fsBold | fsItalic);
  EXPECT_EQ(section.pixelSize(), 11);
  EXPECT_TRUE(section.bold());
  EXPECT_TRUE(section.italic());
  EXPECT_FALSE(section.underline());
  // With height 0 the fourth argument sets the size in points.
  EXPECT_EQ(MakeFont("Small Fonts", 0, 0, 5).pointSize(), 5);
}

}  // namespace
}  // namespace ui
