/*
 * Turns PNG files into picture rows and back with libpng. Reading derives the in-memory format
 * from the file's bit depth and colour type, sets transformations so that libpng's rows match the
 * picture's layout, creates the picture and decodes into its rows; 2-bit files go through a buffer
 * and are widened afterwards. Writing sets up the header and the optional chunks first, then hands
 * over the rows. libpng's reading and writing steps run inside Guard(), with the values they need
 * prepared outside, and its warnings are reported on success and failure alike.
 */
#include "imaging/formats/png_graphic.h"

#include <algorithm>
#include <cmath>

#include "imaging/formats/codec_limits.h"
#include "imaging/formats/codec_warnings.h"
#include "imaging/formats/dpi_from_file.h"
#include "imaging/graphic_registry.h"
#include "imaging/imaging_limits.h"

namespace imaging {

namespace {

// How far file gamma x screen gamma may stray from 1 and still mean "no
// correction"; libpng's own threshold for skipping its tables is the same.
constexpr double kGammaTolerance = 0.05;

constexpr const char* kNotValid = "PNG file is not valid or corrupted";

// What a PNG becomes in memory, and what libpng must deliver per row after
// the transformations for the rows to fit the picture's rows.
struct TPngLayout {
  TImageFormat format;
  int depth;     // bits per sample libpng delivers
  int channels;  // samples per pixel libpng delivers
  bool two_bit;  // 2-bit rows are expanded into a 4-bit picture
};

// Alpha appears in no layout because ReadImage lets libpng compose it onto a background. Depth 16
// shares the cases of 8 because its samples are reduced: 16-bit RGBA gives ifTrueColor with 3
// channels of 8 bits.
TPngLayout LayoutOf(int bit_depth, int color_type) {
  const bool gray = color_type == PNG_COLOR_TYPE_GRAY;
  const bool palette = color_type == PNG_COLOR_TYPE_PALETTE;
  switch (bit_depth) {
    case 1:
      if (gray || palette) return {ifBlackWhite, 1, 1, false};
      break;
    case 2:
      if (gray) return {ifGray16, 2, 1, true};
      if (palette) return {ifColor16, 2, 1, true};
      break;
    case 4:
      if (gray) return {ifGray16, 4, 1, false};
      if (palette) return {ifColor16, 4, 1, false};
      break;
    case 8:
    case 16:
      if (gray || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) return {ifGray256, 8, 1, false};
      if (color_type == PNG_COLOR_TYPE_RGB || color_type == PNG_COLOR_TYPE_RGB_ALPHA)
        return {ifTrueColor, 8, 3, false};
      if (palette && bit_depth == 8) return {ifColor256, 8, 1, false};
      break;
    default:
      throw EPNGError("Invalid bit depth");
  }
  throw EPNGError("Invalid color type for bit depth");
}

// Order counts: in a 1-bit greyscale PNG 0 is black and 1 is white, so only this exact palette can
// be dropped on writing. White first, black second must be kept as a palette.
bool IsBlackWhitePalette(const TLogPalette& palette) {
  return palette.palNumEntries == 2 && palette.palPalEntry[0] == TPaletteEntry{0, 0, 0, 0} &&
         palette.palPalEntry[1] == TPaletteEntry{255, 255, 255, 0};
}

int ZlibLevel(uint8_t compression_level) {
  switch (compression_level) {
    case 0:
      return 1;
    case 1:
      return 5;
    case 2:
      return 9;
    default:
      return -1;
  }
}

}  // namespace

bool TPngGraphic::CanLoadFromStream(base::TStream& stream) {
  uint8_t head[8];
  return PeekBytes(stream, head, sizeof(head)) && png_sig_cmp(head, 0, sizeof(head)) == 0;
}

// The picture is replaced only at NewImage, after the header, layout and palette checks. Damage in
// the image data shows later, when the new picture already exists.
void TPngGraphic::ReadImage(base::TStream& stream, int) {
  ResetProgress();
  ReportProgress(0, 0, 100);
  warnings_.clear();
  uint8_t signature[8];
  if (stream.Read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    throw EPNGError(kNotValid);

  const uint64_t cap = CodecMemoryCap();
  // At 1 bit a pixel, cap bytes hold cap * 8 pixels, so no acceptable side is longer. A cap of
  // 1048576 bytes allows 8388608 pixels; from 268435456 bytes on, PNG's own limit of 2^31 - 1
  // applies.
  const auto max_side = static_cast<uint32_t>(std::min<uint64_t>(PNG_UINT_31_MAX, cap * 8));
  TPngReader reader(stream, max_side, max_side, cap);
  png_structp png = reader.Png();
  png_infop info = reader.Info();
  try {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int color_type = 0;
    int interlace = 0;
    reader.Guard([&] {
      // The signature has already been taken from the stream, so libpng must be told to start at
      // the first chunk instead of looking for it.
      png_set_sig_bytes(png, 8);
      png_read_info(png, info);
      png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace, nullptr,
                   nullptr);
    });
    const TPngLayout layout = LayoutOf(bit_depth, color_type);
    // Refused before libpng sizes its own row buffers from the header: the
    // picture, and a row of up to 8 bytes a pixel (16-bit RGBA).
    CheckedPictureBytes(width, height, BitCountOf(layout.format));
    CheckedBufferBytes(width, 8);
    if (interlace != PNG_INTERLACE_NONE && interlace != PNG_INTERLACE_ADAM7)
      throw EPNGError("Interlace type not valid");

    int passes = 1;
    png_color_16 own_background{};
    own_background.red = background_color_.rgbRed;
    own_background.green = background_color_.rgbGreen;
    own_background.blue = background_color_.rgbBlue;
    reader.Guard([&] {
      if (layout.format == ifTrueColor) png_set_bgr(png);
      if (bit_depth == 16) png_set_strip_16(png);
      int intent = 0;
      double file_gamma = 0;
      if (png_get_sRGB(png, info, &intent)) {
        png_set_sRGB(png, info, intent);
      } else if (bit_depth > 2) {
        // Without a usable gAMA chunk 0.5 is assumed, and 2.0 * 0.5 = 1 needs no correction. A
        // file gamma of 0.45455 gives 0.9091, further from 1 than the tolerance, so correction is
        // switched on.
        gamma_ = png_get_gAMA(png, info, &file_gamma) && file_gamma > 0 ? file_gamma : 0.5;
        // A file gamma that cancels the screen gamma means no correction.
        // Asking libpng anyway makes it build gamma tables and compose alpha
        // and tRNS in linear light, which brightens semi-transparent pixels
        // and rounds 16-bit samples instead of keeping their high byte.
        if (std::fabs(kDisplayGamma * gamma_ - 1.0) > kGammaTolerance)
          png_set_gamma(png, kDisplayGamma, gamma_);
      }
      png_color_16p file_background = nullptr;
      // A bKGD colour is stored in the file's own terms, as a palette index or a sample of the
      // file's depth, so it goes in with file gamma and need_expand 1. The picture's own colour is
      // passed unexpanded, as a screen colour.
      if (!ignore_file_background_ && png_get_bKGD(png, info, &file_background))
        png_set_background(png, file_background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
      else
        png_set_background(png, &own_background, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
      // Gives 7 for Adam7; ReadPixels then has to go over all rows that often.
      if (interlace == PNG_INTERLACE_ADAM7) passes = png_set_interlace_handling(png);
      // Must follow the png_set calls above: it puts the transformations into effect and updates
      // info, which the checks below read.
      png_read_update_info(png, info);
    });

    // Whatever the transformations did, libpng may only write rows that fit.
    const size_t row_bytes = png_get_rowbytes(png, info);
    // Two-bit rows land in a buffer and are measured in their packed size: a width of 5 needs (10
    // + 7) / 8 = 2 bytes. Other rows are written straight into the picture, where a longer one
    // would overrun its place.
    const int64_t fits = layout.two_bit ? (int64_t{width} * 2 + 7) / 8
                                        : DibBytesPerLine(width, BitCountOf(layout.format));
    if (png_get_bit_depth(png, info) != layout.depth ||
        png_get_channels(png, info) != layout.channels || static_cast<int64_t>(row_bytes) > fits)
      throw EPNGError(kNotValid);

    TLogPalette palette;
    const TLogPalette* palette_arg = nullptr;
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
      png_colorp entries = nullptr;
      int count = 0;
      bool got = false;
      reader.Guard([&] { got = png_get_PLTE(png, info, &entries, &count) != 0; });
      if (!got || !entries || count < 1) throw EPNGError("png_get_PLTE failed");
      palette.palVersion = kPaletteVersion;
      palette.palNumEntries = static_cast<uint16_t>(std::min(count, 256));
      for (int i = 0; i < palette.palNumEntries; ++i)
        palette.palPalEntry[i] = TPaletteEntry{entries[i].red, entries[i].green, entries[i].blue, 0};
      palette_arg = &palette;
    }

    uint16_t x_dpi = 0;
    uint16_t y_dpi = 0;
    png_uint_32 x_ppm = 0;
    png_uint_32 y_ppm = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x_ppm, &y_ppm, &unit) && unit == PNG_RESOLUTION_METER) {
      x_dpi = DpiFromFile(x_ppm * 0.0254);
      y_dpi = DpiFromFile(y_ppm * 0.0254);
    }
    NewImage(width, height, layout.format, palette_arg, x_dpi, y_dpi);
    ReadPixels(reader, passes, layout.two_bit);
  } catch (...) {
    warnings_ = reader.Warnings();
    ReportPngWarnings(warnings_);
    throw;
  }
  warnings_ = reader.Warnings();
  ReportPngWarnings(warnings_);
  ReportProgress(100, 0, 100);
}

void TPngGraphic::ReadPixels(TPngReader& reader, int passes, bool two_bit) {
  png_structp png = reader.Png();
  const int height = Height();
  // The last row of the last pass reaches exactly this value: with 100 rows and 7 passes, 99 * 6 +
  // 99 = 693 = 99 * 7.
  const int64_t last = int64_t{height - 1} * passes;
  if (!two_bit) {
    // Every pass must get the same row memory with its earlier contents, because an interlaced
    // pass fills in only some pixels.
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < height; ++y) {
        ReportProgress(int64_t{height - 1} * pass + y, 0, last);
        uint8_t* row = ScanLine(y);
        // Guarded row by row, so that ReportProgress and ScanLine run outside and a long jump
        // never skips their frames.
        reader.Guard([png, row] { png_read_row(png, row, nullptr); });
      }
    }
    return;
  }
  const int64_t row_bytes = static_cast<int64_t>(png_get_rowbytes(png, reader.Info()));
  // The whole packed picture is buffered because later passes need the earlier pixels in libpng's
  // 2-bit form; expansion can start only after the last pass.
  std::vector<uint8_t> rows(static_cast<size_t>(CheckedBufferBytes(height, row_bytes)));
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      uint8_t* row = rows.data() + y * row_bytes;
      reader.Guard([png, row] { png_read_row(png, row, nullptr); });
    }
  }
  const bool gray = ImageFormat() == ifGray16;
  const int width = Width();
  for (int y = 0; y < height; ++y) {
    ReportProgress(y, 0, height - 1);
    const uint8_t* row = rows.data() + y * row_bytes;
    for (int x = 0; x < width; ++x) {
      // Four pixels share a byte, leftmost in the top bits: x = 5 reads byte 1 shifted right by 4.
      // The byte 0x1B yields 0, 1, 2, 3.
      const uint8_t value = (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
      // Grey levels 0 to 3 become 0, 5, 10 and 15 to span all 16 greys; palette indexes keep their
      // value.
      SetPaletteIndex(x, y, gray ? value * 5 : value);
    }
  }
}

void TPngGraphic::SaveToStream(base::TStream& stream) {
  ResetProgress();
  ReportProgress(0, 0, 100);
  warnings_.clear();
  const TImageFormat format = ImageFormat();
  if (transparent_ && (format == ifBlackWhite || format == ifGray16 || format == ifGray256))
    throw EPNGError(
        "Gray scale transparent PNG images are not supported.\rUse the ifColor16 or ifColor256 "
        "image format instead.");
  TPngWriter writer(stream);
  try {
    WriteHeader(writer);
    png_structp png = writer.Png();
    png_infop info = writer.Info();
    int passes = 1;
    const bool bgr = format == ifTrueColor;
    const bool interlaced = interlaced_;
    writer.Guard([&] {
      // Writes the chunks that precede the image data, so WriteHeader must have set them by now.
      // The row transformations are set after it and before the first row.
      png_write_info(png, info);
      if (bgr) png_set_bgr(png);
      if (interlaced) passes = png_set_interlace_handling(png);
    });
    const int height = Height();
    const int64_t last = int64_t{height - 1} * passes;
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < height; ++y) {
        ReportProgress(int64_t{height - 1} * pass + y, 0, last);
        uint8_t* row = ScanLine(y);
        writer.Guard([png, row] { png_write_row(png, row); });
      }
    }
    writer.Guard([png] { png_write_end(png, nullptr); });
  } catch (...) {
    warnings_ = writer.Warnings();
    ReportPngWarnings(warnings_);
    throw;
  }
  warnings_ = writer.Warnings();
  ReportPngWarnings(warnings_);
  ReportProgress(100, 0, 100);
}

void TPngGraphic::WriteHeader(TPngWriter& writer) {
  const TImageFormat format = ImageFormat();
  // A two-colour picture whose palette is not black then white keeps its
  // colours as a 1-bit palette image.
  const bool as_palette = format == ifColor16 || format == ifColor256 ||
                          (format == ifBlackWhite && !IsBlackWhitePalette(*LogPalette()));
  const int depth = std::min(BitCountOf(format), 8);
  const int color_type = as_palette              ? PNG_COLOR_TYPE_PALETTE
                         : format == ifTrueColor ? PNG_COLOR_TYPE_RGB
                                                 : PNG_COLOR_TYPE_GRAY;
  const png_uint_32 width = static_cast<png_uint_32>(Width());
  const png_uint_32 height = static_cast<png_uint_32>(Height());
  const int interlace = interlaced_ ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  png_structp png = writer.Png();
  png_infop info = writer.Info();
  writer.Guard([&] {
    png_set_IHDR(png, info, width, height, depth, color_type, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  });
  // Has to follow png_set_IHDR, since libpng checks the palette size against the depth stored
  // there.
  WriteOptionalChunks(writer, as_palette);
}

void TPngGraphic::WriteOptionalChunks(TPngWriter& writer, bool as_palette) {
  png_structp png = writer.Png();
  png_infop info = writer.Info();
  const TImageFormat format = ImageFormat();
  const int depth = std::min(BitCountOf(format), 8);
  // libpng refuses more palette entries than the depth can index.
  const int entries =
      as_palette ? std::clamp<int>(LogPalette()->palNumEntries, 1, 1 << depth) : 0;
  png_color plte[256] = {};
  for (int i = 0; i < entries; ++i) {
    const TPaletteEntry& e = LogPalette()->palPalEntry[i];
    plte[i] = png_color{e.peRed, e.peGreen, e.peBlue};
  }
  // Pixels per inch become whole pixels per metre, rounded to nearest: 96 / 0.0254 = 3779.53 is
  // stored as 3780.
  const auto x_ppm = static_cast<png_uint_32>(std::nearbyint(XDpi() / 0.0254));
  const auto y_ppm = static_cast<png_uint_32>(std::nearbyint(YDpi() / 0.0254));

  png_color_16 background{};
  if (save_background_) {
    if (format == ifTrueColor) {
      background.red = background_color_.rgbRed;
      background.green = background_color_.rgbGreen;
      background.blue = background_color_.rgbBlue;
    } else {
      const uint16_t index = Converter()->NearestIndex(background_color_);
      background.index = static_cast<png_byte>(index);
      background.gray = index;
    }
  }
  png_color_16 transparent_rgb{};
  png_byte alpha[256];
  std::fill(alpha, alpha + 256, png_byte{255});
  if (transparent_) {
    if (format == ifTrueColor) {
      transparent_rgb.red = transparent_color_.rgbRed;
      transparent_rgb.green = transparent_color_.rgbGreen;
      transparent_rgb.blue = transparent_color_.rgbBlue;
    } else {
      // One palette entry becomes fully transparent, the rest stay opaque. Grey and two-colour
      // pictures were refused in SaveToStream, so this list goes with a palette.
      alpha[Converter()->NearestIndex(transparent_color_) % 256] = 0;
    }
  }
  const double gamma = gamma_;
  const bool save_background = save_background_;
  const bool transparent = transparent_;
  const int zlib_level = ZlibLevel(compression_level_);
  writer.Guard([&] {
    if (as_palette) png_set_PLTE(png, info, plte, entries);
    png_set_pHYs(png, info, x_ppm, y_ppm, PNG_RESOLUTION_METER);
    png_set_gAMA(png, info, gamma);
    if (save_background) png_set_bKGD(png, info, &background);
    if (transparent) {
      if (format == ifTrueColor)
        png_set_tRNS(png, info, nullptr, 0, &transparent_rgb);
      else
        png_set_tRNS(png, info, alpha, entries, nullptr);
    }
    if (zlib_level >= 0) png_set_compression_level(png, zlib_level);
  });
}

void RegisterPngGraphic() {
  RegisterDibGraphicFormat("PNG", "Portable Network Graphic", DibGraphicClassOf<TPngGraphic>());
}

}  // namespace imaging
