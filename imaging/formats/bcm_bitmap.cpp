/*
 * Reads BMP images of 1, 4, 8 or 24 bits, plain or run-length coded, and writes them uncompressed,
 * through a table of functions handed out by BcmBitmapCodec. ReadHeader must run first: it checks
 * the file and packs a BmpPrivate into the header's private area, from which ReadPalette and
 * ReadData learn where to seek and how to decode. Write needs no such state and sends headers,
 * palette and pixels in one pass. Results are codes, with kBcmOk for success.
 */
#include "imaging/formats/bcm_bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imaging {
namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr uint32_t kOldCbFix = 12;

// What the header reader leaves for the palette and data readers.
struct BmpPrivate {
  int64_t base;  // stream position of the "BM"
  uint32_t cbfix;
  uint32_t compression;
  uint32_t colours_used;
  uint32_t data_offset;
  uint8_t old_format;
  // Options kept here because ReadPalette and ReadData are not given the option string: inv
  // concerns the palette, invb the pixel bits.
  uint8_t inv;
  uint8_t invb;
};
static_assert(sizeof(BmpPrivate) <= kBcmPrivateSize);

BmpPrivate LoadPrivate(const BcmHeader& header) {
  BmpPrivate p;
  std::memcpy(&p, header.private_area, sizeof p);
  return p;
}

bool ValidCbFix(uint32_t cbfix) {
  if (cbfix < 16 || cbfix > 64) return false;
  return cbfix % 4 == 0 || cbfix == 42 || cbfix == 46;
}

// The info header after cbFix: width, height, planes, bit count and, as far
// as cbFix reaches, compression and colours used.
int ReadInfo(BcmFd fd, BmpPrivate& p, int64_t& width, int64_t& height, int& planes, int& bits) {
  // Offsets here are 4 less than in the info header, since cbFix is already read. ValidCbFix caps
  // cbFix at 64, so at most 60 bytes arrive.
  uint8_t info[64] = {};
  if (p.old_format) {
    if (!BcmReadAll(fd, info, 8)) return kBcmReadFailed;
    width = LoadLe16(info);
    height = LoadLe16(info + 2);
    planes = LoadLe16(info + 4);
    bits = LoadLe16(info + 6);
    return kBcmOk;
  }
  if (!ValidCbFix(p.cbfix)) return kBmpBadCbFix;
  if (!BcmReadAll(fd, info, p.cbfix - 4)) return kBcmReadFailed;
  width = static_cast<int32_t>(LoadLe32(info));
  height = static_cast<int32_t>(LoadLe32(info + 4));
  planes = LoadLe16(info + 8);
  bits = LoadLe16(info + 10);
  // Each field is taken only if cbFix covers its end: compression ends at 4 + 12 + 4 = 20, colours
  // used at 4 + 28 + 4 = 36. Otherwise they stay 0, meaning uncompressed and a full palette.
  if (p.cbfix >= 20) p.compression = LoadLe32(info + 12);
  if (p.cbfix >= 36) p.colours_used = LoadLe32(info + 28);
  return kBcmOk;
}

int ReadHeader(BcmFd fd, BcmHeader& header, const char* options) {
  uint8_t magic[2];
  if (!BcmReadAll(fd, magic, 2)) return kBcmReadFailed;
  // A bitmap array starts with a 14-byte header of its own; skipping it leads to the first bitmap,
  // the one that is read.
  if (magic[0] == 'B' && magic[1] == 'A') {
    uint8_t array_header[12];
    if (!BcmReadAll(fd, array_header, 12) || !BcmReadAll(fd, magic, 2)) return kBcmReadFailed;
  }
  if (magic[0] != 'B' || magic[1] != 'M') return kBcmBadMagic;
  BmpPrivate p{};
  p.base = BcmSeek(fd, 0, 1) - 2;
  uint8_t rest[16];
  if (!BcmReadAll(fd, rest, sizeof rest)) return kBcmReadFailed;
  // rest begins at byte 2 of the file header, so index 8 is its byte 10, and index 12 is cbFix,
  // just past the 14 bytes.
  p.data_offset = LoadLe32(rest + 8);
  p.cbfix = LoadLe32(rest + 12);
  p.old_format = p.cbfix == kOldCbFix;
  int64_t width = 0, height = 0;
  int planes = 0, bits = 0;
  if (int rc = ReadInfo(fd, p, width, height, planes, bits)) return rc;
  // A top-down bitmap (negative height) is refused here; the picture class
  // reads it through its own fallback reader.
  if (width <= 0 || height <= 0) return kBcmBadSize;
  if (planes != 1) return kBmpBadPlanes;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return kBmpBadBitCount;
  if (bits != 24) {
    // Caps the table at 2^bits entries, so ReadPalette writes no further than index 15 for 4 bits;
    // 0 stands for the full table.
    const uint32_t full = 1u << bits;
    if (p.colours_used == 0 || p.colours_used > full) p.colours_used = full;
  }
  p.inv = BcmHasOption(options, "inv");
  p.invb = BcmHasOption(options, "invb");
  header.width = static_cast<int32_t>(width);
  header.height = static_cast<int32_t>(height);
  header.bpp = bits;
  std::memcpy(header.private_area, &p, sizeof p);
  return kBcmOk;
}

int ReadPalette(BcmFd fd, const BcmHeader& header, BcmRgb* palette) {
  if (header.bpp == 24) return kBcmOk;
  const BmpPrivate p = LoadPrivate(header);
  const int entry_size = p.old_format ? 3 : 4;
  const int64_t entries = p.old_format ? (int64_t{1} << header.bpp) : p.colours_used;
  // The palette follows the info header directly: with cbFix 40 it starts 54 bytes after the "BM".
  BcmSeek(fd, p.base + kFileHeaderSize + p.cbfix, 0);
  // Entries the file does not deliver keep the caller's zeros.
  std::vector<uint8_t> table(static_cast<size_t>(entries * entry_size), 0);
  BcmRead(fd, table.data(), static_cast<int64_t>(table.size()));
  for (int64_t i = 0; i < entries; ++i) {
    const uint8_t* e = &table[static_cast<size_t>(i * entry_size)];
    palette[i] = {e[2], e[1], e[0]};
  }
  // Swaps the two colours without touching the pixels; invb is what changes those.
  if (header.bpp == 1 && !p.inv) std::swap(palette[0], palette[1]);
  return kBcmOk;
}

// Places run-length pixels; everything outside the image is dropped. Units
// are bytes for RLE8 and pixels (nibbles) for RLE4.
class RlePlacer {
 public:
  RlePlacer(uint8_t* data, int64_t row_bytes, int64_t height, bool nibbles)
      : data_(data), row_bytes_(row_bytes), height_(height), nibbles_(nibbles),
        limit_(nibbles ? 2 * row_bytes : row_bytes) {}

  bool Done() const { return y_ >= height_; }
  int64_t Row() const { return y_; }
  int64_t Height() const { return height_; }
  void EndOfLine() {
    x_ = 0;
    ++y_;
  }
  // Steps come from data bytes and are not negative, so Put needs to check upper limits only.
  void Move(int dx, int dy) {
    x_ += dx;
    y_ += dy;
  }
  // For nibbles, even x fills the high half of a byte and odd x the low half, leaving the other
  // half as it was; value must then be 0 to 15.
  void Put(int value) {
    if (x_ < limit_ && y_ < height_) {
      uint8_t* row = data_ + y_ * row_bytes_;
      if (!nibbles_)
        row[x_] = static_cast<uint8_t>(value);
      else if (x_ & 1)
        row[x_ >> 1] = static_cast<uint8_t>((row[x_ >> 1] & 0xF0) | value);
      else
        row[x_ >> 1] = static_cast<uint8_t>((row[x_ >> 1] & 0x0F) | value << 4);
    }
    // Counts on even for a dropped pixel, so an overlong run stays outside the row instead of
    // wrapping; EndOfLine resets it.
    ++x_;
  }

 private:
  uint8_t* data_;
  int64_t row_bytes_;
  int64_t height_;
  bool nibbles_;
  int64_t limit_;
  int64_t x_ = 0;
  int64_t y_ = 0;
};

// Decodes RLE8 or RLE4 into a zeroed image; the end of the data ends it.
void DecodeRle(BcmReadBuffer& in, RlePlacer& out, bool rle4, BcmProgress& report) {
  while (!out.Done()) {
    // Data comes in byte pairs. A count above 0 repeats the value: 3 and 0x12 give pixels 1, 2, 1
    // in RLE4 and three times 0x12 in RLE8. A count of 0 makes the value a command.
    const int count = in.Next();
    const int value = in.Next();
    if (count < 0 || value < 0) return;
    if (count > 0) {
      for (int i = 0; i < count; ++i) out.Put(rle4 ? (i & 1 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      out.EndOfLine();
      report.Report(out.Row(), 0, out.Height());
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      const int dx = in.Next(), dy = in.Next();
      if (dx < 0 || dy < 0) return;
      out.Move(dx, dy);
    } else {
      // Values from 3 up announce that many literal pixels, padded to an even number of bytes: 5
      // pixels in RLE4 take 3 bytes and one filler, 7 take 4 and none.
      const int bytes = rle4 ? (value + 1) / 2 : value;
      int b = 0;
      for (int i = 0; i < value; ++i) {
        if (!rle4 || !(i & 1)) b = in.Next();
        if (b < 0) return;
        out.Put(rle4 ? (i & 1 ? b & 15 : b >> 4) : b);
      }
      if (bytes & 1) in.Next();
    }
  }
}

int ReadData(BcmFd fd, const BcmHeader& header, uint8_t* data, BcmProgressProc progress,
             void* argument) {
  const BmpPrivate p = LoadPrivate(header);
  const int64_t row_bytes = BcmRowBytes(header.width, header.bpp);
  const int64_t image_bytes = row_bytes * header.height;
  BcmProgress report(progress, argument);
  report.Percent(0);
  BcmSeek(fd, p.data_offset, 0);
  if (p.old_format || p.compression == 0) {
    BcmRead(fd, data, image_bytes);
  } else if (p.compression == 1 || p.compression == 2) {
    BcmReadBuffer in(fd);
    if (!in.Allocated()) return kBcmOutOfMemory;
    // Must precede decoding: pixels jumped over by a move or an early end of line are never put,
    // and have to read as 0.
    std::memset(data, 0, static_cast<size_t>(image_bytes));
    RlePlacer out(data, row_bytes, header.height, p.compression == 2);
    DecodeRle(in, out, p.compression == 2, report);
  } else {
    return kBmpBadCompression;
  }
  if (p.invb)
    for (int64_t i = 0; i < image_bytes; ++i) data[i] = static_cast<uint8_t>(~data[i]);
  report.Percent(100);
  return kBcmOk;
}

int Brightness(const BcmRgb& c) { return 30 * c.red + 60 * c.green + 10 * c.blue; }

// Whether the pixel bits of a 1-bit image are inverted on the way out.
bool InvertBits(const BcmRgb* palette, const char* options) {
  bool invert = BcmHasOption(options, "invb");
  if (BcmHasOption(options, "darkfg") && Brightness(palette[0]) < Brightness(palette[1]))
    invert = !invert;
  if (BcmHasOption(options, "lightfg") && !(Brightness(palette[1]) > Brightness(palette[0])))
    invert = !invert;
  return invert;
}

std::vector<uint8_t> Headers(const BcmHeader& header, bool old_format, int entries,
                             int64_t image_bytes) {
  const int entry_size = old_format ? 3 : 4;
  const uint32_t info_size = old_format ? kOldCbFix : 40;
  // For 8 bits in the newer layout this is 14 + 40 + 4 * 256 = 1078; for 24 bits, without a
  // palette, 54.
  const uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + info_size + entry_size * entries);
  // Fields not stored below stay 0, compression among them, which marks the pixels as
  // uncompressed.
  std::vector<uint8_t> h(kFileHeaderSize + info_size, 0);
  h[0] = 'B';
  h[1] = 'M';
  StoreLe32(&h[2], static_cast<uint32_t>(image_bytes + offset));
  StoreLe32(&h[10], offset);
  uint8_t* info = &h[kFileHeaderSize];
  StoreLe32(info, info_size);
  if (old_format) {
    StoreLe16(info + 4, static_cast<uint32_t>(header.width));
    StoreLe16(info + 6, static_cast<uint32_t>(header.height));
    StoreLe16(info + 8, 1);
    StoreLe16(info + 10, static_cast<uint32_t>(header.bpp));
  } else {
    StoreLe32(info + 4, static_cast<uint32_t>(header.width));
    StoreLe32(info + 8, static_cast<uint32_t>(header.height));
    StoreLe16(info + 12, 1);
    StoreLe16(info + 14, static_cast<uint32_t>(header.bpp));
    StoreLe32(info + 20, static_cast<uint32_t>(image_bytes));
  }
  return h;
}

std::vector<uint8_t> PaletteBytes(const BcmHeader& header, const BcmRgb* palette, bool old_format,
                                  int entries, bool inv) {
  const int entry_size = old_format ? 3 : 4;
  std::vector<uint8_t> out(static_cast<size_t>(entries * entry_size), 0);
  for (int i = 0; i < entries; ++i) {
    BcmRgb c = palette[i];
    if (header.bpp == 1) {
      // A 1-bit file gets plain black and white whatever the palette holds: without inv entry 0 is
      // black and entry 1 white, with inv the reverse.
      const bool white = (i == 0) == inv;
      c = white ? BcmRgb{255, 255, 255} : BcmRgb{0, 0, 0};
    }
    uint8_t* e = &out[static_cast<size_t>(i * entry_size)];
    e[0] = c.blue;
    e[1] = c.green;
    e[2] = c.red;
  }
  return out;
}

int WritePixels(BcmFd fd, const uint8_t* data, int64_t image_bytes, bool invert) {
  if (!invert) return BcmWriteAll(fd, data, image_bytes) ? kBcmOk : kBcmWriteFailed;
  uint8_t chunk[1024];
  for (int64_t done = 0; done < image_bytes;) {
    const int64_t n = std::min<int64_t>(sizeof chunk, image_bytes - done);
    for (int64_t i = 0; i < n; ++i) chunk[i] = static_cast<uint8_t>(~data[done + i]);
    if (!BcmWriteAll(fd, chunk, n)) return kBcmWriteFailed;
    done += n;
  }
  return kBcmOk;
}

int Write(BcmFd fd, const BcmHeader& header, const BcmRgb* palette, const uint8_t* data,
          const char* options, BcmProgressProc progress, void* argument) {
  // All refusals come before the first write, so a refused image leaves the stream untouched.
  const bool old_format = BcmHasOption(options, "1.1");
  if (old_format && (BcmHasOption(options, "win") || BcmHasOption(options, "2.0")))
    return kBcmBadOption;
  const int bpp = header.bpp;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return kBcmNotSupported;
  const int64_t limit = old_format ? 0xFFFF : 0x7FFFFFFF;
  if (header.width < 1 || header.height < 1 || header.width > limit || header.height > limit)
    return kBcmBadSize;
  const int64_t image_bytes = BcmRowBytes(header.width, bpp) * header.height;
  // Leaves room for headers and palette, at most 1078 bytes, so the file size stored by Headers
  // fits 32 bits.
  if (image_bytes > 0xFFFFFFFFLL - 2048) return kBcmBadSize;
  const int entries = bpp == 24 ? 0 : 1 << bpp;
  BcmProgress report(progress, argument);
  report.Percent(0);
  const std::vector<uint8_t> headers = Headers(header, old_format, entries, image_bytes);
  if (!BcmWriteAll(fd, headers.data(), static_cast<int64_t>(headers.size()))) return kBcmWriteFailed;
  report.Percent(5);
  const std::vector<uint8_t> table =
      PaletteBytes(header, palette, old_format, entries, BcmHasOption(options, "inv"));
  if (!BcmWriteAll(fd, table.data(), static_cast<int64_t>(table.size()))) return kBcmWriteFailed;
  report.Percent(10);
  const bool invert = bpp == 1 && InvertBits(palette, options);
  if (int rc = WritePixels(fd, data, image_bytes, invert)) return rc;
  report.Percent(100);
  return kBcmOk;
}

const char* ErrorText(int code) {
  switch (code) {
    case kBmpBadPlanes: return "number of bitmap planes is not 1";
    case kBmpBadBitCount: return "bit count not 1, 4, 8 or 24";
    case kBmpBadCbFix: return "cbFix bad";
    case kBmpBadCompression: return "compression type not uncompressed, RLE4 or RLE8";
    case kBmpNoSuchBitmap: return "less bitmaps in file than index requested";
    default: return nullptr;
  }
}

// Filled by position, so the order has to follow the members of BcmCodecOps.
const BcmCodecOps kOps = {ReadHeader, ReadPalette, ReadData, Write, ErrorText};

}  // namespace

const BcmCodecOps& BcmBitmapCodec() { return kOps; }

}  // namespace imaging
