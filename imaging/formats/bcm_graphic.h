// The bridge between the bitmap codec module and the picture model: one
// routine reads a picture with the codec a file name selects, one writes it.
// Both raise EBcmError with the failing step's text.
#pragma once

#include <string>

#include "imaging/dib_graphic.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"

namespace imaging {

class EBcmError : public base::Exception {
 public:
  using base::Exception::Exception;
};

// Replaces the picture by the image the codec chosen by file_name ("File.pcx",
// "File.tga", "File.bmp") reads from the stream, which must be positioned at
// the start of the file: the codecs seek to absolute positions.
void ReadBcmGraphic(base::TStream& stream, TDibGraphic& graphic, const std::string& file_name,
                    const std::string& options);

// Writes the picture at the stream's position with the codec chosen by
// file_name, without option words. Gray formats are written as palette
// images with their gray palette.
void WriteBcmGraphic(base::TStream& stream, TDibGraphic& graphic, const std::string& file_name);

// Fires the picture's OnProgress without comparing with what it heard last.
void FirePictureProgress(TDibGraphic& graphic, uint8_t percent);

// A stream positioned at 0 to read a file from: the stream itself when it is
// at 0, else a memory copy of the rest of it from its position.
class TStreamFromStart {
 public:
  explicit TStreamFromStart(base::TStream& stream);
  base::TStream& Get() { return copy_ ? *copy_ : stream_; }

 private:
  base::TStream& stream_;
  std::unique_ptr<base::TMemoryStream> copy_;
};

}  // namespace imaging
