// TPngGraphic: PNG pictures through libpng, every colour type and depth on
// reading (alpha composed onto a background, 16-bit samples reduced to 8),
// every image format on writing.
//
// PNG file start, as the probe checks it:
//   offset size meaning
//        0    8 signature 89 50 4E 47 0D 0A 1A 0A
//        8    . chunks: length (4, big-endian), type (4), data, CRC (4)
// Written chunks: IHDR, PLTE (paletted, at most 2^depth entries), pHYs
// (pixels per metre), gAMA (always), bKGD and tRNS on request, IDAT, IEND.
#pragma once

#include <string>
#include <vector>

#include "imaging/dib_graphic.h"
#include "imaging/formats/png_glue.h"

namespace imaging {

// The screen gamma handed to libpng on reading.
inline constexpr double kDisplayGamma = 2.0;

class TPngGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TPngGraphic";
  static bool CanLoadFromStream(base::TStream& stream);

  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TPngGraphic>(); }

  // Reads the PNG at the stream's position; image_index is not used.
  void ReadImage(base::TStream& stream, int image_index) override;
  void SaveToStream(base::TStream& stream) override;

  double Gamma() const { return gamma_; }
  void SetGamma(double value) { gamma_ = value; }
  TRGBQuad BackgroundColor() const { return background_color_; }
  void SetBackgroundColor(TRGBQuad value) { background_color_ = value; }
  TRGBQuad TransparentColor() const { return transparent_color_; }
  void SetTransparentColor(TRGBQuad value) { transparent_color_ = value; }
  bool IgnoreFileBackground() const { return ignore_file_background_; }
  void SetIgnoreFileBackground(bool value) { ignore_file_background_ = value; }
  // 0: zlib level 1, 1: level 5, 2: level 9, other values: libpng's default.
  uint8_t CompressionLevel() const { return compression_level_; }
  void SetCompressionLevel(uint8_t value) { compression_level_ = value; }
  bool Interlaced() const { return interlaced_; }
  void SetInterlaced(bool value) { interlaced_ = value; }
  bool SaveBackground() const { return save_background_; }
  void SetSaveBackground(bool value) { save_background_ = value; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value) { transparent_ = value; }

  // libpng's warnings of the last read or write (also handed to the sink).
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  void ReadPixels(TPngReader& reader, int passes, bool two_bit);
  void WriteHeader(TPngWriter& writer);
  void WriteOptionalChunks(TPngWriter& writer, bool as_palette);

  double gamma_ = 0.5;
  TRGBQuad background_color_{};
  TRGBQuad transparent_color_{};
  bool ignore_file_background_ = false;
  uint8_t compression_level_ = 1;
  bool interlaced_ = true;
  bool save_background_ = false;
  bool transparent_ = false;
  std::vector<std::string> warnings_;
};

// Registers PNG ("Portable Network Graphic").
void RegisterPngGraphic();

}  // namespace imaging
