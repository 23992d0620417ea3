/*
 * Turns the first image of an icon stream into pixels and a mask, and writes one-image icons.
 * Reading copies the image's bytes out of the stream, then keeps them as they are for a PNG or
 * decodes them as a DIB. Layout works out where the parts of the DIB lie and rejects what does not
 * fit, so it must run before DecodeDib indexes the bytes. Writing fills one zeroed buffer and
 * sends it at once.
 */
#include "imaging/formats/ico_file.h"

#include <cstring>

#include "imaging/dib_types.h"
#include "imaging/formats/bcm_io.h"
#include "imaging/imaging_limits.h"

namespace imaging {
namespace {

[[noreturn]] void Invalid(const char* why) {
  throw EIconError(std::string("Icon image is not valid: ") + why);
}

// The bytes of the first image, within the stream.
std::vector<uint8_t> ReadFirstImageBytes(base::TStream& stream) {
  // Image offsets count from here, so an icon may start in the middle of a stream.
  const int64_t base = stream.Position();
  uint8_t head[kIconDirectorySize + kIconEntrySize];
  if (stream.Read(head, sizeof head) != sizeof head) Invalid("the directory is short");
  const int type = LoadLe16(head + 2);
  const int64_t count = LoadLe16(head + 4);
  if ((type != 1 && type != 2) || count == 0) Invalid("no icon directory");
  const int64_t available = stream.Size() - base;
  // Every entry the directory claims must lie in the file, not only the first.
  if (kIconDirectorySize + kIconEntrySize * count > available) Invalid("the directory is short");
  const uint8_t* entry = head + kIconDirectorySize;
  const int64_t size = LoadLe32(entry + 8);
  const int64_t offset = LoadLe32(entry + 12);
  // At least 8 bytes are needed for the PNG signature test. The offset is compared first, so
  // available - offset is not negative when it is used.
  if (size < 8 || offset > available || size > available - offset) Invalid("the image lies outside the file");
  std::vector<uint8_t> bytes(static_cast<size_t>(CheckedBufferBytes(size, 1)));
  stream.SetPosition(base + offset);
  if (stream.Read(bytes.data(), size) != size) Invalid("the image is short");
  return bytes;
}

bool IsPng(const std::vector<uint8_t>& b) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return b.size() >= 8 && std::memcmp(b.data(), kSignature, 8) == 0;
}

// Byte positions within the image's bytes; row sizes include the padding. A 32 x 32 image of 4
// bits with a full table has 16 entries, colours at 40 + 64 = 104, rows of 16 bytes, and the mask
// at 104 + 512 = 616.
struct DibLayout {
  int64_t width, height;
  int bits;
  int64_t palette_offset, entries;
  int64_t colour_offset, colour_row;
  int64_t mask_offset, mask_row;
  bool has_mask;
};

DibLayout Layout(const std::vector<uint8_t>& b) {
  const int64_t n = static_cast<int64_t>(b.size());
  if (n < 40) Invalid("the header is short");
  const int64_t header = LoadLe32(&b[0]);
  DibLayout d{};
  d.width = static_cast<int32_t>(LoadLe32(&b[4]));
  // The stored height counts colour and mask rows together: 64 means 32.
  d.height = static_cast<int32_t>(LoadLe32(&b[8])) / 2;
  d.bits = LoadLe16(&b[14]);
  const uint32_t compression = LoadLe32(&b[16]);
  const uint32_t used = LoadLe32(&b[32]);
  if (header < 40 || header > n) Invalid("the header size is wrong");
  if (d.width <= 0 || d.height <= 0) Invalid("the size is wrong");
  if (d.bits != 1 && d.bits != 4 && d.bits != 8 && d.bits != 24 && d.bits != 32)
    Invalid("the bit count is not supported");
  if (compression != 0) Invalid("the image is compressed");
  CheckedPictureBytes(d.width, d.height, 32);
  // A count of 0, or one too large for the bit depth, means the full table: at 4 bits, 0 and 20
  // both give 16, while 10 stays 10.
  d.entries = d.bits > 8 ? 0 : (used == 0 || used > (1u << d.bits) ? (1 << d.bits) : used);
  d.palette_offset = header;
  d.colour_offset = header + 4 * d.entries;
  d.colour_row = DibBytesPerLine(d.width, d.bits);
  d.mask_offset = d.colour_offset + d.colour_row * d.height;
  d.mask_row = DibBytesPerLine(d.width, 1);
  if (d.mask_offset > n) Invalid("the pixels are short");
  // A 32-bit image may leave the mask out: its alpha says everything.
  d.has_mask = d.mask_offset + d.mask_row * d.height <= n;
  if (!d.has_mask && d.bits != 32) Invalid("the mask is short");
  return d;
}

// The leftmost pixel sits in the highest bits. For x = 10 at 1 bit, byte 1 is shifted right by 8 -
// 1 - 2 = 5.
uint32_t ColourIndex(const uint8_t* row, int64_t x, int bits) {
  const int64_t bit = x * bits;
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

void DecodeDib(const std::vector<uint8_t>& b, TIconImage& image) {
  const DibLayout d = Layout(b);
  image.width = static_cast<int>(d.width);
  image.height = static_cast<int>(d.height);
  image.bgra.assign(static_cast<size_t>(d.width * d.height * 4), 0);
  image.mask.assign(static_cast<size_t>(d.width * d.height), 0);
  bool any_alpha = false;
  for (int64_t y = 0; y < d.height; ++y) {
    const int64_t file_row = d.height - 1 - y;  // rows are stored bottom-up
    const uint8_t* colour = &b[static_cast<size_t>(d.colour_offset + file_row * d.colour_row)];
    const uint8_t* mask = d.has_mask ? &b[static_cast<size_t>(d.mask_offset + file_row * d.mask_row)] : nullptr;
    for (int64_t x = 0; x < d.width; ++x) {
      uint8_t* out = &image.bgra[static_cast<size_t>(4 * (y * d.width + x))];
      if (d.bits <= 8) {
        const uint32_t index = ColourIndex(colour, x, d.bits);
        // An index beyond a short table leaves the pixel black.
        if (index < d.entries) std::memcpy(out, &b[static_cast<size_t>(d.palette_offset + 4 * index)], 3);
        out[3] = 255;
      } else {
        std::memcpy(out, colour + x * (d.bits / 8), 3);
        out[3] = d.bits == 32 ? colour[x * 4 + 3] : 255;
        // A 32-bit image whose alpha bytes are all 0 counts as having no alpha, which leaves
        // transparency to the mask.
        any_alpha = any_alpha || (d.bits == 32 && out[3] != 0);
      }
      image.mask[static_cast<size_t>(y * d.width + x)] = mask ? ColourIndex(mask, x, 1) : 0;
    }
  }
  image.has_alpha = any_alpha;
}

}  // namespace

// For a PNG, width and height stay 0 and the pixel vectors stay empty, so callers must look at png
// first.
TIconImage ReadIconImage(base::TStream& stream) {
  TIconImage image;
  std::vector<uint8_t> bytes = ReadFirstImageBytes(stream);
  if (IsPng(bytes)) {
    image.png = std::move(bytes);
  } else {
    DecodeDib(bytes, image);
  }
  return image;
}

// The bgr rows carry no padding and must hold width * height * 3 bytes. A 32 x 32 icon takes 40 +
// (96 + 4) * 32 = 3240 image bytes.
void WriteIconFile(base::TStream& stream, int width, int height, const std::vector<uint8_t>& bgr) {
  const int64_t colour_row = DibBytesPerLine(width, 24);
  const int64_t mask_row = DibBytesPerLine(width, 1);
  const int64_t image_bytes = 40 + (colour_row + mask_row) * height;
  std::vector<uint8_t> file(static_cast<size_t>(kIconDirectorySize + kIconEntrySize + image_bytes), 0);
  StoreLe16(&file[2], 1);
  StoreLe16(&file[4], 1);
  uint8_t* entry = &file[kIconDirectorySize];
  // A side of 256 becomes 0 in the byte, which is how the format stores it.
  entry[0] = static_cast<uint8_t>(width);
  entry[1] = static_cast<uint8_t>(height);
  StoreLe16(entry + 4, 1);
  StoreLe16(entry + 6, 24);
  StoreLe32(entry + 8, static_cast<uint32_t>(image_bytes));
  StoreLe32(entry + 12, kIconDirectorySize + kIconEntrySize);
  uint8_t* dib = entry + kIconEntrySize;
  StoreLe32(dib, 40);
  StoreLe32(dib + 4, static_cast<uint32_t>(width));
  StoreLe32(dib + 8, static_cast<uint32_t>(2 * height));
  StoreLe16(dib + 12, 1);
  StoreLe16(dib + 14, 24);
  StoreLe32(dib + 20, static_cast<uint32_t>((colour_row + mask_row) * height));
  for (int y = 0; y < height; ++y)  // the AND mask stays 0: opaque
    std::memcpy(dib + 40 + (height - 1 - y) * colour_row, &bgr[static_cast<size_t>(y * width * 3)],
                static_cast<size_t>(width * 3));
  stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
}

}  // namespace imaging
