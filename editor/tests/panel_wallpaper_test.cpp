/*
 * Checks where wallpaper pixels land, first by painting into an image and then in a live scroll
 * box. The test bitmaps carry their own coordinates as colours, so one pixel read from the result
 * tells which bitmap pixel was drawn there. Places the bitmap does not cover must show the fill
 * colour. A further test counts the change notifications that make a user of the wallpaper
 * repaint.
 */
#include "editor/panel_wallpaper.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <string>

#include "editor/thumb_grid.h"
#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

// Its blue is 30, while coded bitmap pixels have blue 200, so fill and bitmap cannot be mistaken
// for one another.
const QColor kFill(10, 20, 30);

// A bitmap whose pixel (x, y) is (x mod 256, y mod 256, 200): a pixel of a
// painting tells which bitmap pixel landed there.
QPixmap Coded(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor(x % 256, y % 256, 200));
  return QPixmap::fromImage(image);
}

QColor Source(int x, int y) { return QColor(x % 256, y % 256, 200); }

QImage Paint(TPanelWallpaperStyle style, const QPixmap& bitmap, QSize area, QRect r) {
  TPanelWallpaper wallpaper;
  wallpaper.SetBitmap(bitmap);
  wallpaper.SetStyle(style);
  QImage out(area, QImage::Format_RGB32);
  // Magenta is neither the fill nor a coded pixel, so a spot that DrawWallpaper leaves unpainted
  // fails the comparison.
  out.fill(Qt::magenta);
  QPainter p(&out);
  DrawWallpaper(wallpaper, p, r, kFill);
  return out;
}

TEST(Wallpaper, CoversTheRectangleByItsStyle) {
  // A QPixmap needs a running GUI application, so this comes before any bitmap is made.
  ui::testing::TestApp();
  const struct {
    const char* what;
    TPanelWallpaperStyle style;
    QSize bitmap;  // empty: no bitmap
    QSize area;
    QRect r;
    QPoint at;
    QColor expected;
  } cases[] = {
      {"empty", wpTile, {}, {60, 40}, {0, 0, 60, 40}, {59, 39}, kFill},
      {"tile origin", wpTile, {100, 100}, {250, 120}, {0, 0, 250, 120}, {0, 0}, Source(0, 0)},
      {"tile 2nd column", wpTile, {100, 100}, {250, 120}, {0, 0, 250, 120}, {100, 0}, Source(0, 0)},
      {"tile 3rd column, cut", wpTile, {100, 100}, {250, 120}, {0, 0, 250, 120}, {249, 5},
       Source(49, 5)},
      {"tile 2nd row", wpTile, {100, 100}, {250, 120}, {0, 0, 250, 120}, {130, 119},
       Source(30, 19)},
      // Scrolled 30 to the right: the first column starts at -30.
      {"tile scrolled", wpTile, {100, 100}, {250, 120}, {-30, 0, 280, 120}, {70, 0}, Source(0, 0)},
      {"tile scrolled left edge", wpTile, {100, 100}, {250, 120}, {-30, 0, 280, 120}, {0, 0},
       Source(30, 0)},
      {"centre small", wpCenter, {50, 50}, {150, 150}, {0, 0, 150, 150}, {50, 50}, Source(0, 0)},
      {"centre small, margin", wpCenter, {50, 50}, {150, 150}, {0, 0, 150, 150}, {49, 75}, kFill},
      {"centre small, below", wpCenter, {50, 50}, {150, 150}, {0, 0, 150, 150}, {75, 100}, kFill},
      {"centre large", wpCenter, {300, 300}, {150, 150}, {0, 0, 150, 150}, {0, 0}, Source(75, 75)},
      {"centre large end", wpCenter, {300, 300}, {150, 150}, {0, 0, 150, 150}, {149, 149},
       Source(224, 224)},
      {"none", wpNone, {50, 50}, {150, 150}, {0, 0, 150, 150}, {49, 49}, Source(49, 49)},
      {"none right", wpNone, {50, 50}, {150, 150}, {0, 0, 150, 150}, {50, 0}, kFill},
      {"none below", wpNone, {50, 50}, {150, 150}, {0, 0, 150, 150}, {0, 50}, kFill},
      {"stretch", wpStretch, {50, 50}, {100, 100}, {0, 0, 100, 100}, {99, 99}, Source(49, 49)},
      {"stretch whole pixels", wpStretch, {50, 50}, {100, 100}, {0, 0, 100, 100}, {21, 0},
       Source(10, 0)},
  };
  // Tiling wraps, so x 249 shows column 49 of a bitmap 100 wide. Centring 50 in 150 starts at 50,
  // while 300 in 150 starts at -75, so x 0 shows column 75. Stretching 50 to 100 doubles pixels
  // without blending: x 21 shows column 10.
  for (const auto& c : cases) {
    const QPixmap bitmap = c.bitmap.isEmpty() ? QPixmap() : Coded(c.bitmap.width(), c.bitmap.height());
    const QImage out = Paint(c.style, bitmap, c.area, c.r);
    EXPECT_EQ(out.pixelColor(c.at), c.expected) << c.what;
  }
}

TEST(Wallpaper, ChangesNotifyAndTheSameStyleDoesNot) {
  ui::testing::TestApp();
  TPanelWallpaper w;
  int changes = 0;
  w.OnChange = [&](TPanelWallpaper*) { ++changes; };
  EXPECT_EQ(w.Style(), wpTile);
  // Tile is already the style of a new wallpaper, so setting it again must not notify.
  w.SetStyle(wpTile);
  EXPECT_EQ(changes, 0);
  w.SetStyle(wpCenter);
  w.SetBitmap(QPixmap(4, 4));
  EXPECT_EQ(changes, 2);
  TPanelWallpaper other;
  other.SetBitmap(QPixmap(7, 3));
  // Assign takes over both style and bitmap but notifies once, raising the count from 2 to 3. The
  // style goes back from centre to tile.
  w.Assign(other);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(w.Style(), wpTile);
  EXPECT_EQ(w.Bitmap().size(), QSize(7, 3));
}

// In the scroll box the wallpaper moves with the cells and the colour shows
// without a bitmap.
TEST(Wallpaper, ScrollerKeepsTheWallpaperUnderTheScrolledCells) {
  ui::testing::TestApp();
  TAdvancedScroller scroller;
  scroller.resize(250, 150);
  TGridGeometry g;
  g.Across = 10;
  g.Down = 1;
  // The row of ten cells must be wider than the 250 pixel box: setValue below is held to the
  // scroll bar's range, so 30 would not be reached otherwise.
  scroller.Grid()->CreatePictures(g);  // wider than the box: it scrolls
  scroller.SetColor(kFill);
  scroller.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroller));
  // No wallpaper is set yet, so the plain colour must show.
  EXPECT_EQ(scroller.viewport()->grab().toImage().pixelColor(5, 5), kFill);

  TPanelWallpaper w;
  w.SetBitmap(Coded(100, 100));
  scroller.SetWallpaper(w);
  scroller.horizontalScrollBar()->setValue(30);
  // Lets the pending scroll and paint events run before the picture is taken.
  QApplication::processEvents();
  const QImage shot = scroller.viewport()->grab().toImage();
  // Scrolled by 30, the left edge shows bitmap column 30, and the next tile begins at 100 - 30 =
  // 70.
  EXPECT_EQ(shot.pixelColor(0, 1), Source(30, 1));
  EXPECT_EQ(shot.pixelColor(70, 1), Source(0, 1));
}

}  // namespace
}  // namespace editor
