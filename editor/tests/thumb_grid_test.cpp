/*
 * Checks the grid's layout arithmetic, its hit testing and its caption drawing. The layout tests
 * need no widget: they work on a plain geometry value with thumbnails of 80 x 80, hence cells of
 * 100 x 105. The caption test paints two real grids and compares the grabbed images, so it needs
 * the application object first.
 */
#include "editor/thumb_grid.h"

#include <gtest/gtest.h>

#include <QFont>

#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

TEST(ThumbGridLayout, FitsTheScreenBesideTheList) {
  // Across: (1024 - 160) / 100 gives 8. Down: (768 - 120) / 105 gives 6. Both round down.
  const int across = PicturesPerPageWidth(1024, 140, 80);
  const int down = PicturesPerPageHeight(768, 80);
  EXPECT_EQ(across, 8);
  EXPECT_EQ(down, 6);
  const TGridGeometry g = LayoutGrid(1024, 768, 140, 80, 80, across, down);
  // The block is centred in what is left: X0 = (1024 - 140 - 800) / 2 = 42 and Y0 = (768 - 100 -
  // 630) / 2 = 19.
  EXPECT_EQ(g.FrameRect(1), QRect(42, 19, 100, 105));
  EXPECT_EQ(g.FrameRect(2).topLeft(), QPoint(142, 19));
  // With 8 cells across, cell 9 opens the second row, at 19 + 105 = 124.
  EXPECT_EQ(g.FrameRect(9).topLeft(), QPoint(42, 124));
  EXPECT_EQ(g.ThumbRect(9), QRect(52, 129, 80, 80));
  EXPECT_EQ(g.NotesRect(1), QRect(52, 103, 80, 7));
  EXPECT_EQ(g.CaptionRect(1, 14), QRect(47, 109, 90, 14));
  EXPECT_EQ(g.CellCount(), 48);
}

TEST(ThumbGridLayout, TooWideOrTooTallStartsAt30) {
  const TGridGeometry wide = LayoutGrid(1024, 768, 140, 80, 80, 20, 2);
  EXPECT_EQ(wide.X0, 30);
  // Seven rows need 735 pixels, more than the 648 available, so the top falls back to 30.
  const TGridGeometry tall = LayoutGrid(1024, 768, 140, 80, 80, 2, 7);
  EXPECT_EQ(tall.Y0, 30);
  // Counts as large as a settings file may hold do not overflow.
  const TGridGeometry huge = LayoutGrid(1024, 768, 140, 80, 80, 200000000, 200000000);
  EXPECT_EQ(huge.X0, 30);
  EXPECT_EQ(huge.Y0, 30);
}

TEST(ThumbGridLayout, HitTestFindsTheCellWhoseFrameHoldsThePoint) {
  const TGridGeometry g = LayoutGrid(1024, 768, 140, 80, 80, 3, 2);
  const QRect first = g.FrameRect(1);
  struct Case {
    QPoint at;
    int cell;
  };
  // Three by two cells cover 300 x 210 pixels, so offset (299, 209) is the last pixel inside and
  // 300 or 210 is the first outside.
  const Case cases[] = {
      {first.topLeft(), 1},
      {first.bottomRight(), 1},
      {first.topLeft() + QPoint(100, 0), 2},
      {first.topLeft() + QPoint(299, 209), 6},
      {first.topLeft() + QPoint(300, 0), 0},   // right of the last column
      {first.topLeft() + QPoint(0, 210), 0},   // below the last row
      {first.topLeft() - QPoint(1, 0), 0},
      {first.topLeft() - QPoint(0, 1), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.CellAt(c.at.x(), c.at.y()), c.cell) << c.at.x() << "," << c.at.y();
  }
  EXPECT_EQ(TGridGeometry{}.CellAt(40, 40), 0);  // no cells at all
}

// Captions are laid out once per cell and kept across ClearImages: a cell
// that got other text or another font draws what a fresh grid draws.
TEST(ThumbGridCaptions, ReusedLayoutsDrawWhatAFreshGridDraws) {
  ui::testing::TestApp();
  const TGridGeometry g = LayoutGrid(1024, 768, 140, 40, 40, 2, 1);
  QImage thumb(40, 40, QImage::Format_RGB32);
  thumb.fill(Qt::blue);
  const auto fill = [&](TThumbGrid& grid, const char* first, const char* second) {
    grid.ClearImages();
    grid.CreatePicture(1, thumb, first, false);
    grid.CreatePicture(2, thumb, second, true);
  };
  const char* wide = "a caption far too wide for its cell";
  TThumbGrid fresh, reused;
  fresh.CreatePictures(g);
  reused.CreatePictures(g);
  fill(fresh, "Alpha", wide);
  fill(reused, "Other", "x");
  const QImage before = reused.grab().toImage();
  fill(reused, "Alpha", wide);
  const QImage shot = fresh.grab().toImage();
  EXPECT_EQ(reused.grab().toImage(), shot);
  // Guards the equality above: had both captions drawn alike, a stale layout would pass unnoticed.
  EXPECT_NE(before, shot);
  QFont large = fresh.font();
  large.setPixelSize(20);
  fresh.setFont(large);
  reused.setFont(large);
  EXPECT_EQ(reused.grab().toImage(), fresh.grab().toImage());
  // Likewise proves that the larger font really changes the picture.
  EXPECT_NE(fresh.grab().toImage(), shot);
}

}  // namespace
}  // namespace editor
