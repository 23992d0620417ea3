// The write log of one table: record writes and BLOB block writes queued in
// memory and written to the table files in one pass, in queue order.
//
// A record write of physical record n lands at HeaderLength + n * size in
// the ".dat" file; a BLOB write fills its block runs in order in the ".bdf"
// file (run (b, c) takes c * BlockSize bytes at b * BlockSize). The log is
// flushed when its data reaches a twentieth of the memory that was free when
// it was made, when it holds MaxEntries writes, or when its oldest write is
// older than MaxAge milliseconds.
//
// A flush that fails keeps every entry queued (positions are absolute, so the
// next flush writes them all again) and raises.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/table_files/blob_arrays.h"
#include "engine/table_files/buffers_array.h"
#include "engine/table_files/growth_rule.h"
#include "storage/files/abstract_file.h"

namespace engine {

constexpr uint8_t kLogRecordWrite = 0;
constexpr uint8_t kLogBlobWrite = 1;

struct BufferLogEntryType {
  uint32_t Time = 0;
  int32_t Position = -1;  // physical record number; -1 for a BLOB write
  uint8_t Kind = kLogRecordWrite;
  int32_t BufferIndex = 0;
  std::unique_ptr<TSlBLOBPartsArray> Parts;  // BLOB writes only
};

class TSlBufferLogArray {
 public:
  // blob_file may be nullptr (and block_size 0) for a table without BLOB fields.
  TSlBufferLogArray(storage::TAbstractFile* table_file, storage::TAbstractFile* blob_file,
                    int32_t block_size, int32_t header_length, int32_t count = 0);

  int32_t Count() const { return rule_.Count; }
  void SetCount(int32_t n);  // 0 empties the log and frees its data

  // Kind 1: takes ownership of the block data (size = whole blocks) and
  // copies the runs. Other kinds copy the record bytes.
  void Add(uint8_t kind, const void* buffer, int32_t size, int32_t position,
           const BlobPartType* parts, int32_t part_count);
  void AddBlob(std::unique_ptr<uint8_t[]> blocks, int32_t size, const BlobPartType* parts,
               int32_t part_count);
  bool NeedFlush();
  void FlushBuffers();
  // The newest queued data of record position, or nullptr. Valid until the next
  // flush.
  const uint8_t* FindPending(int32_t position) const;

  void SetFiles(storage::TAbstractFile* table_file, storage::TAbstractFile* blob_file) {
    table_file_ = table_file;
    blob_file_ = blob_file;
  }
  const BufferLogEntryType& Entry(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
  const TSlBuffersArray& Buffers() const { return buffers_; }

  int32_t MaxEntries = 10000;
  uint64_t MemoryLimit;
  uint32_t MaxAge = 1000;
  // The millisecond clock; tests replace it.
  std::function<uint32_t()> TickCount;

 private:
  BufferLogEntryType& NewEntry(int32_t position, uint8_t kind);
  void FlushBlob(const BufferLogEntryType& e);
  void FlushRecord(const BufferLogEntryType& e);

  TGrowthRule rule_;
  std::vector<BufferLogEntryType> entries_;
  TSlBuffersArray buffers_;
  storage::TAbstractFile* table_file_;
  storage::TAbstractFile* blob_file_;
  int32_t block_size_;
  int32_t header_length_;
};

}  // namespace engine
