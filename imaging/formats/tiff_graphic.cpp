#include "imaging/formats/tiff_graphic.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "imaging/formats/codec_limits.h"
#include "imaging/graphic_registry.h"
#include "imaging/imaging_limits.h"

namespace imaging {

// Room for the header, the directory and its tags beside uncompressed pixels.
constexpr int64_t kUncompressedHeadroom = 64 * 1024;

namespace {

constexpr uint16_t kCompressionCodes[] = {COMPRESSION_NONE,      COMPRESSION_PACKBITS,
                                          COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX3,
                                          COMPRESSION_CCITTFAX4, COMPRESSION_DEFLATE,
                                          COMPRESSION_JPEG};

bool CompressionAllowed(TImageFormat format, int value) {
  switch (format) {
    case ifBlackWhite:
      return value >= tcNone && value <= tcZLib;
    case ifGray16:
    case ifColor16:
    case ifColor256:
      return value == tcNone || value == tcPackbits || value == tcZLib;
    case ifGray256:
    case ifTrueColor:
      return value == tcNone || value == tcPackbits || value == tcZLib || value == tcJPEG;
  }
  return true;
}

TTiffCompression DefaultCompression(TImageFormat format) {
  return format == ifBlackWhite ? tcGroup4 : tcPackbits;
}

// The stream libtiff reads: a plain memory stream at its start as it is
// (libtiff maps it), anything else copied from its position into memory
// (libtiff's offsets count from the start of what it reads, and its mapped
// read path is the one that works for every layout).
base::TStream& ReadableCopy(base::TStream& stream, std::unique_ptr<base::TMemoryStream>& copy) {
  if (TiffMapsStream(stream) && stream.Position() == 0) return stream;
  copy = std::make_unique<base::TMemoryStream>(stream.ReadAll());
  return *copy;
}

int Brightness(const TPaletteEntry& e) { return 30 * e.peRed + 60 * e.peGreen + 10 * e.peBlue; }

std::string CurrentDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof(text), "%Y:%m:%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::string TiffCompressionName(int value) {
  static const char* const kNames[] = {"None",          "Packbits",      "CCITT Group 3, 1D",
                                       "CCITT Group 3, 2D", "CCITT Group 4", "ZLib",
                                       "JPEG"};
  return value >= 0 && value <= 6 ? kNames[value] : "";
}

TTiffGraphic::TTiffGraphic() {
  user_tags_[0].ReadEnabled = true;
  user_tags_[0].WriteEnabled = true;
}

bool TTiffGraphic::CanLoadFromStream(base::TStream& stream) {
  uint8_t head[4];
  if (!PeekBytes(stream, head, sizeof(head))) return false;
  return (head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
         (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42);
}

void TTiffGraphic::Assign(const TDibGraphic* source) {
  TDibGraphic::Assign(source);
  if (const auto* tiff = dynamic_cast<const TTiffGraphic*>(source))
    rows_per_strip_ = tiff->rows_per_strip_;
}

void TTiffGraphic::OnNewImage() { compression_ = DefaultCompression(ImageFormat()); }

void TTiffGraphic::SetCompression(int value) {
  if (value < 0 || value > 6 || !CompressionAllowed(ImageFormat(), value))
    throw EDedaravuError(TiffCompressionName(value) + " compression not supported with " +
                         ImageFormatName(ImageFormat()) + " images");
  compression_ = static_cast<TTiffCompression>(value);
}

// --- reading ---

int TTiffGraphic::GetImageCount(base::TStream& stream) {
  TTiffHandle handle(stream, TTiffOpenMode::Read, CodecMemoryCap());
  const int count = TIFFCountDirectories(handle.Get(), kMaxTiffFrames);
  handle.Check();
  return count;
}

void TTiffGraphic::ReadImage(base::TStream& stream, int image_index) {
  ResetProgress();
  ReportProgress(0, 0, 100);
  std::unique_ptr<base::TMemoryStream> copy;
  TTiffHandle handle(ReadableCopy(stream, copy), TTiffOpenMode::Read, CodecMemoryCap());
  if (image_index < 1 || !TIFFSetDirectory(handle.Get(), static_cast<tdir_t>(image_index - 1))) {
    handle.Check();
    RaiseTiffError("TIFFSetDirectory");
  }
  ReadPage(handle);
  ReportProgress(100, 0, 100);
}

// All pages are read through one open handle. A file of one page, a load
// that the size cap stops after one page, and a page that fails go the
// inherited way: the single picture, or the failing page's error.
void TTiffGraphic::LoadFromStream(base::TStream& stream) {
  const int64_t start = stream.Position();
  const bool one_page = !LoadAllFrames() || GetImageCount(stream) <= 1;
  stream.SetPosition(start);
  if (one_page) {
    TDibGraphic::LoadFromStream(stream);
    return;
  }
  std::vector<std::unique_ptr<TTiffGraphic>> pages;
  const int count = ReadPages(stream, pages);
  stream.SetPosition(start);
  if (count == 1) SetLoadAllFrames(false);
  if (count == 1 || static_cast<int>(pages.size()) < count) {
    TDibGraphic::LoadFromStream(stream);
    return;
  }
  const bool was_animated = Animate();
  SetAnimate(false);
  for (std::unique_ptr<TTiffGraphic>& page : pages) AppendFrame(std::move(page));
  ShowFirstFrame();
  SetAnimate(was_animated);
}

// Reads the pages in file order through one handle and answers how many
// pages the load takes: it stops at kMaxTiffFrames pages and before the page
// that would take the pages past the size cap. A page that fails ends the
// reading there; the load then counts every page and reads the failing one
// on its own, which raises its error.
int TTiffGraphic::ReadPages(base::TStream& stream,
                            std::vector<std::unique_ptr<TTiffGraphic>>& pages) {
  std::unique_ptr<base::TMemoryStream> copy;
  base::TStream& source = ReadableCopy(stream, copy);
  const int64_t cap = GetImagingLimits().max_picture_bytes;
  int64_t total = 0;
  try {
    TTiffHandle handle(source, TTiffOpenMode::Read, CodecMemoryCap());
    do {
      auto page = std::make_unique<TTiffGraphic>();
      for (size_t i = 0; i < user_tags_.size(); ++i)
        page->user_tags_[i].ReadEnabled = user_tags_[i].ReadEnabled;
      page->ReadPage(handle);
      total += page->ImageSize();
      if (total > cap && !pages.empty()) return static_cast<int>(pages.size());
      pages.push_back(std::move(page));
    } while (static_cast<int>(pages.size()) < kMaxTiffFrames && TIFFReadDirectory(handle.Get()));
  } catch (const std::exception&) {
    source.SetPosition(0);
    TTiffHandle handle(source, TTiffOpenMode::Read, CodecMemoryCap());
    return TIFFCountDirectories(handle.Get(), kMaxTiffFrames);
  }
  return static_cast<int>(pages.size());
}

// --- writing ---

void TTiffGraphic::SaveToStream(base::TStream& stream) {
  // An uncompressed file is about as large as its pixels: a memory stream
  // that knows it grows once instead of doubling its way there.
  const int64_t expected = compression_ == tcNone ? ImageSize() + kUncompressedHeadroom : 0;
  if (stream.Position() == 0) {
    if (auto* memory = dynamic_cast<base::TMemoryStream*>(&stream)) memory->Reserve(expected);
    WritePage(stream, TTiffOpenMode::Write);
    return;
  }
  // libtiff's offsets count from the start of the stream it writes.
  base::TMemoryStream file;
  file.Reserve(expected);
  WritePage(file, TTiffOpenMode::Write);
  stream.WriteBuffer(file.Memory(), file.Size());
}

void TTiffGraphic::AppendToStream(base::TStream& stream) {
  if (stream.Size() == 0) {
    SaveToStream(stream);
    return;
  }
  stream.SetPosition(0);
  WritePage(stream, TTiffOpenMode::Append);
}

void TTiffGraphic::WritePage(base::TStream& stream, TTiffOpenMode mode) {
  ResetProgress();
  ReportProgress(0, 0, 100);
  if (IsEmpty()) RaiseTiffError("TIFFWriteScanLine");
  TTiffHandle handle(stream, mode, CodecMemoryCap());
  const TTiffCompression compression = compression_;
  bool invert_rows = false;
  WriteFields(handle.Get(), compression, invert_rows);
  handle.Check();
  WriteRows(handle, invert_rows);
  handle.FlushAndClose();
  ReportProgress(100, 0, 100);
}

void TTiffGraphic::WriteFields(TIFF* tif, TTiffCompression compression, bool& invert_rows) {
  const uint16_t code = kCompressionCodes[compression];
  const bool ccitt = compression == tcGroup3_1D || compression == tcGroup3_2D ||
                     compression == tcGroup4;
  if (compression == tcGroup3_1D || compression == tcGroup3_2D) {
    TIFFSetIntField(tif, tiff_tag::Compression, code);
    TIFFSetIntField(tif, tiff_tag::T4Options, compression == tcGroup3_2D ? 1u : 0u);
  }
  const int rows = compression == tcJPEG ? 8 : rows_per_strip_;
  if (rows > 0) TIFFSetIntField(tif, tiff_tag::RowsPerStrip, static_cast<uint32_t>(rows));
  TIFFSetIntField(tif, tiff_tag::Compression, code);
  TIFFSetIntField(tif, tiff_tag::PlanarConfig, uint16_t{PLANARCONFIG_CONTIG});

  for (int i = 0; i < kUserTagCount; ++i) {
    const TCustomTiffTag& tag = user_tags_[static_cast<size_t>(i)];
    if (tag.WriteEnabled) TIFFSetStringField(tif, tiff_tag::UserTag(i), tag.Value);
  }
  const std::pair<TTiffTag<std::string>, std::string> strings[] = {
      {tiff_tag::DocumentName, DocumentName},
      {tiff_tag::ImageDescription, ImageDescription},
      {tiff_tag::Make, Make},
      {tiff_tag::Model, Model},
      {tiff_tag::PageName, PageName},
      {tiff_tag::Software, Software.empty() ? "Dedaravu Image Library" : Software},
      {tiff_tag::DateTime, DateTime.empty() ? CurrentDateTimeText() : DateTime},
      {tiff_tag::Artist, Artist},
      {tiff_tag::HostComputer, HostComputer}};
  for (const auto& [tag, value] : strings)
    if (!value.empty()) TIFFSetStringField(tif, tag, value);

  TIFFSetIntField(tif, tiff_tag::ResolutionUnit, uint16_t{RESUNIT_INCH});
  TIFFSetFloatField(tif, tiff_tag::XResolution, XDpi());
  TIFFSetFloatField(tif, tiff_tag::YResolution, YDpi());
  TIFFSetIntField(tif, tiff_tag::ImageWidth, static_cast<uint32_t>(Width()));
  TIFFSetIntField(tif, tiff_tag::ImageLength, static_cast<uint32_t>(Height()));

  const TImageFormat format = ImageFormat();
  const uint16_t bits = format == ifTrueColor ? 8 : static_cast<uint16_t>(BitCountOf(format));
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  if (format == ifBlackWhite) {
    // The file shows the brighter of the two colours as white.
    const TLogPalette& palette = *LogPalette();
    const bool first_brighter = Brightness(palette.palPalEntry[0]) > Brightness(palette.palPalEntry[1]);
    photometric = ccitt ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    invert_rows = (photometric == PHOTOMETRIC_MINISWHITE) != first_brighter;
  } else if (format == ifColor16 || format == ifColor256) {
    photometric = PHOTOMETRIC_PALETTE;
  } else if (format == ifTrueColor) {
    photometric = PHOTOMETRIC_RGB;
  }
  TIFFSetIntField(tif, tiff_tag::BitsPerSample, bits);
  TIFFSetIntField(tif, tiff_tag::SamplesPerPixel, static_cast<uint16_t>(format == ifTrueColor ? 3 : 1));
  TIFFSetIntField(tif, tiff_tag::Photometric, photometric);
  if (photometric == PHOTOMETRIC_PALETTE) WriteColormap(tif, bits);
}

void TTiffGraphic::WriteColormap(TIFF* tif, int bits) {
  const size_t entries = size_t{1} << bits;
  std::vector<uint16_t> red(entries), green(entries), blue(entries);
  const TLogPalette& palette = *LogPalette();
  const size_t used = std::min<size_t>(palette.palNumEntries, entries);
  for (size_t i = 0; i < used; ++i) {
    red[i] = static_cast<uint16_t>(palette.palPalEntry[i].peRed * 256);
    green[i] = static_cast<uint16_t>(palette.palPalEntry[i].peGreen * 256);
    blue[i] = static_cast<uint16_t>(palette.palPalEntry[i].peBlue * 256);
  }
  TIFFSetColormap(tif, red.data(), green.data(), blue.data());
}

void TTiffGraphic::WriteRows(TTiffHandle& handle, bool invert_rows) {
  TIFF* tif = handle.Get();
  const int height = Height();
  const bool true_color = ImageFormat() == ifTrueColor;
  if (compression_ == tcNone) {
    WriteRawRows(handle, invert_rows);
    return;
  }
  // libtiff may change the rows it is given, so it gets a copy.
  std::vector<uint8_t> row(static_cast<size_t>(BytesPerLine()));
  for (int y = 0; y < height; ++y) {
    ReportProgress(y, 0, height - 1);
    std::memcpy(row.data(), ScanLine(y), row.size());
    if (invert_rows)
      for (uint8_t& b : row) b ^= 0xFF;
    if (true_color) SwapRedBlue(row.data(), int64_t{Width()} * 3);
    if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) {
      handle.Check();
      RaiseTiffError("TIFFWriteScanLine");
    }
  }
}

void RegisterTiffGraphic() {
  RegisterTiffUserTags();
  RegisterDibGraphicFormat("TIF", "TIFF file", DibGraphicClassOf<TTiffGraphic>());
  RegisterDibGraphicFormat("TIFF", "TIFF file", DibGraphicClassOf<TTiffGraphic>());
}

}  // namespace imaging

namespace imaging {

// Uncompressed rows go to libtiff as raw pieces of their strip: a piece
// appended to the strip it continues. Through TIFFWriteScanline libtiff would
// first gather a whole strip in a buffer of its own, which for the default
// of one strip is a second copy of the picture.
void TTiffGraphic::WriteRawRows(TTiffHandle& handle, bool invert_rows) {
  TIFF* tif = handle.Get();
  const int height = Height();
  const bool true_color = ImageFormat() == ifTrueColor;
  const int64_t row_bytes = TIFFScanlineSize64(tif);
  uint32_t rows_per_strip = 0;
  if (!TIFFGetFieldValue(tif, tiff_tag::RowsPerStrip, rows_per_strip) || rows_per_strip == 0)
    rows_per_strip = static_cast<uint32_t>(height);  // libtiff's default: one strip
  constexpr int64_t kPieceBytes = 1 << 18;
  const int64_t rows_per_piece = std::max<int64_t>(1, kPieceBytes / std::max<int64_t>(1, row_bytes));
  std::vector<uint8_t> piece(static_cast<size_t>(CheckedBufferBytes(rows_per_piece, row_bytes)));
  int y = 0;
  while (y < height) {
    const uint32_t strip = static_cast<uint32_t>(y) / rows_per_strip;
    const int64_t strip_end = std::min<int64_t>(height, int64_t{strip + 1} * rows_per_strip);
    const int64_t rows = std::min<int64_t>(rows_per_piece, strip_end - y);
    for (int64_t r = 0; r < rows; ++r) {
      ReportProgress(y + r, 0, height - 1);
      uint8_t* out = piece.data() + r * row_bytes;
      std::memcpy(out, ScanLine(static_cast<int>(y + r)), static_cast<size_t>(row_bytes));
      if (invert_rows)
        for (int64_t i = 0; i < row_bytes; ++i) out[i] ^= 0xFF;
      if (true_color) SwapRedBlue(out, int64_t{Width()} * 3);
    }
    if (TIFFWriteRawStrip(tif, strip, piece.data(), static_cast<tmsize_t>(rows * row_bytes)) < 0) {
      handle.Check();
      RaiseTiffError("TIFFWriteScanLine");
    }
    y += static_cast<int>(rows);
  }
}

}  // namespace imaging
