#include "imaging/formats/png_glue.h"

#include <cstdlib>
#include <cstring>

namespace imaging {

namespace {

TPngContext& ContextOf(png_structp png) {
  return *static_cast<TPngContext*>(png_get_error_ptr(png));
}

void ErrorHandler(png_structp png, png_const_charp message) {
  TPngContext& context = ContextOf(png);
  std::strncpy(context.message, message ? message : "", sizeof(context.message) - 1);
  png_longjmp(png, 1);
}

void WarningHandler(png_structp png, png_const_charp message) {
  try {
    ContextOf(png).warnings.emplace_back(message ? message : "");
  } catch (...) {
    // A warning that cannot be kept is dropped.
  }
}

// One transfer between libpng and our stream: an exception the stream
// raises is kept for the wrapper to raise again, and it or a short count
// becomes a libpng error (which does not return).
template <class Transfer>
void TransferData(png_structp png, size_t length, const char* error, Transfer transfer) {
  auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
  int64_t count = 0;
  bool failed = false;
  try {
    count = transfer(*context->stream, static_cast<int64_t>(length));
  } catch (...) {
    context->pending = std::current_exception();
    failed = true;
  }
  if (failed || count != static_cast<int64_t>(length)) png_error(png, error);
}

void ReadData(png_structp png, png_bytep data, size_t length) {
  TransferData(png, length, "Read Error",
               [data](base::TStream& stream, int64_t count) { return stream.Read(data, count); });
}

void WriteData(png_structp png, png_bytep data, size_t length) {
  TransferData(png, length, "Write Error",
               [data](base::TStream& stream, int64_t count) { return stream.Write(data, count); });
}

void FlushData(png_structp) {}

// libpng sizes some buffers from chunk lengths before it has read them;
// every allocation is held to the picture cap.
png_voidp Allocate(png_structp png, png_alloc_size_t size) {
  auto* context = static_cast<TPngContext*>(png_get_mem_ptr(png));
  if (context->max_alloc > 0 && size > context->max_alloc) return nullptr;
  return std::malloc(size);
}

void Release(png_structp, png_voidp memory) { std::free(memory); }

}  // namespace

void TPngCodecBase::Raise() {
  if (context_.pending) {
    std::exception_ptr pending = context_.pending;
    context_.pending = nullptr;
    std::rethrow_exception(pending);
  }
  throw EPNGError(context_.message);
}

TPngReader::TPngReader(base::TStream& stream, uint32_t max_width, uint32_t max_height,
                       uint64_t max_chunk_bytes)
    : TPngCodecBase(stream) {
  context_.max_alloc = max_chunk_bytes;
  png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &context_, ErrorHandler, WarningHandler,
                                  &context_, Allocate, Release);
  if (!png_) throw EPNGError("png_create_read_struct failed");
  info_ = png_create_info_struct(png_);
  if (!info_) {
    png_destroy_read_struct(&png_, nullptr, nullptr);
    throw EPNGError("png_create_info_struct failed");
  }
  png_set_read_fn(png_, &context_, ReadData);
  png_set_user_limits(png_, max_width, max_height);
  png_set_chunk_malloc_max(png_, static_cast<png_alloc_size_t>(max_chunk_bytes));
  // Files whose zlib header understates the window still decode.
  png_set_option(png_, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
}

TPngReader::~TPngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }

TPngWriter::TPngWriter(base::TStream& stream) : TPngCodecBase(stream) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context_, ErrorHandler, WarningHandler);
  if (!png_) throw EPNGError("png_create_write_struct failed");
  info_ = png_create_info_struct(png_);
  if (!info_) {
    png_destroy_write_struct(&png_, nullptr);
    throw EPNGError("png_create_info_struct failed");
  }
  png_set_write_fn(png_, &context_, WriteData, FlushData);
}

TPngWriter::~TPngWriter() { png_destroy_write_struct(&png_, &info_); }

}  // namespace imaging
