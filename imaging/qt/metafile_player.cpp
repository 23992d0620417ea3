/*
 * Draws a metafile over an existing true-colour picture. The pixels are copied into a QImage, the
 * records are replayed on it through a TMetafileDc over a QPainter, and the result is copied back.
 * The parsed header selects the enhanced or the Windows branch; each sets up its own mapping to
 * pixels before handing over to its record player.
 */
#include "imaging/qt/metafile_player.h"

#include <QImage>
#include <QPainter>
#include <cstring>

#include "imaging/formats/metafile_graphic.h"
#include "imaging/formats/metafile_header.h"
#include "imaging/qt/emf_player.h"
#include "imaging/qt/metafile_dc.h"
#include "imaging/qt/wmf_player.h"

namespace imaging {
namespace {

// The picture as a 32-bit image for the painter, and back (blue, green, red
// in memory order either way).
QImage ImageOf(const TDibGraphic& target) {
  QImage image(target.Width(), target.Height(), QImage::Format_RGB32);
  for (int y = 0; y < target.Height(); ++y) {
    const uint8_t* in = target.ScanLine(y);
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < target.Width(); ++x) out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
  }
  return image;
}

void CopyBack(const QImage& image, TDibGraphic& target) {
  for (int y = 0; y < target.Height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* out = target.ScanLine(y);
    for (int x = 0; x < target.Width(); ++x) {
      out[3 * x] = static_cast<uint8_t>(qBlue(in[x]));
      out[3 * x + 1] = static_cast<uint8_t>(qGreen(in[x]));
      out[3 * x + 2] = static_cast<uint8_t>(qRed(in[x]));
    }
  }
}

}  // namespace

void PlayMetafile(const std::vector<uint8_t>& metafile, TDibGraphic& target) {
  // Checked first because both copy helpers address the target as three bytes per pixel.
  if (target.IsEmpty() || target.ImageFormat() != ifTrueColor)
    throw EDedaravuError("Metafiles play onto true-colour pictures only");
  const TMetafileHeader header = ParseMetafileHeader(metafile);
  QImage image = ImageOf(target);
  {
    // The painter lives in its own block so that it has finished with the image before CopyBack
    // reads it.
    QPainter painter(&image);
    if (header.kind == TMetafileKind::Emf) {
      // Device pixels map one to one, the frame's corner onto (0, 0).
      const QTransform device_to_target = QTransform::fromTranslate(-std::round(header.frame_left),
                                                                    -std::round(header.frame_top));
      // Rounding keeps the shift to whole pixels: a frame_left of 10.4 moves the drawing left by
      // 10.
      TMetafileDc dc(painter, device_to_target, header.pixels_per_mm_x, header.pixels_per_mm_y);
      PlayEmfRecords(metafile, header, dc);
    } else {
      TMetafileDc dc(painter, QTransform(), 96 / 25.4, 96 / 25.4);
      // This mode scales each axis on its own, so the box fills the picture whatever its
      // proportions: a box 2000 units wide on a 500 pixel target gives 4 units per pixel.
      dc.SetMapMode(MM_ANISOTROPIC);
      dc.SetViewportExt(QSizeF(static_cast<double>(target.Width()), static_cast<double>(target.Height())));
      dc.SetWindowOrg(QPointF(header.box_left, header.box_top));
      dc.SetWindowExt(QSizeF(header.box_width, header.box_height));
      PlayWmfRecords(metafile, header, dc);
    }
  }
  // Reached only when parsing and playing did not throw; otherwise the target keeps its old
  // pixels.
  CopyBack(image, target);
}

void InstallMetafilePlayer() { SetMetafilePlayer(PlayMetafile); }

}  // namespace imaging
