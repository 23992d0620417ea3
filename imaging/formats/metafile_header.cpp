/*
 * Works out a metafile's pixel size and the range of its records from raw bytes.
 * ParseMetafileHeader picks the EMF, placeable or plain WMF branch by signature, and each branch
 * fills one TMetafileHeader. The branches may leave a zero or negative size, because the
 * dispatcher rejects it for all of them at the end.
 */
#include "imaging/formats/metafile_header.h"

#include <cmath>

#include "imaging/dib_graphic.h"
#include "imaging/dib_types.h"
#include "imaging/formats/bcm_io.h"

namespace imaging {
namespace {

constexpr int64_t kWmfHeaderSize = 18;
constexpr int64_t kPlaceableSize = 22;
constexpr uint16_t kMetaSetWindowExt = 0x020C;

[[noreturn]] void NotValid() { throw EDedaravuError("Metafile is not valid"); }

int32_t I32(const std::vector<uint8_t>& b, size_t at) { return static_cast<int32_t>(LoadLe32(&b[at])); }
int16_t I16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(LoadLe16(&b[at])); }

// The caller has checked for at least 88 bytes, which covers every fixed offset read here.
TMetafileHeader ParseEmf(const std::vector<uint8_t>& b) {
  TMetafileHeader h;
  const int64_t size = static_cast<int64_t>(b.size());
  const int64_t header_size = LoadLe32(&b[4]);
  if (header_size < 88 || header_size > size || header_size % 4) NotValid();
  const int64_t declared = LoadLe32(&b[48]);
  h.records_offset = header_size;
  // The declared length counts only if it lies between the header and the real size. A 1000-byte
  // buffer declaring 1200 ends its records at 1000.
  h.records_end = declared >= header_size && declared <= size ? declared : size;
  h.object_count = LoadLe16(&b[56]);
  const int32_t dev_x = I32(b, 72), dev_y = I32(b, 76), mm_x = I32(b, 80), mm_y = I32(b, 84);
  // One missing or negative value keeps the default of 96 dots per inch for both axes, which also
  // avoids dividing by zero. A device of 1920 pixels over 480 mm gives 4 pixels per mm.
  if (dev_x > 0 && dev_y > 0 && mm_x > 0 && mm_y > 0) {
    h.pixels_per_mm_x = static_cast<double>(dev_x) / mm_x;
    h.pixels_per_mm_y = static_cast<double>(dev_y) / mm_y;
  }
  const double frame[4] = {static_cast<double>(I32(b, 24)), static_cast<double>(I32(b, 28)),
                           static_cast<double>(I32(b, 32)), static_cast<double>(I32(b, 36))};
  h.frame_left = frame[0] * h.pixels_per_mm_x / 100;
  h.frame_top = frame[1] * h.pixels_per_mm_y / 100;
  // The frame is in hundredths of a millimetre: 10000 units at 4 pixels per mm make 400 pixels.
  h.width = std::llround((frame[2] - frame[0]) * h.pixels_per_mm_x / 100);
  h.height = std::llround((frame[3] - frame[1]) * h.pixels_per_mm_y / 100);
  if (h.width <= 0 || h.height <= 0) {  // no frame: the bounds
    h.frame_left = static_cast<double>(I32(b, 8));
    h.frame_top = static_cast<double>(I32(b, 12));
    // Bounds are inclusive, hence the 1: left 0 and right 99 are 100 pixels. Widening to 64 bits
    // first keeps extreme corners from overflowing.
    h.width = int64_t{I32(b, 16)} - I32(b, 8) + 1;
    h.height = int64_t{I32(b, 20)} - I32(b, 12) + 1;
  }
  return h;
}

// The size test comes first, so the reads stay inside the bytes. The 9 is the header length in
// words, the same 18 bytes as kWmfHeaderSize.
bool StandardWmfHeader(const std::vector<uint8_t>& b, int64_t at) {
  if (static_cast<int64_t>(b.size()) < at + kWmfHeaderSize) return false;
  const int type = LoadLe16(&b[static_cast<size_t>(at)]);
  return (type == 1 || type == 2) && LoadLe16(&b[static_cast<size_t>(at + 2)]) == 9;
}

TMetafileHeader ParseWmf(const std::vector<uint8_t>& b, bool placeable) {
  TMetafileHeader h;
  const int64_t start = placeable ? kPlaceableSize : 0;
  if (!StandardWmfHeader(b, start)) NotValid();
  h.kind = placeable ? TMetafileKind::PlaceableWmf : TMetafileKind::Wmf;
  h.records_offset = start + kWmfHeaderSize;
  h.records_end = static_cast<int64_t>(b.size());
  h.object_count = LoadLe16(&b[static_cast<size_t>(start + 10)]);
  if (placeable) {
    h.box_left = I16(b, 6);
    h.box_top = I16(b, 8);
    h.box_width = I16(b, 10) - h.box_left;
    h.box_height = I16(b, 12) - h.box_top;
    const int inch = LoadLe16(&b[14]);
    if (inch == 0) NotValid();
    // At 96 dpi, a box 2880 units wide with 1440 units per inch becomes 192 pixels. A box with
    // swapped corners comes out negative and is refused by the caller.
    h.width = std::llround(static_cast<double>(h.box_width) * ScreenXDpi() / inch);
    h.height = std::llround(static_cast<double>(h.box_height) * ScreenYDpi() / inch);
    return h;
  }
  // Without a placeable header the first window extent gives the size.
  for (int64_t at = h.records_offset; at + 6 <= h.records_end;) {
    const int64_t words = LoadLe32(&b[static_cast<size_t>(at)]);
    // Three words hold just a record's size and function. A smaller count is malformed, and zero
    // would keep the loop in place for ever. Stopping here leaves the size 0, which the caller
    // rejects.
    if (words < 3 || at + 2 * words > h.records_end) break;
    if (LoadLe16(&b[static_cast<size_t>(at + 4)]) == kMetaSetWindowExt && words >= 5) {
      // The height is stored before the width. A negative extent flips an axis, so -200 gives 200
      // pixels while the box keeps its sign for the player.
      h.box_height = I16(b, static_cast<size_t>(at + 6));
      h.box_width = I16(b, static_cast<size_t>(at + 8));
      h.width = h.box_width < 0 ? -h.box_width : h.box_width;
      h.height = h.box_height < 0 ? -h.box_height : h.box_height;
      break;
    }
    at += 2 * words;
  }
  return h;
}

}  // namespace

TMetafileHeader ParseMetafileHeader(const std::vector<uint8_t>& bytes) {
  TMetafileHeader h;
  // An EMF cut below 88 bytes falls through to the plain WMF branch and fails there, as its second
  // word is 0 and not 9.
  if (bytes.size() >= 88 && LoadLe32(&bytes[0]) == 1 && LoadLe32(&bytes[40]) == kEmfSignature)
    h = ParseEmf(bytes);
  else if (bytes.size() >= 4 && LoadLe32(&bytes[0]) == kPlaceableKey)
    h = ParseWmf(bytes, true);
  else
    h = ParseWmf(bytes, false);
  if (h.width <= 0 || h.height <= 0) NotValid();
  return h;
}

}  // namespace imaging
