// The bitmap codec module: one procedural interface over three raster file
// types (Windows/OS/2 bitmap, ZSoft PCX, Truevision Targa/Vista).
//
// Every operation returns a result code (0 success) and never raises; the
// picture classes turn codes into exceptions. The module keeps no state from
// one call to the next, so two pictures may be read on two threads at once.
//
// Pixel data handed to and from the codecs is a device-independent bitmap's
// pixel memory: rows from the bottom up, each padded to a multiple of 4 bytes
// (BcmRowBytes); 1-, 4- and 8-bit pixels are palette indices packed from the
// most significant bits, 24-bit pixels are blue, green, red.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "imaging/formats/bcm_io.h"

namespace imaging {

constexpr int kBcmVersion = 110;
constexpr int kBcmPrivateSize = 2000;

// Filled by a header reader; the private area carries what the header reader
// found to the palette and data readers of the same codec. Callers zero it.
struct BcmHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;  // 1, 4, 8 or 24
  uint8_t private_area[kBcmPrivateSize] = {};
};

struct BcmRgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};
constexpr int kBcmPaletteEntries = 256;

// Result codes shared by all codecs; codec codes are 300-304 (bitmap),
// 400-402 (Targa) and 700-703 (PCX).
enum : int {
  kBcmOk = 0,
  kBcmOutOfMemory = 1,
  kBcmNotSupported = 2,
  kBcmBadOption = 3,
  kBcmNotFound = 4,
  kBcmBadMagic = 5,
  kBcmBadSize = 6,
  kBcmReadFailed = 7,
  kBcmWriteFailed = 8,
  kBcmBadArgument = 9,
};

// Capability flags of a file type: reading 1/4/8/24 bits, then writing.
enum : uint8_t {
  kBcmRead1 = 0x01, kBcmRead4 = 0x02, kBcmRead8 = 0x04, kBcmRead24 = 0x08,
  kBcmWrite1 = 0x10, kBcmWrite4 = 0x20, kBcmWrite8 = 0x40, kBcmWrite24 = 0x80,
};

struct BcmFileType {
  const char* short_name;
  const char* long_name;
  const char* extensions;  // blank separated
  uint8_t flags;
};

// The file type numbers, in table order.
enum : int { kBcmTypeBitmap = 0, kBcmTypePcx = 1, kBcmTypeTarga = 2, kBcmTypeCount = 3 };

// The operations a codec supplies to the file-type table.
struct BcmCodecOps {
  int (*read_header)(BcmFd fd, BcmHeader& header, const char* options);
  int (*read_palette)(BcmFd fd, const BcmHeader& header, BcmRgb* palette);
  int (*read_data)(BcmFd fd, const BcmHeader& header, uint8_t* data,
                   BcmProgressProc progress, void* argument);
  int (*write)(BcmFd fd, const BcmHeader& header, const BcmRgb* palette,
               const uint8_t* data, const char* options, BcmProgressProc progress,
               void* argument);
  const char* (*error_text)(int code);  // nullptr for codes it does not own
};

// Bytes of one padded pixel row.
inline int64_t BcmRowBytes(int64_t width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

int bcm_init();
int bcm_deinit();
int bcm_version();
int bcm_query_filetype_count(int* count);
int bcm_guess_filetype(const char* file_name, int* file_type);
int bcm_query_filetype(int file_type, BcmFileType* description);
int bcm_read_header(const char* file_name, BcmFd fd, int file_type, BcmHeader* header,
                    const char* options);
int bcm_read_palette(BcmFd fd, int file_type, const BcmHeader* header, BcmRgb* palette);
int bcm_read_data(BcmFd fd, int file_type, const BcmHeader* header, uint8_t* data,
                  BcmProgressProc progress, void* argument);
int bcm_write(const char* file_name, BcmFd fd, int file_type, const BcmHeader* header,
              const BcmRgb* palette, const uint8_t* data, const char* options,
              BcmProgressProc progress, void* argument);
const char* bcm_error_text(int code);

// Options are words separated by blanks, tabs or commas. Both answer the
// position of the matching word in `options`: the first word equal to `word`
// (ignoring case), or the first word starting with it.
std::optional<std::size_t> bcm_find_word(const char* options, const char* word);
std::optional<std::size_t> bcm_find_word_prefix(const char* options, const char* word);
inline bool BcmHasOption(const char* options, const char* word) {
  return bcm_find_word(options, word).has_value();
}

}  // namespace imaging
