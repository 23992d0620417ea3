/*
 * Runs the sharpen, smooth, edge and emboss transforms from a source picture into a separate
 * destination and compares the two. The checks rest on the one-pixel border, which a 3 x 3 kernel
 * cannot cover and which is copied unchanged.
 */
#include "imaging/transforms/convolution_transforms.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "imaging/tests/test_pictures.h"

namespace imaging {
namespace {

using testing::MakePattern;
using testing::SamePixels;

// One short side is enough: at 2 x 100 no pixel has neighbours on both sides. The copy also keeps
// its paletted format.
TEST(Convolution, PicturesUnderThreePixelsAreCopied) {
  TDibGraphic g;
  MakePattern(g, 2, 100, ifColor16);
  TSharpenTransform t;
  TDibGraphic out;
  t.ApplyOnDest(g, out);
  EXPECT_EQ(out.ImageFormat(), ifColor16);
  EXPECT_TRUE(SamePixels(out, g));
}

TEST(Convolution, OnlyTheInsideChanges) {
  TDibGraphic g;
  MakePattern(g, 3, 3);
  // In a 3 x 3 picture this is the only pixel with eight neighbours, so the other eight must come
  // out as they went in.
  g.SetPixels(1, 1, MakeRgbQuad(255, 255, 255));
  std::vector<std::unique_ptr<TConvolutionTransform>> transforms;
  transforms.push_back(std::make_unique<TSharpenTransform>());
  transforms.push_back(std::make_unique<TSmoothTransform>());
  transforms.push_back(std::make_unique<TEdgeTransform>());
  transforms.push_back(std::make_unique<TEmbossTransform>());
  for (const auto& t : transforms) {
    TDibGraphic out;
    t->ApplyOnDest(g, out);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        if (x != 1 || y != 1) {
          EXPECT_EQ(out.Pixels(x, y), g.Pixels(x, y)) << t->ClassName();
        }
  }
}

TEST(Convolution, StrengthSetsCentreAndDivisor) {
  TSharpenTransform sharpen;
  TSmoothTransform smooth;
  TDibGraphic g, out;
  MakePattern(g, 4, 4);
  sharpen.ApplyOnDest(g, out);
  smooth.ApplyOnDest(g, out);
  // Kernel[4] is the middle of the nine weights. The divisor is 12 below the centre for sharpening
  // and 12 above it for smoothing.
  EXPECT_EQ(sharpen.Kernel[4], 37);
  EXPECT_EQ(sharpen.Divisor, 25);
  EXPECT_EQ(smooth.Kernel[4], 35);
  EXPECT_EQ(smooth.Divisor, 47);
}

TEST(Convolution, UniformPictureKeepsItsColourOrGoesBlackUnderEdges) {
  TDibGraphic g;
  g.NewImage(6, 5, ifTrueColor, nullptr, 0, 0);
  g.Fill(MakeRgbQuad(90, 120, 200));
  TSharpenTransform sharpen;
  TEdgeTransform edge;
  TDibGraphic out;
  sharpen.ApplyOnDest(g, out);
  EXPECT_TRUE(SamePixels(out, g));
  testing::ProgressLog log;
  log.Attach(edge);
  edge.ApplyOnDest(g, out);
  log.ExpectConvention();
  // On a flat colour the edge weights cancel to zero inside, while the border pixel checked next
  // keeps its colour.
  EXPECT_EQ(out.Pixels(2, 2), MakeRgbQuad(0, 0, 0));
  EXPECT_EQ(out.Pixels(0, 2), g.Pixels(0, 2));
}

}  // namespace
}  // namespace imaging
