// TDcxGraphic: a DCX file, a container of PCX pages.
//
// Layout, little-endian 32-bit values:
//   offset size meaning
//        0    4 signature 987654321 (0x3ADE68B1)
//        4  4*n page table: the stream position of each PCX page, ended by
//               a 0 entry; at most 1,023 pages
//        .    . the pages
// A page runs from its offset to the next entry's offset, or to the end of
// the stream after the last one. This writer reserves 1,024 entries, so its
// first page starts at 4100 and the table is full after 1,023 pages.
#pragma once

#include "imaging/formats/pcx_graphic.h"
#include "platform/base/exception.h"

namespace imaging {

class EDcxError : public base::Exception {
 public:
  using base::Exception::Exception;
};

constexpr uint32_t kDcxSignature = 987654321;
constexpr int kDcxMaxPages = 1023;

class TDcxGraphic : public TPcxGraphic {
 public:
  static constexpr const char* kClassName = "TDcxGraphic";
  static bool CanLoadFromStream(base::TStream& stream);
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TDcxGraphic>(); }

  int GetImageCount(base::TStream& stream) override;
  // Page image_index (1-based) of the DCX at the stream's position.
  void ReadImage(base::TStream& stream, int image_index) override;
  // A one-page DCX.
  void SaveToStream(base::TStream& stream) override;
  // One more page; an empty stream gets a one-page DCX. Raises "The DCX file
  // header is full" before anything is written when the table has no room.
  void AppendToStream(base::TStream& stream) override;
};

// "DCX" as "DCX file".
void RegisterDcxGraphic();

}  // namespace imaging
