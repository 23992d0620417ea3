// The container stream: one logical byte stream kept in one or more part
// files (part_file.h), each at most PartSize bytes long.
//
// Part header (280 bytes, little-endian) at the start of every part; in the
// first part after the base bytes (foreign bytes such as a program):
//
//   offset  size  meaning
//   0       8     "SOLOPART"
//   8       8     PartSize: Int64, the largest part file size, header included
//                 (in part 0 the base bytes included)
//   16      261   NextFileName: bare name of the next part, zero-terminated;
//                 empty in the last part
//   277     3     reserved, zero
//
// With D = PartSize - 280 and B = the base, logical position P lies in part
// i = (P + B) / D at data offset (P + B) % D (less B in part 0), which is
// byte offset + 280 (+ B in part 0) of the part file. Every part but the last
// is exactly PartSize bytes long.
//
// A next-part name read from a file is accepted only as the name of part 0
// followed by decimal digits (the only names this layer writes), so a crafted
// chain can never reach a file outside the container's folder or of another
// name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/stream.h"
#include "storage/container/part_file.h"

namespace storage {

constexpr int64_t kPartHeaderSize = 280;
constexpr int kNextFileNameSize = 261;
constexpr int64_t kMinPartSize = 380;

// true for a next-part name this layer may follow: part 0's bare name
// followed by one or more decimal digits, at most 255 bytes.
bool IsValidNextPartName(const std::string& part0_name, const std::string& next_name);

class TSoloHugeFile {
 public:
  // PartSize -1 asks GetMaxFileSize; a result of 0 or less becomes 2^31-1.
  TSoloHugeFile(std::string file_name, bool read_only, bool exclusive, bool in_memory,
                int64_t part_size, TPartFileFactory factory = nullptr);
  ~TSoloHugeFile();
  TSoloHugeFile(const TSoloHugeFile&) = delete;
  TSoloHugeFile& operator=(const TSoloHugeFile&) = delete;

  bool Open(bool create, bool accept_partial);
  void Close();
  void Flush();

  int32_t Read(void* buffer, int32_t count);
  int32_t Write(const void* buffer, int32_t count);
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
  // Read at a logical position, the stream's position unchanged; safe on
  // several threads at once (and with nothing else running) when
  // ConcurrentReads(): every part reads positionally.
  int32_t ReadAt(int64_t position, void* buffer, int32_t count) const;
  bool ConcurrentReads() const;
  int64_t Seek(int64_t offset, base::TSeekOrigin origin);
  int64_t GetPosition() const { return position_; }
  void SetPosition(int64_t pos) { Seek(pos, base::TSeekOrigin::soBeginning); }
  int64_t GetSize() const { return size_; }
  void SetSize(int64_t new_size);

  // On a closed container: rename or delete every part of the chain.
  bool RenameFile(const std::string& new_file_name);
  bool DeleteFile();

  // Appends the next part with its header and links it from the one
  // before. Raises "TSoloHugeFile.SetSize - Cannot create part <name>" and
  // leaves no new part behind when any step fails.
  void AddPart();
  void DeleteLastPartFile();

  const std::string& FileName() const { return file_name_; }
  int64_t PartSize() const { return part_size_; }
  int64_t BaseOffset() const { return base_offset_; }
  bool IsOpen() const { return is_open_; }
  bool ReadOnly() const { return read_only_; }
  bool Exclusive() const { return exclusive_; }
  int PartCount() const { return static_cast<int>(parts_.size()); }
  TSoloAbstractFile& Part(int index) { return *parts_[static_cast<size_t>(index)]; }

  // The 280 header bytes this container writes: signature, part size, the
  // given next name.
  std::vector<uint8_t> MakePartHeader(const std::string& next_name = std::string()) const;
  // Writes a part header (this PartSize, no next part) and the whole logical
  // content to dest; both positions are set back afterwards, so dest stands
  // at the part header again (sfx_program.cpp).
  void CopyToStream(base::TStream& dest);

 private:
  struct Place {
    int64_t part;
    int64_t offset;  // data offset within the part, base excluded
  };
  Place Map(int64_t pos) const;
  int64_t PhysicalOffset(const Place& place) const;
  int64_t Room(const Place& place) const;
  int64_t HeaderOffset(size_t part) const { return part == 0 ? base_offset_ : 0; }
  std::unique_ptr<TSoloAbstractFile> NewPart(const std::string& name, bool disk_only) const;
  bool OpenParts();
  void FindBase(TSoloAbstractFile& part);
  bool IsContainerAt(TSoloAbstractFile& part, int64_t offset);
  bool ReadHeaderAt(TSoloAbstractFile& part, int64_t offset, std::vector<uint8_t>& header);
  void WriteNextName(size_t part, const std::string& next_name);
  std::string NextPartName(size_t index) const;
  std::string Directory() const;

  std::string file_name_;
  bool exclusive_;
  bool read_only_;
  bool in_memory_;
  int64_t position_ = 0;
  int64_t size_ = 0;
  int64_t part_size_;
  int64_t part_data_size_;
  std::vector<std::unique_ptr<TSoloAbstractFile>> parts_;
  bool is_open_ = false;
  int64_t base_offset_ = 0;
  TPartFileFactory factory_;
};

// The largest part file the volume of file_name takes (from statfs).
int64_t GetMaxFileSize(const std::string& file_name);

}  // namespace storage
