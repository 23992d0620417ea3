/*
 * Moves pictures between a TDibGraphic and the codec module, turning failing result codes into
 * EBcmError. Reading runs in a fixed order: the header gives size and bit count, the palette
 * follows for indexed formats, the picture is allocated, and the codec then decodes straight into
 * its pixel memory. Writing builds the header and palette from the picture and makes a single
 * codec call.
 */
#include "imaging/formats/bcm_graphic.h"

#include <cstring>
#include <vector>

#include "imaging/formats/bcm_codec.h"
#include "imaging/imaging_limits.h"

namespace imaging {
namespace {

// The void pointer must be the TDibGraphic given to the codec as its progress argument.
void BcmProgressToPicture(int percent, void* argument) {
  FirePictureProgress(*static_cast<TDibGraphic*>(argument), static_cast<uint8_t>(percent));
}

int GuessType(const std::string& file_name) {
  int type = 0;
  if (bcm_guess_filetype(file_name.c_str(), &type) != kBcmOk)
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

void FirePictureProgress(TDibGraphic& graphic, uint8_t percent) {
  if (graphic.OnProgress) graphic.OnProgress(&graphic, percent);
}

void ReadBcmGraphic(base::TStream& stream, TDibGraphic& graphic, const std::string& file_name,
                    const std::string& options) {
  FirePictureProgress(graphic, 0);
  const int type = GuessType(file_name);
  // The member initialisers zero the private area, as the codecs expect of their callers.
  BcmHeader header;
  if (bcm_read_header(file_name.c_str(), &stream, type, &header, options.c_str()) != kBcmOk)
    throw EBcmError("bcm_read_header failed.");
  const TImageFormat format = FormatOfBpp(header.bpp);
  TLogPalette palette;
  if (format != ifTrueColor) {
    BcmRgb entries[kBcmPaletteEntries] = {};
    if (bcm_read_palette(&stream, type, &header, entries) != kBcmOk)
      throw EBcmError("bcm_read_header failed.");
    palette.palVersion = kPaletteVersion;
    // The bit count fixes the palette size: 4 bits give 16 entries, 8 bits give 256.
    palette.palNumEntries = static_cast<uint16_t>(1 << header.bpp);
    for (int i = 0; i < palette.palNumEntries; ++i)
      palette.palPalEntry[i] = {entries[i].red, entries[i].green, entries[i].blue, 0};
  }
  // Has to come before Bits() is used below, since the codec writes whole rows of the new size
  // into that memory.
  graphic.NewImage(header.width, header.height, format, format == ifTrueColor ? nullptr : &palette,
                   0, 0);
  if (bcm_read_data(&stream, type, &header, graphic.Bits(), BcmProgressToPicture, &graphic) !=
      kBcmOk)
    throw EBcmError("bcm_read_data failed.");
  // Fired without comparison, so a listener may hear 100 twice when the codec has already reported
  // it, as the PCX reader does.
  FirePictureProgress(graphic, 100);
}

void WriteBcmGraphic(base::TStream& stream, TDibGraphic& graphic, const std::string& file_name) {
  const int type = GuessType(file_name);
  BcmHeader header;
  header.width = graphic.Width();
  header.height = graphic.Height();
  header.bpp = BitCountOf(graphic.ImageFormat());
  // Entries the picture's palette doesn't supply stay black, so the codec can read a full table.
  BcmRgb palette[kBcmPaletteEntries] = {};
  if (graphic.ImageFormat() != ifTrueColor) {
    const TLogPalette* source = graphic.LogPalette();
    for (int i = 0; i < source->palNumEntries && i < kBcmPaletteEntries; ++i) {
      const TPaletteEntry& e = source->palPalEntry[i];
      palette[i] = {e.peRed, e.peGreen, e.peBlue};
    }
  }
  if (bcm_write(file_name.c_str(), &stream, type, &header, palette, graphic.Bits(), "",
                BcmProgressToPicture, &graphic) != kBcmOk)
    throw EBcmError("bcm_write failed.");
}

TStreamFromStart::TStreamFromStart(base::TStream& stream) : stream_(stream) {
  const int64_t position = stream.Position();
  // With copy_ left empty, Get() hands back the caller's own stream.
  if (position == 0) return;
  const int64_t rest = stream.Size() - position;
  // Made before the size test, so a stream with nothing left yields an empty copy rather than the
  // original at a nonzero position.
  copy_ = std::make_unique<base::TMemoryStream>();
  if (rest > 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(CheckedBufferBytes(rest, 1)));
    stream.ReadBuffer(bytes.data(), rest);
    copy_ = std::make_unique<base::TMemoryStream>(std::move(bytes));
  }
}

}  // namespace imaging
