/*
 * Drives the rubber band of a picture view with simulated mouse events and direct calls, and
 * checks its geometry, its reports and its painting. The fixture puts the view in rubber-band mode
 * over a 400 x 300 picture and collects every reported rectangle in reports_. Where a test
 * prepares a band with SetBand and then looks at reports_, it clears the list in between, so that
 * only the reports of the later step are compared.
 */
#include "imaging/qt/rubberband_mouse_handler.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/qt/tests/view_fixture.h"
#include "platform/base/exception.h"
#include "platform/ui/screen_cursor.h"

namespace imaging {
namespace {

using testing::Drag;
using testing::SendMouse;

// Sets the right and bottom edges directly; the QRect constructor with width and height would put
// them at left + width - 1 and top + height - 1.
QRect Coords(int l, int t, int r, int b) {
  QRect rect;
  rect.setCoords(l, t, r, b);
  return rect;
}

class RubberbandMode : public testing::ShownView {
 protected:
  void SetUp() override {
    ShownView::SetUp();
    Show(400, 300);
    view_->SetMouseMode(mmRubberband);
    band_ = dynamic_cast<TRubberbandMouseHandler*>(view_->MouseHandler());
    ASSERT_NE(band_, nullptr);
    view_->OnRubberbandChange = [this](QRect rect) { reports_.push_back(rect); };
  }
  // Belongs to the view and is fetched once after the mode is set, so a test must not change the
  // mouse mode and go on using it.
  TRubberbandMouseHandler* band_ = nullptr;
  std::vector<QRect> reports_;
};

TEST(GrabHandles, MapToMovementAndCursorAndRefuseOthers) {
  // Handles run clockwise from the top left corner: even numbers are corners, 1 and 5 the top and
  // bottom edges, 3 and 7 the sides, 8 the inside. Opposite handles share a movement and a cursor.
  const int movements[] = {0, 1, 0, 2, 0, 1, 0, 2, 3};
  const int cursors[] = {ui::crSizeNWSE, ui::crSizeNS,   ui::crSizeNESW,
                         ui::crSizeWE,   ui::crSizeNWSE, ui::crSizeNS,
                         ui::crSizeNESW, ui::crSizeWE,   ui::crHandOpened};
  for (int handle = 0; handle <= 8; ++handle) {
    EXPECT_EQ(GrabHandleToBandMovement(handle), movements[handle]) << handle;
    EXPECT_EQ(GrabHandleToCursor(handle), cursors[handle]) << handle;
  }
  for (int bad : {-1, 9}) {
    try {
      GrabHandleToBandMovement(bad);
      ADD_FAILURE() << bad;
    } catch (const base::Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid GrabHandle, GrabHandleToBandMovement");
    }
    try {
      GrabHandleToCursor(bad);
      ADD_FAILURE() << bad;
    } catch (const base::Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid GrabHandle, GrabHandleToCursor");
    }
  }
}

TEST_F(RubberbandMode, HitTestFindsCornersBeforeEdgesAndTheInside) {
  // The points pin the reach of a handle: 3 pixels off an edge still hits it, as (100, 123) does
  // for the bottom at 120, while 4 pixels inside gives 8 and 4 outside gives none.
  band_->SetBand({50, 40}, {150, 120});
  const struct {
    QPoint at;
    int handle;
  } cases[] = {
      {{52, 42}, 0},
      {{148, 118}, 4},
      {{147, 43}, 2},
      {{53, 117}, 6},
      {{100, 38}, 1},
      {{100, 123}, 5},
      {{47, 80}, 7},
      {{152, 80}, 3},
      {{100, 80}, 8},
      {{54, 80}, 8},
      {{100, 44}, 8},
      {{100, 36}, kNoGrabHandle},
      {{200, 80}, kNoGrabHandle},
      {{160, 130}, kNoGrabHandle},
  };
  for (const auto& c : cases)
    EXPECT_EQ(band_->HitTest(c.at.x(), c.at.y()), c.handle) << c.at.x() << "," << c.at.y();
}

TEST_F(RubberbandMode, DrawnMovedAndResizedBandIsReportedNormalised) {
  Drag(Image(), {120, 100}, {{60, 50}, {20, 20}});
  EXPECT_EQ(reports_.back(), Coords(20, 20, 120, 100)) << "drawn up and left, reported normalised";
  EXPECT_EQ(band_->Band(), Coords(20, 20, 120, 100)) << "normalised on release";

  reports_.clear();
  // The press lies one pixel right of the edge at 120, yet the edge lands on 150, not 149: it
  // takes the pointer's position instead of moving by the distance dragged.
  Drag(Image(), {121, 60}, {{150, 10}});
  EXPECT_EQ(reports_.back(), Coords(20, 20, 150, 100)) << "the right edge moves only X2";

  Drag(Image(), {60, 21}, {{70, 5}});
  EXPECT_EQ(reports_.back(), Coords(20, 5, 150, 100)) << "the top edge moves only Y1";

  // A press inside moves the band by 300: the left edge goes from 20 to 320, while the right would
  // reach 450 and stops at 399, so the band gets narrower.
  Drag(Image(), {80, 60}, {{380, 60}});
  EXPECT_EQ(reports_.back(), Coords(320, 5, 399, 100))
      << "each corner stops at the picture's border";
}

TEST_F(RubberbandMode, ClickWithoutDragLeavesNoBandAndReportsNothing) {
  testing::Click(Image(), {40, 40});
  EXPECT_FALSE(band_->Visible());
  EXPECT_TRUE(reports_.empty());

  band_->SetBand({10, 10}, {60, 60});
  reports_.clear();
  testing::Click(Image(), {200, 200});
  // Hiding a visible band gives exactly one report, an all-zero rectangle; the click without a
  // band above gave none.
  EXPECT_FALSE(band_->Visible()) << "a click outside hides the band";
  EXPECT_EQ(reports_, std::vector<QRect>{Coords(0, 0, 0, 0)});
}

TEST_F(RubberbandMode, ZoomScalesTheBandOnce) {
  band_->SetBand({21, 41}, {121, 101});
  reports_.clear();
  view_->SetZoomPercent(50);
  ASSERT_EQ(view_->DisplayGraphic().Width(), 200);
  // 21, 41, 121 and 101 halve to 10.5, 20.5, 60.5 and 50.5 and lose their fractions. Scaling twice
  // would give about 5, 10, 30 and 25.
  EXPECT_EQ(band_->Band(), Coords(10, 20, 60, 50)) << "halved and truncated, not quartered";
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_.back(), Coords(10, 20, 60, 50));
}

TEST_F(RubberbandMode, CentredViewIgnoresTheMouseAndDropsTheBand) {
  band_->SetBand({10, 10}, {60, 60});
  view_->SetCentered(true);
  EXPECT_FALSE(band_->Visible());
  reports_.clear();
  Drag(Image(), {10, 10}, {{50, 50}});
  EXPECT_FALSE(band_->Visible());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(RubberbandMode, NewOrClearedPictureHidesTheBand) {
  band_->SetBand({10, 10}, {60, 60});
  reports_.clear();
  view_->Clear();
  EXPECT_FALSE(band_->Visible());
  EXPECT_EQ(reports_, std::vector<QRect>{Coords(0, 0, 0, 0)});
}

TEST_F(RubberbandMode, OverlayPaintsTheBandAndAnUpdateErasesIt) {
  const QImage before = Image()->grab().toImage();
  band_->SetBand({20, 20}, {100, 80});
  const QImage drawn = Image()->grab().toImage();
  // (20, 50) lies on the left edge, between the top at 20 and the bottom at 80.
  EXPECT_NE(drawn.pixelColor(20, 50), before.pixelColor(20, 50)) << "the left edge is drawn";
  EXPECT_EQ(drawn.pixelColor(60, 50), before.pixelColor(60, 50)) << "the inside shows the picture";
  band_->HideBand();
  EXPECT_EQ(Image()->grab().toImage(), before);
}

}  // namespace
}  // namespace imaging
