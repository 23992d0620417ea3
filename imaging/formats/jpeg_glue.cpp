/*
 * Connects libjpeg to streams and turns its errors into C++ exceptions. A fatal error stores its
 * text in the error manager and leaves by longjmp; a stream's own exception is first kept in
 * pending, as it must not pass through the C library's frames. Raise then throws whichever
 * applies. The calls that set up and run a codec go through Guard, because the jump needs a live
 * target. Decoding runs from ReadHeader through StartDecompress and the rows to FinishDecompress;
 * encoding starts with SetCompressParams, then StartCompress, the rows and FinishCompress.
 */
#include "imaging/formats/jpeg_glue.h"

#include <jerror.h>

#include <cstring>
#include <string>

#include "platform/base/exception.h"

namespace imaging {

namespace {

constexpr const char* kTooManyScans = "JPEG file has too many scans";

// The cast needs the libjpeg struct to be the manager's first member; the source, destination and
// progress casts below rely on the same layout.
TJpegErrorManager& ErrorOf(j_common_ptr info) {
  return *reinterpret_cast<TJpegErrorManager*>(info->err);
}

// Formats the current message into the manager's buffer; libjpeg's own
// format_message fills in the parameters.
void KeepMessage(j_common_ptr info) {
  TJpegErrorManager& err = ErrorOf(info);
  (*info->err->format_message)(info, err.message);
}

// libjpeg requires that this does not return. The jump skips destructors, so the frames it leaves
// must hold no objects that need one.
void ErrorExit(j_common_ptr info) {
  KeepMessage(info);
  std::longjmp(ErrorOf(info).jump, 1);
}

void OutputMessage(j_common_ptr info) { KeepMessage(info); }

// Warnings have level -1: they are counted and the work goes on, but their text is not kept.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0) {
    info->err->num_warnings++;
    return;
  }
  // Trace messages (level 0 up to the trace level) are kept, never shown.
  if (level <= info->err->trace_level) (*info->err->output_message)(info);
}

// --- source manager over a stream: stdio's end-of-data rules ---

using TSource = TJpegDecompressor::TSource;

TSource& SourceOf(j_decompress_ptr info) { return *reinterpret_cast<TSource*>(info->src); }

// Lets FillInputBuffer tell an empty stream, which is fatal, from one that ends early.
void InitSource(j_decompress_ptr info) { SourceOf(info).start_of_file = true; }

boolean FillInputBuffer(j_decompress_ptr info) {
  TSource& src = SourceOf(info);
  int64_t count = 0;
  bool failed = false;
  try {
    count = src.stream->Read(src.buffer, sizeof(src.buffer));
  } catch (...) {
    src.err->pending = std::current_exception();
    failed = true;
  }
  // Raised only after the catch block has ended, because a longjmp out of a handler would skip the
  // release of the caught exception.
  if (failed) ERREXIT(info, JERR_FILE_READ);
  if (count <= 0) {
    if (src.start_of_file) ERREXIT(info, JERR_INPUT_EMPTY);
    // A truncated file ends as if an end-of-image marker followed.
    WARNMS(info, JWRN_JPEG_EOF);
    src.buffer[0] = 0xFF;
    src.buffer[1] = JPEG_EOI;
    count = 2;
  }
  src.pub.next_input_byte = src.buffer;
  src.pub.bytes_in_buffer = static_cast<size_t>(count);
  src.start_of_file = false;
  return TRUE;
}

// Skips by reading, so the stream need not seek. With 100 bytes buffered, a skip of 300 refills
// with 200 to go. Past the end each refill still yields 2 bytes, so the loop ends.
void SkipInputData(j_decompress_ptr info, long count) {
  TSource& src = SourceOf(info);
  if (count <= 0) return;
  while (count > static_cast<long>(src.pub.bytes_in_buffer)) {
    count -= static_cast<long>(src.pub.bytes_in_buffer);
    FillInputBuffer(info);
  }
  src.pub.next_input_byte += count;
  src.pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void ProgressMonitor(j_common_ptr info) {
  if (!info->is_decompressor) return;
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  auto* progress = reinterpret_cast<TJpegDecompressor::TProgress*>(info->progress);
  // Each scan of a progressive file can cost a pass over the whole picture, so even a small file
  // could run very long. With no stream exception pending, Raise throws this text.
  if (decompress->progressive_mode && decompress->input_scan_number > kMaxJpegScans) {
    progress->too_many_scans = true;
    std::strncpy(progress->err->message, kTooManyScans, sizeof(progress->err->message) - 1);
    std::longjmp(progress->err->jump, 1);
  }
}

// --- destination manager over a stream ---

using TDestination = TJpegCompressor::TDestination;

TDestination& DestinationOf(j_compress_ptr info) {
  return *reinterpret_cast<TDestination*>(info->dest);
}

void InitDestination(j_compress_ptr info) {
  TDestination& dest = DestinationOf(info);
  dest.pub.next_output_byte = dest.buffer;
  dest.pub.free_in_buffer = sizeof(dest.buffer);
}

// Writes count bytes of the buffer; a short write or a stream exception is a
// fatal libjpeg error.
void WriteOut(j_compress_ptr info, size_t count) {
  TDestination& dest = DestinationOf(info);
  int64_t written = 0;
  bool failed = false;
  try {
    written = dest.stream->Write(dest.buffer, static_cast<int64_t>(count));
  } catch (...) {
    dest.err->pending = std::current_exception();
    failed = true;
  }
  // Waits for the end of the catch block for the same reason as in FillInputBuffer.
  if (failed || written != static_cast<int64_t>(count)) ERREXIT(info, JERR_FILE_WRITE);
}

// The whole buffer is written whatever free_in_buffer says, since libjpeg does not keep that field
// current at this call.
boolean EmptyOutputBuffer(j_compress_ptr info) {
  WriteOut(info, sizeof(TDestination::buffer));
  InitDestination(info);
  return TRUE;
}

// jpeg_finish_compress calls this for the last, partly filled buffer; without FinishCompress those
// bytes are not written.
void TermDestination(j_compress_ptr info) {
  TDestination& dest = DestinationOf(info);
  const size_t count = sizeof(dest.buffer) - dest.pub.free_in_buffer;
  if (count > 0) WriteOut(info, count);
}

}  // namespace

TJpegCodecBase::TJpegCodecBase() {
  // Fills in the default handlers, so the replacements must come after it.
  jpeg_std_error(&err_.pub);
  err_.pub.error_exit = ErrorExit;
  err_.pub.output_message = OutputMessage;
  err_.pub.emit_message = EmitMessage;
}

void TJpegCodecBase::Raise() {
  // The stream's exception takes precedence over libjpeg's message. It is cleared first so that a
  // later error cannot raise it again.
  if (err_.pending) {
    std::exception_ptr pending = err_.pending;
    err_.pending = nullptr;
    std::rethrow_exception(pending);
  }
  throw base::Exception(err_.message);
}

// --- decompression ---

TJpegDecompressor::TJpegDecompressor(base::TStream& stream, uint64_t max_memory) {
  info_.err = &err_.pub;
  try {
    Guard([this] { jpeg_CreateDecompress(&info_, JPEG_LIB_VERSION, sizeof(info_)); });
  } catch (...) {
    // The destructor does not run when its constructor throws, so whatever was built is released
    // here.
    jpeg_destroy_decompress(&info_);
    throw;
  }
  created_ = true;
  if (max_memory > 0) info_.mem->max_memory_to_use = static_cast<long>(max_memory);

  // The managers are attached after creation, which clears the struct apart from a few fields such
  // as err.
  source_.stream = &stream;
  source_.err = &err_;
  source_.pub.init_source = InitSource;
  source_.pub.fill_input_buffer = FillInputBuffer;
  source_.pub.skip_input_data = SkipInputData;
  source_.pub.resync_to_restart = jpeg_resync_to_restart;
  source_.pub.term_source = TermSource;
  info_.src = &source_.pub;

  progress_.err = &err_;
  progress_.pub.progress_monitor = ProgressMonitor;
  info_.progress = &progress_.pub;
}

TJpegDecompressor::~TJpegDecompressor() {
  if (created_) jpeg_destroy_decompress(&info_);
}

void TJpegDecompressor::ReadHeader() {
  Guard([this] { jpeg_read_header(&info_, TRUE); });
}

// output_width is 0 until decoding starts, so the file's own size and components are given before
// that and the decoder's output values after it.
TJpegHeaderValues TJpegDecompressor::HeaderValues() const {
  TJpegHeaderValues values;
  const bool started = info_.output_width > 0;
  values.width = static_cast<int>(started ? info_.output_width : info_.image_width);
  values.height = static_cast<int>(started ? info_.output_height : info_.image_height);
  values.components = started ? info_.output_components : info_.num_components;
  values.density_unit = info_.density_unit;
  values.x_density = info_.X_density;
  values.y_density = info_.Y_density;
  values.color_space = info_.jpeg_color_space;
  return values;
}

void TJpegDecompressor::StartDecompress() {
  Guard([this] { jpeg_start_decompress(&info_); });
}

// The row must have room for output_width * output_components bytes.
void TJpegDecompressor::ReadScanline(uint8_t* row) {
  Guard([this, row] {
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&info_, rows, 1);
  });
}

void TJpegDecompressor::FinishDecompress() {
  Guard([this] { jpeg_finish_decompress(&info_); });
}

// --- compression ---

TJpegCompressor::TJpegCompressor(base::TStream& stream, uint64_t max_memory) {
  info_.err = &err_.pub;
  try {
    Guard([this] { jpeg_CreateCompress(&info_, JPEG_LIB_VERSION, sizeof(info_)); });
  } catch (...) {
    jpeg_destroy_compress(&info_);
    throw;
  }
  created_ = true;
  if (max_memory > 0) info_.mem->max_memory_to_use = static_cast<long>(max_memory);

  destination_.stream = &stream;
  destination_.err = &err_;
  destination_.pub.init_destination = InitDestination;
  destination_.pub.empty_output_buffer = EmptyOutputBuffer;
  destination_.pub.term_destination = TermDestination;
  info_.dest = &destination_.pub;
}

TJpegCompressor::~TJpegCompressor() {
  if (created_) jpeg_destroy_compress(&info_);
}

void TJpegCompressor::SetCompressParams(const TJpegCompressParams& params) {
  // The order matters: jpeg_set_defaults reads in_color_space and resets density, quality, scan
  // script and optimize_coding, so those are set after it.
  Guard([this, &params] {
    info_.image_width = static_cast<JDIMENSION>(params.width);
    info_.image_height = static_cast<JDIMENSION>(params.height);
    info_.input_components = params.components;
    info_.in_color_space = params.in_color_space;
    jpeg_set_defaults(&info_);
    info_.density_unit = params.density_unit;
    info_.X_density = params.x_density;
    info_.Y_density = params.y_density;
    jpeg_set_quality(&info_, params.quality, TRUE);
    if (params.progressive) jpeg_simple_progression(&info_);
    info_.optimize_coding = params.optimize_coding ? TRUE : FALSE;
  });
}

void TJpegCompressor::StartCompress() {
  Guard([this] { jpeg_start_compress(&info_, TRUE); });
}

void TJpegCompressor::WriteScanline(const uint8_t* row) {
  Guard([this, row] {
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row)};
    jpeg_write_scanlines(&info_, rows, 1);
  });
}

void TJpegCompressor::FinishCompress() {
  Guard([this] { jpeg_finish_compress(&info_); });
}

}  // namespace imaging
