/*
 * Reads uncompressed and bit-field bitmaps from the stream into a picture. ReadInfo gathers the
 * header fields, Validate rejects what cannot be decoded and fills in default masks, and
 * ReadPalette continues from the stream position ReadInfo left, so this order is fixed. The
 * picture is created only after the file has proved long enough for its rows. The checks made here
 * fail through NotValid, so they raise one and the same error.
 */
#include "imaging/formats/bmp_fallback_reader.h"

#include <bit>
#include <cstring>
#include <vector>

#include "imaging/formats/bcm_io.h"
#include "imaging/imaging_limits.h"

namespace imaging {
namespace {

[[noreturn]] void NotValid() { throw EDedaravuError("Bitmap image is not valid"); }

struct BmpInfo {
  uint32_t data_offset = 0;
  uint32_t header_size = 0;
  int64_t width = 0;
  int64_t height = 0;  // negative: top-down
  int planes = 0;
  int bits = 0;
  uint32_t compression = 0;
  int32_t x_ppm = 0, y_ppm = 0;
  uint32_t colours_used = 0;
  uint32_t masks[3] = {};
};

void ReadExactly(base::TStream& stream, void* buffer, int64_t count) {
  if (stream.Read(buffer, count) != count) NotValid();
}

BmpInfo ReadInfo(base::TStream& stream) {
  uint8_t file_header[18];
  ReadExactly(stream, file_header, sizeof file_header);
  if (file_header[0] != 'B' || file_header[1] != 'M') NotValid();
  BmpInfo info;
  info.data_offset = LoadLe32(file_header + 10);
  info.header_size = LoadLe32(file_header + 14);
  if (info.header_size != 12 && (info.header_size < 16 || info.header_size > 124)) NotValid();
  // Indexed by header offset, the 4 size bytes being consumed already. Fields beyond a short
  // header stay 0, so a 16-byte one means no compression and a full palette.
  uint8_t h[124] = {};
  ReadExactly(stream, h + 4, info.header_size - 4);
  // These sizes are unsigned 16-bit values, so such a file is never top-down.
  if (info.header_size == 12) {
    info.width = LoadLe16(h + 4);
    info.height = LoadLe16(h + 6);
    info.planes = LoadLe16(h + 8);
    info.bits = LoadLe16(h + 10);
    return info;
  }
  info.width = static_cast<int32_t>(LoadLe32(h + 4));
  info.height = static_cast<int32_t>(LoadLe32(h + 8));
  info.planes = LoadLe16(h + 12);
  info.bits = LoadLe16(h + 14);
  info.compression = LoadLe32(h + 16);
  info.x_ppm = static_cast<int32_t>(LoadLe32(h + 24));
  info.y_ppm = static_cast<int32_t>(LoadLe32(h + 28));
  info.colours_used = LoadLe32(h + 32);
  // Headers under 52 bytes have their masks right after them; copying those to h + 40 lets one
  // loop serve both layouts.
  if (info.compression == 3 && info.header_size < 52) {
    uint8_t m[12];
    ReadExactly(stream, m, sizeof m);
    std::memcpy(h + 40, m, sizeof m);
  }
  if (info.compression == 3)
    for (int i = 0; i < 3; ++i) info.masks[i] = LoadLe32(h + 40 + 4 * i);
  return info;
}

void Validate(BmpInfo& info) {
  const bool bits_ok = info.bits == 1 || info.bits == 4 || info.bits == 8 || info.bits == 16 ||
                       info.bits == 24 || info.bits == 32;
  if (info.width <= 0 || info.height == 0 || info.planes != 1 || !bits_ok) NotValid();
  const bool fields = info.compression == 3 && (info.bits == 16 || info.bits == 32);
  if (info.compression != 0 && !fields) NotValid();
  // Plain 16-bit pixels get 5-5-5 masks and 32-bit ones 8-8-8, so ConvertMaskedRow needs no
  // special case.
  if (info.compression == 0 && info.bits == 16) {
    info.masks[0] = 0x7C00, info.masks[1] = 0x03E0, info.masks[2] = 0x001F;
  } else if (info.compression == 0 && info.bits == 32) {
    info.masks[0] = 0xFF0000, info.masks[1] = 0xFF00, info.masks[2] = 0xFF;
  }
}

TLogPalette ReadPalette(base::TStream& stream, const BmpInfo& info) {
  TLogPalette palette;
  palette.palVersion = kPaletteVersion;
  const uint32_t full = 1u << info.bits;
  // A count of 0 or above the maximum means the full table: at 4 bits, 0 and 20 both give 16
  // entries, while 10 gives 10.
  const uint32_t entries = info.colours_used == 0 || info.colours_used > full ? full : info.colours_used;
  const int entry_size = info.header_size == 12 ? 3 : 4;
  std::vector<uint8_t> table(entries * entry_size);
  ReadExactly(stream, table.data(), static_cast<int64_t>(table.size()));
  palette.palNumEntries = static_cast<uint16_t>(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* e = &table[i * entry_size];
    palette.palPalEntry[i] = {e[2], e[1], e[0], 0};
  }
  return palette;
}

// One channel of a masked pixel, widened or narrowed to 8 bits.
uint8_t Channel(uint32_t value, uint32_t mask) {
  // An absent channel reads as 0; without this test the shift below would be by 32, which is
  // undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t field_max = mask >> shift;
  const uint32_t v = (value & mask) >> shift;
  // Wide fields lose their low bits, narrow ones are scaled so that their maximum gives 255: 1023
  // in 10 bits shifts by 2 to 255, and 16 in 5 bits becomes 16 * 255 / 31 = 131.
  if (field_max >= 255) return static_cast<uint8_t>(v >> (std::bit_width(field_max) - 8));
  return static_cast<uint8_t>(v * 255 / field_max);
}

void ConvertMaskedRow(const uint8_t* in, const BmpInfo& info, uint8_t* out) {
  for (int64_t x = 0; x < info.width; ++x) {
    const uint32_t v = info.bits == 16 ? LoadLe16(in + 2 * x) : LoadLe32(in + 4 * x);
    out[3 * x] = Channel(v, info.masks[2]);
    out[3 * x + 1] = Channel(v, info.masks[1]);
    out[3 * x + 2] = Channel(v, info.masks[0]);
  }
}

}  // namespace

void ReadBitmapFallback(base::TStream& stream, TDibGraphic& graphic) {
  BmpInfo info = ReadInfo(stream);
  Validate(info);
  const bool paletted = info.bits <= 8;
  TLogPalette palette;
  if (paletted) palette = ReadPalette(stream, info);
  const bool top_down = info.height < 0;
  // Heights are held in 64 bits, so even the lowest 32-bit value can be negated.
  const int64_t height = top_down ? -info.height : info.height;
  const int64_t file_row = CheckedBufferBytes(DibBytesPerLine(info.width, info.bits), 1);
  // Dividing the bytes left avoids the product height * file_row, which could overflow. A 24-bit
  // image of 10 x 10 has rows of 32 bytes and needs 320 after data_offset.
  if (info.data_offset > stream.Size() || (stream.Size() - info.data_offset) / file_row < height)
    NotValid();
  graphic.NewImage(info.width, height, paletted ? ImageFormatOfBitCount(info.bits) : ifTrueColor,
                   paletted ? &palette : nullptr, PelsPerMeterToDpi(info.x_ppm),
                   PelsPerMeterToDpi(info.y_ppm));
  std::vector<uint8_t> row(static_cast<size_t>(file_row));
  stream.SetPosition(info.data_offset);
  const int64_t copy = std::min(file_row, graphic.BytesPerLine());
  for (int64_t r = 0; r < height; ++r) {
    ReadExactly(stream, row.data(), file_row);
    uint8_t* dest = graphic.ScanLine(top_down ? r : height - 1 - r);
    if (info.bits == 16 || info.bits == 32)
      ConvertMaskedRow(row.data(), info, dest);
    else
      std::memcpy(dest, row.data(), static_cast<size_t>(copy));
  }
}

}  // namespace imaging
