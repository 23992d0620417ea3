// TTiffGraphic: TIFF pictures through libtiff, single and multi-page, seven
// compressions, nine standard and twenty private ASCII tags.
//
// TIFF file start, as the probe checks it:
//   offset size meaning
//        0    2 "II" (little-endian) or "MM" (big-endian)
//        2    2 42 in that byte order
//        4    4 offset of the first directory
// Private tags 40000..40019 ("UserTag1".."UserTag20") are ASCII; 40000
// carries the annotation text and is read and written by default.
//
// Reading takes the direct row paths only for the exact sample layouts
// they copy (1 sample of 1, 4 or 8 bits for gray and palette, 3 samples of
// 8 bits for RGB, 16-bit gray); everything else goes through libtiff's RGBA
// reader, whose colours are final (never inverted afterwards).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/dib_graphic.h"
#include "imaging/formats/tiff_glue.h"

namespace imaging {

enum TTiffCompression : uint8_t {
  tcNone = 0,
  tcPackbits = 1,
  tcGroup3_1D = 2,
  tcGroup3_2D = 3,
  tcGroup4 = 4,
  tcZLib = 5,
  tcJPEG = 6,
};

// "None", "Packbits", ...; empty above 6.
std::string TiffCompressionName(int value);

// Most pages of one file that a load takes, and what it keeps of them.
inline constexpr int kMaxTiffFrames = 10000;

class TCustomTiffTag {
 public:
  bool ReadEnabled = false;
  bool WriteEnabled = false;
  std::string Value;
};

class TTiffGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TTiffGraphic";
  static bool CanLoadFromStream(base::TStream& stream);

  TTiffGraphic();
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TTiffGraphic>(); }

  // The inherited copy plus RowsPerStrip (not compression, tags, strings).
  void Assign(const TDibGraphic* source) override;
  // With LoadAllFrames, every page is read through one open handle.
  void LoadFromStream(base::TStream& stream) override;
  int GetImageCount(base::TStream& stream) override;
  void ReadImage(base::TStream& stream, int image_index) override;
  void SaveToStream(base::TStream& stream) override;
  void AppendToStream(base::TStream& stream) override;

  // The compression chosen; every new image starts with its format's
  // default (Group 4 for black and white, Packbits otherwise).
  TTiffCompression Compression() const { return compression_; }
  // Raises EDedaravuError "%s compression not supported with %s images".
  void SetCompression(int value);
  int RowsPerStrip() const { return rows_per_strip_; }
  void SetRowsPerStrip(int value) { rows_per_strip_ = value; }

  TCustomTiffTag& UserTag(int index) { return user_tags_.at(static_cast<size_t>(index)); }
  const std::string& AnnotationText() const { return user_tags_[0].Value; }
  void SetAnnotationText(const std::string& value) { user_tags_[0].Value = value; }

  std::string DocumentName, ImageDescription, Make, Model, PageName, Software, DateTime, Artist,
      HostComputer;

 protected:
  void OnNewImage() override;

 private:
  struct TPageLayout;
  void ReadPage(TTiffHandle& handle);
  TPageLayout LayoutOfPage(TIFF* tif);
  void ReadTextTags(TIFF* tif);
  void ReadCompressionAndStrips(TIFF* tif, uint32_t length);
  void Read16BitRows(TTiffHandle& handle, const TPageLayout& page);
  void ReadScanlineRows(TTiffHandle& handle, const TPageLayout& page);
  void ReadRgbaRaster(TTiffHandle& handle);
  void ReadStrips(TTiffHandle& handle, const TPageLayout& page);
  void StoreRow(const uint8_t* source, int64_t count, int y, const TPageLayout& page);
  int ReadPages(base::TStream& stream, std::vector<std::unique_ptr<TTiffGraphic>>& pages);

  void WritePage(base::TStream& stream, TTiffOpenMode mode);
  void WriteFields(TIFF* tif, TTiffCompression compression, bool& invert_rows);
  void WriteColormap(TIFF* tif, int bits);
  void WriteRows(TTiffHandle& handle, bool invert_rows);
  void WriteRawRows(TTiffHandle& handle, bool invert_rows);

  TTiffCompression compression_ = tcNone;
  int rows_per_strip_ = 2147483647;
  std::array<TCustomTiffTag, kUserTagCount> user_tags_;
};

// Registers TIF and TIFF ("TIFF file") and the private tags.
void RegisterTiffGraphic();

// EDedaravuError "LZW compression not supported": the reader's answer to LZW
// data.
[[noreturn]] void RaiseLzwNotSupported();

}  // namespace imaging
