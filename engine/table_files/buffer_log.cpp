/*
 * Holds writes to a table's record and BLOB files in memory and replays them in order. Add and
 * AddBlob create an entry through NewEntry and put the bytes into buffers_, where BufferIndex
 * finds them. Adding never flushes, so the owner has to call NeedFlush or FlushBuffers.
 * FindPending gives access to record data that has not reached the file yet.
 */
#include "engine/table_files/buffer_log.h"

#include <algorithm>
#include <string>

#include "platform/base/memory.h"
#include "platform/base/datetime.h"
#include "platform/base/exception.h"

namespace engine {

// The + 1 keeps MemoryLimit above 0; at 0 NeedFlush would flush whenever anything is queued.
TSlBufferLogArray::TSlBufferLogArray(storage::TAbstractFile* table_file,
                                     storage::TAbstractFile* blob_file, int32_t block_size,
                                     int32_t header_length, int32_t count)
    : MemoryLimit(base::AvailablePhysicalMemory() / 20 + 1),
      TickCount([] { return base::GetTickCount(); }),
      rule_(1000, 1000, 10000),
      table_file_(table_file),
      blob_file_(blob_file),
      block_size_(block_size),
      header_length_(header_length) {
  SetCount(count);
}

void TSlBufferLogArray::SetCount(int32_t n) {
  if (n <= 0) {
    rule_ = TGrowthRule(100, 100, 10000);
    // Entries and buffers are emptied together, because each BufferIndex refers to a place in
    // buffers_.
    entries_.clear();
    entries_.shrink_to_fit();
    buffers_.SetCount(0);
    return;
  }
  entries_.resize(static_cast<size_t>(rule_.Apply(n)));
}

// The reference holds only until the next SetCount, which may move the entries. The caller still
// has to fill in BufferIndex.
BufferLogEntryType& TSlBufferLogArray::NewEntry(int32_t position, uint8_t kind) {
  SetCount(Count() + 1);
  BufferLogEntryType& e = entries_[static_cast<size_t>(Count() - 1)];
  e.Time = TickCount();
  e.Position = position;
  e.Kind = kind;
  e.Parts.reset();
  return e;
}

void TSlBufferLogArray::Add(uint8_t kind, const void* buffer, int32_t size, int32_t position,
                            const BlobPartType* parts, int32_t part_count) {
  if (kind == kLogBlobWrite) {
    // The bytes are copied, so the caller keeps its buffer; AddBlob takes a block over without
    // copying. position is not used for this kind.
    auto blocks = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
    std::copy_n(static_cast<const uint8_t*>(buffer), size, blocks.get());
    return AddBlob(std::move(blocks), size, parts, part_count);
  }
  BufferLogEntryType& e = NewEntry(position, kind);
  e.BufferIndex = buffers_.Add(buffer, size);
}

void TSlBufferLogArray::AddBlob(std::unique_ptr<uint8_t[]> blocks, int32_t size,
                                const BlobPartType* parts, int32_t part_count) {
  BufferLogEntryType& e = NewEntry(-1, kLogBlobWrite);
  e.Parts = std::make_unique<TSlBLOBPartsArray>(0);
  e.Parts->AddParts(parts, part_count);
  e.BufferIndex = buffers_.Add(std::move(blocks), size);
}

bool TSlBufferLogArray::NeedFlush() {
  const uint32_t now = TickCount();
  if (Count() == 0) return false;
  // Entry 0 is the oldest. Queued at 0xFFFFFF00 and checked at 0x100, it has an age of 512 ms.
  const uint32_t age = now - entries_[0].Time;  // unsigned: a clock wrap is harmless
  if (static_cast<uint64_t>(buffers_.TotalSize()) >= MemoryLimit || Count() >= MaxEntries ||
      age > MaxAge) {
    FlushBuffers();
    return true;
  }
  return false;
}

void TSlBufferLogArray::FlushBlob(const BufferLogEntryType& e) {
  const uint8_t* data = buffers_.Buffer(e.BufferIndex);
  int64_t offset = 0;
  // With 4096-byte blocks, runs (5, 2) and (9, 1) put the first 8192 bytes at 20480 and the next
  // 4096 at 36864. The buffer must therefore cover the blocks of all runs.
  for (int32_t i = 0; i < e.Parts->Count(); ++i) {
    const BlobPartType& run = (*e.Parts)[i];
    const int64_t bytes = static_cast<int64_t>(run.BlockCount) * block_size_;
    blob_file_->Seek(static_cast<int64_t>(run.FirstBlock) * block_size_, base::TSeekOrigin::soBeginning);
    const int64_t written = blob_file_->Write(data + offset, bytes);
    if (written < bytes)
      throw base::Exception("TSlBufferLogArray.FlushBuffers - error writing data to blob file, "
                            "xx = " + std::to_string(written) + ", bc = " + std::to_string(bytes));
    offset += bytes;
  }
}

void TSlBufferLogArray::FlushRecord(const BufferLogEntryType& e) {
  const int32_t size = buffers_.Size(e.BufferIndex);
  // Record 3 of 100 bytes after a 512-byte header lands at 812. The size comes from the queued
  // buffer, so it must equal the table's record size. Consecutive records need no seek.
  const int64_t target = static_cast<int64_t>(e.Position) * size + header_length_;
  if (table_file_->GetPosition() != target) table_file_->Seek(target, base::TSeekOrigin::soBeginning);
  const int64_t written = table_file_->Write(buffers_.Buffer(e.BufferIndex), size);
  if (written < size)
    throw base::Exception("TSlBufferLogArray.FlushBuffers - error writing data to table file, "
                          "xx = " + std::to_string(written) + ", bc = " + std::to_string(size));
}

void TSlBufferLogArray::FlushBuffers() {
  if (Count() == 0) return;
  // Oldest first, so when a record was queued twice its newer data is written last and stays.
  for (int32_t i = 0; i < Count(); ++i) {
    const BufferLogEntryType& e = entries_[static_cast<size_t>(i)];
    if (e.Kind == kLogBlobWrite)
      FlushBlob(e);
    else
      FlushRecord(e);
  }
  SetCount(0);
}

const uint8_t* TSlBufferLogArray::FindPending(int32_t position) const {
  // Searches from the newest entry back, so a record queued several times answers its latest data.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const BufferLogEntryType& e = entries_[static_cast<size_t>(i)];
    if (e.Kind == kLogRecordWrite && e.Position == position) return buffers_.Buffer(e.BufferIndex);
  }
  return nullptr;
}

}  // namespace engine
