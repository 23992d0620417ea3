// Byte streams: the abstract stream, an in-memory stream and a file stream.
//
// Read and Write return the number of bytes moved and never raise for a short
// transfer; ReadBuffer and WriteBuffer raise EReadError/EWriteError when fewer
// bytes than asked could be moved.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace base {

class File;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; answers the new position. A position past the end is
  // allowed (a later write extends the stream).
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t new_size) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);

  // Copies count bytes from the source's position; a count of 0 copies the
  // whole source from its beginning. Raises when the source runs short.
  int64_t CopyFrom(TStream& source, int64_t count);

  // Reads everything from the position to the end.
  std::vector<uint8_t> ReadAll();
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t new_size) override;

  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::vector<uint8_t> TakeBytes();
  void Clear();
  // Makes room for a stream of `bytes` without changing its size, so that a
  // writer that knows its size grows it once. Large room is asked to come in
  // huge pages, which the first writes then fault in 2 MiB at a time.
  void Reserve(int64_t bytes);

  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& dest) const;
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

// Open modes of a file stream: one access mode or fmCreate, combined with
// one share mode by |.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// Small reads are served from a buffer of the next 64 KiB (codecs read
// chunk headers and palettes a few bytes at a time); a write or a size change
// of this stream drops the buffer, so it never reads back stale bytes of its
// own. Writes are not buffered.
class TFileStream : public TStream {
 public:
  // Raises EFOpenError "Cannot open file "<path>". <reason>" (or "Cannot
  // create file ...") when the file cannot be opened under the mode.
  TFileStream(const std::string& path, uint16_t mode);
  ~TFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t new_size) override;

  const std::string& FileName() const { return path_; }
  File& Handle() { return *file_; }

 private:
  static constexpr int64_t kReadBufferSize = 64 * 1024;

  std::string path_;
  std::unique_ptr<File> file_;
  int64_t position_ = 0;
  std::vector<uint8_t> read_buffer_;
  int64_t buffered_from_ = 0;  // file offset of read_buffer_[0]
  int64_t buffered_ = 0;       // valid bytes in read_buffer_
};

}  // namespace base
