/*
 * Checks rotation, flipping, shearing and cropping, which share one way of working: set the
 * options on a transform object, then call ApplyOnDest with a separate destination or Apply to
 * change a picture in place. Results are compared pixel by pixel where the move is exact, and by
 * size or sample points where it is not. Parameters that describe no usable picture must raise an
 * exception.
 */
#include "imaging/transforms/geometric_transforms.h"

#include <gtest/gtest.h>

#include <limits>

#include "imaging/tests/test_pictures.h"
#include "platform/base/exception.h"

namespace imaging {
namespace {

using testing::MakePattern;
using testing::SamePixels;

// Uses a fresh transform and destination, so results for different angles share no state.
std::unique_ptr<TDibGraphic> Rotated(const TDibGraphic& source, double angle) {
  TRotateTransform t;
  t.Angle = angle;
  auto out = std::make_unique<TDibGraphic>();
  t.ApplyOnDest(source, *out);
  return out;
}

TEST(Rotate, NinetyClockwiseMovesTopLeftToTopRight) {
  TDibGraphic g;
  MakePattern(g, 3, 2);
  TDibGraphic r;
  // Apply overwrites its picture, so a copy is turned and the original stays available for
  // comparison.
  r.Assign(&g);
  TRotateTransform t;
  t.Angle = 90;
  t.Apply(r);
  ASSERT_EQ(r.Width(), 2);
  ASSERT_EQ(r.Height(), 3);
  EXPECT_EQ(r.Pixels(1, 0), g.Pixels(0, 0));
  // A source pixel (x, y) lands at (height - 1 - y, x). With height 2, the pixel (2, 1) moves to
  // (0, 2).
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(r.Pixels(1 - y, x), g.Pixels(x, y));
}

TEST(Rotate, AnglesThatNameTheSameQuarterAgree) {
  TDibGraphic g;
  MakePattern(g, 5, 3, ifColor16);
  const auto r270 = Rotated(g, 270);
  EXPECT_EQ(r270->ImageFormat(), ifColor16);
  // -90 and 630 differ from 270 by whole turns. 269.996 is 0.004 degrees short and must still give
  // exactly the quarter turn, without filled corners or a changed size.
  for (double angle : {-90.0, 630.0, 269.996}) EXPECT_TRUE(SamePixels(*Rotated(g, angle), *r270)) << angle;
  EXPECT_TRUE(SamePixels(*Rotated(g, 90.004), *Rotated(g, 90)));
  EXPECT_TRUE(SamePixels(*Rotated(g, 360), g));
}

TEST(Rotate, FourQuarterTurnsAreTheIdentity) {
  TDibGraphic g;
  MakePattern(g, 7, 4);
  TDibGraphic r;
  r.Assign(&g);
  TRotateTransform t;
  // The angle is left at the transform's default. The uneven 7 x 4 size would reveal a turn that
  // confuses width and height.
  for (int i = 0; i < 4; ++i) t.Apply(r);
  EXPECT_TRUE(SamePixels(r, g));
}

TEST(Rotate, FreeAngleFillsTheUncoveredCorners) {
  TDibGraphic g;
  g.NewImage(20, 20, ifColor256, nullptr, 0, 0);
  g.Fill(MakeRgbQuad(0, 0, 170));
  TRotateTransform t;
  t.Angle = 45;
  t.FillColor = MakeRgbQuad(250, 250, 250);
  TDibGraphic r;
  t.ApplyOnDest(g, r);
  // The turned square needs a larger frame, up to its diagonal of about 28 pixels, which leaves
  // corners that the source does not cover.
  EXPECT_GT(r.Width(), 20);
  EXPECT_EQ(r.ImageFormat(), ifColor256);
  EXPECT_EQ(r.LogPalette()->palNumEntries, 256);
  // The result keeps its 256-colour palette, so the requested 250 grey cannot be stored exactly.
  EXPECT_EQ(r.Pixels(0, 0), MakeRgbQuad(255, 255, 255));  // nearest entry of the fill colour
  EXPECT_EQ(r.Pixels(r.Width() / 2, r.Height() / 2), MakeRgbQuad(0, 0, 170));
}

TEST(Rotate, RefusesAnglesThatAreNotNumbers) {
  TDibGraphic g;
  MakePattern(g, 4, 4);
  TRotateTransform t;
  t.Angle = std::numeric_limits<double>::quiet_NaN();
  TDibGraphic r;
  EXPECT_THROW(t.ApplyOnDest(g, r), base::Exception);
}

TEST(Flip, TwiceIsTheIdentityAndOnceMirrors) {
  TDibGraphic g;
  // Five black and white pixels do not fill a byte, so mirroring has to count from the picture's
  // width and not from the byte's edge: column 0 goes to column 4.
  MakePattern(g, 5, 3, ifBlackWhite);
  TFlipHorizontalTransform h;
  TFlipVerticalTransform v;
  TDibGraphic once;
  h.ApplyOnDest(g, once);
  EXPECT_EQ(once.PaletteIndex(4, 1), g.PaletteIndex(0, 1));
  TDibGraphic twice;
  h.ApplyOnDest(once, twice);
  EXPECT_TRUE(SamePixels(twice, g));
  // The destinations already hold pictures from the horizontal flip, so this also shows that they
  // are replaced.
  v.ApplyOnDest(g, once);
  EXPECT_EQ(once.PaletteIndex(2, 2), g.PaletteIndex(2, 0));
  v.ApplyOnDest(once, twice);
  EXPECT_TRUE(SamePixels(twice, g));
}

TEST(Shear, SizesFollowTheAngle) {
  const struct {
    bool horizontal;
    double angle;
    int width, height;
  } cases[] = {
      {true, 10, 117, 100}, {false, 10, 100, 108}, {true, -10, 117, 100}, {false, 0, 100, 100},
  };
  TDibGraphic g;
  MakePattern(g, 100, 100);
  for (const auto& c : cases) {
    TShearTransform t;
    t.Horizontal = c.horizontal;
    t.Angle = c.angle;
    testing::ProgressLog log;
    // Attached before the run so that the log sees its progress from the start.
    log.Attach(t);
    TDibGraphic out;
    t.ApplyOnDest(g, out);
    EXPECT_EQ(out.Width(), c.width) << c.horizontal << " " << c.angle;
    EXPECT_EQ(out.Height(), c.height);
    log.ExpectConvention();
  }
  // A shear with its default settings must copy the picture unchanged.
  TShearTransform none;
  TDibGraphic copy;
  none.ApplyOnDest(g, copy);
  EXPECT_TRUE(SamePixels(copy, g));
}

TEST(Shear, HugeOrMeaninglessAnglesAreRefusedNotOverflowed) {
  TDibGraphic g;
  MakePattern(g, 64, 64);
  // No direction is set, so the default one is tested. Near 180 degrees the size it needs grows
  // without limit and must be refused before it is used as a picture size.
  for (double angle : {179.9999999, 180.0, std::numeric_limits<double>::infinity()}) {
    TShearTransform t;
    t.Angle = angle;
    TDibGraphic out;
    EXPECT_THROW(t.ApplyOnDest(g, out), base::Exception) << angle;
  }
}

TEST(Crop, MarginsAndClippedRectangles) {
  // With use_rect off the four numbers are margins to cut away, so 10 on each side of 100 x 50
  // leaves 80 x 30. With it on they are coordinates, and right and bottom are exclusive: rows 40
  // to 45 give 5 rows.
  const struct {
    int top, left, bottom, right;
    bool use_rect;
    int width, height, first_x, first_y;
  } cases[] = {
      {10, 10, 10, 10, false, 80, 30, 10, 10},
      {-5, -7, 0, 0, false, 100, 50, 0, 0},     // negative margins cut to the picture
      {0, 0, -20, -20, false, 100, 50, 0, 0},
      {-3, 90, 60, 500, true, 10, 50, 90, 0},   // rectangle beyond the picture
      {40, 0, 45, 1, true, 1, 5, 0, 40},
  };
  TDibGraphic g;
  MakePattern(g, 100, 50);
  for (const auto& c : cases) {
    TCropTransform t;
    t.Top = c.top, t.Left = c.left, t.Bottom = c.bottom, t.Right = c.right, t.UseRect = c.use_rect;
    TDibGraphic out;
    t.ApplyOnDest(g, out);
    EXPECT_EQ(out.Width(), c.width) << c.top << " " << c.left << " " << c.bottom << " " << c.right;
    EXPECT_EQ(out.Height(), c.height);
    EXPECT_EQ(out.Pixels(0, 0), g.Pixels(c.first_x, c.first_y));
  }
}

TEST(Crop, NothingLeftRaises) {
  const struct {
    int top, left, bottom, right;
    bool use_rect;
  } cases[] = {
      {25, 0, 25, 0, false}, {0, 60, 0, 50, false}, {60, 0, 70, 10, true}, {0, -10, 10, 0, true},
  };
  TDibGraphic g;
  MakePattern(g, 100, 50);
  for (const auto& c : cases) {
    TCropTransform t;
    t.Top = c.top, t.Left = c.left, t.Bottom = c.bottom, t.Right = c.right, t.UseRect = c.use_rect;
    TDibGraphic out;
    try {
      t.ApplyOnDest(g, out);
      ADD_FAILURE() << c.top << " " << c.left << " " << c.bottom << " " << c.right;
    } catch (const EDedaravuError& e) {
      EXPECT_STREQ(e.what(), "Invalid crop parameters");
    }
  }
}

// Every destination write stays inside the destination (the sanitizer build
// checks it) for tiny pictures and steep angles.
TEST(ShearAndRotate, OddSizesAndAnglesStayInsideThePicture) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 3}, {7, 5}};
  const double angles[] = {-89.5, -45, -0.001, 0.3, 33, 89.9, 135, 359.99, -720.5};
  for (const auto& size : sizes) {
    // The formats pack their pixels differently, so the odd widths also test rows that end in a
    // partly used byte.
    for (TImageFormat format : {ifBlackWhite, ifColor16, ifTrueColor}) {
      TDibGraphic g;
      testing::MakePattern(g, size[0], size[1], format);
      for (double angle : angles) {
        for (bool horizontal : {false, true}) {
          TShearTransform shear;
          shear.Horizontal = horizontal;
          shear.Angle = angle;
          TDibGraphic out;
          // Running out of resources is an accepted outcome for the shear. The rotation below has
          // no such allowance and must succeed at every angle in the list.
          try {
            shear.ApplyOnDest(g, out);
            EXPECT_GE(out.Width(), g.Width());
          } catch (const base::EOutOfResources&) {
            // a vertical shear near 180 degrees asks for too much
          }
        }
        TRotateTransform rotate;
        rotate.Angle = angle;
        TDibGraphic out;
        rotate.ApplyOnDest(g, out);
        EXPECT_FALSE(out.IsEmpty());
      }
    }
  }
}

}  // namespace
}  // namespace imaging
