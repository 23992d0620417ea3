#include "imaging/qt/metafile_dib.h"

#include <vector>

#include "imaging/bitmap_graphic.h"
#include "imaging/bcm_io.h"
#include "imaging/qt/dib_image.h"

namespace imaging {

std::optional<QImage> DecodeMetafileDib(const uint8_t* info, size_t info_size, const uint8_t* bits,
                                        size_t bits_size) {
  if (info_size < 12) return std::nullopt;
  // A bitmap file around the block: "BM", size, 0, offset of the pixels.
  std::vector<uint8_t> file(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  StoreLe32(&file[2], static_cast<uint32_t>(14 + info_size + bits_size));
  StoreLe32(&file[10], static_cast<uint32_t>(14 + info_size));
  file.insert(file.end(), info, info + info_size);
  file.insert(file.end(), bits, bits + bits_size);
  try {
    base::TMemoryStream stream(std::move(file));
    TBitmapGraphic bitmap;
    bitmap.LoadFromStream(stream);
    return ToQImage(bitmap).convertToFormat(QImage::Format_RGB32);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

size_t DibInfoSize(const TRecordView& record, size_t offset) {
  const uint32_t header = record.U32(offset);
  if (header == 12) {
    const int bits = record.U16(offset + 10);
    return 12 + (bits <= 8 ? 3u << bits : 0);
  }
  const int bits = record.U16(offset + 14);
  const uint32_t compression = record.U32(offset + 16);
  const uint32_t used = record.U32(offset + 32);
  const uint32_t full = bits <= 8 ? 1u << bits : 0;
  const uint32_t entries = bits <= 8 ? (used == 0 || used > full ? full : used) : std::min<uint32_t>(used, 256);
  const size_t masks = compression == 3 && header == 40 ? 12 : 0;
  return header + masks + 4 * size_t{entries};
}

}  // namespace imaging
