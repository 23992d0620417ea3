/*
 * Moves pixels into a newly sized destination for flips, rotation, shear and crop. Flips, quarter
 * turns and crop copy pixels one to one; free rotation works backwards from each destination
 * pixel, and shear blends neighbours along a line. Source and destination must be separate
 * pictures, since the source is still read after NewImageLike has set up the destination. The two
 * rotation helpers rely on their caller to start and end the progress.
 */
#include "imaging/transforms/geometric_transforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "imaging/arithmetic.h"

namespace imaging {

void TFlipHorizontalTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  const int width = source.Width();
  if (width < 2) {
    dest.Assign(&source);
    return;
  }
  StartProgress();
  NewImageLike(source, dest, width, source.Height());
  for (int y = 0; y < source.Height(); ++y) {
    Progress(y, 0, source.Height() - 1);
    for (int x = 0; x < width; ++x) CopyPixel(source, x, y, dest, width - 1 - x, y);
  }
  EndProgress();
}

void TFlipVerticalTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  const int height = source.Height();
  if (height < 2) {
    dest.Assign(&source);
    return;
  }
  StartProgress();
  NewImageLike(source, dest, source.Width(), height);
  for (int x = 0; x < source.Width(); ++x) {
    Progress(x, 0, source.Width() - 1);
    for (int y = 0; y < height; ++y) CopyPixel(source, x, y, dest, x, height - 1 - y);
  }
  EndProgress();
}

void TRotateTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  StartProgress();
  const int64_t whole = Round(Angle);
  int64_t quarter = -1;
  // A quarter turn is recognised through the nearest whole angle: 89.996 is 0.004 away from 90 and
  // is moved exactly, while 89.99 is 0.01 away and is resampled.
  if (std::fabs(static_cast<long double>(whole) - RoundToDigits(3, Angle)) < 0.005L) {
    int64_t a = whole % 360;
    // The remainder keeps the sign of the angle, so -90 is brought to 270, quarter 3.
    if (a < 0) a += 360;
    if (a % 90 == 0) quarter = a / 90;
  }
  if (quarter == 0) {
    dest.Assign(&source);
  } else if (quarter > 0) {
    RotateWhole(source, dest, static_cast<int>(quarter));
  } else {
    RotateFree(source, dest);
  }
  EndProgress();
}

void TRotateTransform::RotateWhole(const TDibGraphic& source, TDibGraphic& dest, int quarter) {
  const int w = source.Width(), h = source.Height();
  if (quarter == 2) {
    NewImageLike(source, dest, w, h);
  } else {
    NewImageLike(source, dest, h, w);
  }
  for (int y = 0; y < h; ++y) {
    Progress(y, 0, h - 1);
    for (int x = 0; x < w; ++x) {
      // The top left pixel (0, 0) goes to the top right (h - 1, 0) for quarter 1 and to the bottom
      // left (0, w - 1) for quarter 3.
      if (quarter == 1) CopyPixel(source, x, y, dest, h - 1 - y, x);
      else if (quarter == 2) CopyPixel(source, x, y, dest, w - 1 - x, h - 1 - y);
      else CopyPixel(source, x, y, dest, y, w - 1 - x);
    }
  }
}

void TRotateTransform::RotateFree(const TDibGraphic& source, TDibGraphic& dest) {
  const int w = source.Width(), h = source.Height();
  const long double r = std::numbers::pi_v<long double> * Angle / 180;
  long double s = std::sin(r), c = std::cos(r);
  const int64_t cx = w / 2, cy = h / 2;
  const std::array<std::array<int64_t, 2>, 4> corners = {{{0, 0}, {0, h - 1}, {w - 1, h - 1}, {w - 1, 0}}};
  int64_t min_x = INT64_MAX, max_x = INT64_MIN, min_y = INT64_MAX, max_y = INT64_MIN;
  // The corners are turned forward about the centre to find the size: a 101 x 101 picture at 45
  // degrees spans -21..121 each way, so the result is 143 x 143.
  for (const auto& p : corners) {
    const int64_t x = Round((p[0] - cx) * c - (p[1] - cy) * s + cx);
    const int64_t y = Round((p[0] - cx) * s + (p[1] - cy) * c + cy);
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  NewImageLike(source, dest, max_x - min_x + 1, max_y - min_y + 1);
  const int new_w = dest.Width(), new_h = dest.Height();
  const int64_t ncx = new_w / 2, ncy = new_h / 2;
  // The turn is now reversed: each destination pixel looks up one source pixel, which avoids the
  // holes that turning source pixels forward could leave.
  s = std::sin(-r), c = std::cos(-r);
  for (int y = 0; y < new_h; ++y) {
    Progress(y, 0, new_h - 1);
    for (int x = 0; x < new_w; ++x) {
      int64_t sx = Round((x - ncx) * c - (y - ncy) * s + cx);
      int64_t sy = Round((x - ncx) * s + (y - ncy) * c + cy);
      // Rounding can land one past the last column or row; the edge pixel is then used instead of
      // the fill colour.
      if (sx == w) sx = w - 1;
      if (sy == h) sy = h - 1;
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
        CopyPixel(source, static_cast<int>(sx), static_cast<int>(sy), dest, x, y);
      } else {
        dest.SetPixels(x, y, FillColor);
      }
    }
  }
}

namespace {

using Rgb = std::array<int64_t, 3>;

Rgb Channels(TRGBQuad c) { return {c.rgbRed, c.rgbGreen, c.rgbBlue}; }

TRGBQuad Colour(const Rgb& v) {
  auto b = [](int64_t x) { return static_cast<uint8_t>(EnsureRangeInt(x, 0, 255)); };
  return MakeRgbQuad(b(v[0]), b(v[1]), b(v[2]));
}

// One line of the shear: Count pixels read through `at(i)` are written
// shifted by Skew (with its fraction carried into the next pixel) through
// `put(position, colour)`, which ignores positions outside the destination.
template <class At, class Put>
void ShearLine(int count, long double skew, int64_t base, At at, Put put) {
  // Floor, not truncation, keeps the fraction from turning negative on shifts to lower positions:
  // -1.25 gives -2 and 0.75. A value of 200 then leaves 50 at i - 2 and passes 150 on to i - 1.
  const int64_t skew_whole = Floor(skew);
  const long double frac = skew - skew_whole;
  Rgb carry{0, 0, 0};
  for (int i = 0; i < count; ++i) {
    const Rgb p = Channels(at(i));
    Rgb part, q;
    for (size_t k = 0; k < 3; ++k) {
      part[k] = SafeTrunc(p[k] * frac);
      q[k] = p[k] - part[k] + carry[k];
    }
    put(i + base + skew_whole, Colour(q));
    carry = part;
  }
  // The last carried fraction needs a position of its own, one past the line; without it the
  // trailing edge would be cut.
  put(count + base + skew_whole, Colour(carry));
}

}  // namespace

void TShearTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  StartProgress();
  const int w = source.Width(), h = source.Height();
  const long double radians = Angle * std::numbers::pi_v<long double> / 180;
  const long double f = Horizontal ? -std::sin(radians) : std::tan(radians / 2);
  const int64_t extra = SafeTrunc(std::fabs((Horizontal ? h : w) * f));
  // A negative factor moves lines towards lower positions, so they start at extra to make room.
  const int64_t base = f < 0 ? extra : 0;
  if (Horizontal) {
    NewImageLike(source, dest, w + extra, h);
    const int64_t limit = dest.Width();
    for (int y = 0; y < h; ++y) {
      Progress(y, 0, h - 1);
      ShearLine(w, (y + 0.5L) * f, base, [&](int x) { return source.Pixels(x, y); },
                [&](int64_t x, TRGBQuad c) {
                  // Needed because extra is truncated: with height 101 and 30 degrees, extra is 50
                  // but row 100 shifts by -50.25, floor -51, so its first pixel falls at -1.
                  if (x >= 0 && x < limit) dest.SetPixels(static_cast<int>(x), y, c);
                });
    }
  } else {
    NewImageLike(source, dest, w, h + extra);
    const int64_t limit = dest.Height();
    for (int x = 0; x < w; ++x) {
      Progress(x, 0, w - 1);
      ShearLine(h, (x + 0.5L) * f, base, [&](int y) { return source.Pixels(x, y); },
                [&](int64_t y, TRGBQuad c) {
                  if (y >= 0 && y < limit) dest.SetPixels(x, static_cast<int>(y), c);
                });
    }
  }
  EndProgress();
}

void TCropTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  int64_t top = Top, left = Left, bottom = Bottom, right = Right;
  // Margins become exclusive edges: height 100 with Bottom 10 gives 90.
  if (!UseRect) {
    bottom = source.Height() - bottom;
    right = source.Width() - right;
  }
  top = std::max<int64_t>(top, 0);
  left = std::max<int64_t>(left, 0);
  bottom = std::min<int64_t>(bottom, source.Height());
  right = std::min<int64_t>(right, source.Width());
  // Tested before progress starts and the destination is touched, so a refused crop leaves dest as
  // it was.
  if (bottom <= top || left >= right) throw EDedaravuError("Invalid crop parameters");
  StartProgress();
  NewImageLike(source, dest, right - left, bottom - top);
  for (int y = 0; y < dest.Height(); ++y) {
    Progress(y, 0, dest.Height() - 1);
    for (int x = 0; x < dest.Width(); ++x)
      CopyPixel(source, static_cast<int>(left + x), static_cast<int>(top + y), dest, x, y);
  }
  EndProgress();
}

}  // namespace imaging
