/*
 * Sends a small picture through the system clipboard and back, comparing its size and one pixel.
 */
#include "platform/ui/clipboard.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

TEST(Clipboard, PictureRoundTrips) {
  TestApp();
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(QColor(10, 20, 30));
  CopyImageToClipboard(image);
  ASSERT_TRUE(ClipboardHasBitmap());
  const QImage back = ClipboardImage();
  EXPECT_EQ(back.size(), image.size());
  EXPECT_EQ(back.pixelColor(1, 1), QColor(10, 20, 30));
  // Text replaces the picture, so the query must turn false and the image come back null.
  QGuiApplication::clipboard()->setText("text only");
  EXPECT_FALSE(ClipboardHasBitmap());
  EXPECT_TRUE(ClipboardImage().isNull());
}

}  // namespace
}  // namespace ui
