/*
 * Copies pixels between TDibGraphic and QImage a row at a time, each side addressed through its
 * own scan lines. ToQImage is the common way out: Draw, TDibCanvas and CopyToClipboard build on
 * it, and so does ToPaintImage except for true colour. LoadFromQImage is the way in and completes
 * PasteFromClipboard. The picture stores true colour blue first and RGB888 red first, so both
 * directions swap the outer bytes; paletted formats move as indices with their colour table.
 */
#include "imaging/qt/dib_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstring>

namespace imaging {

namespace {

// Needs a picture that has a palette, since LogPalette is dereferenced; ToQImage therefore skips
// it for true colour.
QVector<QRgb> ColorTable(const TDibGraphic& g) {
  const TLogPalette& p = *g.LogPalette();
  QVector<QRgb> table;
  for (int i = 0; i < p.palNumEntries; ++i)
    table.push_back(qRgb(p.palPalEntry[i].peRed, p.palPalEntry[i].peGreen, p.palPalEntry[i].peBlue));
  return table;
}

// An image without a colour table gives palNumEntries 0, on which LoadFromQImage passes no palette
// to NewImage.
TLogPalette PaletteOf(const QImage& image) {
  TLogPalette p;
  p.palVersion = kPaletteVersion;
  const QVector<QRgb> table = image.colorTable();
  p.palNumEntries = static_cast<uint16_t>(std::min<qsizetype>(table.size(), 256));
  for (int i = 0; i < p.palNumEntries; ++i)
    p.palPalEntry[i] = TPaletteEntry{static_cast<uint8_t>(qRed(table[i])), static_cast<uint8_t>(qGreen(table[i])),
                                     static_cast<uint8_t>(qBlue(table[i])), 0};
  return p;
}

// 0 stands for no usable resolution; 3780 dots per metre come to about 96 dpi.
uint16_t DpiOf(int dots_per_metre) {
  return dots_per_metre > 0 ? PelsPerMeterToDpi(dots_per_metre) : 0;
}

// A 1-bit image row has the leftmost pixel in the top bit, as the picture
// does; Indexed8 is a byte per pixel; RGB888 is red first.
void CopyRowsOut(const TDibGraphic& g, QImage& image) {
  const int width = g.Width();
  for (int y = 0; y < g.Height(); ++y) {
    const uint8_t* in = g.ScanLine(y);
    uint8_t* out = image.scanLine(y);
    switch (g.ImageFormat()) {
      // Whole bytes: 10 pixels take (10 + 7) / 8 = 2.
      case ifBlackWhite: std::memcpy(out, in, static_cast<size_t>((width + 7) / 8)); break;
      case ifGray16:
      case ifColor16:
        // Indexed8 has no 4-bit form, so each index is widened to its own byte.
        for (int x = 0; x < width; ++x) out[x] = g.PaletteIndex(x, y);
        break;
      case ifGray256:
      case ifColor256: std::memcpy(out, in, static_cast<size_t>(width)); break;
      case ifTrueColor:
        for (int x = 0; x < width; ++x) out[3 * x] = in[3 * x + 2], out[3 * x + 1] = in[3 * x + 1], out[3 * x + 2] = in[3 * x];
        break;
    }
  }
}

}  // namespace

QImage ToPaintImage(const TDibGraphic& graphic) {
  if (graphic.IsEmpty() || graphic.ImageFormat() != ifTrueColor) return ToQImage(graphic);
  QImage image(graphic.Width(), graphic.Height(), QImage::Format_RGB32);
  // The picture is not empty here, so a null image means that Qt could not allocate it.
  if (image.isNull()) throw base::EOutOfResources();
  for (int y = 0; y < graphic.Height(); ++y)
    BgrToRgb32(graphic.ScanLine(y), reinterpret_cast<uint32_t*>(image.scanLine(y)), graphic.Width());
  image.setDotsPerMeterX(graphic.BitmapInfo().bmiHeader.biXPelsPerMeter);
  image.setDotsPerMeterY(graphic.BitmapInfo().bmiHeader.biYPelsPerMeter);
  return image;
}

QImage ToQImage(const TDibGraphic& graphic) {
  if (graphic.IsEmpty()) return QImage();
  const TImageFormat f = graphic.ImageFormat();
  const QImage::Format format =
      f == ifBlackWhite ? QImage::Format_Mono : (f == ifTrueColor ? QImage::Format_RGB888 : QImage::Format_Indexed8);
  QImage image(graphic.Width(), graphic.Height(), format);
  if (image.isNull()) throw base::EOutOfResources();
  if (f != ifTrueColor) image.setColorTable(ColorTable(graphic));
  CopyRowsOut(graphic, image);
  image.setDotsPerMeterX(graphic.BitmapInfo().bmiHeader.biXPelsPerMeter);
  image.setDotsPerMeterY(graphic.BitmapInfo().bmiHeader.biYPelsPerMeter);
  return image;
}

void LoadFromQImage(TDibGraphic& graphic, const QImage& image) {
  if (image.isNull()) throw EInvalidGraphic("Invalid bitmap");
  const uint16_t xdpi = DpiOf(image.dotsPerMeterX()), ydpi = DpiOf(image.dotsPerMeterY());
  const int width = image.width(), height = image.height();
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
    // MonoLSB has the leftmost pixel in the lowest bit; Mono gives the order that the memcpy
    // needs.
    const QImage mono = image.convertToFormat(QImage::Format_Mono);
    const TLogPalette palette = PaletteOf(mono);
    graphic.NewImage(width, height, ifBlackWhite, palette.palNumEntries ? &palette : nullptr, xdpi, ydpi);
    for (int y = 0; y < height; ++y)
      std::memcpy(graphic.ScanLine(y), mono.constScanLine(y), static_cast<size_t>((width + 7) / 8));
  } else if (image.format() == QImage::Format_Indexed8) {
    const TLogPalette palette = PaletteOf(image);
    graphic.NewImage(width, height, ifColor256, palette.palNumEntries ? &palette : nullptr, xdpi, ydpi);
    for (int y = 0; y < height; ++y) std::memcpy(graphic.ScanLine(y), image.constScanLine(y), static_cast<size_t>(width));
  } else {
    // One format to copy from, whatever came in; an alpha channel is lost here.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    graphic.NewImage(width, height, ifTrueColor, nullptr, xdpi, ydpi);
    for (int y = 0; y < height; ++y) {
      const uint8_t* in = rgb.constScanLine(y);
      uint8_t* out = graphic.ScanLine(y);
      for (int x = 0; x < width; ++x) out[3 * x] = in[3 * x + 2], out[3 * x + 1] = in[3 * x + 1], out[3 * x + 2] = in[3 * x];
    }
  }
}

void Draw(TDibGraphic& graphic, QPainter& painter, const QRect& rect) {
  if (!graphic.IsEmpty()) {
    // The caller's hint is put back afterwards; an empty picture skips the drawing but still fires
    // the event.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect, ToQImage(graphic));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  }
  graphic.FireAfterDraw();
}

// An empty picture gives a null image and no painter, so Painter() must not be called for one.
TDibCanvas::TDibCanvas(TDibGraphic& graphic)
    : graphic_(graphic), image_(ToQImage(graphic).convertToFormat(QImage::Format_RGB32)) {
  if (!image_.isNull()) painter_ = std::make_unique<QPainter>(&image_);
}

TDibCanvas::~TDibCanvas() { End(); }

// The painter is ended before the pixels are read and then dropped, so a second call, such as the
// destructor's after an explicit End, returns at once, and Painter() is no longer usable. Every
// pixel is written back, painted or not.
void TDibCanvas::End() {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
  for (int y = 0; y < image_.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    for (int x = 0; x < image_.width(); ++x)
      graphic_.SetPixels(x, y, MakeRgbQuad(static_cast<uint8_t>(qRed(row[x])), static_cast<uint8_t>(qGreen(row[x])),
                                           static_cast<uint8_t>(qBlue(row[x]))));
  }
}

// A black-and-white picture goes as a 1-bit image, any other as true colour,
// as a screen bitmap would carry it.
void CopyToClipboard(const TDibGraphic& graphic) {
  QImage image = ToQImage(graphic);
  if (graphic.ImageFormat() != ifBlackWhite && !image.isNull()) image = image.convertToFormat(QImage::Format_RGB888);
  QGuiApplication::clipboard()->setImage(image);
}

void PasteFromClipboard(TDibGraphic& graphic) {
  const QImage image = QGuiApplication::clipboard()->image();
  // Checked before the picture is touched, so a clipboard without an image leaves it as it was.
  if (image.isNull()) throw EInvalidGraphic("Unknown clipboard format, 0");
  LoadFromQImage(graphic, image);
}

}  // namespace imaging
