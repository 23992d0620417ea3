// Reading one TIFF page into a TTiffGraphic.
#include <algorithm>
#include <cstring>
#include <memory>

#include "imaging/formats/dpi_from_file.h"
#include "imaging/formats/tiff_graphic.h"
#include "imaging/imaging_limits.h"

namespace imaging {

// Decodes the current directory of an open TIFF into the graphic's own pixels. ReadPage has
// LayoutOfPage turn the tags into a TPageLayout, creates the image from it, reads texts and
// compression, and then runs the row reader that the layout's path selects. The strip and scanline
// readers hand decoded rows to StoreRow, which flips, unpacks or swaps them as the layout says;
// the 16-bit and RGBA readers convert pixels themselves. The order matters: SetCompression judges
// by the new image's format, and ReadStrips steps by the rows_per_strip_ stored just before it
// runs.
struct TTiffGraphic::TPageLayout {
  enum TPath { Samples16Bit, Scanlines, Rgba, Strips };
  TPath path = Rgba;
  TImageFormat format = ifTrueColor;
  bool invert = false;         // min-is-white rows, flipped while stored
  bool unpack_1bit = false;    // 1-bit palette rows become 4-bit indices
  bool swap_rgb = false;       // RGB rows become blue, green, red
  bool has_palette = false;
  TLogPalette palette;
  uint32_t width = 0;
  uint32_t length = 0;
  uint16_t samples = 1;
  int64_t scanline = 0;
  uint16_t x_dpi = 0;
  uint16_t y_dpi = 0;
};

namespace {

// Units 1 (none) and 2 (inch) are taken as dots per inch; any other unit counts as per centimetre,
// so 100 becomes 254. A missing tag gives 0.
uint16_t ResolutionToDpi(bool present, float value, uint16_t unit) {
  if (!present) return 0;
  return DpiFromFile(unit == 1 || unit == 2 ? double{value} : double{value} * 2.54);
}

// The colour map as a palette: at most 256 entries; 16-bit values unless
// every value is below 256 (then they are taken as 8-bit intensities).
TLogPalette PaletteOfColormap(TIFF* tif, int bits) {
  const uint16_t* red = nullptr;
  const uint16_t* green = nullptr;
  const uint16_t* blue = nullptr;
  if (!TIFFGetColormap(tif, red, green, blue)) RaiseTiffError("TIFFGetField: Tag = 320");
  // The inner min keeps the shift small whatever depth the file claims: 1 bit gives 2 entries, 4
  // bits 16, and 8 or more 256.
  const int entries = std::min(1 << std::min(bits, 8), 256);
  bool eight_bit = true;
  for (int i = 0; i < entries; ++i)
    if (red[i] > 255 || green[i] > 255 || blue[i] > 255) eight_bit = false;
  auto scale = [eight_bit](uint16_t v) -> uint8_t {
    if (eight_bit) return static_cast<uint8_t>(v);
    // The cap is needed at the top: 65535 * 256 / 65535 is 256, which would wrap to 0 in a byte.
    // Values written by WriteColormap come back unchanged, for example 200 * 256 = 51200 gives
    // 200.
    return static_cast<uint8_t>(std::min<uint32_t>(uint32_t{v} * 256 / 65535, 255));
  };
  TLogPalette palette;
  palette.palVersion = kPaletteVersion;
  palette.palNumEntries = static_cast<uint16_t>(entries);
  for (int i = 0; i < entries; ++i)
    palette.palPalEntry[i] = TPaletteEntry{scale(red[i]), scale(green[i]), scale(blue[i]), 0};
  return palette;
}

// 16-bit gray keeps only 8 bits per pixel. A depth without a gray format of its own, such as 2
// bits, becomes true colour.
TImageFormat GrayFormatOf(int bits) {
  if (bits == 1) return ifBlackWhite;
  if (bits == 4) return ifGray16;
  if (bits == 8 || bits == 16) return ifGray256;
  return ifTrueColor;
}

bool IsFax(uint16_t compression) {
  return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
         compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

// The stored compression value of a file's code, or -1 when unknown.
int CompressionOfCode(TIFF* tif, uint16_t code) {
  switch (code) {
    case COMPRESSION_NONE:
      return tcNone;
    case COMPRESSION_PACKBITS:
      return tcPackbits;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
      return tcGroup3_1D;
    case COMPRESSION_CCITTFAX3: {
      uint32_t options = 0;
      // Bit 0 of the T4 options marks two-dimensional coding; without the tag the data counts as
      // one-dimensional.
      return TIFFGetFieldValue(tif, tiff_tag::T4Options, options) && (options & 1) ? tcGroup3_2D
                                                                                   : tcGroup3_1D;
    }
    case COMPRESSION_CCITTFAX4:
      return tcGroup4;
    case COMPRESSION_DEFLATE:  // 32946 only; Adobe's code 8 is not read
      return tcZLib;
    case COMPRESSION_JPEG:
      return tcJPEG;
    default:
      // ReadCompressionAndStrips turns -1 into an error, so a page with an unlisted code is
      // refused even where libtiff could decode it.
      return -1;
  }
}

// Flips the pixel bits of a row, leaving the bits past the last pixel clear.
void InvertRow(uint8_t* row, int64_t width, int bits) {
  const int64_t used_bits = width * bits;
  const int64_t bytes = (used_bits + 7) / 8;
  for (int64_t i = 0; i < bytes; ++i) row[i] ^= 0xFF;
  // Ten 1-bit pixels take 2 bytes and leave 6 spare bits, so the mask 0xC0 keeps the last two
  // pixels and clears the padding that the flip had set.
  const int spare = static_cast<int>(bytes * 8 - used_bits);
  if (spare > 0) row[bytes - 1] &= static_cast<uint8_t>(0xFF << spare);
}

}  // namespace

[[noreturn]] void RaiseLzwNotSupported() {
  throw EDedaravuError("LZW compression not supported");
}

// Works only on the tags and changes nothing in the graphic, so a page refused here fails before
// NewImage has replaced the current picture.
TTiffGraphic::TPageLayout TTiffGraphic::LayoutOfPage(TIFF* tif) {
  TPageLayout page;
  if (!TIFFGetFieldValue(tif, tiff_tag::ImageWidth, page.width) || page.width == 0)
    RaiseTiffError("TIFFGetField: Tag = 256");
  if (!TIFFGetFieldValue(tif, tiff_tag::ImageLength, page.length) || page.length == 0)
    RaiseTiffError("TIFFGetField: Tag = 257");
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t bits = 0;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t unit = RESUNIT_INCH;
  float x_res = 0;
  float y_res = 0;
  TIFFGetFieldValue(tif, tiff_tag::Photometric, photometric);
  TIFFGetFieldValue(tif, tiff_tag::Compression, compression);
  TIFFGetFieldValue(tif, tiff_tag::SamplesPerPixel, page.samples);
  TIFFGetFieldValue(tif, tiff_tag::PlanarConfig, planar);
  TIFFGetFieldValue(tif, tiff_tag::ResolutionUnit, unit);
  const bool fax = IsFax(compression);
  if (!TIFFGetFieldValue(tif, tiff_tag::BitsPerSample, bits)) {
    // Only fax data may omit the depth, as it is bilevel by definition; for other data a guess
    // would give wrong row sizes.
    if (!fax) RaiseTiffError("Bits per sample not specified");
    bits = 1;
  }
  const bool has_x = TIFFGetFieldValue(tif, tiff_tag::XResolution, x_res);
  const bool has_y = TIFFGetFieldValue(tif, tiff_tag::YResolution, y_res);
  page.x_dpi = ResolutionToDpi(has_x, x_res, unit);
  page.y_dpi = ResolutionToDpi(has_y, y_res, unit);
  if (compression == COMPRESSION_LZW) RaiseLzwNotSupported();
  page.scanline = static_cast<int64_t>(TIFFScanlineSize64(tif));
  if (page.scanline <= 0) RaiseTiffError("TIFFScanlineSize");

  const bool gray = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  const bool palette = photometric == PHOTOMETRIC_PALETTE;
  // The direct paths need rows whose samples lie side by side. Tiles have no such rows, JPEG data
  // may be stored in another colour space, and separate planes split the samples, which makes no
  // difference when there is just one.
  const bool plain = !TIFFIsTiled(tif) && compression != COMPRESSION_JPEG &&
                     (planar == PLANARCONFIG_CONTIG || page.samples == 1);
  const bool one_sample = page.samples == 1 && (bits == 1 || bits == 4 || bits == 8);
  // A fax page is always taken as min-is-white.
  const bool min_is_white = photometric == PHOTOMETRIC_MINISWHITE || fax;

  // The scanline test guarantees that Read16BitRows stays inside its buffer: at width 100 with 2
  // samples it demands 400 bytes, or 200 values, and the last index used is 198.
  if (plain && (gray || (palette && page.samples == 1)) && bits == 16 &&
      page.scanline >= int64_t{page.width} * page.samples * 2) {
    // A 16-bit index cannot live in a byte: such a palette image becomes
    // true colour through its 65536-entry map.
    page.path = TPageLayout::Samples16Bit;
    page.format = palette ? ifTrueColor : ifGray256;
    page.invert = photometric == PHOTOMETRIC_MINISWHITE;
  } else if (plain && (gray || palette) && one_sample) {
    page.path = fax ? TPageLayout::Scanlines : TPageLayout::Strips;
    if (gray) {
      page.format = GrayFormatOf(bits);
      page.invert = min_is_white;
    } else {
      // A 1-bit palette page also gets the 16-colour format, so its indices have to be widened to
      // 4 bits by StoreRow.
      page.format = bits == 8 ? ifColor256 : ifColor16;
      page.unpack_1bit = bits == 1;
    }
  } else if (plain && photometric == PHOTOMETRIC_RGB && page.samples == 3 && bits == 8) {
    page.path = TPageLayout::Strips;
    page.swap_rgb = true;
  } else {
    // invert and unpack_1bit stay false here because the raster already holds final colours. Only
    // the target format is chosen: 2-bit palette pages, for instance, become 16-colour images with
    // a 4-entry palette.
    page.path = TPageLayout::Rgba;
    if (gray) page.format = GrayFormatOf(bits);
    if (palette && bits <= 8) page.format = bits == 8 ? ifColor256 : ifColor16;
  }
  // A 16-bit palette page is true colour by now and looks its colours up in the file's map while
  // reading, so it gets no palette.
  if (palette && page.format != ifTrueColor) {
    page.palette = PaletteOfColormap(tif, bits);
    page.has_palette = true;
  }
  return page;
}

void TTiffGraphic::ReadTextTags(TIFF* tif) {
  for (int i = 0; i < kUserTagCount; ++i) {
    TCustomTiffTag& tag = user_tags_[static_cast<size_t>(i)];
    // Cleared even when reading is disabled, so that text from an earlier page or file does not
    // stay with the new picture.
    tag.Value.clear();
    if (tag.ReadEnabled) TIFFGetFieldValue(tif, tiff_tag::UserTag(i), tag.Value);
  }
  const std::pair<TTiffTag<std::string>, std::string*> strings[] = {
      {tiff_tag::DocumentName, &DocumentName}, {tiff_tag::ImageDescription, &ImageDescription},
      {tiff_tag::Make, &Make},                 {tiff_tag::Model, &Model},
      {tiff_tag::PageName, &PageName},         {tiff_tag::Software, &Software},
      {tiff_tag::DateTime, &DateTime},         {tiff_tag::Artist, &Artist},
      {tiff_tag::HostComputer, &HostComputer}};
  for (const auto& [tag, value] : strings) {
    value->clear();
    TIFFGetFieldValue(tif, tag, *value);
  }
}

void TTiffGraphic::ReadCompressionAndStrips(TIFF* tif, uint32_t length) {
  uint16_t code = COMPRESSION_NONE;
  TIFFGetFieldValue(tif, tiff_tag::Compression, code);
  const int value = CompressionOfCode(tif, code);
  if (value < 0) RaiseTiffError("Unsupported compression tag, " + std::to_string(code));
  // Raises when the image's format does not allow the compression, for example fax coding on a
  // palette page. It must follow NewImage, which starts the image with its format's default
  // compression.
  SetCompression(value);
  uint32_t rows = 0;
  if (TIFFGetFieldValue(tif, tiff_tag::RowsPerStrip, rows))
    rows_per_strip_ = static_cast<int>(std::clamp<uint32_t>(rows, 1, length));
  else
    rows_per_strip_ = 2147483647;
}

// The handle must already stand on the wanted directory: ReadImage selects it by index, while
// ReadPages moves from one to the next.
void TTiffGraphic::ReadPage(TTiffHandle& handle) {
  TIFF* tif = handle.Get();
  const TPageLayout page = LayoutOfPage(tif);
  NewImage(page.width, page.length, page.format, page.has_palette ? &page.palette : nullptr,
           page.x_dpi, page.y_dpi);
  ReadTextTags(tif);
  ReadCompressionAndStrips(tif, page.length);
  switch (page.path) {
    case TPageLayout::Samples16Bit:
      Read16BitRows(handle, page);
      break;
    case TPageLayout::Scanlines:
      ReadScanlineRows(handle, page);
      break;
    case TPageLayout::Rgba:
      ReadRgbaRaster(handle);
      break;
    case TPageLayout::Strips:
      ReadStrips(handle, page);
      break;
  }
  handle.Check();
}

void TTiffGraphic::StoreRow(const uint8_t* source, int64_t count, int y, const TPageLayout& page) {
  uint8_t* row = ScanLine(y);
  const int width = Width();
  if (page.unpack_1bit) {
    const int64_t pixels = std::min<int64_t>(width, count * 8);
    for (int64_t x = 0; x < pixels; ++x) {
      const uint8_t bit = (source[x / 8] >> (7 - x % 8)) & 1;
      // Even pixels go to the high nibble and odd ones to the low. Source bits 1, 0, 1, 1 become
      // the bytes 0x10 0x11. Since OR can only set bits, the row has to be zero beforehand.
      row[x / 2] |= static_cast<uint8_t>(x % 2 ? bit : bit << 4);
    }
    return;
  }
  // The file's row and the image's row can differ in length; copying the shorter of the two keeps
  // both the read and the write in bounds.
  const int64_t n = std::min(count, BytesPerLine());
  if (page.swap_rgb) {
    // Red, green, blue become blue, green, red in one pass.
    const int64_t pixels = std::min<int64_t>(n / 3, width);
    for (int64_t x = 0; x < pixels; ++x) {
      row[3 * x] = source[3 * x + 2];
      row[3 * x + 1] = source[3 * x + 1];
      row[3 * x + 2] = source[3 * x];
    }
    return;
  }
  std::memcpy(row, source, static_cast<size_t>(n));
  // In min-is-white data 0 is the brightest value; the flip turns a 4-bit 0 into 15, matching gray
  // images where higher is brighter.
  if (page.invert) InvertRow(row, width, BitCountOf(page.format));
}

void TTiffGraphic::Read16BitRows(TTiffHandle& handle, const TPageLayout& page) {
  TIFF* tif = handle.Get();
  // Rounds an odd byte count up to a whole 16-bit value: 401 bytes need 201 elements, where plain
  // halving would leave the last byte outside.
  std::vector<uint16_t> samples(static_cast<size_t>(CheckedBufferBytes(page.scanline, 1) + 1) / 2);
  const int height = Height();
  const int width = Width();
  const uint16_t* map[3] = {nullptr, nullptr, nullptr};
  const bool true_color = ImageFormat() == ifTrueColor;
  // The layout makes a 16-bit page true colour only when it has a palette, so the map is needed in
  // just that case. It has 65536 entries, one for every possible sample.
  if (true_color && !TIFFGetColormap(tif, map[0], map[1], map[2]))
    RaiseTiffError("TIFFGetField: Tag = 320");
  for (int y = 0; y < height; ++y) {
    ReportProgress(y, 0, height - 1);
    // Clearing before each read keeps the previous row's samples from showing through where
    // libtiff fills less than a full row.
    std::fill(samples.begin(), samples.end(), uint16_t{0});
    if (TIFFReadScanline(tif, samples.data(), static_cast<uint32_t>(y), 0) < 0) {
      // Check gets the first chance to raise what libtiff reported; the error naming the call is
      // the fallback.
      handle.Check();
      RaiseTiffError("TIFFReadScanline");
    }
    uint8_t* row = ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // libtiff hands 16-bit samples over in host order.
      const uint16_t sample = samples[size_t{page.samples} * x];
      if (true_color) {
        // Map 0 is red and lands in byte 2 of the pixel, blue in byte 0, which is the image's
        // blue, green, red order.
        for (int c = 0; c < 3; ++c) row[3 * x + 2 - c] = static_cast<uint8_t>(map[c][sample] >> 8);
        continue;
      }
      const uint8_t value = static_cast<uint8_t>(sample >> 8);
      // The high byte is the 8-bit gray: 0x1234 gives 0x12, or 18, and 237 when inverted.
      row[x] = page.invert ? static_cast<uint8_t>(255 - value) : value;
    }
  }
}

// Rows are requested strictly from top to bottom, as compressed data can only be decoded in
// sequence within a strip.
void TTiffGraphic::ReadScanlineRows(TTiffHandle& handle, const TPageLayout& page) {
  TIFF* tif = handle.Get();
  std::vector<uint8_t> line(static_cast<size_t>(CheckedBufferBytes(page.scanline, 1)));
  const int height = Height();
  for (int y = 0; y < height; ++y) {
    ReportProgress(y, 0, height - 1);
    std::fill(line.begin(), line.end(), uint8_t{0});
    if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) {
      handle.Check();
      RaiseTiffError("TIFFReadScanline");
    }
    StoreRow(line.data(), page.scanline, y, page);
  }
}

void TTiffGraphic::ReadRgbaRaster(TTiffHandle& handle) {
  TIFF* tif = handle.Get();
  const int width = Width();
  const int height = Height();
  ReportProgress(5, 0, 100);
  std::vector<uint32_t> raster(
      static_cast<size_t>(CheckedBufferBytes(int64_t{width} * height, 4) / 4));
  ReportProgress(10, 0, 100);
  // The final 1 tells libtiff to stop at the first decoding error instead of carrying on with a
  // damaged raster.
  const int ok = TIFFReadRGBAImage(tif, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                   raster.data(), 1);
  // Checked even when the call succeeded, so an error noted along the way still fails the page.
  handle.Check();
  if (!ok) RaiseTiffError("TIFFReadRGBAImage");
  ReportProgress(80, 0, 100);
  const bool true_color = ImageFormat() == ifTrueColor;
  for (int y = 0; y < height; ++y) {
    // The raster is bottom-up: its first row is the picture's last.
    const uint32_t* source = raster.data() + int64_t{height - 1 - y} * width;
    uint8_t* row = ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = source[x];
      if (true_color) {
        row[3 * x] = static_cast<uint8_t>(TIFFGetB(p));
        row[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(p));
        row[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(p));
      } else {
        // The nearest palette or gray entry: exact for colours of the palette.
        SetPixels(x, y,
                  MakeRgbQuad(static_cast<uint8_t>(TIFFGetR(p)), static_cast<uint8_t>(TIFFGetG(p)),
                              static_cast<uint8_t>(TIFFGetB(p))));
      }
    }
  }
  ReportProgress(90, 0, 100);
}

void TTiffGraphic::ReadStrips(TTiffHandle& handle, const TPageLayout& page) {
  TIFF* tif = handle.Get();
  const int64_t length = page.length;
  // Without a RowsPerStrip tag the stored value is 2147483647, which clamps to the page length:
  // the whole page is one strip.
  const int64_t strip_rows = std::clamp<int64_t>(rows_per_strip_, 1, length);
  // Not zeroed up front: libtiff fills what it decodes, the rest is zeroed
  // below.
  const auto strip_bytes = static_cast<size_t>(CheckedBufferBytes(strip_rows, page.scanline));
  std::unique_ptr<uint8_t[]> strip(new uint8_t[strip_bytes]);
  for (int64_t first = 0; first < length; first += strip_rows) {
    ReportProgress(first, 0, length - 1);
    // The last strip may be shorter: 100 rows in strips of 32 start at 0, 32, 64 and 96, and the
    // last holds 4.
    const int64_t rows = std::min(strip_rows, length - first);
    const int64_t want = rows * page.scanline;
    const tmsize_t got = TIFFReadEncodedStrip(
        tif, TIFFComputeStrip(tif, static_cast<uint32_t>(first), 0), strip.get(), want);
    if (got < 0) {
      handle.Check();
      RaiseTiffError("TIFFReadEncodedStrip");
    }
    // A short strip leaves its missing rows zero.
    if (got < want) std::memset(strip.get() + got, 0, static_cast<size_t>(want - got));
    for (int64_t r = 0; r < rows; ++r)
      StoreRow(strip.get() + r * page.scanline, page.scanline, static_cast<int>(first + r), page);
  }
}

}  // namespace imaging
