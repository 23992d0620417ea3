/*
 * Flattens an icon onto a solid background, so the picture itself holds no transparency. ReadImage
 * has ReadIconImage take the file apart; PNG bytes go on to TPngGraphic and the resulting pixels
 * are copied, while a DIB is composed pixel by pixel from colour, alpha and mask. The background
 * must be set before reading, since a later change does not touch pixels already drawn.
 */
#include "imaging/formats/icon_graphic.h"

#include <vector>

#include "imaging/formats/bcm_graphic.h"
#include "imaging/formats/ico_file.h"
#include "imaging/formats/png_graphic.h"
#include "imaging/graphic_registry.h"
#include "platform/base/le_bytes.h"

namespace imaging {
namespace {

// The raw directory byte is compared, so a 256-pixel side, stored as 0, does not pass.
bool IconSide(uint8_t side) { return side == 16 || side == 32 || side == 64; }

// Adding 127 rounds to the nearest value: colour 200 at alpha 128 over 100 gives 38427 / 255 =
// 150. Alpha 255 returns the colour exactly, and 0 the background.
uint8_t Blend(uint8_t colour, uint8_t alpha, uint8_t background) {
  return static_cast<uint8_t>((colour * alpha + background * (255 - alpha) + 127) / 255);
}

// What the screen shows of an icon pixel over the background: alpha
// blending for images with alpha, else (background AND mask) XOR colour.
TRGBQuad Composed(const TIconImage& image, int64_t i, TRGBQuad bg) {
  const uint8_t* p = &image.bgra[static_cast<size_t>(4 * i)];
  if (image.has_alpha)
    return TRGBQuad{Blend(p[0], p[3], bg.rgbBlue), Blend(p[1], p[3], bg.rgbGreen),
                    Blend(p[2], p[3], bg.rgbRed), 0};
  // Under a set mask bit, black shows the background and white inverts it; elsewhere the colour
  // replaces the background.
  const uint8_t keep = image.mask[static_cast<size_t>(i)] ? 0xFF : 0;
  return TRGBQuad{static_cast<uint8_t>((bg.rgbBlue & keep) ^ p[0]),
                  static_cast<uint8_t>((bg.rgbGreen & keep) ^ p[1]),
                  static_cast<uint8_t>((bg.rgbRed & keep) ^ p[2]), 0};
}

}  // namespace

// A PNG image is composed onto the background by the PNG reader itself.
void TIconGraphic::ReadPngImage(const std::vector<uint8_t>& png) {
  TPngGraphic decoded;
  // Both settings must precede LoadFromStream, which already draws onto the background.
  decoded.SetBackgroundColor(background_color_);
  decoded.SetIgnoreFileBackground(true);
  base::TMemoryStream stream(png);
  decoded.LoadFromStream(stream);
  FirePictureProgress(*this, 95);
  NewImage(decoded.Width(), decoded.Height(), ifTrueColor, nullptr, 0, 0);
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x) SetPixels(x, y, decoded.Pixels(x, y));
}

bool TIconGraphic::CanLoadFromStream(base::TStream& stream) {
  uint8_t head[22];
  if (!PeekBytes(stream, head, sizeof head)) return false;
  const int type = base::le::U16(head + 2);
  const int count = base::le::U16(head + 4);
  return (type == 0 || type == 1) && count > 0 && IconSide(head[6]) && IconSide(head[7]);
}

void TIconGraphic::ReadImage(base::TStream& stream, int /*image_index*/) {
  FirePictureProgress(*this, 0);
  // A file that cannot be read raises here, before NewImage is reached.
  const TIconImage image = ReadIconImage(stream);
  if (!image.png.empty()) {
    ReadPngImage(image.png);
    FirePictureProgress(*this, 100);
    return;
  }
  FirePictureProgress(*this, 95);
  NewImage(image.width, image.height, ifTrueColor, nullptr, 0, 0);
  Fill(background_color_);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      SetPixels(x, y, Composed(image, int64_t{y} * image.width + x, background_color_));
  FirePictureProgress(*this, 100);
}

void TIconGraphic::SaveToStream(base::TStream& stream) {
  FirePictureProgress(*this, 0);
  constexpr int kSide = kSystemIconSize;
  std::vector<uint8_t> bgr(kSide * kSide * 3, 0);
  for (int y = 0; y < kSide && y < Height(); ++y)
    for (int x = 0; x < kSide && x < Width(); ++x) {
      const TRGBQuad c = Pixels(x, y);
      // Rows of 32 pixels without padding: x = 1, y = 2 starts at byte 195.
      uint8_t* out = &bgr[static_cast<size_t>(3 * (y * kSide + x))];
      out[0] = c.rgbBlue;
      out[1] = c.rgbGreen;
      out[2] = c.rgbRed;
    }
  FirePictureProgress(*this, 10);
  WriteIconFile(stream, kSide, kSide, bgr);
  FirePictureProgress(*this, 100);
}

void RegisterIconGraphic() {
  RegisterDibGraphicFormat("ICO", "Windows icon", DibGraphicClassOf<TIconGraphic>());
}

}  // namespace imaging
