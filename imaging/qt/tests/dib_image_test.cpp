/*
 * Checks the bridge between the picture class and Qt: conversion to and from QImage, painting,
 * drawing into a picture, the clipboard, the hourglass cursor and frame animation. Most tests fill
 * a small picture with a pattern, pass it through one of these routes and compare pixels, format
 * or resolution with the source. Each test calls App() first, because the clipboard, the cursor
 * and the timers need a running application object.
 */
#include "imaging/qt/dib_image.h"

#include <gtest/gtest.h>

#include "platform/ui/screen_cursor.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QTimer>

#include "imaging/qt/tests/qt_test_application.h"

namespace imaging {
namespace {

QApplication& App() { return testing::QtTestApp(); }

// The resolutions differ, 300 across and 150 down, so that swapping them would be noticed. A
// format with few colours cannot hold each computed colour, so the tests compare with what
// g.Pixels gives back and not with the formula.
void Pattern(TDibGraphic& g, int w, int h, TImageFormat format) {
  g.NewImage(w, h, format, nullptr, 300, 150);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      g.SetPixels(x, y, MakeRgbQuad(static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60), static_cast<uint8_t>((x + y) * 20)));
}

TEST(QtImage, RoundTripKeepsFormatPixelsAndResolution) {
  App();
  for (TImageFormat format : {ifBlackWhite, ifGray16, ifColor256, ifTrueColor}) {
    TDibGraphic g;
    Pattern(g, 5, 4, format);
    const QImage image = ToQImage(g);
    EXPECT_EQ(image.pixel(3, 1), qRgb(g.Pixels(3, 1).rgbRed, g.Pixels(3, 1).rgbGreen, g.Pixels(3, 1).rgbBlue));
    TDibGraphic back;
    LoadFromQImage(back, image);
    // QImage has no format with 4 bits a pixel, so a picture of 16 grays comes back with 256
    // colours; the other three keep their format.
    const TImageFormat expected = format == ifGray16 ? ifColor256 : format;
    EXPECT_EQ(back.ImageFormat(), expected) << int(format);
    EXPECT_EQ(back.XDpi(), 300);
    EXPECT_EQ(back.YDpi(), 150);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(back.Pixels(x, y), g.Pixels(x, y)) << int(format);
  }
  TDibGraphic none;
  EXPECT_THROW(LoadFromQImage(none, QImage()), EInvalidGraphic);
}

// Widths 1 .. 6 cover rows whose padding is 0 .. 3 bytes: the last pixel
// of a row, read apart, must not take a byte of the next row.
TEST(QtImage, PaintImageShowsThePicturesPixels) {
  App();
  for (TImageFormat format : {ifBlackWhite, ifColor256, ifTrueColor}) {
    for (int w = 1; w <= 6; ++w) {
      TDibGraphic g;
      Pattern(g, w, 3, format);
      const QImage image = ToPaintImage(g);
      ASSERT_EQ(image.size(), QSize(w, 3));
      if (format == ifTrueColor) {
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
      }
      EXPECT_EQ(image.dotsPerMeterX(), ToQImage(g).dotsPerMeterX());
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < w; ++x) {
          EXPECT_EQ(image.pixel(x, y), qRgb(g.Pixels(x, y).rgbRed, g.Pixels(x, y).rgbGreen, g.Pixels(x, y).rgbBlue))
              << int(format) << " " << w << ": " << x << "," << y;
        }
      }
    }
  }
  // An empty picture gives a null image without an exception, whereas loading from a null image
  // raises EInvalidGraphic.
  EXPECT_TRUE(ToPaintImage(TDibGraphic()).isNull());
}

TEST(QtImage, DrawStretchesWithoutSmoothingAndFiresAfterDraw) {
  App();
  TDibGraphic g;
  g.NewImage(2, 1, ifTrueColor, nullptr, 0, 0);
  g.SetPixels(1, 0, MakeRgbQuad(255, 255, 255));
  int drawn = 0;
  g.OnAfterDraw = [&](TDibGraphic& sender) { drawn += &sender == &g; };
  QImage target(8, 4, QImage::Format_RGB32);
  target.fill(Qt::red);
  {
    QPainter painter(&target);
    // Smoothing is switched on beforehand to show that Draw works without it and then leaves the
    // painter's hint as it found it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    Draw(g, painter, QRect(0, 0, 8, 4));
    EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
  }
  EXPECT_EQ(drawn, 1);
  // Two pixels stretched to 8 columns take 4 each, so column 3 is the last black one and column 4
  // the first white one. Smoothing would blend them exactly here.
  EXPECT_EQ(target.pixel(3, 2), qRgb(0, 0, 0));
  EXPECT_EQ(target.pixel(4, 2), qRgb(255, 255, 255));
}

TEST(QtImage, CanvasDrawsIntoThePictureInItsOwnFormat) {
  App();
  TDibGraphic g;
  g.NewImage(10, 10, ifColor16, nullptr, 0, 0);
  {
    // The canvas lives in a scope of its own, so that it is gone before the picture is read.
    TDibCanvas canvas(g);
    canvas.Painter().fillRect(QRect(2, 2, 3, 3), QColor(250, 250, 250));
  }
  EXPECT_EQ(g.ImageFormat(), ifColor16);
  // The rectangle covers 2 to 4 in both directions. Its colour (250, 250, 250) is stored as
  // palette index 15; (6, 6) lies outside and keeps index 0.
  EXPECT_EQ(g.PaletteIndex(3, 3), 15);
  EXPECT_EQ(g.PaletteIndex(6, 6), 0);
}

TEST(QtImage, ClipboardRoundTrip) {
  App();
  // A picture of 16 colours is pasted as true colour, while black and white survives as it is.
  const struct {
    TImageFormat copied, pasted;
  } cases[] = {{ifTrueColor, ifTrueColor}, {ifColor16, ifTrueColor}, {ifBlackWhite, ifBlackWhite}};
  for (const auto& c : cases) {
    TDibGraphic g;
    Pattern(g, 6, 3, c.copied);
    CopyToClipboard(g);
    TDibGraphic pasted;
    PasteFromClipboard(pasted);
    ASSERT_EQ(pasted.Width(), 6);
    EXPECT_EQ(pasted.ImageFormat(), c.pasted);
    EXPECT_EQ(pasted.Pixels(5, 2), g.Pixels(5, 2));
  }
  TDibGraphic pasted;
  QGuiApplication::clipboard()->clear();
  EXPECT_THROW(PasteFromClipboard(pasted), EInvalidGraphic);
}

TEST(QtDesktop, NestedHourglassRestoresTheCursorOnlyAtTheOutermostEnd) {
  App();
  BeginHourglass();
  BeginHourglass();
  EXPECT_EQ(ui::ScreenCursor(), ui::crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Two begins need two ends: the first end still leaves the hourglass in place.
  EndHourglass();
  EXPECT_EQ(ui::ScreenCursor(), ui::crHourGlass);
  EndHourglass();
  EXPECT_EQ(ui::ScreenCursor(), ui::crDefault);
}

// Three one-pixel frames whose gray level is their number.
class TThreeFrames : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TThreeFrames";
  static bool CanLoadFromStream(base::TStream&) { return false; }
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TThreeFrames>(); }
  int GetImageCount(base::TStream&) override { return 3; }
  // The gray level is the frame number, so reading one pixel tells which frame is shown.
  void ReadImage(base::TStream&, int index) override {
    NewImage(1, 1, ifGray256, nullptr, 0, 0);
    SetPaletteIndex(0, 0, static_cast<uint8_t>(index));
  }
};

TEST(QtDesktop, FrameTimerCyclesThroughTheFramesOnTheEventLoop) {
  App();
  TThreeFrames g;
  // Must be set before loading, so that the load takes in all three frames.
  g.SetLoadAllFrames(true);
  g.SetFrameDelay(1);
  base::TMemoryStream stream;
  g.LoadFromStream(stream);
  std::vector<int> shown;
  QEventLoop loop;
  // Set after the load, so that only changes made by the animation are recorded.
  g.OnChange = [&](TDibGraphic& p) {
    shown.push_back(p.PaletteIndex(0, 0));
    if (shown.size() == 4) loop.quit();
  };
  g.SetAnimate(true);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a broken timer ends the wait
  loop.exec();
  // Frame 1 is current at the start, so the first tick shows 2; after 3 the cycle returns to 1.
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 1, 2}));
  // The handler refers to shown and loop, which are destroyed before g, so the animation is
  // stopped while they still exist.
  g.SetAnimate(false);
}

}  // namespace
}  // namespace imaging
