// BLOB values of a table: the map entries of records and the values
// themselves, stored in blocks of ".bdf" (see blob_map.cpp for ".bif").
//
// A value as stored: the caller's bytes (a graphic field without its 8-byte
// graphic header), compressed at the table's BLOB level, then encrypted in
// an encrypted table, then padded to whole blocks. Its header keeps the
// stored and the plain size and the CRC string of the plain bytes, which
// every read checks. The encryption starts every value from the same
// cipher state beside a plaintext CRC: weak, but fixed by the format (see
// record_crypto.h).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/table_files/blob_coder.h"
#include "engine/table_files/record_crypto.h"
#include "engine/table_files/stored_deflate.h"
#include "engine/table_manager/blob_store.h"
#include "platform/base/exception.h"
#include "storage/compression.h"
#include "storage/crypto/rijndael.h"

namespace engine {

namespace {

constexpr int32_t kGraphicHeaderSize = 8;
const char* const kRead = "Error in TSoloDataManager.slReadBLOBValue - ";
const char* const kWrite = "Error in TSoloDataManager.slWriteBLOBValue - ";

[[noreturn]] void Fail(const char* prefix, const std::string& detail) {
  throw base::Exception(prefix + detail);
}

std::string Sizes(int32_t level, int32_t k, int32_t t, int32_t h, bool with_k) {
  return "mode = " + std::to_string(level) + (with_k ? ", k = " + std::to_string(k) : "") +
         ", tSize = " + std::to_string(t) + ", hSize = " + std::to_string(h);
}

// Encodes or decodes size bytes in place under the table password.
void Cipher(const std::string& password, uint8_t* data, int32_t size, bool encode,
            const char* prefix) {
  if (password.empty()) Fail(prefix, "no password specified.");
  try {
    storage::TCipher_Rijndael cipher(password);
    if (encode)
      cipher.EncodeBuffer(data, data, size);
    else
      cipher.DecodeBuffer(data, data, size);
  } catch (const std::exception&) {
    Fail(prefix, "decoding error.");
  }
}

}  // namespace

TBlobStore::TBlobStore(TTableState& table) : table_(table), map_(0, 1000, 10000) {}

void TBlobStore::Clear() {
  headers_.SetCount(0);
  free_list_.SetCount(0);
  map_.SetCount(0);
}

void TBlobStore::Reset(int32_t block_size) {
  Clear();
  file_header_ = BlobFileHeaderType();
  file_header_.BlockSize = block_size;
}

void TBlobStore::CheckBlobMap() {
  if (!table_.HasBLOBFields)
    throw base::Exception("Error in TSoloDataManager - table " + table_.TableName +
                          " has no BLOB fields");
}

BlobHeaderType* TBlobStore::FindFieldHeader(int32_t field_no, int32_t rec_no,
                                                  const char* method) {
  const std::string prefix = std::string("Error in TSoloDataManager.") + method + " - ";
  if (rec_no < 0 || rec_no >= map_.Count())
    throw base::Exception(prefix + "invalid record number " + std::to_string(rec_no));
  int32_t b = 0;
  const bool blob = field_no >= 0 && field_no < static_cast<int32_t>(table_.Fields.size()) &&
                    IsBlobFieldType(table_.Fields[static_cast<size_t>(field_no)].FieldType);
  if (blob)
    for (int32_t f = 0; f < field_no; ++f)
      if (IsBlobFieldType(table_.Fields[static_cast<size_t>(f)].FieldType)) ++b;
  const int64_t at = int64_t(map_[rec_no]) + b;
  if (!blob || b >= file_header_.BlobFieldCount || map_[rec_no] < 0 ||
      at >= headers_.Count())
    throw base::Exception(prefix + "0 pointer to pFieldHeader, fieldNum = ." +
                          std::to_string(field_no));
  return &headers_.Header(static_cast<int32_t>(at));
}

void TBlobStore::AddRecord() {
  CheckBlobMap();
  BlobFileHeaderType& h = file_header_;
  if (map_.Count() != h.RecordCount)
    throw base::Exception(
        "TSoloDataManager.slAddBLOBRecord - blobMap.ItemCount <> blobFileHeader.RecordCount");
  const int32_t first = headers_.Count();
  headers_.SetCount(first + h.BlobFieldCount);
  for (int32_t i = first; i < first + h.BlobFieldCount; ++i) headers_.ClearItem(i);
  map_.Add(first);
  ++h.RecordCount;
}

void TBlobStore::DeleteRecord(int32_t rec_no) {
  CheckBlobMap();
  BlobFileHeaderType& h = file_header_;
  if (h.RecordCount <= 0) return;
  if (rec_no < 0 || rec_no >= map_.Count())
    throw base::Exception("Error in TSoloDataManager.slDeleteBLOBRecord - invalid record number " +
                          std::to_string(rec_no));
  for (int32_t f = 0; f < static_cast<int32_t>(table_.Fields.size()); ++f)
    if (IsBlobFieldType(table_.Fields[static_cast<size_t>(f)].FieldType) &&
        FindFieldHeader(f, rec_no, "DeleteBLOBValue")->StoredSize > 0)
      DeleteValue(f, rec_no);
  const int32_t last = map_.Count() - 1;
  map_[rec_no] = map_[last];
  map_.SetCount(last);
  --h.RecordCount;
}

void TBlobStore::DeleteValue(int32_t field_no, int32_t rec_no) {
  CheckBlobMap();
  if (file_header_.RecordCount <= 0) return;
  BlobHeaderType* h = FindFieldHeader(field_no, rec_no, "DeleteBLOBValue");
  if (h->PartCount <= 0) return;
  const int32_t index = static_cast<int32_t>(h - &headers_.Header(0));
  std::vector<BlobPartType>& runs = headers_.PartList(index);
  free_list_.AddParts(runs.data(), static_cast<int32_t>(runs.size()));
  file_header_.FreeCount += static_cast<int32_t>(runs.size());
  headers_.ClearItem(index);
  h->PartCount = h->StoredSize = h->ValueSize = 0;
}

bool TBlobStore::IsStreamGraphic(base::TStream& stream) {
  stream.SetPosition(0);
  if (stream.Size() < 10) return false;
  uint8_t head[10];
  stream.ReadBuffer(head, 10);
  stream.SetPosition(0);
  return head[0] == 1 && head[1] == 0 && head[2] == 0 && head[3] == 1 && head[8] == 0x42 &&
         head[9] == 0x4D;
}

// Free runs are taken from the end of the free list, where the runs of the
// values deleted last lie; the first run larger than the rest still needed
// is split; what the list cannot give comes from the end of ".bdf".
void TBlobStore::AllocateBlocks(int32_t blocks, std::vector<BlobPartType>& runs) {
  int32_t need = blocks;
  TSlBLOBPartsArray& free_list = free_list_;
  while (need > 0 && free_list.Count() > 0) {
    const int32_t last = free_list.Count() - 1;
    BlobPartType& run = free_list[last];
    if (run.BlockCount <= need) {
      runs.push_back(run);
      need -= run.BlockCount;
      free_list.Delete(last);
      --file_header_.FreeCount;
    } else {
      runs.push_back({run.FirstBlock, need});
      run.FirstBlock += need;
      run.BlockCount -= need;
      need = 0;
    }
  }
  if (need > 0) {
    runs.push_back({headers_.NextBlock, need});
    headers_.NextBlock += need;
  }
}

namespace {

// A value's bytes straight from a memory stream, else read into scratch.
const uint8_t* SourceBytes(base::TStream& s, int64_t offset, int32_t size, TScratch& scratch) {
  if (auto* memory = dynamic_cast<base::TMemoryStream*>(&s)) return memory->Memory() + offset;
  uint8_t* bytes = scratch.Get(static_cast<size_t>(size));
  s.SetPosition(offset);
  s.ReadBuffer(bytes, size);
  return bytes;
}

int32_t BlocksFor(int32_t bytes, int32_t block) {
  return bytes / block + (bytes % block != 0 ? 1 : 0);
}

}  // namespace

// The bytes a value keeps in its blocks, made in the coder's scratch:
// compressed at the table's level, encrypted in an encrypted table,
// zero-padded to whole blocks. Answers the stored size.
int32_t TBlobStore::PackValue(const uint8_t* plain, int32_t size, int32_t block) {
  const auto level = static_cast<storage::TCompressionLevel>(table_.Header.BlobCompression);
  TBlobCoding& c = Coding();
  // Photos do not compress: their stream is stored blocks at once, which is
  // what a level-1 search ends with anyway.
  const bool store = level == storage::clFastest && LooksIncompressible(plain, size);
  int32_t stored = size;
  uint8_t* out = nullptr;
  if (store) {
    stored = static_cast<int32_t>(StoredZlibSize(static_cast<size_t>(size)));
    out = c.packed.Get(static_cast<size_t>(BlocksFor(stored, block)) * block);
    WriteStoredZlibStream(plain, static_cast<size_t>(size), out);
  } else if (level == storage::clFastest) {
    const size_t bound = c.zlib.Bound(static_cast<size_t>(size));
    out = c.packed.Get(bound + static_cast<size_t>(block));
    size_t made = 0;
    if (!c.zlib.Deflate(plain, static_cast<size_t>(size), out, made))
      Fail(kWrite, "slCompress compressing error! " + Sizes(level, 0, size, size, false));
    stored = static_cast<int32_t>(made);
  } else if (level != storage::clNone) {
    std::vector<uint8_t> packed;
    bool ok = false;
    try {
      ok = storage::slCompressBuffer(plain, size, packed, level, stored);
    } catch (const std::exception&) {
    }
    if (!ok) Fail(kWrite, "slCompress compressing error! " + Sizes(level, 0, size, stored, false));
    out = c.packed.Get(static_cast<size_t>(BlocksFor(stored, block)) * block);
    std::memcpy(out, packed.data(), static_cast<size_t>(stored));
  } else {
    out = c.packed.Get(static_cast<size_t>(BlocksFor(stored, block)) * block);
    std::memcpy(out, plain, static_cast<size_t>(size));
  }
  const size_t bytes = static_cast<size_t>(BlocksFor(stored, block)) * block;
  std::memset(out + stored, 0, bytes - static_cast<size_t>(stored));
  if (table_.Header.Encrypted != 0) Cipher(table_.Password, out, stored, true, kWrite);
  return stored;
}

// Blocks past the end of ".bdf" are written at once: nothing on disk refers
// to them until the map is saved. Reused blocks may still hold a value the
// saved map names, so they wait in the write log for the next flush, which
// saves the map with them.
void TBlobStore::StoreBlocks(int32_t block_count, std::vector<BlobPartType>& runs) {
  const int32_t block = file_header_.BlockSize;
  const int64_t bytes = int64_t(block_count) * block;
  uint8_t* data = Coding().packed.Data();
  if (free_list_.Count() == 0) {
    const int32_t first = headers_.NextBlock;
    table_.BlobDataFile->SetPosition(int64_t(first) * block);
    const int64_t written = table_.BlobDataFile->Write(data, bytes);
    if (written < bytes)
      Fail(kWrite, "error writing data to blob file, xx = " + std::to_string(written) +
                       ", bc = " + std::to_string(bytes));
    runs.push_back({first, block_count});
    headers_.NextBlock += block_count;
    return;
  }
  AllocateBlocks(block_count, runs);
  auto copy = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(bytes));
  std::memcpy(copy.get(), data, static_cast<size_t>(bytes));
  table_.WriteLog->AddBlob(std::move(copy), static_cast<int32_t>(bytes), runs.data(),
                      static_cast<int32_t>(runs.size()));
}

bool TBlobStore::WriteValue(base::TStream* stream, int32_t field_no, int32_t rec_no) {
  CheckBlobMap();
  if (file_header_.RecordCount <= 0) return false;
  BlobHeaderType* h = FindFieldHeader(field_no, rec_no, "WriteBLOBValue");
  if (stream == nullptr) Fail(kWrite, "stream is not opened.");
  int64_t size = stream->Size();
  if (size <= 0) {
    DeleteValue(field_no, rec_no);
    return false;
  }
  const int32_t block = file_header_.BlockSize;
  // Only a graphic field carries the graphic header; other values are
  // stored whole, whatever their first bytes.
  const bool graphic = table_.Fields[static_cast<size_t>(field_no)].FieldType == ftGraphic &&
                       IsStreamGraphic(*stream);
  if (graphic) size -= kGraphicHeaderSize;
  if (size > (int64_t(1) << 31) - 2 * int64_t(block) - 64)
    Fail(kWrite, "value too large, size = " + std::to_string(size));
  const int32_t plain_size = static_cast<int32_t>(size);
  const uint8_t* plain =
      SourceBytes(*stream, graphic ? kGraphicHeaderSize : 0, plain_size, Coding().plain);
  std::string crc;
  try {
    crc = CrcString(plain, plain_size);
  } catch (const std::exception&) {
    Fail(kWrite, "crc calc error");
  }
  const int32_t stored = PackValue(plain, plain_size, block);
  const int32_t block_count = BlocksFor(stored, block);
  const int32_t index = static_cast<int32_t>(h - &headers_.Header(0));
  std::vector<BlobPartType> runs;
  StoreBlocks(block_count, runs);
  h->StoredSize = stored;
  h->ValueSize = plain_size;
  std::memset(h->Crc, 0, sizeof h->Crc);
  h->Crc[0] = static_cast<uint8_t>(std::min<size_t>(crc.size(), 15));
  std::memcpy(h->Crc + 1, crc.data(), h->Crc[0]);
  h->PartCount = static_cast<int32_t>(runs.size());
  headers_.PartList(index) = std::move(runs);
  return true;
}

namespace {

// Every byte of the runs is read before use: the buffer is not cleared.
void ReadRuns(storage::TAbstractFile& file, const std::vector<BlobPartType>& runs, int64_t block,
              uint8_t* buffer) {
  int64_t at = 0;
  for (const BlobPartType& run : runs) {
    const int64_t bytes = int64_t(run.BlockCount) * block;
    file.SetPosition(int64_t(run.FirstBlock) * block);
    file.ReadBuffer(buffer + at, bytes);
    at += bytes;
  }
}

}  // namespace

namespace {

// The plain value of stored bytes in `out` (value_size bytes). A
// stored-block stream is copied out without the inflater. The Adler-32 of
// a level-1 stream is left unchecked, as the CRC string of the value, which
// every read checks, stands for it.
void UnpackValue(int32_t table_level, const uint8_t* in, int32_t stored, int32_t value_size,
                 uint8_t* out, TZlibLevel1& zlib) {
  const auto level = static_cast<storage::TCompressionLevel>(table_level);
  const size_t n = static_cast<size_t>(value_size);
  if (level == storage::clNone) {
    if (n > 0) std::memcpy(out, in, n);
    return;
  }
  if (level == storage::clFastest) {
    if (ReadStoredZlibStream(in, static_cast<size_t>(stored), out, n, false)) return;
    if (!zlib.InflateUnchecked(in, static_cast<size_t>(stored), out, n))
      Fail(kRead, "slDecompress decompressing error! " + Sizes(level, 0, value_size, stored, true));
    return;
  }
  std::vector<uint8_t> plain;
  int32_t got = value_size;
  bool ok = false;
  try {
    ok = storage::slDecompressBuffer(in, stored, plain, level, got);
  } catch (const std::exception&) {
    Fail(kRead, "decompressing error, mode=" + std::to_string(level) + ".");
  }
  if (!ok)
    Fail(kRead, "slDecompress decompressing error! " + Sizes(level, got, value_size, stored, true));
  if (got != value_size || plain.size() < n)
    Fail(kRead, "decompressing error! " + Sizes(level, got, value_size, stored, true));
  std::memcpy(out, plain.data(), n);
}

void CheckCrc(const uint8_t (&header_crc)[16], const uint8_t* value, int32_t size) {
  const std::string crc = CrcString(value, size);
  const std::string stored(reinterpret_cast<const char*>(header_crc) + 1,
                           std::min<size_t>(std::min<uint8_t>(header_crc[0], 15), 12));
  for (size_t i = 0; i < crc.size(); ++i)
    if (i >= stored.size() || crc[i] != stored[i]) Fail(kRead, "crc error");
}

}  // namespace

std::string UnpackBlob(const TPackedBlob& packed) {
  if (!packed.Packed)
    return std::string(reinterpret_cast<const char*>(packed.Stored.data()), packed.Stored.size());
  std::string bytes;
  if (packed.ValueSize < 0 || packed.Stored.size() > size_t{INT32_MAX} ||
      (packed.Level == storage::clNone && size_t(packed.ValueSize) > packed.Stored.size()))
    Fail(kRead, "BLOB header damaged");
  bytes.resize(static_cast<size_t>(packed.ValueSize));
  // One coder per thread: packed values are unpacked on any thread.
  thread_local TZlibLevel1 zlib;
  auto* out = reinterpret_cast<uint8_t*>(bytes.data());
  UnpackValue(packed.Level, packed.Stored.data(), static_cast<int32_t>(packed.Stored.size()),
              packed.ValueSize, out, zlib);
  CheckCrc(packed.Crc, out, packed.ValueSize);
  return bytes;
}

void TBlobStore::ReadValue(base::TStream* stream, int32_t field_no, int32_t rec_no) {
  CheckBlobMap();
  if (file_header_.RecordCount <= 0) return;
  BlobHeaderType* h = FindFieldHeader(field_no, rec_no, "ReadBLOBValue");
  if (stream == nullptr) Fail(kRead, "stream is not opened.");
  stream->SetSize(0);
  // The value lands in the caller's memory when it is a memory stream.
  auto* memory = dynamic_cast<base::TMemoryStream*>(stream);
  const uint8_t* value = ReadStored(*h, [&](int32_t size) {
    if (memory == nullptr) return Coding().plain.Get(static_cast<size_t>(size));
    memory->SetSize(size);
    return memory->Memory();
  });
  if (value == nullptr) return;
  if (memory == nullptr) stream->WriteBuffer(value, h->ValueSize);
  stream->SetPosition(0);
  CheckCrc(h->Crc, value, h->ValueSize);
}

std::string TBlobStore::ReadBytes(int32_t field_no, int32_t rec_no) {
  CheckBlobMap();
  std::string bytes;
  if (file_header_.RecordCount <= 0) return bytes;
  BlobHeaderType* h = FindFieldHeader(field_no, rec_no, "ReadBLOBValue");
  const uint8_t* value = ReadStored(*h, [&](int32_t size) {
    bytes.resize(static_cast<size_t>(size));
    return reinterpret_cast<uint8_t*>(bytes.data());
  });
  if (value != nullptr) CheckCrc(h->Crc, value, h->ValueSize);
  return bytes;
}

TPackedBlob TBlobStore::ReadPacked(int32_t field_no, int32_t rec_no) {
  CheckBlobMap();
  TPackedBlob packed;
  packed.Level = table_.Header.BlobCompression;
  if (file_header_.RecordCount <= 0) return packed;
  BlobHeaderType* h = FindFieldHeader(field_no, rec_no, "ReadBLOBValue");
  if (!ReadRunsOf(*h, [&](int64_t size) {
        packed.Stored.resize(static_cast<size_t>(size));
        return packed.Stored.data();
      })) {
    packed.Stored.clear();  // nothing stored: the empty value
    return packed;
  }
  packed.Stored.resize(static_cast<size_t>(h->StoredSize));
  packed.Packed = true;
  packed.ValueSize = h->ValueSize;
  std::memcpy(packed.Crc, h->Crc, sizeof packed.Crc);
  return packed;
}

bool TBlobStore::ReadRunsOf(BlobHeaderType& h, const std::function<uint8_t*(int64_t)>& place) {
  if (h.PartCount <= 0) return false;
  if (table_.WriteLog->Count() > 0) {
    table_.WriteLog->FlushBuffers();
    SaveHeaders(false);
  }
  const int32_t index = static_cast<int32_t>(&h - &headers_.Header(0));
  const std::vector<BlobPartType>& runs = headers_.PartList(index);
  const int64_t block = file_header_.BlockSize;
  int64_t total = 0;
  for (const BlobPartType& run : runs) total += int64_t(std::max(run.BlockCount, 0)) * block;
  const auto level = static_cast<storage::TCompressionLevel>(table_.Header.BlobCompression);
  if (h.StoredSize < 0 || h.StoredSize > total || h.ValueSize < 0 ||
      (level == storage::clNone && h.ValueSize > h.StoredSize))
    Fail(kRead, "BLOB header damaged");
  uint8_t* bytes = place(total);
  ReadRuns(*table_.BlobDataFile, runs, block, bytes);
  if (table_.Header.Encrypted != 0) Cipher(table_.Password, bytes, h.StoredSize, false, kRead);
  return true;
}

const uint8_t* TBlobStore::ReadStored(BlobHeaderType& h,
                                      const std::function<uint8_t*(int32_t)>& place) {
  uint8_t* bytes = nullptr;
  if (!ReadRunsOf(h, [&](int64_t total) {
        return bytes = Coding().packed.Get(static_cast<size_t>(total));
      }))
    return nullptr;
  uint8_t* value = place(h.ValueSize);
  UnpackValue(table_.Header.BlobCompression, bytes, h.StoredSize, h.ValueSize, value,
              Coding().zlib);
  return value;
}

TBlobCoding& TBlobStore::Coding() {
  if (!coding_) coding_ = std::make_unique<TBlobCoding>();
  return *coding_;
}

}  // namespace engine
