#include "imaging/formats/bcm_graphic.h"

#include <cstring>
#include <vector>

#include "imaging/formats/bcm_codec.h"
#include "imaging/imaging_limits.h"

namespace imaging {
namespace {

void BcmProgressToPicture(int percent, void* argument) {
  FirePictureProgress(*static_cast<TDibGraphic*>(argument), static_cast<uint8_t>(percent));
}

int GuessType(const std::string& FileName) {
  int type = 0;
  if (bcm_guess_filetype(FileName.c_str(), &type) != kBcmOk)
    throw EBcmError("bcm_guess_filetype failed.");
  return type;
}

// The model's own table, with the codec bridge's error for a bit count the
// codec should never have passed on.
TImageFormat FormatOfBpp(int bpp) {
  try {
    return ImageFormatOfBitCount(bpp);
  } catch (const EDedaravuError&) {
    throw EBcmError("Internal error: Invalid image format");
  }
}

}  // namespace

void FirePictureProgress(TDibGraphic& Graphic, uint8_t Percent) {
  if (Graphic.OnProgress) Graphic.OnProgress(&Graphic, Percent);
}

void ReadBcmGraphic(base::TStream& Stream, TDibGraphic& Graphic, const std::string& FileName,
                    const std::string& Options) {
  FirePictureProgress(Graphic, 0);
  const int type = GuessType(FileName);
  BcmHeader header;
  if (bcm_read_header(FileName.c_str(), &Stream, type, &header, Options.c_str()) != kBcmOk)
    throw EBcmError("bcm_read_header failed.");
  const TImageFormat format = FormatOfBpp(header.bpp);
  TLogPalette palette;
  if (format != ifTrueColor) {
    BcmRgb entries[kBcmPaletteEntries] = {};
    if (bcm_read_palette(&Stream, type, &header, entries) != kBcmOk)
      throw EBcmError("bcm_read_header failed.");
    palette.palVersion = kPaletteVersion;
    palette.palNumEntries = static_cast<uint16_t>(1 << header.bpp);
    for (int i = 0; i < palette.palNumEntries; ++i)
      palette.palPalEntry[i] = {entries[i].red, entries[i].green, entries[i].blue, 0};
  }
  Graphic.NewImage(header.width, header.height, format, format == ifTrueColor ? nullptr : &palette,
                   0, 0);
  if (bcm_read_data(&Stream, type, &header, Graphic.Bits(), BcmProgressToPicture, &Graphic) !=
      kBcmOk)
    throw EBcmError("bcm_read_data failed.");
  FirePictureProgress(Graphic, 100);
}

void WriteBcmGraphic(base::TStream& Stream, TDibGraphic& Graphic, const std::string& FileName) {
  const int type = GuessType(FileName);
  BcmHeader header;
  header.width = Graphic.Width();
  header.height = Graphic.Height();
  header.bpp = BitCountOf(Graphic.ImageFormat());
  BcmRgb palette[kBcmPaletteEntries] = {};
  if (Graphic.ImageFormat() != ifTrueColor) {
    const TLogPalette* source = Graphic.LogPalette();
    for (int i = 0; i < source->palNumEntries && i < kBcmPaletteEntries; ++i) {
      const TPaletteEntry& e = source->palPalEntry[i];
      palette[i] = {e.peRed, e.peGreen, e.peBlue};
    }
  }
  if (bcm_write(FileName.c_str(), &Stream, type, &header, palette, Graphic.Bits(), "",
                BcmProgressToPicture, &Graphic) != kBcmOk)
    throw EBcmError("bcm_write failed.");
}

TStreamFromStart::TStreamFromStart(base::TStream& Stream) : stream_(Stream) {
  const int64_t position = Stream.Position();
  if (position == 0) return;
  const int64_t rest = Stream.Size() - position;
  copy_ = std::make_unique<base::TMemoryStream>();
  if (rest > 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(CheckedBufferBytes(rest, 1)));
    Stream.ReadBuffer(bytes.data(), rest);
    copy_ = std::make_unique<base::TMemoryStream>(std::move(bytes));
  }
}

}  // namespace imaging
