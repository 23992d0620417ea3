#include "imaging/qt/metafile_dib.h"

#include <cstdlib>
#include <vector>

#include "imaging/formats/bcm_io.h"
#include "imaging/formats/bitmap_graphic.h"
#include "imaging/qt/dib_image.h"

namespace imaging {

namespace {
constexpr int64_t kMostRunLengthPixels = int64_t{1} << 24;
}  // namespace

std::optional<QImage> DecodeMetafileDib(const uint8_t* info, size_t info_size, const uint8_t* bits,
                                        size_t bits_size) {
  if (info_size < 12) return std::nullopt;
  // The bitmap codec reads short pixel data leniently; inside a record the
  // pixels the header promises must be there (or, run-length coded, at most
  // a bounded expansion of them), so a small record cannot ask for a huge
  // picture.
  const TRecordView header(info, info_size);
  const bool core = header.U32(0) == 12;
  const int64_t width = core ? header.U16(4) : header.I32(4);
  const int64_t height = std::abs(core ? int64_t{header.U16(6)} : int64_t{header.I32(8)});
  if (!core && info_size < 16) return std::nullopt;
  const int bit_count = core ? header.U16(10) : header.U16(14);
  const uint32_t compression = core || info_size < 20 ? 0 : header.U32(16);
  const int64_t row = ((width * bit_count + 31) / 32) * 4;
  if (width <= 0 || height <= 0 || bit_count <= 0 || bit_count > 32) return std::nullopt;
  if (compression == 1 || compression == 2) {
    if (width * height > kMostRunLengthPixels) return std::nullopt;
  } else if (static_cast<int64_t>(bits_size) < row * height) {
    return std::nullopt;
  }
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
