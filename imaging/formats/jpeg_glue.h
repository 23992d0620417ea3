// libjpeg decompression and compression objects bound to our streams.
//
// libjpeg reports a fatal error through error_exit, which must not return.
// Ours long-jumps back into Guard(), which then raises: the stream's own
// exception when a stream call failed inside a callback, else base::Exception
// with libjpeg's message. No C++ exception ever crosses libjpeg's frames and
// the process is never ended. Warnings (for example a premature end of data)
// are only counted.
//
// Rule for Guard(step): between the jump target and libjpeg, step may hold
// no object with a destructor (plain calls with pointers and numbers only),
// since the long jump skips its frames.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>

#include <jpeglib.h>

#include "platform/base/stream.h"

namespace imaging {

// A progressive file with more scans than this is refused: each scan costs
// a pass over the whole picture, and hostile files carry thousands.
inline constexpr int kMaxJpegScans = 256;

struct TJpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  std::exception_ptr pending;  // a stream exception caught in a callback
};

// JPEG header values, read after the header and again after the start.
struct TJpegHeaderValues {
  int width = 0;
  int height = 0;
  int components = 0;
  uint8_t density_unit = 0;  // 0 none, 1 dots per inch, 2 dots per cm
  uint16_t x_density = 0;
  uint16_t y_density = 0;
  int color_space = 0;  // libjpeg's J_COLOR_SPACE of the file
};

class TJpegCodecBase {
 public:
  TJpegCodecBase(const TJpegCodecBase&) = delete;
  TJpegCodecBase& operator=(const TJpegCodecBase&) = delete;

  template <class Step>
  void Guard(Step&& step) {
    if (setjmp(err_.jump) == 0) {
      step();
      return;
    }
    Raise();
  }

  // libjpeg's warning count (premature end of data, corrupt data).
  long Warnings() const { return err_.pub.num_warnings; }

 protected:
  TJpegCodecBase();
  ~TJpegCodecBase() = default;
  [[noreturn]] void Raise();

  TJpegErrorManager err_;
};

class TJpegDecompressor : public TJpegCodecBase {
 public:
  // max_memory caps libjpeg's working memory (0: no cap).
  TJpegDecompressor(base::TStream& stream, uint64_t max_memory);
  ~TJpegDecompressor();

  jpeg_decompress_struct& Info() { return info_; }

  void ReadHeader();
  TJpegHeaderValues HeaderValues() const;
  void SetOutColorSpace(J_COLOR_SPACE space) { info_.out_color_space = space; }
  void StartDecompress();
  void ReadScanline(uint8_t* row);
  void FinishDecompress();

  struct TSource {
    jpeg_source_mgr pub;
    base::TStream* stream;
    TJpegErrorManager* err;
    bool start_of_file;
    JOCTET buffer[65536];
  };
  struct TProgress {
    jpeg_progress_mgr pub;
    TJpegErrorManager* err;
    bool too_many_scans;
  };

 private:
  jpeg_decompress_struct info_{};
  TSource source_{};
  TProgress progress_{};
  bool created_ = false;
};

// Compression parameters, in the order in which they must be applied.
struct TJpegCompressParams {
  int width = 0;
  int height = 0;
  int components = 3;
  J_COLOR_SPACE in_color_space = JCS_RGB;
  uint8_t density_unit = 1;
  uint16_t x_density = 0;
  uint16_t y_density = 0;
  int quality = 80;
  bool progressive = false;
  bool optimize_coding = false;
};

class TJpegCompressor : public TJpegCodecBase {
 public:
  TJpegCompressor(base::TStream& stream, uint64_t max_memory);
  ~TJpegCompressor();

  jpeg_compress_struct& Info() { return info_; }

  // Image description first, then libjpeg's defaults, then the rest.
  void SetCompressParams(const TJpegCompressParams& params);
  void StartCompress();
  void WriteScanline(const uint8_t* row);
  void FinishCompress();

  struct TDestination {
    jpeg_destination_mgr pub;
    base::TStream* stream;
    TJpegErrorManager* err;
    JOCTET buffer[65536];
  };

 private:
  jpeg_compress_struct info_{};
  TDestination destination_{};
  bool created_ = false;
};

}  // namespace imaging
