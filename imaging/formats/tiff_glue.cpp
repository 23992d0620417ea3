/*
 * Connects libtiff to base::TStream through client procedures and wraps its tag calls in typed
 * functions whose setters raise ETiffError. Each handle passes its context to libtiff as the
 * client handle; the procedures find the stream there and park a stream exception in it, because
 * C++ exceptions must not pass through libtiff's C code. Code that makes libtiff calls on a handle
 * has to call Check() afterwards to see such an exception. The private tags and silent handlers
 * are process-wide and installed once, while messages are kept per handle.
 */
#include "imaging/formats/tiff_glue.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <typeinfo>

namespace imaging {

void RaiseTiffError(const std::string& step) { throw ETiffError("ETiffError " + step); }

namespace {

// --- private tags ---

std::array<uint16_t, kUserTagCount> user_tag_numbers{};
TIFFExtendProc previous_extender = nullptr;

// libtiff calls this again whenever it sets up a directory, so the table is built once. It is
// static because libtiff keeps pointers to the names. The first entry pairs tag 40000 with
// UserTag1.
void TagExtender(TIFF* tif) {
  static char names[kUserTagCount][16];
  static TIFFFieldInfo fields[kUserTagCount];
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < kUserTagCount; ++i) {
      std::snprintf(names[i], sizeof(names[i]), "UserTag%d", i + 1);
      // ASCII of any length, stored by libtiff as a custom value,
      // changeable after the directory was written.
      fields[i] = TIFFFieldInfo{user_tag_numbers[i], TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII,
                                FIELD_CUSTOM, 1, 0, names[i]};
    }
  });
  TIFFMergeFieldInfo(tif, fields, kUserTagCount);
  if (previous_extender) previous_extender(tif);
}

void SilentHandler(const char*, const char*, va_list) {}

// --- client procedures ---

using TContext = TTiffHandle::TContext;

TContext& ContextOf(thandle_t handle) { return *static_cast<TContext*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  TContext& context = ContextOf(handle);
  try {
    return static_cast<tmsize_t>(context.stream->Read(buffer, size));
  } catch (...) {
    context.pending = std::current_exception();
    return -1;
  }
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  TContext& context = ContextOf(handle);
  // Claims success, so that libtiff can close normally while the stream stays as it is.
  if (context.discard_writes) return size;
  try {
    return static_cast<tmsize_t>(context.stream->Write(buffer, size));
  } catch (...) {
    context.pending = std::current_exception();
    return -1;
  }
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  TContext& context = ContextOf(handle);
  const base::TSeekOrigin origin = whence == SEEK_SET   ? base::TSeekOrigin::soBeginning
                                   : whence == SEEK_CUR ? base::TSeekOrigin::soCurrent
                                                        : base::TSeekOrigin::soEnd;
  try {
    const int64_t position = context.stream->Seek(static_cast<int64_t>(offset), origin);
    return position < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(position);
  } catch (...) {
    context.pending = std::current_exception();
    return static_cast<toff_t>(-1);
  }
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) {
  TContext& context = ContextOf(handle);
  try {
    return static_cast<toff_t>(context.stream->Size());
  } catch (...) {
    context.pending = std::current_exception();
    return 0;
  }
}

// A plain memory stream being read is handed to libtiff as mapped memory:
// no copies, and libtiff's mapped read path (its unmapped one refuses small
// uncompressed tiles in the RGBA reader). Any other stream is read through
// ReadProc, so that its own checks run.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  TContext& context = ContextOf(handle);
  if (!context.map_memory) return 0;
  // The cast holds only because map_memory is set after the exact type test in TiffMapsStream. The
  // memory stays the stream's, so it must not change or move while the handle is open.
  auto& memory = static_cast<base::TMemoryStream&>(*context.stream);
  *base = memory.Memory();
  *size = static_cast<toff_t>(memory.Size());
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int KeepMessage(TIFF*, void* user_data, const char* module, const char* format, va_list args) {
  auto* context = static_cast<TContext*>(user_data);
  char text[512];
  std::vsnprintf(text, sizeof(text), format, args);
  try {
    context->last_message = std::string(module ? module : "") + ": " + text;
  } catch (...) {
    // The log text is lost, nothing else.
  }
  return 1;  // handled: the global handlers are not called
}

const char* ModeText(TTiffOpenMode mode) {
  switch (mode) {
    case TTiffOpenMode::Read:
      return "r";
    case TTiffOpenMode::Write:
      return "w";
    case TTiffOpenMode::Append:
      return "a";
  }
  return "r";
}

}  // namespace

void TIFFSetUserTagNumbers(const std::array<uint16_t, kUserTagCount>& numbers) {
  static std::once_flag once;
  std::call_once(once, [&numbers] {
    // The numbers come first, because the extender reads them as soon as a file is opened after
    // its installation.
    user_tag_numbers = numbers;
    TIFFSetErrorHandler(SilentHandler);
    TIFFSetWarningHandler(SilentHandler);
    previous_extender = TIFFSetTagExtender(TagExtender);
  });
}

void RegisterTiffUserTags() {
  std::array<uint16_t, kUserTagCount> numbers{};
  for (int i = 0; i < kUserTagCount; ++i) numbers[i] = static_cast<uint16_t>(kFirstUserTag + i);
  TIFFSetUserTagNumbers(numbers);
}

TTiffHandle::TTiffHandle(base::TStream& stream, TTiffOpenMode mode, uint64_t max_alloc) {
  RegisterTiffUserTags();
  // The context must be filled before TIFFClientOpenExt, which already calls the procedures.
  // libtiff keeps its address, so the handle must stay where it is.
  context_.stream = &stream;
  context_.map_memory = mode == TTiffOpenMode::Read && TiffMapsStream(stream);
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) throw base::EOutOfResources();
  if (max_alloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(max_alloc));
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepMessage, &context_);
  TIFFOpenOptionsSetWarningHandlerExtR(options, KeepMessage, &context_);
  tif_ = TIFFClientOpenExt("", ModeText(mode), &context_, ReadProc, WriteProc, SeekProc, CloseProc,
                           SizeProc, MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (!tif_) {
    // A stream exception is the real cause and takes precedence over the general error.
    Check();
    RaiseTiffError("TIFFOpen");
  }
}

// TIFFClose would write out pending data, so writes are discarded first. After FlushAndClose tif_
// is null and nothing is left to do.
TTiffHandle::~TTiffHandle() {
  if (!tif_) return;
  context_.discard_writes = true;
  TIFFClose(tif_);
}

void TTiffHandle::Check() {
  if (context_.pending) {
    // Cleared before the rethrow, so that a later Check() does not raise the same exception again.
    std::exception_ptr pending = context_.pending;
    context_.pending = nullptr;
    std::rethrow_exception(pending);
  }
}

void TTiffHandle::FlushAndClose() {
  // TIFFClose returns no result, so the flush runs first to catch a failure. On a throw tif_ is
  // still set and the destructor closes without writing.
  const bool flushed = TIFFFlush(tif_) != 0;
  if (!flushed) {
    Check();
    RaiseTiffError("TIFFFlush");
  }
  TIFFClose(tif_);
  // Reset before Check() can throw, otherwise the destructor would close the handle twice.
  tif_ = nullptr;
  Check();
}

bool TiffMapsStream(base::TStream& stream) {
  // Exact type only: a derived stream may have a Read of its own, which mapping would bypass.
  return typeid(stream) == typeid(base::TMemoryStream);
}

// Moves the current directory, so callers must select theirs again afterwards. A file with 5
// readable directories and max_count 3 gives 3; 0 means the first one cannot be read.
int TIFFCountDirectories(TIFF* tif, int max_count) {
  if (!TIFFSetDirectory(tif, 0)) return 0;
  int count = 1;
  while (count < max_count && TIFFReadDirectory(tif)) ++count;
  return count;
}

bool TIFFGetFieldValue(TIFF* tif, TTiffTag<uint16_t> tag, uint16_t& value) {
  uint16_t read = 0;
  if (!TIFFGetField(tif, tag.number, &read)) return false;
  value = read;
  return true;
}

bool TIFFGetFieldValue(TIFF* tif, TTiffTag<uint32_t> tag, uint32_t& value) {
  uint32_t read = 0;
  if (!TIFFGetField(tif, tag.number, &read)) return false;
  value = read;
  return true;
}

bool TIFFGetFieldValue(TIFF* tif, TTiffTag<float> tag, float& value) {
  float read = 0;
  if (!TIFFGetField(tif, tag.number, &read)) return false;
  value = read;
  return true;
}

bool TIFFGetFieldValue(TIFF* tif, TTiffTag<std::string> tag, std::string& value) {
  const char* read = nullptr;
  if (!TIFFGetField(tif, tag.number, &read) || !read) return false;
  // Copied because the text belongs to libtiff and lasts only as long as the current directory.
  value = read;
  return true;
}

bool TIFFGetColormap(TIFF* tif, const uint16_t*& red, const uint16_t*& green,
                     const uint16_t*& blue) {
  uint16_t* r = nullptr;
  uint16_t* g = nullptr;
  uint16_t* b = nullptr;
  // The outputs change only when all three arrays are there. The arrays remain libtiff's and are
  // valid only while this directory is loaded.
  if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return false;
  red = r;
  green = g;
  blue = b;
  return true;
}

void TIFFSetIntField(TIFF* tif, TTiffTag<uint16_t> tag, uint16_t value) {
  if (!TIFFSetField(tif, tag.number, static_cast<int>(value)))
    RaiseTiffError("TIFFSetIntField: Tag = " + std::to_string(tag.number));
}

void TIFFSetIntField(TIFF* tif, TTiffTag<uint32_t> tag, uint32_t value) {
  if (!TIFFSetField(tif, tag.number, value))
    RaiseTiffError("TIFFSetIntField: Tag = " + std::to_string(tag.number));
}

void TIFFSetFloatField(TIFF* tif, TTiffTag<float> tag, float value) {
  if (!TIFFSetField(tif, tag.number, static_cast<double>(value)))
    RaiseTiffError("TIFFSetFloatField: Tag = " + std::to_string(tag.number));
}

void TIFFSetStringField(TIFF* tif, TTiffTag<std::string> tag, const std::string& value) {
  if (!TIFFSetField(tif, tag.number, value.c_str()))
    RaiseTiffError("TIFFSetField: Tag = " + std::to_string(tag.number));
}

// libtiff copies 2^BitsPerSample entries from each array, so BitsPerSample must be set first and
// the arrays must be that long.
void TIFFSetColormap(TIFF* tif, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
  if (!TIFFSetField(tif, TIFFTAG_COLORMAP, red, green, blue)) RaiseTiffError("TIFFSetColormap");
}

}  // namespace imaging
