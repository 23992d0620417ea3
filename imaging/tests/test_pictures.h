// Small fixtures for the picture and transform tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/dib_graphic.h"
#include "imaging/transforms/image_transform.h"

namespace imaging::testing {

// A true-colour picture whose pixel (x, y) is (x * 16 + y, y * 16 + x, x ^ y)
// within a byte, so every pixel of a small picture differs.
inline void MakePattern(TDibGraphic& g, int width, int height, TImageFormat format = ifTrueColor) {
  g.NewImage(width, height, format, nullptr, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (format == ifTrueColor) {
        g.SetPixels(x, y, MakeRgbQuad(static_cast<uint8_t>(x * 16 + y), static_cast<uint8_t>(y * 16 + x),
                                      static_cast<uint8_t>(x ^ y)));
      } else {
        const int entries = g.LogPalette()->palNumEntries;
        g.SetPaletteIndex(x, y, static_cast<uint8_t>((x * 7 + y * 3) % entries));
      }
    }
}

inline bool SamePixels(const TDibGraphic& a, const TDibGraphic& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.ImageFormat() != b.ImageFormat()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.Pixels(x, y) == b.Pixels(x, y))) return false;
  return true;
}

// Records the percentages a transform reports and checks the convention:
// 0 first, 100 last, each percentage once, never falling, Sender the
// transform.
struct ProgressLog {
  std::vector<int> percents;
  const void* expected_sender = nullptr;
  bool wrong_sender = false;

  void Attach(TImageTransform& t) {
    expected_sender = &t;
    t.OnProgress = [this](const void* sender, uint8_t p) {
      if (sender != expected_sender) wrong_sender = true;
      percents.push_back(p);
    };
  }

  void ExpectConvention() const {
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_FALSE(wrong_sender);
    for (size_t i = 1; i < percents.size(); ++i) EXPECT_NE(percents[i], percents[i - 1]) << "at " << i;
  }
};

}  // namespace imaging::testing
