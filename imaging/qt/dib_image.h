// The picture and Qt's images: conversion both ways, drawing onto a widget or
// printer, painting onto the picture, and the clipboard.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <memory>

#include "imaging/dib_graphic.h"

namespace imaging {

// The picture as a Qt image: 1 bit as Format_Mono, 4 and 8 bits as
// Format_Indexed8 with the palette as colour table, true colour as
// Format_RGB888; the resolution as dots per metre. An empty picture gives a
// null image.
QImage ToQImage(const TDibGraphic& graphic);

// The picture as a painter draws it fastest onto a widget or a 32-bit
// image: as ToQImage, but true colour as Format_RGB32, which is drawn
// without a conversion per pixel.
QImage ToPaintImage(const TDibGraphic& graphic);

// Replaces the picture by a copy of image: Mono and MonoLSB become
// ifBlackWhite, Indexed8 ifColor256 (both with the image's colour table),
// everything else ifTrueColor. The resolution is taken when it lies in
// 1..65535 dots per inch, else the screen's. Raises EInvalidGraphic
// "Invalid bitmap" for a null image.
void LoadFromQImage(TDibGraphic& graphic, const QImage& image);

// Stretches the whole picture into rect without smoothing (pixels dropped or
// repeated), then fires the picture's OnAfterDraw.
void Draw(TDibGraphic& graphic, QPainter& painter, const QRect& rect);

// Drawing onto the picture: a painter on a true-colour copy that is written
// back (colours to their nearest palette entry) when End is called or the
// canvas is destroyed. The picture keeps its format and size.
class TDibCanvas {
 public:
  explicit TDibCanvas(TDibGraphic& graphic);
  ~TDibCanvas();
  TDibCanvas(const TDibCanvas&) = delete;
  TDibCanvas& operator=(const TDibCanvas&) = delete;

  QPainter& Painter() { return *painter_; }
  void End();

 private:
  TDibGraphic& graphic_;
  QImage image_;
  std::unique_ptr<QPainter> painter_;
};

// The clipboard holds the picture as an image: 1 bit for black and white,
// true colour for every other format.
void CopyToClipboard(const TDibGraphic& graphic);
// Raises EInvalidGraphic "Unknown clipboard format, 0" when the clipboard
// holds no image.
void PasteFromClipboard(TDibGraphic& graphic);

}  // namespace imaging
