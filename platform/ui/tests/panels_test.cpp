/*
 * Checks the status bar, the image control and the splitter through their public calls. The tests
 * share no widgets: each calls TestApp() first, because Qt widgets need an application object, and
 * then builds its own on the stack.
 */
#include "platform/ui/panels.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

TEST(StatusBar, PanelsKeepTextsAndWidths) {
  TestApp();
  StatusBar bar;
  bar.AddPanel(400);
  bar.AddPanel(100, Qt::AlignHCenter);
  bar.AddPanel(170);
  bar.SetPanelText(0, "  2 pictures selected");
  bar.SetPanelWidth(0, 520);
  EXPECT_EQ(bar.PanelCount(), 3);
  EXPECT_EQ(bar.PanelText(0), "  2 pictures selected");
  EXPECT_EQ(bar.PanelWidth(0), 520);
  EXPECT_EQ(bar.PanelText(1), "");
  // Three panels take the indexes 0 to 2, so 3 is the first index past the end.
  EXPECT_THROW(bar.SetPanelText(3, "x"), base::Exception);
}

TEST(Image, HoldsAPictureUntilCleared) {
  TestApp();
  Image image;
  EXPECT_TRUE(image.Empty());
  QPixmap picture(8, 6);
  picture.fill(Qt::red);
  image.SetPicture(picture);
  image.SetTag(3);
  EXPECT_FALSE(image.Empty());
  EXPECT_EQ(image.Picture().size(), QSize(8, 6));
  image.ClearPicture();
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Tag(), 3);
}

TEST(Splitter, PanesKeepTheirMinimumSize) {
  TestApp();
  Splitter splitter;
  splitter.resize(400, 100);
  auto* left = new QWidget;
  auto* right = new QWidget;
  splitter.AddPane(left, 140);
  splitter.AddPane(right, 260);
  splitter.SetMinSize(75);
  splitter.show();
  EXPECT_EQ(left->minimumWidth(), 75);
  // Asks for 10 pixels on the left, below the minimum of 75, so the splitter has to correct the
  // request.
  splitter.setSizes({10, 390});
  EXPECT_GE(splitter.sizes()[0], 75);
}

}  // namespace
}  // namespace ui
