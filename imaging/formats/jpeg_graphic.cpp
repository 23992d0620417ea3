/*
 * Moves pictures between JPEG streams and DIB rows one scan line at a time, while libjpeg-turbo
 * does the coding behind TJpegDecompressor and TJpegCompressor. Both directions keep libjpeg's
 * fixed order: header or parameters, start, one call for each row from the top, finish. The codec
 * objects are locals, so an exception raised at any step still destroys them on the way out.
 */
#include "imaging/formats/jpeg_graphic.h"

#include <cstring>
#include <vector>

#include "imaging/formats/codec_limits.h"
#include "imaging/formats/dpi_from_file.h"
#include "imaging/formats/jpeg_glue.h"
#include "imaging/graphic_registry.h"

namespace imaging {

namespace {

// Unit 2 counts dots per cm and an inch is 2.54 cm, so a density of 118 goes to DpiFromFile as
// 299.72. With unit 0 the densities give only the pixel aspect ratio, so the result is 0.
uint16_t DensityToDpi(uint8_t unit, uint16_t density) {
  if (unit == 1) return DpiFromFile(density);
  if (unit == 2) return DpiFromFile(density * 2.54);
  return 0;
}

}  // namespace

bool TJpegGraphic::CanLoadFromStream(base::TStream& stream) {
  uint8_t head[20];
  if (!PeekBytes(stream, head, sizeof(head))) return false;
  return head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && head[3] == 0xE0 &&
         std::memcmp(head + 6, "JFIF", 5) == 0;
}

void TJpegGraphic::ReadImage(base::TStream& stream, int) {
  ResetProgress();
  ReportProgress(0, 0, 100);
  TJpegDecompressor jpeg(stream, CodecMemoryCap());
  jpeg.ReadHeader();
  TJpegHeaderValues header = jpeg.HeaderValues();
  // libjpeg-turbo delivers blue, green, red itself: the picture's order.
  jpeg.SetOutColorSpace(header.color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_EXT_BGR);
  jpeg.StartDecompress();
  header = jpeg.HeaderValues();

  TImageFormat format;
  if (header.components == 1) {
    format = ifGray256;
  } else if (header.components == 3) {
    format = ifTrueColor;
  } else {
    // Raised ahead of NewImage, so the pixels the picture already holds are not replaced by a file
    // of another sample count.
    throw EJpegError("Invalid number of samples, " + std::to_string(header.components));
  }
  NewImage(header.width, header.height, format, nullptr,
           DensityToDpi(header.density_unit, header.x_density),
           DensityToDpi(header.density_unit, header.y_density));
  const int height = Height();
  for (int y = 0; y < height; ++y) {
    ReportProgress(y, 0, height - 1);
    // The decoder writes straight into the picture's row, so the colour space set before the start
    // and the format given to NewImage must agree on bytes per pixel: 1 for gray, 3 for colour.
    jpeg.ReadScanline(ScanLine(y));
  }
  jpeg.FinishDecompress();
  // Taken after the finish so that warnings from the end of the data count too. A read that raises
  // earlier leaves the previous value in place.
  warnings_ = jpeg.Warnings();
  ReportProgress(100, 0, 100);
}

void TJpegGraphic::SaveToStream(base::TStream& stream) {
  ResetProgress();
  ReportProgress(0, 0, 100);
  // Must stay ahead of the compressor: below it, any format other than ifGray256 is described to
  // libjpeg as three components.
  if (IsEmpty() || (ImageFormat() != ifGray256 && ImageFormat() != ifTrueColor))
    throw EJpegError("JPEG image must be gray scale or true color");
  TJpegCompressParams params;
  params.width = Width();
  params.height = Height();
  params.components = ImageFormat() == ifGray256 ? 1 : 3;
  // Rows go in as they are: libjpeg-turbo reads blue, green, red itself.
  params.in_color_space = ImageFormat() == ifGray256 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  params.density_unit = 1;
  params.x_density = XDpi();
  params.y_density = YDpi();
  params.quality = quality_;
  params.progressive = progressive_;
  params.optimize_coding = optimize_coding_;
  TJpegCompressor jpeg(stream, CodecMemoryCap());
  jpeg.SetCompressParams(params);
  jpeg.StartCompress();
  for (int y = 0; y < params.height; ++y) {
    ReportProgress(y, 0, params.height - 1);
    jpeg.WriteScanline(ScanLine(y));
  }
  jpeg.FinishCompress();
  ReportProgress(100, 0, 100);
}

void RegisterJpegGraphic() {
  RegisterDibGraphicFormat("JPG", "JPEG", DibGraphicClassOf<TJpegGraphic>());
  RegisterDibGraphicFormat("JPEG", "JPEG", DibGraphicClassOf<TJpegGraphic>());
}

}  // namespace imaging
