// The ".bif" file: Int32 image length L, then the map image compressed as
// one zlib stream (level 1). The image (see blob_arrays.h for its records):
//   0    BlobFileHeaderType (24 bytes): BlockSize, FreeCount, BlobFieldCount,
//        RecordCount (Int32 each), Version (Double)
//   24   RecordCount x BlobFieldCount BlobHeaderType, record by record
//   ...  the run lists of the headers with a positive PartCount, in order
//   L - 8 x FreeCount  the free list
#include <algorithm>
#include <cstring>

#include "platform/base/le_bytes.h"
#include "engine/table_manager/blob_store.h"
#include "platform/base/exception.h"
#include "storage/compression.h"

namespace engine {

namespace {

constexpr int32_t kBlobFileHeaderSize = 24;

[[noreturn]] void Damaged(const std::string& table) {
  base::RaiseError("TSoloDataManager", "LoadBLOBHeaders", "BLOB map damaged, table " + table);
}

// A run lies wholly inside the blocks of ".bdf".
bool RunInside(const BlobPartType& run, int64_t next_block) {
  return run.FirstBlock >= 0 && run.BlockCount > 0 &&
         int64_t(run.FirstBlock) + run.BlockCount <= next_block;
}

}  // namespace

void TBlobStore::LoadHeaders() {
  if (!table_.HasBLOBFields) return;
  const double version = table_.Header.Version;
  if (version >= 1.249 && version < 2.199)
    throw base::Exception("Unsupported table format. Please contact the vendor of the table engine "
                          "to convert table " + table_.TableName + " to a new format.");
  const int64_t size = table_.BlobMapFile->GetSize();
  std::vector<uint8_t> image;
  if (version < 1.249) {
    // The oldest maps are stored as the image itself, uncompressed.
    if (size < kBlobFileHeaderSize || size > (1 << 30)) Damaged(table_.TableName);
    image.resize(static_cast<size_t>(size));
    table_.BlobMapFile->SetPosition(0);
    table_.BlobMapFile->ReadBuffer(image.data(), size);
  } else {
    if (size < 4) Damaged(table_.TableName);
    std::vector<uint8_t> packed(static_cast<size_t>(size));
    table_.BlobMapFile->SetPosition(0);
    table_.BlobMapFile->ReadBuffer(packed.data(), size);
    const int32_t length = base::le::I32(packed.data());
    if (length < kBlobFileHeaderSize || length > (1 << 30)) Damaged(table_.TableName);
    int32_t got = length;
    if (!storage::slDecompressBuffer(packed.data() + 4, static_cast<int32_t>(size - 4), image,
                                     storage::clFastest, got) ||
        got != length)
      Damaged(table_.TableName);
  }
  const int64_t length = static_cast<int64_t>(image.size());
  base::TImageReader r(image.data(), image.size(), "Error in TSoloDataManager.LoadBLOBHeaders - "
                                             "BLOB map damaged, table " + table_.TableName);
  BlobFileHeaderType& h = file_header_;
  h.BlockSize = r.I32();
  h.FreeCount = r.I32();
  h.BlobFieldCount = r.I32();
  h.RecordCount = r.I32();
  h.Version = r.F64();
  const int64_t headers = int64_t(h.RecordCount) * h.BlobFieldCount;
  const int64_t blob_fields = std::count_if(table_.Fields.begin(), table_.Fields.end(), [](const auto& f) {
    return IsBlobFieldType(f.FieldType);
  });
  const int64_t lists_at = kBlobFileHeaderSize + headers * 32;
  if (h.BlockSize < 1 || h.FreeCount < 0 || h.RecordCount < 0 || h.BlobFieldCount != blob_fields ||
      headers * 32 > static_cast<int64_t>(r.Left()) ||
      lists_at + int64_t(h.FreeCount) * 8 > length)
    Damaged(table_.TableName);
  const int64_t next_block = table_.BlobDataFile ? table_.BlobDataFile->GetSize() / h.BlockSize : 0;
  const bool compressed = table_.Header.BlobCompression != storage::clNone;
  headers_.SetCount(static_cast<int32_t>(headers));
  map_.SetCount(h.RecordCount);
  free_list_.SetCount(0);
  if (h.RecordCount == 0) return;
  for (int32_t i = 0; i < headers; ++i) r.Bytes(&headers_.Header(i), 32);
  for (int32_t rec = 0; rec < h.RecordCount; ++rec) map_[rec] = rec * h.BlobFieldCount;
  for (int32_t i = 0; i < headers; ++i) {
    BlobHeaderType& bh = headers_.Header(i);
    if (bh.PartCount <= 0) continue;
    if (bh.PartListOffset < lists_at ||
        int64_t(bh.PartListOffset) + int64_t(bh.PartCount) * 8 > length || bh.StoredSize < 0 ||
        bh.ValueSize < 0 || (!compressed && bh.ValueSize > bh.StoredSize))
      Damaged(table_.TableName);
    auto& parts = headers_.PartList(i);
    parts.resize(static_cast<size_t>(bh.PartCount));
    std::memcpy(parts.data(), image.data() + bh.PartListOffset, parts.size() * 8);
    int64_t blocks = 0;
    for (const BlobPartType& run : parts) {
      if (!RunInside(run, next_block)) Damaged(table_.TableName);
      blocks += run.BlockCount;
    }
    if (bh.StoredSize > blocks * h.BlockSize) Damaged(table_.TableName);
  }
  const size_t free_at = static_cast<size_t>(length) - size_t(h.FreeCount) * 8;
  free_list_.AddParts(reinterpret_cast<const BlobPartType*>(image.data() + free_at),
                           h.FreeCount);
  for (int32_t i = 0; i < free_list_.Count(); ++i)
    if (!RunInside(free_list_[i], next_block)) Damaged(table_.TableName);
}

void TBlobStore::SaveHeaders(bool force) {
  if (!force && (table_.ReadOnly || !table_.HasBLOBFields)) return;
  BlobFileHeaderType& h = file_header_;
  base::TImageWriter w;
  if (h.RecordCount == 0) {
    h.FreeCount = 0;
    free_list_.SetCount(0);
    headers_.NextBlock = 0;
    table_.BlobDataFile->SetSize(0);
  } else {
    h.FreeCount = free_list_.Count();
  }
  w.I32(h.BlockSize);
  w.I32(h.FreeCount);
  w.I32(h.BlobFieldCount);
  w.I32(h.RecordCount);
  w.F64(h.Version);
  int32_t offset = kBlobFileHeaderSize + 32 * h.RecordCount * h.BlobFieldCount;
  std::vector<const std::vector<BlobPartType>*> lists;
  for (int32_t rec = 0; rec < h.RecordCount; ++rec) {
    for (int32_t f = 0; f < h.BlobFieldCount; ++f) {
      const int32_t i = map_[rec] + f;
      BlobHeaderType bh = headers_.Header(i);
      if (bh.StoredSize <= 0) bh.PartCount = bh.StoredSize = bh.ValueSize = 0;
      bh.PartListOffset = offset;
      headers_.Header(i) = bh;
      offset += 8 * std::max(0, bh.PartCount);
      w.Bytes(&bh, 32);
      if (bh.PartCount > 0) lists.push_back(&headers_.PartList(i));
    }
  }
  for (const auto* list : lists) w.Bytes(list->data(), list->size() * 8);
  for (int32_t i = 0; i < free_list_.Count(); ++i) w.Bytes(&free_list_[i], 8);
  std::vector<uint8_t> packed;
  int32_t packed_size = 0;
  if (!storage::slCompressBuffer(w.Data().data(), static_cast<int32_t>(w.Size()), packed,
                                 storage::clFastest, packed_size))
    base::RaiseError("TSoloDataManager", "SaveBLOBHeaders", "compression error");
  // The length and the stream go out in one write, and only then is an old,
  // longer map cut to size: a process killed between two steps leaves either
  // the old map or the new one followed by some old bytes, which the reader
  // ignores after the stream's end. (Written as length, then resize, then
  // stream, a kill left a new length over an old stream: a map that no longer
  // opens, and with it the table.)
  std::vector<uint8_t> file(4 + static_cast<size_t>(packed_size));
  base::le::PutI32(file.data(), static_cast<int32_t>(w.Size()));
  std::memcpy(file.data() + 4, packed.data(), static_cast<size_t>(packed_size));
  table_.BlobMapFile->SetPosition(0);
  table_.BlobMapFile->WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
  if (table_.BlobMapFile->GetSize() > static_cast<int64_t>(file.size()))
    table_.BlobMapFile->SetSize(static_cast<int64_t>(file.size()));
}

}  // namespace engine
