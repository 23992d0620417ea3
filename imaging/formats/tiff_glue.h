// libtiff handles on our streams, typed field access and the private tags.
//
// libtiff reads and writes through client procedures on a base::TStream. A
// stream exception inside a procedure is caught there, libtiff is told of a
// failure (-1), and the handle's Check() rethrows the original exception
// once the libtiff call has returned. libtiff's messages are never shown: the
// last one of each handle is kept for logs.
//
// Every field is read through a tag constant that carries the field's C
// type, so a getter never passes libtiff a pointer of the wrong size.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <string>

#include <tiffio.h>

#include "platform/base/exception.h"
#include "platform/base/stream.h"

namespace imaging {

class ETiffError : public base::Exception {
 public:
  using base::Exception::Exception;
};

// Raises ETiffError "ETiffError <step>".
[[noreturn]] void RaiseTiffError(const std::string& step);

// Private ASCII tags 40000..40019 ("UserTag1".."UserTag20"); the first one
// carries the annotation text.
inline constexpr uint32_t kFirstUserTag = 40000;
inline constexpr int kUserTagCount = 20;

// Hands the twenty private tag numbers to the tag extender and installs it
// (chaining the extender that was there before) together with silent global
// error and warning handlers. Only the first call has an effect.
void TIFFSetUserTagNumbers(const std::array<uint16_t, kUserTagCount>& numbers);
// The twenty numbers from kFirstUserTag on, registered once.
void RegisterTiffUserTags();

enum class TTiffOpenMode { Read = 0, Write = 1, Append = 2 };

class TTiffHandle {
 public:
  // Opens libtiff on the stream; raises "ETiffError TIFFOpen" (or the
  // stream's own exception) when libtiff refuses. max_alloc caps any single
  // allocation libtiff makes (0: libtiff's default).
  TTiffHandle(base::TStream& stream, TTiffOpenMode mode, uint64_t max_alloc);
  ~TTiffHandle();
  TTiffHandle(const TTiffHandle&) = delete;
  TTiffHandle& operator=(const TTiffHandle&) = delete;

  TIFF* Get() const { return tif_; }
  // Rethrows a stream exception that a client procedure caught.
  void Check();
  // Writes what is pending (the directory) and closes: a failed flush
  // raises "ETiffError TIFFFlush" or the stream's exception. A handle
  // destroyed without it (a write that failed) closes without writing, so
  // a failed append never links a broken page into the file.
  void FlushAndClose();
  const std::string& LastMessage() const { return context_.last_message; }

  struct TContext {
    base::TStream* stream = nullptr;
    std::exception_ptr pending;
    std::string last_message;
    bool map_memory = false;
    bool discard_writes = false;  // closing after a failure writes nothing
  };

 private:
  TContext context_;
  TIFF* tif_ = nullptr;
};

// Whether a stream is read by libtiff as mapped memory (a plain
// TMemoryStream) rather than through its Read.
bool TiffMapsStream(base::TStream& stream);

// Directories of an open file, from the first on, stopping at max_count.
int TIFFCountDirectories(TIFF* tif, int max_count);

template <class T>
struct TTiffTag {
  uint32_t number;
};

namespace tiff_tag {
inline constexpr TTiffTag<uint32_t> ImageWidth{TIFFTAG_IMAGEWIDTH};
inline constexpr TTiffTag<uint32_t> ImageLength{TIFFTAG_IMAGELENGTH};
inline constexpr TTiffTag<uint16_t> BitsPerSample{TIFFTAG_BITSPERSAMPLE};
inline constexpr TTiffTag<uint16_t> Compression{TIFFTAG_COMPRESSION};
inline constexpr TTiffTag<uint16_t> Photometric{TIFFTAG_PHOTOMETRIC};
inline constexpr TTiffTag<uint16_t> SamplesPerPixel{TIFFTAG_SAMPLESPERPIXEL};
inline constexpr TTiffTag<uint32_t> RowsPerStrip{TIFFTAG_ROWSPERSTRIP};
inline constexpr TTiffTag<float> XResolution{TIFFTAG_XRESOLUTION};
inline constexpr TTiffTag<float> YResolution{TIFFTAG_YRESOLUTION};
inline constexpr TTiffTag<uint16_t> PlanarConfig{TIFFTAG_PLANARCONFIG};
inline constexpr TTiffTag<uint32_t> T4Options{TIFFTAG_GROUP3OPTIONS};
inline constexpr TTiffTag<uint16_t> ResolutionUnit{TIFFTAG_RESOLUTIONUNIT};
inline constexpr TTiffTag<std::string> DocumentName{TIFFTAG_DOCUMENTNAME};
inline constexpr TTiffTag<std::string> ImageDescription{TIFFTAG_IMAGEDESCRIPTION};
inline constexpr TTiffTag<std::string> Make{TIFFTAG_MAKE};
inline constexpr TTiffTag<std::string> Model{TIFFTAG_MODEL};
inline constexpr TTiffTag<std::string> PageName{TIFFTAG_PAGENAME};
inline constexpr TTiffTag<std::string> Software{TIFFTAG_SOFTWARE};
inline constexpr TTiffTag<std::string> DateTime{TIFFTAG_DATETIME};
inline constexpr TTiffTag<std::string> Artist{TIFFTAG_ARTIST};
inline constexpr TTiffTag<std::string> HostComputer{TIFFTAG_HOSTCOMPUTER};
constexpr TTiffTag<std::string> UserTag(int index) {
  return TTiffTag<std::string>{kFirstUserTag + static_cast<uint32_t>(index)};
}
}  // namespace tiff_tag

// True when the field is present; value is left alone otherwise.
bool TIFFGetFieldValue(TIFF* tif, TTiffTag<uint16_t> tag, uint16_t& value);
bool TIFFGetFieldValue(TIFF* tif, TTiffTag<uint32_t> tag, uint32_t& value);
bool TIFFGetFieldValue(TIFF* tif, TTiffTag<float> tag, float& value);
bool TIFFGetFieldValue(TIFF* tif, TTiffTag<std::string> tag, std::string& value);
// The colour map (tag 320): three arrays of 2^BitsPerSample entries each.
bool TIFFGetColormap(TIFF* tif, const uint16_t*& red, const uint16_t*& green,
                     const uint16_t*& blue);

// Setters raise "ETiffError TIFFSet...Field: Tag = <n>" when libtiff refuses.
void TIFFSetIntField(TIFF* tif, TTiffTag<uint16_t> tag, uint16_t value);
void TIFFSetIntField(TIFF* tif, TTiffTag<uint32_t> tag, uint32_t value);
void TIFFSetFloatField(TIFF* tif, TTiffTag<float> tag, float value);
void TIFFSetStringField(TIFF* tif, TTiffTag<std::string> tag, const std::string& value);
// Raises "ETiffError TIFFSetColormap".
void TIFFSetColormap(TIFF* tif, const uint16_t* red, const uint16_t* green, const uint16_t* blue);

}  // namespace imaging
