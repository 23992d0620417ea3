/*
 * Sends mouse events to a shown picture view in quick-select mode and checks the rectangle and
 * pixels its callback receives. The fixture shows a 400 x 300 picture at 50 percent, so the
 * display copy is 200 x 150 and the reported rectangles count in its pixels. The callback stores
 * its arguments in selected_, which stays empty until a selection is reported. The tests then
 * compare the stored pixels with the same part of the display copy.
 */
#include "imaging/qt/quick_select_mouse_handler.h"

#include <gtest/gtest.h>

#include <optional>

#include "imaging/qt/tests/view_fixture.h"

namespace imaging {
namespace {

using testing::Drag;

struct Selection {
  QRect rect;
  testing::RgbImage pixels;
};

class QuickSelectMode : public testing::ShownView {
 protected:
  void SetUp() override {
    ShownView::SetUp();
    Show(400, 300);
    view_->SetZoomPercent(50);
    view_->SetMouseMode(mmQuickSelect);
    ASSERT_NE(dynamic_cast<TQuickSelectMouseHandler*>(view_->MouseHandler()), nullptr);
    // The pixels are copied out while the callback runs, so the tests need no access to the
    // handler's graphic afterwards.
    view_->OnQuickSelect = [this](TImageScrollBox* sender, TDibGraphic& picture, QRect rect) {
      EXPECT_EQ(sender, view_);
      selected_ = Selection{rect, testing::RgbOf(picture)};
    };
  }
  // The display copy's pixels inside a rectangle.
  testing::RgbImage DisplayPart(QRect rect) const {
    const testing::RgbImage all = testing::RgbOf(view_->DisplayGraphic());
    testing::RgbImage part;
    // QRect counts its right and bottom as inside, so width() of 10 to 60 is 51. The reported
    // rectangles exclude both, hence 50 here and the strict bounds in the loops.
    part.width = rect.width() - 1;
    part.height = rect.height() - 1;
    for (int y = rect.top(); y < rect.bottom(); ++y)
      for (int x = rect.left(); x < rect.right(); ++x)
        for (int c = 0; c < 3; ++c)
          part.rgb.push_back(all.rgb[(static_cast<size_t>(y) * all.width + x) * 3 + c]);
    return part;
  }
  std::optional<Selection> selected_;
};

TEST_F(QuickSelectMode, ReleaseCropsTheDisplayCopyNotThePicture) {
  Drag(Image(), {60, 70}, {{30, 40}, {10, 20}});
  ASSERT_TRUE(selected_);
  QRect expected;
  expected.setCoords(10, 20, 60, 70);
  EXPECT_EQ(selected_->rect, expected);
  EXPECT_EQ(selected_->pixels.width, 50);
  EXPECT_EQ(selected_->pixels.height, 50);
  EXPECT_EQ(selected_->pixels.rgb, DisplayPart(expected).rgb) << "the zoomed copy at 50 percent";
}

TEST_F(QuickSelectMode, DragBeyondThePictureIsClipped) {
  Drag(Image(), {150, 100}, {{600, 600}});
  ASSERT_TRUE(selected_);
  QRect expected;
  // The display copy ends at (200, 150), so the move to (600, 600) counts only up to there.
  expected.setCoords(150, 100, 200, 150);
  EXPECT_EQ(selected_->rect, expected);
  EXPECT_EQ(selected_->pixels.rgb, DisplayPart(expected).rgb);
}

TEST_F(QuickSelectMode, ClickOrCentredViewSelectsNothing) {
  testing::Click(Image(), {40, 40});
  EXPECT_FALSE(selected_);
  EXPECT_FALSE(view_->MouseHandler()->Pressed());
  view_->SetCentered(true);
  Drag(Image(), {10, 10}, {{50, 50}});
  EXPECT_FALSE(selected_);
}

// Whole-widget grabs are compared, so the release must remove every pixel the drag drew.
TEST_F(QuickSelectMode, OverlayShowsTheRectangleOnlyWhilePressed) {
  const QImage before = Image()->grab().toImage();
  testing::SendMouse(Image(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  testing::SendMouse(Image(), QEvent::MouseMove, {80, 60}, Qt::NoButton, Qt::LeftButton);
  EXPECT_NE(Image()->grab().toImage(), before);
  testing::SendMouse(Image(), QEvent::MouseButtonRelease, {80, 60}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Image()->grab().toImage(), before);
}

}  // namespace
}  // namespace imaging
