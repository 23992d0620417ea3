/*
 * Reads and writes run-length coded PCX images, converting between the file's top-down plane lines
 * and the bottom-up padded rows of a bitmap. The header reader packs what it found into the
 * header's private area, and the palette and data readers take it from there, so it must run
 * first. Decoding passes bytes from the read buffer through the line decoder into plane buffers,
 * which are then copied or merged into each row. Writing goes the other way: each row is split
 * into lines, encoded and stored, with a palette trailer after 8-bit images.
 */
#include "imaging/formats/bcm_pcx.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace imaging {
namespace {

// What the header reader leaves for the palette and data readers.
struct PcxPrivate {
  uint8_t version;
  uint8_t bits_per_plane;
  uint8_t planes;
  uint8_t trunc;
  uint16_t bytes_per_line;
  uint8_t palette16[48];
};
// The struct is copied bytewise into the private area and must fit.
static_assert(sizeof(PcxPrivate) <= kBcmPrivateSize);

PcxPrivate LoadPrivate(const BcmHeader& header) {
  PcxPrivate p;
  std::memcpy(&p, header.private_area, sizeof p);
  return p;
}

// The product of the two values becomes the pixel depth, so what passes here yields only 1, 4, 8
// or 24 bits.
bool SupportedPlanes(int bits, int planes) {
  return (bits == 1 && (planes == 1 || planes == 4)) || (planes == 1 && (bits == 4 || bits == 8)) ||
         (bits == 8 && planes == 3);
}

int ReadHeader(BcmFd fd, BcmHeader& header, const char* options) {
  uint8_t h[70];
  if (!BcmReadAll(fd, h, sizeof h)) return kBcmReadFailed;
  if (h[0] != 10) return kBcmBadMagic;
  if (h[1] == 4 || h[1] >= 6) return kPcxBadVersion;
  if (h[2] != 1) return kPcxBadEncoding;
  if (!SupportedPlanes(h[3], h[65])) return kPcxBadPlanes;
  // The window's corners are inclusive: left 0 and right 639 make a width of 640. Reversed corners
  // come out below 1 and are refused.
  const int width = LoadLe16(h + 8) - LoadLe16(h + 4) + 1;
  const int height = LoadLe16(h + 10) - LoadLe16(h + 6) + 1;
  if (width < 1 || height < 1) return kBcmBadSize;
  PcxPrivate p{h[1], h[3], h[65], static_cast<uint8_t>(BcmHasOption(options, "trunc")),
               LoadLe16(h + 66), {}};
  std::memcpy(p.palette16, h + 16, sizeof p.palette16);
  header.width = width;
  header.height = height;
  header.bpp = p.bits_per_plane * p.planes;
  std::memcpy(header.private_area, &p, sizeof p);
  return kBcmOk;
}

int ReadPalette(BcmFd fd, const BcmHeader& header, BcmRgb* palette) {
  const PcxPrivate p = LoadPrivate(header);
  if (header.bpp == 1) {
    palette[0] = {0, 0, 0};
    palette[1] = {255, 255, 255};
  } else if (header.bpp == 4) {
    // Relies on BcmRgb being three bytes in the file's red, green, blue order: 16 entries fill the
    // 48 bytes.
    std::memcpy(palette, p.palette16, sizeof p.palette16);
  } else if (header.bpp == 8) {
    // A stream too short to hold a header and the trailer has no trailer.
    const int64_t size = BcmSeek(fd, 0, 2);
    // Also catches a failed seek, which answers -1.
    if (size < kPcxHeaderSize + kPcxTrailerSize) return kPcxBadTrailer;
    uint8_t trailer[kPcxTrailerSize];
    if (BcmSeek(fd, size - kPcxTrailerSize, 0) < 0 || !BcmReadAll(fd, trailer, sizeof trailer) ||
        trailer[0] != 12)
      return kPcxBadTrailer;
    std::memcpy(palette, trailer + 1, 768);
  }
  return kBcmOk;
}

// Decodes plane lines one after the other. A run crossing a line's end goes on
// in the next line unless "trunc" was given; past the data every byte is 255.
class PcxLineDecoder {
 public:
  PcxLineDecoder(BcmReadBuffer& in, bool trunc) : in_(in), trunc_(trunc) {}

  void Decode(uint8_t* line, int64_t count) {
    int64_t i = 0;
    while (i < count) {
      // What is left of a run is served before new input. With bytes C5 07 and a line of 3, three
      // 7s are stored and two stay pending for the next line.
      if (pending_ > 0) {
        const int64_t n = std::min<int64_t>(pending_, count - i);
        std::memset(line + i, value_, static_cast<size_t>(n));
        i += n;
        pending_ -= static_cast<int>(n);
      } else if (in_.Ended()) {
        std::memset(line + i, 255, static_cast<size_t>(count - i));
        break;
      } else {
        // A byte with both top bits set is a count in its low six bits followed by the value;
        // others stand for themselves. A count of 0 stores nothing, and the loop reads on.
        const uint8_t b = NextByte();
        if ((b & 0xC0) == 0xC0) {
          pending_ = b & 0x3F;
          value_ = NextByte();
        } else {
          line[i++] = b;
        }
      }
    }
    // Drops the rest of a run that crossed the line's end, so the next line starts with a fresh
    // byte.
    if (trunc_) pending_ = 0;
  }

 private:
  // A 255 made from the end of data looks like a run of 63 whose value is again 255, which agrees
  // with the fill used once the input has ended.
  uint8_t NextByte() { return static_cast<uint8_t>(in_.Next()); }  // -1 reads as 255
  BcmReadBuffer& in_;
  bool trunc_;
  int pending_ = 0;
  uint8_t value_ = 0;
};

// Line buffers hold at least the bytes a row needs, whatever the header's
// bytes per line, and are zeroed past the decoded part, so a short
// bytes-per-line leaves zeros rather than reading outside the buffer.
class PlaneLines {
 public:
  PlaneLines(int planes, int64_t bytes_per_line, int64_t needed)
      : bpl_(bytes_per_line), stride_(std::max(bytes_per_line, needed)) {
    buffer_ = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[stride_ * planes]);
  }
  bool Allocated() const { return buffer_ != nullptr; }
  uint8_t* Plane(int k) { return buffer_.get() + k * stride_; }
  void DecodePlane(PcxLineDecoder& decoder, int k) {
    decoder.Decode(Plane(k), bpl_);
    // Also clears the whole line when the header's bytes per line are 0.
    std::memset(Plane(k) + bpl_, 0, static_cast<size_t>(stride_ - bpl_));
  }

 private:
  int64_t bpl_;
  int64_t stride_;
  std::unique_ptr<uint8_t[]> buffer_;
};

void CombineBitPlanes(PlaneLines& lines, int64_t width, uint8_t* row) {
  for (int64_t x = 0; x < width; ++x) {
    const int shift = 7 - static_cast<int>(x & 7);
    int index = 0;
    // Plane k supplies bit k of the index: a pixel set in planes 0 and 2 gets index 5.
    for (int k = 0; k < 4; ++k) index |= ((lines.Plane(k)[x >> 3] >> shift) & 1) << k;
    // The even pixel assigns the byte and clears its low half; the odd one ORs into it. Pixels
    // must therefore be handled left to right, and an odd width leaves the last low half zero.
    if (x & 1)
      row[x >> 1] = static_cast<uint8_t>(row[x >> 1] | index);
    else
      row[x >> 1] = static_cast<uint8_t>(index << 4);
  }
}

void CombineColourPlanes(PlaneLines& lines, int64_t width, uint8_t* row) {
  const uint8_t* red = lines.Plane(0);
  const uint8_t* green = lines.Plane(1);
  const uint8_t* blue = lines.Plane(2);
  for (int64_t x = 0; x < width; ++x) {
    row[3 * x] = blue[x];
    row[3 * x + 1] = green[x];
    row[3 * x + 2] = red[x];
  }
}

int ReadData(BcmFd fd, const BcmHeader& header, uint8_t* data, BcmProgressProc progress,
             void* argument) {
  const PcxPrivate p = LoadPrivate(header);
  const int64_t width = header.width, height = header.height;
  const int64_t row_bytes = BcmRowBytes(width, header.bpp);
  const int64_t bpl = p.bytes_per_line;
  BcmProgress report(progress, argument);
  report.Percent(0);
  BcmReadBuffer in(fd);
  // Bytes the row step reads from each plane. A single plane is copied as a full padded row, so it
  // needs row_bytes; four 1-bit planes of width 10 need 2 bytes each.
  const int64_t needed = p.planes == 1 ? row_bytes : p.planes == 4 ? (width + 7) / 8 : width;
  PlaneLines lines(p.planes, bpl, needed);
  if (!in.Allocated() || !lines.Allocated()) return kBcmOutOfMemory;
  // The palette reader may have left the stream at the trailer, so the position is set anew.
  BcmSeek(fd, kPcxHeaderSize, 0);
  PcxLineDecoder decoder(in, p.trunc != 0);
  for (int64_t y = 0; y < height; ++y) {
    report.Report(y, 0, height - 1);
    // The first line in the file is the top of the picture and lands in the last row of memory.
    uint8_t* row = data + (height - 1 - y) * row_bytes;
    for (int k = 0; k < p.planes; ++k) lines.DecodePlane(decoder, k);
    int64_t used = row_bytes;
    if (p.planes == 1) {
      std::memcpy(row, lines.Plane(0), static_cast<size_t>(row_bytes));
    } else if (p.planes == 4) {
      CombineBitPlanes(lines, width, row);
      used = (width + 1) / 2;
    } else {
      CombineColourPlanes(lines, width, row);
      used = 3 * width;
    }
    // Clears the row's padding: a 24-bit row of width 5 uses 15 of its 16 bytes.
    std::memset(row + used, 0, static_cast<size_t>(row_bytes - used));
  }
  report.Percent(100);
  return kBcmOk;
}

// Runs never cross the line's end, so the output takes at most 2 x count.
int64_t EncodePcxLine(const uint8_t* in, int64_t count, uint8_t* out) {
  int64_t o = 0;
  for (int64_t i = 0; i < count;) {
    const uint8_t v = in[i];
    int64_t run = 1;
    while (i + run < count && run < 63 && in[i + run] == v) ++run;
    // A lone value of 0xC0 or more would be read back as a count, so it is written as a run of
    // one: C8 becomes C1 C8. Seventy bytes of 05 become FF 05 C7 05, since a count holds at most
    // 63.
    if (run == 1 && v < 0xC0) {
      out[o++] = v;
    } else {
      out[o++] = static_cast<uint8_t>(0xC0 | run);
      out[o++] = v;
    }
    i += run;
  }
  return o;
}

// A weighted sum used only to compare two colours, so it isn't scaled back to 0..255.
int Brightness(const BcmRgb& c) { return 30 * c.red + 60 * c.green + 10 * c.blue; }

int WriteHeader(BcmFd fd, const BcmHeader& header, const BcmRgb* palette, int bits, int planes,
                int64_t bpl) {
  uint8_t h[kPcxHeaderSize] = {};
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = static_cast<uint8_t>(bits);
  // The left and top corners stay 0, so the inclusive right and bottom ones are size minus one.
  StoreLe16(h + 8, static_cast<uint32_t>(header.width - 1));
  StoreLe16(h + 10, static_cast<uint32_t>(header.height - 1));
  // Only 4-bit palettes go in the header; 8-bit ones follow the pixels, and 1-bit ones are
  // expressed through the pixel bits.
  if (header.bpp == 4) std::memcpy(h + 16, palette, 48);
  h[65] = static_cast<uint8_t>(planes);
  StoreLe16(h + 66, static_cast<uint32_t>(bpl));
  StoreLe16(h + 68, 1);
  return BcmWriteAll(fd, h, sizeof h) ? kBcmOk : kBcmWriteFailed;
}

int Write(BcmFd fd, const BcmHeader& header, const BcmRgb* palette, const uint8_t* data,
          const char* /*options*/, BcmProgressProc progress, void* argument) {
  const int bpp = header.bpp;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return kBcmBadArgument;
  const int bits = bpp == 24 ? 8 : bpp;
  const int planes = bpp == 24 ? 3 : 1;
  const int64_t width = header.width, height = header.height;
  int64_t bpl = (width * bits + 7) / 8;
  // Lines are made an even number of bytes long: an 8-bit row of width 5 takes 6.
  bpl += bpl & 1;
  // Sizes up to 65536 fit because size minus one is stored in 16 bits, but the line length is
  // stored as it is: at 8 bits per plane, width 65535 rounds up to 65536 and is refused.
  if (width < 1 || height < 1 || width > 0x10000 || height > 0x10000 || bpl > 0xFFFF)
    return kBcmBadSize;
  BcmProgress report(progress, argument);
  report.Percent(0);
  if (int rc = WriteHeader(fd, header, palette, bits, planes, bpl)) return rc;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[2 * bpl]);
  std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[bpl]);
  if (!out || !line) return kBcmOutOfMemory;
  // In the file set bits stand for the brighter of the two colours.
  const bool invert = bpp == 1 && Brightness(palette[0]) > Brightness(palette[1]);
  const int64_t row_bytes = BcmRowBytes(width, bpp);
  for (int64_t y = 0; y < height; ++y) {
    report.Report(y, 0, height - 1);
    const uint8_t* row = data + (height - 1 - y) * row_bytes;
    for (int k = 0; k < planes; ++k) {
      // Rows of 1, 4 and 8 bits can be encoded in place, since the even line length never exceeds
      // the row padded to 4 bytes.
      const uint8_t* source = row;
      if (invert) {
        for (int64_t i = 0; i < bpl; ++i) line[i] = static_cast<uint8_t>(row[i] ^ 0xFF);
        source = line.get();
      } else if (planes == 3) {
        // Sets the filler byte of an odd width; with an even width the loop overwrites it.
        line[bpl - 1] = 0;
        // Rows hold blue, green, red, so plane 0 takes offset 2 (red) and plane 2 takes offset 0
        // (blue).
        for (int64_t x = 0; x < width; ++x) line[x] = row[3 * x + 2 - k];
        source = line.get();
      }
      const int64_t n = EncodePcxLine(source, bpl, out.get());
      if (!BcmWriteAll(fd, out.get(), n)) return kBcmWriteFailed;
    }
  }
  // The trailer must be the last thing written, because the palette reader finds it by counting
  // back from the end of the stream.
  if (bpp == 8) {
    uint8_t trailer[kPcxTrailerSize];
    trailer[0] = 12;
    std::memcpy(trailer + 1, palette, 768);
    if (!BcmWriteAll(fd, trailer, sizeof trailer)) return kBcmWriteFailed;
  }
  report.Percent(100);
  return kBcmOk;
}

const char* ErrorText(int code) {
  switch (code) {
    case kPcxBadVersion: return "version number not 4 or 5";
    case kPcxBadEncoding: return "encoding mode not 1";
    case kPcxBadPlanes: return "unsupported bpp/plane / plane combination";
    case kPcxBadTrailer: return "corrupt file trailer";
    default: return nullptr;
  }
}

// The order must match the members of BcmCodecOps.
const BcmCodecOps kOps = {ReadHeader, ReadPalette, ReadData, Write, ErrorText};

}  // namespace

const BcmCodecOps& BcmPcxCodec() { return kOps; }

}  // namespace imaging
