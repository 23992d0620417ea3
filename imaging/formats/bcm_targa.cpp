/*
 * Reads and writes Targa images through the function table at the end. ReadHeader must succeed
 * first: it vets type and depth and stores the raw 18 bytes in the header's private area, from
 * which ReadPalette and ReadData parse the fields again. Both seek to absolute offsets before
 * reading, so neither depends on where the other left the file. RowOrder maps file rows to
 * bottom-up pixel memory for readers and writer alike. 24-bit pixels are blue, green, red in file
 * and memory, so just 16- and 32-bit pixels need converting.
 */
#include "imaging/formats/bcm_targa.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace imaging {
namespace {

// The header as read, kept whole in the private area.
struct TgaFields {
  uint8_t id_length, map_type, image_type;
  uint16_t map_first, map_length;
  uint8_t map_entry_bits;
  uint16_t width, height;
  uint8_t depth, descriptor;
};

TgaFields ParseFields(const uint8_t* h) {
  return {h[0], h[1], h[2], LoadLe16(h + 3), LoadLe16(h + 5), h[7],
          LoadLe16(h + 12), LoadLe16(h + 14), h[16], h[17]};
}

TgaFields FieldsOf(const BcmHeader& header) { return ParseFields(header.private_area); }

bool ColourMapped(int type) { return type == 1 || type == 9; }
bool TrueColour(int type) { return type == 2 || type == 10; }
bool Gray(int type) { return type == 3 || type == 11; }
// Holds only for types ReadHeader has let through (1 to 3 and 9 to 11); an unchecked 12 would
// count as run-length too.
bool RunLength(int type) { return type >= 9; }

int ReadHeader(BcmFd fd, BcmHeader& header, const char* /*options*/) {
  uint8_t h[kTgaHeaderSize];
  if (!BcmReadAll(fd, h, sizeof h)) return kBcmReadFailed;
  const TgaFields f = ParseFields(h);
  const int type = f.image_type;
  if (!ColourMapped(type) && !TrueColour(type) && !Gray(type)) return kTgaBadType;
  const bool depth_ok = TrueColour(type) ? (f.depth == 16 || f.depth == 24 || f.depth == 32)
                                         : f.depth == 8;
  if (!depth_ok) return kTgaBadDepth;
  // Just colour-mapped images are held to 24-bit entries; a true-colour file may carry a map of
  // another entry size, which ReadData steps over.
  if (ColourMapped(type) && f.map_entry_bits != 24) return kTgaBadMapEntry;
  if (f.width < 1 || f.height < 1) return kBcmBadSize;
  header.width = f.width;
  header.height = f.height;
  header.bpp = f.depth == 8 ? 8 : 24;
  std::memcpy(header.private_area, h, sizeof h);
  return kBcmOk;
}

int ReadPalette(BcmFd fd, const BcmHeader& header, BcmRgb* palette) {
  const TgaFields f = FieldsOf(header);
  if (Gray(f.image_type)) {
    for (int i = 0; i < kBcmPaletteEntries; ++i) {
      const auto v = static_cast<uint8_t>(i);
      palette[i] = {v, v, v};
    }
  }
  // Gray images leave here with the ramp above, true-colour ones with the palette untouched.
  if (!ColourMapped(f.image_type)) return kBcmOk;
  std::memset(palette, 0, kBcmPaletteEntries * sizeof(BcmRgb));
  BcmSeek(fd, kTgaHeaderSize + f.id_length, 0);
  std::vector<uint8_t> map(static_cast<size_t>(f.map_length) * 3);
  if (!BcmReadAll(fd, map.data(), static_cast<int64_t>(map.size()))) return kBcmReadFailed;
  // The whole map is read, but entries landing past the palette's end are dropped: with map_first
  // 250 and map_length 10, the first 6 are stored.
  for (int i = 0; i < f.map_length && f.map_first + i < kBcmPaletteEntries; ++i)
    palette[f.map_first + i] = {map[3 * i + 2], map[3 * i + 1], map[3 * i]};
  return kBcmOk;
}

// Rows in file order: the top row first with descriptor bit 0x20, else the
// bottom row first.
struct RowOrder {
  uint8_t* data;
  int64_t row_bytes;
  int64_t height;
  bool top_first;
  // Memory holds the bottom row first, so a top-first file is mirrored: of 3 rows, file row 0 goes
  // to memory row 2.
  uint8_t* Row(int64_t r) const { return data + (top_first ? height - 1 - r : r) * row_bytes; }
};

// Expands 16-bit words stored from byte `width` of the row to blue, green,
// red from the left. Pixel i is written at 3i..3i+2, below the next word at
// width + 2(i+1), so no word is overwritten before it is read.
void Expand16(uint8_t* row, int64_t width) {
  for (int64_t i = 0; i < width; ++i) {
    const uint16_t w = LoadLe16(row + width + 2 * i);
    row[3 * i] = static_cast<uint8_t>((w & 0x1F) << 3);
    row[3 * i + 1] = static_cast<uint8_t>(((w >> 5) & 0x1F) << 3);
    row[3 * i + 2] = static_cast<uint8_t>(((w >> 10) & 0x1F) << 3);
  }
}

// Bottom-up rows of 8 or 24 bits without padding lie in the file as in
// memory: they are read a block of about a hundredth of the image at a time.
bool ReadRowBlocks(BcmFd fd, const RowOrder& rows, BcmProgress& report) {
  // At least one row, so the loop advances for images under 100 rows; 250 rows give blocks of 2.
  const int64_t block = std::max<int64_t>(1, rows.height / 100);
  for (int64_t r = 0; r < rows.height; r += block) {
    report.Report(r, 0, rows.height - 1);
    const int64_t count = std::min(block, rows.height - r);
    // In bottom-first order Row(r + 1) follows Row(r) in memory, so one read can fill count rows;
    // top-first rows would run backwards.
    if (!BcmReadAll(fd, rows.Row(r), count * rows.row_bytes)) return false;
  }
  return true;
}

int ReadUncompressed(BcmFd fd, const TgaFields& f, const RowOrder& rows, BcmProgress& report) {
  const int64_t width = f.width;
  if (!rows.top_first && (f.depth == 8 || f.depth == 24) && rows.row_bytes == width * f.depth / 8)
    return ReadRowBlocks(fd, rows, report) ? kBcmOk : kBcmReadFailed;
  // A 32-bit file row takes 4 * width bytes and does not fit the 3 * width of pixels in memory, so
  // it is read here and each fourth byte dropped.
  std::vector<uint8_t> quad;
  if (f.depth == 32) quad.resize(static_cast<size_t>(4 * width));
  for (int64_t r = 0; r < rows.height; ++r) {
    report.Report(r, 0, rows.height - 1);
    uint8_t* row = rows.Row(r);
    bool ok = true;
    switch (f.depth) {
      case 8: ok = BcmReadAll(fd, row, width); break;
      case 16:
        // The words go into the last two thirds of the row's 3 * width bytes, so Expand16 can work
        // in place.
        ok = BcmReadAll(fd, row + width, 2 * width);
        Expand16(row, width);
        break;
      case 24: ok = BcmReadAll(fd, row, 3 * width); break;
      default:
        ok = BcmReadAll(fd, quad.data(), 4 * width);
        for (int64_t x = 0; x < width; ++x) std::memcpy(row + 3 * x, &quad[4 * x], 3);
    }
    if (!ok) return kBcmReadFailed;
  }
  return kBcmOk;
}

// Where pixel x of a row keeps its file bytes until the row is complete.
uint8_t* PixelSlot(uint8_t* row, int64_t x, int64_t width, int depth) {
  switch (depth) {
    case 8: return row + x;
    case 16: return row + width + 2 * x;
    default: return row + 3 * x;
  }
}

// Decodes packets pixel by pixel, with r and x as the write position. They live outside the packet
// loop, so a packet may continue on the next row. 16-bit pixels stay words until all rows are
// complete.
int ReadRunLength(BcmFd fd, const TgaFields& f, const RowOrder& rows, BcmProgress& report) {
  BcmReadBuffer in(fd);
  if (!in.Allocated()) return kBcmOutOfMemory;
  const int64_t width = f.width;
  const int size = f.depth / 8;
  const int stored = size == 4 ? 3 : size;
  int64_t r = 0, x = 0;
  uint8_t pixel[4];
  const auto read_pixel = [&] {
    for (int i = 0; i < size; ++i) pixel[i] = static_cast<uint8_t>(in.Next());  // -1 is 255
  };
  const auto put_pixel = [&] {
    std::memcpy(PixelSlot(rows.Row(r), x, width, f.depth), pixel, static_cast<size_t>(stored));
    if (++x == width) {
      x = 0;
      ++r;
    }
  };
  while (r < rows.height) {
    const int h = in.Next();
    if (h < 0) return kBcmReadFailed;
    report.Report(r, 0, rows.height - 1);
    // 0x82 gives count 3 and one stored pixel repeated; 0x02 gives count 3 and three stored
    // pixels.
    const int count = (h & 0x7F) + 1;
    if (h & 0x80) read_pixel();
    // The row test is repeated here because put_pixel advances r: a packet longer than the
    // remaining pixels is cut off at the image's end.
    for (int i = 0; i < count && r < rows.height; ++i) {
      if (!(h & 0x80)) read_pixel();
      put_pixel();
    }
  }
  if (f.depth == 16)
    for (int64_t row = 0; row < rows.height; ++row) Expand16(rows.Row(row), width);
  return kBcmOk;
}

int ReadData(BcmFd fd, const BcmHeader& header, uint8_t* data, BcmProgressProc progress,
             void* argument) {
  const TgaFields f = FieldsOf(header);
  BcmProgress report(progress, argument);
  report.Percent(0);
  int64_t start = kTgaHeaderSize + f.id_length;
  // A map is skipped even for images that make no use of it. Entries of 15 bits occupy 2 bytes,
  // hence the 16: 256 of them take 512 bytes, and without an identification field the pixels start
  // at 530.
  if (f.map_type != 0) {
    const int entry_bits = f.map_entry_bits == 15 ? 16 : f.map_entry_bits;
    start += int64_t{f.map_length} * entry_bits / 8;
  }
  BcmSeek(fd, start, 0);
  const RowOrder rows{data, BcmRowBytes(f.width, header.bpp), f.height, (f.descriptor & 0x20) != 0};
  const int rc = RunLength(f.image_type) ? ReadRunLength(fd, f, rows, report)
                                         : ReadUncompressed(fd, f, rows, report);
  if (rc != kBcmOk) return rc;
  report.Percent(100);
  return kBcmOk;
}

// Picks the file depth and refuses contradictions: "yup" with "ydown", two depths at once, or a
// depth option for an 8-bit image. Without an option a 24-bit image stays at 24.
int DepthOf(int bpp, const char* options, int& depth) {
  const bool d16 = BcmHasOption(options, "16"), d24 = BcmHasOption(options, "24"),
             d32 = BcmHasOption(options, "32");
  const int chosen = d16 + d24 + d32;
  if (BcmHasOption(options, "yup") && BcmHasOption(options, "ydown")) return kBcmBadOption;
  if (bpp == 8) {
    depth = 8;
    return chosen ? kBcmBadOption : kBcmOk;
  }
  if (chosen > 1) return kBcmBadOption;
  depth = d16 ? 16 : d32 ? 32 : 24;
  return kBcmOk;
}

void EncodeRow(const uint8_t* row, int64_t width, int depth, uint8_t* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint8_t* p = row + 3 * x;
    if (depth == 16) {
      // Keeps the top 5 bits of each channel: red 255, green 100, blue 200 become 31, 12, 25,
      // stored as 0x7D99.
      StoreLe16(out + 2 * x, (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | (p[0] >> 3));
    } else {
      std::memcpy(out + 4 * x, p, 3);
      out[4 * x + 3] = 0;
    }
  }
}

int Write(BcmFd fd, const BcmHeader& header, const BcmRgb* palette, const uint8_t* data,
          const char* options, BcmProgressProc progress, void* argument) {
  if (header.bpp != 8 && header.bpp != 24) return kBcmNotSupported;
  const int64_t width = header.width, height = header.height;
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return kBcmBadSize;
  int depth = 0;
  if (int rc = DepthOf(header.bpp, options, depth)) return rc;
  const bool top_first = BcmHasOption(options, "ydown");
  BcmProgress report(progress, argument);
  report.Percent(0);
  const bool mapped = header.bpp == 8;
  // Zeroed, so the identification length, first map index and origin are written as 0.
  uint8_t h[kTgaHeaderSize] = {};
  h[1] = mapped ? 1 : 0;
  h[2] = mapped ? 1 : 2;
  StoreLe16(h + 5, mapped ? 256 : 0);
  h[7] = mapped ? 24 : 0;
  StoreLe16(h + 12, static_cast<uint32_t>(width));
  StoreLe16(h + 14, static_cast<uint32_t>(height));
  h[16] = static_cast<uint8_t>(depth);
  h[17] = top_first ? 0x20 : 0;
  if (!BcmWriteAll(fd, h, sizeof h)) return kBcmWriteFailed;
  if (mapped) {
    uint8_t map[kBcmPaletteEntries * 3];
    for (int i = 0; i < kBcmPaletteEntries; ++i) {
      map[3 * i] = palette[i].blue;
      map[3 * i + 1] = palette[i].green;
      map[3 * i + 2] = palette[i].red;
    }
    if (!BcmWriteAll(fd, map, sizeof map)) return kBcmWriteFailed;
  }
  // Stays empty for 8 and 24 bits, whose memory rows are already in file form; the write length
  // width * depth / 8 leaves out row padding.
  std::unique_ptr<uint8_t[]> buffer;
  if (depth == 16 || depth == 32) {
    buffer.reset(new (std::nothrow) uint8_t[width * depth / 8]);
    if (!buffer) return kBcmOutOfMemory;
  }
  // The cast only satisfies RowOrder, which the readers write through; data is just read here.
  const RowOrder rows{const_cast<uint8_t*>(data), BcmRowBytes(width, header.bpp), height, top_first};
  for (int64_t r = 0; r < height; ++r) {
    report.Report(r, 0, height - 1);
    const uint8_t* row = rows.Row(r);
    if (buffer) {
      EncodeRow(row, width, depth, buffer.get());
      row = buffer.get();
    }
    if (!BcmWriteAll(fd, row, width * depth / 8)) return kBcmWriteFailed;
  }
  report.Percent(100);
  return kBcmOk;
}

const char* ErrorText(int code) {
  switch (code) {
    case kTgaBadDepth: return "bits per pixel not 8, 16, 24 or 32";
    case kTgaBadType: return "unsupported compression type for bits per pixel";
    case kTgaBadMapEntry: return "color map entry size not 24 bits per pixel";
    default: return nullptr;
  }
}

const BcmCodecOps kOps = {ReadHeader, ReadPalette, ReadData, Write, ErrorText};

}  // namespace

const BcmCodecOps& BcmTargaCodec() { return kOps; }

}  // namespace imaging
