/*
 * Dispatches codec calls through a table indexed by file type number: each entry point checks its
 * arguments, then passes them to the selected codec and returns its result code unchanged. A
 * caller gets the type number from the file name's extension and uses it for the header, palette
 * and data calls, passing along the header that the first of them filled. The same word scanner
 * serves the extension lists and the option strings. The table is constant, so nothing carries
 * over between calls except what the caller holds.
 */
#include "imaging/formats/bcm_codec.h"

#include <string_view>

#include "imaging/formats/bcm_bitmap.h"
#include "imaging/formats/bcm_pcx.h"
#include "imaging/formats/bcm_targa.h"
#include "platform/base/strings.h"

namespace imaging {
namespace {

// The codec is held as a function returning its operations, so the table needs only that
// function's address and no operation table of another file has to be initialised first.
struct FileTypeRow {
  BcmFileType description;
  const BcmCodecOps& (*codec)();
};

// Row order must follow the kBcmType numbers, because a type number is used directly as an index.
// The flags combine the read and write bits: 0xCC is 0x04 + 0x08 + 0x40 + 0x80, 8 and 24 bits in
// both directions.
const FileTypeRow kFileTypes[kBcmTypeCount] = {
    {{"Bitmap", "OS/2 1.1, 1.2, 2.0 / Windows 3.0 bitmap", "BMP VGA BGA RLE DIB RL4 RL8", 0xFF},
     BcmBitmapCodec},
    {{"PCX", "ZSoft PC Paintbrush Image format", "PCX PCC", 0xFF}, BcmPcxCodec},
    {{"Targa", "Truevision Targa/Vista bitmap", "TGA VST AFI", 0xCC}, BcmTargaCodec},
};

// Indexed by result code, so the order must match the shared codes from kBcmOk (0) to
// kBcmBadArgument (9).
const char* const kGeneralTexts[] = {
    "ok",
    "out of memory",
    "not supported",
    "bad option(s)",
    "not found",
    "bad magic number / signiture block",
    "bad bitmap size",
    "can't read file",
    "can't write file",
    "bad argument to bcm function",
};

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Calls visit(position, word) for each word of text until it answers true;
// answers the position of that word.
template <typename Visit>
std::optional<std::size_t> FindWordWhere(std::string_view text, Visit visit) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    // Trailing separators leave i equal to start at the end of the text; the test keeps that empty
    // word from reaching visit.
    if (i > start && visit(text.substr(start, i - start))) return start;
  }
  return std::nullopt;
}

bool ValidType(int file_type) { return file_type >= 0 && file_type < kBcmTypeCount; }
// Indexes without a range check, so callers test ValidType first.
const BcmCodecOps& CodecOf(int file_type) { return kFileTypes[file_type].codec(); }

}  // namespace

int bcm_init() { return kBcmOk; }
int bcm_deinit() { return kBcmOk; }
int bcm_version() { return kBcmVersion; }

int bcm_query_filetype_count(int* count) {
  if (!count) return kBcmBadArgument;
  *count = kBcmTypeCount;
  return kBcmOk;
}

int bcm_guess_filetype(const char* file_name, int* file_type) {
  if (!file_name || !file_type) return kBcmBadArgument;
  const std::string_view name(file_name);
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.find_last_of("/\\");
  // A dot before the last slash belongs to a directory: in "dir.v2/scan" the dot is at 3 and the
  // slash at 6, so the name has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return kBcmNotFound;
  const std::string_view extension = name.substr(dot + 1);
  if (extension.empty()) return kBcmNotFound;
  // The first row listing the extension wins, whatever its case: "scan.pcx" gives 1. On failure
  // *file_type keeps its old value.
  for (int type = 0; type < kBcmTypeCount; ++type) {
    const auto same = [&](std::string_view word) { return base::SameText(word, extension); };
    if (FindWordWhere(kFileTypes[type].description.extensions, same)) {
      *file_type = type;
      return kBcmOk;
    }
  }
  return kBcmNotFound;
}

int bcm_query_filetype(int file_type, BcmFileType* description) {
  if (!description || !ValidType(file_type)) return kBcmBadArgument;
  *description = kFileTypes[file_type].description;
  return kBcmOk;
}

int bcm_read_header(const char* file_name, BcmFd fd, int file_type, BcmHeader* header,
                    const char* options) {
  if (!file_name || !fd || !header || !options || !ValidType(file_type)) return kBcmBadArgument;
  return CodecOf(file_type).read_header(fd, *header, options);
}

int bcm_read_palette(BcmFd fd, int file_type, const BcmHeader* header, BcmRgb* palette) {
  if (!fd || !header || !palette || !ValidType(file_type)) return kBcmBadArgument;
  return CodecOf(file_type).read_palette(fd, *header, palette);
}

int bcm_read_data(BcmFd fd, int file_type, const BcmHeader* header, uint8_t* data,
                  BcmProgressProc progress, void* argument) {
  if (!fd || !header || !data || !ValidType(file_type)) return kBcmBadArgument;
  return CodecOf(file_type).read_data(fd, *header, data, progress, argument);
}

int bcm_write(const char* file_name, BcmFd fd, int file_type, const BcmHeader* header,
              const BcmRgb* palette, const uint8_t* data, const char* options,
              BcmProgressProc progress, void* argument) {
  if (!file_name || !fd || !header || !palette || !data || !options || !ValidType(file_type))
    return kBcmBadArgument;
  return CodecOf(file_type).write(fd, *header, palette, data, options, progress, argument);
}

const char* bcm_error_text(int code) {
  if (code >= 0 && code <= kBcmBadArgument) return kGeneralTexts[code];
  // Codes above the shared range belong to single codecs; each answers nullptr for a foreign code,
  // which moves the search to the next row.
  for (const FileTypeRow& row : kFileTypes) {
    if (const char* text = row.codec().error_text(code)) return text;
  }
  return "general error";
}

std::optional<std::size_t> bcm_find_word(const char* options, const char* word) {
  if (!options || !word) return std::nullopt;
  const std::string_view sought(word);
  return FindWordWhere(options, [&](std::string_view w) { return base::SameText(w, sought); });
}

std::optional<std::size_t> bcm_find_word_prefix(const char* options, const char* word) {
  if (!options || !word) return std::nullopt;
  const std::string_view sought(word);
  // The length test rejects words shorter than the prefix, which substr would otherwise compare
  // whole.
  return FindWordWhere(options, [&](std::string_view w) {
    return w.size() >= sought.size() && base::SameText(w.substr(0, sought.size()), sought);
  });
}

}  // namespace imaging
