// TJpegGraphic: JPEG pictures (gray scale and true colour, one image a file)
// through libjpeg.
//
// JFIF file start, as the probe checks it:
//   offset size meaning
//        0    2 FF D8 start of image
//        2    2 FF E0 APP0 marker
//        4    2 segment length (not checked)
//        6    5 "JFIF" and a zero byte
// Written files always carry JFIF APP0 with density unit 1 (dots per inch)
// and the picture's resolution.
#pragma once

#include <cstdint>

#include "imaging/dib_graphic.h"
#include "platform/base/exception.h"

namespace imaging {

class EJpegError : public base::Exception {
 public:
  using base::Exception::Exception;
};

class TJpegGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TJpegGraphic";
  // True only for a JFIF file (an Exif file still loads by its extension).
  static bool CanLoadFromStream(base::TStream& stream);

  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TJpegGraphic>(); }

  // Reads the JPEG at the stream's position; image_index is not used.
  void ReadImage(base::TStream& stream, int image_index) override;
  // Gray scale and true colour only ("JPEG image must be gray scale or true
  // color", raised before anything is written).
  void SaveToStream(base::TStream& stream) override;

  uint8_t Quality() const { return quality_; }
  void SetQuality(uint8_t value) { quality_ = value > 100 ? 100 : value; }
  bool Progressive() const { return progressive_; }
  void SetProgressive(bool value) { progressive_ = value; }
  bool OptimizeCoding() const { return optimize_coding_; }
  void SetOptimizeCoding(bool value) { optimize_coding_ = value; }

  // libjpeg's warnings of the last read (a premature end of data counts).
  long Warnings() const { return warnings_; }

 private:
  uint8_t quality_ = 80;
  bool progressive_ = false;
  bool optimize_coding_ = false;
  long warnings_ = 0;
};

// Registers JPG and JPEG ("JPEG").
void RegisterJpegGraphic();

}  // namespace imaging
