// BLOB values of a table: the map entries of records and the values
// themselves, stored in blocks of ".bdf" (see blob_map.cpp for ".bif").
//
// A value as stored: the caller's bytes (a graphic field without its 8-byte
// graphic header), compressed at the table's BLOB level, then encrypted in
// an encrypted table, then padded to whole blocks. Its header keeps the
// stored and the plain size and the CRC string of the plain bytes, which
// every read checks.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data_manager.h"
#include "engine/record_crypto.h"
#include "engine/stored_deflate.h"
#include "platform/base/exception.h"
#include "storage/compression.h"
#include "storage/rijndael.h"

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
  // An encrypted table without a password stops here, before the data is touched. The prefix tells
  // reading from writing, as the message below is the same for both directions.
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

void TSoloDataManager::CheckBlobMap() {
  if (!has_blob_fields_)
    throw base::Exception("Error in TSoloDataManager - table " + table_name_ +
                          " has no BLOB fields");
}

// Finds the BLOB header of a field in a record. The record's map entry is the index of its first
// header, and b counts the BLOB fields before field_no. With fields integer, BLOB, string, BLOB,
// field 3 gives b = 1; a map entry of 4 then leads to header 5. The pointer goes into
// blob_headers_, so do not keep it across a change of the header count.
BlobHeaderType* TSoloDataManager::FindFieldHeader(int32_t field_no, int32_t rec_no,
                                                  const char* method) {
  const std::string prefix = std::string("Error in TSoloDataManager.") + method + " - ";
  if (rec_no < 0 || rec_no >= blob_map_.Count())
    throw base::Exception(prefix + "invalid record number " + std::to_string(rec_no));
  int32_t b = 0;
  const bool blob = field_no >= 0 && field_no < static_cast<int32_t>(fields_.size()) &&
                    IsBlobFieldType(fields_[static_cast<size_t>(field_no)].FieldType);
  if (blob)
    for (int32_t f = 0; f < field_no; ++f)
      if (IsBlobFieldType(fields_[static_cast<size_t>(f)].FieldType)) ++b;
  const int64_t at = int64_t(blob_map_[rec_no]) + b;
  // Headers of one record lie side by side, so a b past BlobFieldCount would land in another
  // record's headers.
  if (!blob || b >= blob_file_header_.BlobFieldCount || blob_map_[rec_no] < 0 ||
      at >= blob_headers_.Count())
    throw base::Exception(prefix + "0 pointer to pFieldHeader, fieldNum = ." +
                          std::to_string(field_no));
  return &blob_headers_.Header(static_cast<int32_t>(at));
}

void TSoloDataManager::slAddBLOBRecord() {
  TManagerLock l(*this);
  CheckBlobMap();
  BlobFileHeaderType& h = blob_file_header_;
  // Checked before anything is changed: the new map entry gets the number RecordCount, which must
  // be the record it belongs to.
  if (blob_map_.Count() != h.RecordCount)
    throw base::Exception(
        "TSoloDataManager.slAddBLOBRecord - blobMap.ItemCount <> blobFileHeader.RecordCount");
  // With two BLOB fields and six headers in use, the count becomes 8, headers 6 and 7 are cleared
  // and the map entry is 6.
  const int32_t first = blob_headers_.Count();
  blob_headers_.SetCount(first + h.BlobFieldCount);
  for (int32_t i = first; i < first + h.BlobFieldCount; ++i) blob_headers_.ClearItem(i);
  blob_map_.Add(first);
  ++h.RecordCount;
}

void TSoloDataManager::slDeleteBLOBRecord(int32_t rec_no) {
  TManagerLock l(*this);
  CheckBlobMap();
  BlobFileHeaderType& h = blob_file_header_;
  if (h.RecordCount <= 0) return;
  if (rec_no < 0 || rec_no >= blob_map_.Count())
    throw base::Exception("Error in TSoloDataManager.slDeleteBLOBRecord - invalid record number " +
                          std::to_string(rec_no));
  // Stored values give their runs back while the map entry still leads to their headers; after the
  // move below, rec_no would name another record.
  for (int32_t f = 0; f < static_cast<int32_t>(fields_.size()); ++f)
    if (IsBlobFieldType(fields_[static_cast<size_t>(f)].FieldType) &&
        FindFieldHeader(f, rec_no, "DeleteBLOBValue")->StoredSize > 0)
      DeleteBLOBValue(f, rec_no);
  // The last map entry fills the hole, as the last record does in the table, so both keep the same
  // numbering. Map entries 0, 2, 4 become 4, 2 when record 0 goes. For the last record itself the
  // copy changes nothing and just the count shrinks.
  const int32_t last = blob_map_.Count() - 1;
  blob_map_[rec_no] = blob_map_[last];
  blob_map_.SetCount(last);
  --h.RecordCount;
}

void TSoloDataManager::DeleteBLOBValue(int32_t field_no, int32_t rec_no) {
  TManagerLock l(*this);
  CheckBlobMap();
  if (blob_file_header_.RecordCount <= 0) return;
  BlobHeaderType* h = FindFieldHeader(field_no, rec_no, "DeleteBLOBValue");
  if (h->PartCount <= 0) return;
  const int32_t index = static_cast<int32_t>(h - &blob_headers_.Header(0));
  std::vector<BlobPartType>& runs = blob_headers_.PartList(index);
  // runs refers to the item's own list, so it is handed over and counted before ClearItem.
  // FreeCount counts runs, not blocks: a value in two runs adds 2 whatever their lengths.
  blob_free_list_.AddParts(runs.data(), static_cast<int32_t>(runs.size()));
  blob_file_header_.FreeCount += static_cast<int32_t>(runs.size());
  blob_headers_.ClearItem(index);
  h->PartCount = h->StoredSize = h->ValueSize = 0;
}

// A stream counts as graphic when bytes 0 to 3 are 1, 0, 0, 1 and bytes 8 and 9 are "BM", the mark
// at the start of a bitmap file; bytes 4 to 7 are not compared. Under ten bytes the answer is no.
// The stream is left at position 0, wherever it stood before.
bool TSoloDataManager::IsStreamGraphic(base::TStream& stream) {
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
void TSoloDataManager::AllocateBlocks(int32_t blocks, std::vector<BlobPartType>& runs) {
  // With free runs of 2 blocks at 10 and 5 blocks at 40, a need of 6 takes the run at 40 whole,
  // then one block at 10, leaving a free run of 1 block at 11. A value can thus lie in several
  // runs, and their order in runs is the order of its bytes.
  int32_t need = blocks;
  TSlBLOBPartsArray& free_list = blob_free_list_;
  while (need > 0 && free_list.Count() > 0) {
    const int32_t last = free_list.Count() - 1;
    BlobPartType& run = free_list[last];
    if (run.BlockCount <= need) {
      runs.push_back(run);
      need -= run.BlockCount;
      free_list.Delete(last);
      --blob_file_header_.FreeCount;
    } else {
      // A split keeps the rest of the run on the list, so FreeCount stays as it is.
      runs.push_back({run.FirstBlock, need});
      run.FirstBlock += need;
      run.BlockCount -= need;
      need = 0;
    }
  }
  if (need > 0) {
    // NextBlock moves at once, before the blocks are written, so the next value cannot be given
    // the same ones.
    runs.push_back({blob_headers_.NextBlock, need});
    blob_headers_.NextBlock += need;
  }
}

namespace {

// The bytes a value keeps in its blocks: compressed at the table's level,
// encrypted in an encrypted table, zero-padded to whole blocks.
struct TStoredValue {
  std::unique_ptr<uint8_t[]> blocks;
  int32_t stored = 0;
  int32_t block_count = 0;
};

TStoredValue PackValue(const uint8_t* plain, int32_t size, storage::TCompressionLevel level,
                       int32_t block, bool encrypted, const std::string& password) {
  TStoredValue v;
  std::vector<uint8_t> packed;
  const uint8_t* data = plain;
  // Photos do not compress: their stream is stored blocks at once, which is
  // what a level-1 search ends with anyway.
  const bool store = level == storage::clFastest && LooksIncompressible(plain, size);
  // Worked out beforehand, since WriteStoredZlibStream fills v.blocks directly and the block count
  // must be known first.
  v.stored = store ? static_cast<int32_t>(StoredZlibSize(static_cast<size_t>(size))) : size;
  if (level != storage::clNone && !store) {
    bool ok = false;
    try {
      ok = storage::slCompressBuffer(plain, size, packed, level, v.stored);
    } catch (const std::exception&) {
    }
    if (!ok)
      Fail(kWrite, "slCompress compressing error! " + Sizes(level, 0, size, v.stored, false));
    data = packed.data();
  }
  // Rounds up: 1300 stored bytes in blocks of 512 give 2 + 1 = 3 blocks, 1536 bytes, with 236
  // bytes of padding.
  v.block_count = v.stored / block + (v.stored % block != 0 ? 1 : 0);
  const size_t bytes = static_cast<size_t>(v.block_count) * block;
  v.blocks = std::make_unique<uint8_t[]>(bytes);
  if (store)
    WriteStoredZlibStream(plain, static_cast<size_t>(size), v.blocks.get());
  else
    std::memcpy(v.blocks.get(), data, static_cast<size_t>(v.stored));
  std::memset(v.blocks.get() + v.stored, 0, bytes - static_cast<size_t>(v.stored));
  // Covers the stored bytes without the padding; ReadBLOBValue decodes StoredSize bytes, so the
  // two lengths must stay equal.
  if (encrypted) Cipher(password, v.blocks.get(), v.stored, true, kWrite);
  return v;
}

// A value's bytes straight from a memory stream, else read into scratch.
const uint8_t* SourceBytes(base::TStream& s, int64_t offset, int32_t size,
                           std::vector<uint8_t>& scratch) {
  // No copy: the answer points into the stream, which must not be changed while it is in use.
  // Another kind of stream is read into scratch, which must then outlive the pointer.
  if (auto* memory = dynamic_cast<base::TMemoryStream*>(&s)) return memory->Memory() + offset;
  scratch.resize(static_cast<size_t>(size));
  s.SetPosition(offset);
  s.ReadBuffer(scratch.data(), size);
  return scratch.data();
}

}  // namespace

void TSoloDataManager::WriteBLOBValue(base::TStream* stream, int32_t field_no, int32_t rec_no) {
  TManagerLock l(*this);
  CheckBlobMap();
  if (blob_file_header_.RecordCount <= 0) return;
  BlobHeaderType* h = FindFieldHeader(field_no, rec_no, "WriteBLOBValue");
  if (stream == nullptr) Fail(kWrite, "stream is not opened.");
  int64_t size = stream->Size();
  if (size <= 0) return DeleteBLOBValue(field_no, rec_no);
  const int32_t block = blob_file_header_.BlockSize;
  // Only a graphic field carries the graphic header; other values are
  // stored whole, whatever their first bytes.
  const bool graphic = fields_[static_cast<size_t>(field_no)].FieldType == ftGraphic &&
                       IsStreamGraphic(*stream);
  // A graphic of 1000 bytes is thus stored as 992, from offset 8, and ReadBLOBValue gives back
  // those 992 without the header.
  if (graphic) size -= kGraphicHeaderSize;
  if (size > (int64_t(1) << 31) - 2 * int64_t(block) - 64)
    Fail(kWrite, "value too large, size = " + std::to_string(size));
  const int32_t plain_size = static_cast<int32_t>(size);
  std::vector<uint8_t> scratch;
  const uint8_t* plain = SourceBytes(*stream, graphic ? kGraphicHeaderSize : 0, plain_size, scratch);
  std::string crc;
  try {
    crc = CrcString(plain, plain_size);
  } catch (const std::exception&) {
    Fail(kWrite, "crc calc error");
  }
  // Packing comes before AllocateBlocks, so that a failure here leaves the free list and the
  // header as they were.
  TStoredValue v = PackValue(plain, plain_size,
                             static_cast<storage::TCompressionLevel>(header_.BlobCompression),
                             block, header_.Encrypted != 0, password_);
  // plain may point into scratch and must not be used from here on.
  scratch = {};
  const int32_t index = static_cast<int32_t>(h - &blob_headers_.Header(0));
  std::vector<BlobPartType> runs;
  AllocateBlocks(v.block_count, runs);
  h->StoredSize = v.stored;
  h->ValueSize = plain_size;
  std::memset(h->Crc, 0, sizeof h->Crc);
  // The CRC is kept as a length byte followed by its characters, at most 15 of them.
  h->Crc[0] = static_cast<uint8_t>(std::min<size_t>(crc.size(), 15));
  std::memcpy(h->Crc + 1, crc.data(), h->Crc[0]);
  h->PartCount = static_cast<int32_t>(runs.size());
  blob_headers_.PartList(index) = runs;
  write_log_->AddBlob(std::move(v.blocks), v.block_count * block, runs.data(),
                      static_cast<int32_t>(runs.size()));
  CheckAutoFlush();
}

namespace {

void Inflate(const uint8_t* in, int32_t stored, int32_t value_size,
             storage::TCompressionLevel level, std::vector<uint8_t>& out) {
  int32_t got = value_size;
  bool ok = false;
  try {
    ok = storage::slDecompressBuffer(in, stored, out, level, got);
  } catch (const std::exception&) {
    Fail(kRead, "decompressing error, mode=" + std::to_string(level) + ".");
  }
  if (!ok)
    Fail(kRead, "slDecompress decompressing error! " + Sizes(level, got, value_size, stored, true));
  // The caller goes on to use value_size bytes of out, so a shorter result must not pass even when
  // the decompressor reported success.
  if (got != value_size || out.size() < static_cast<size_t>(got))
    Fail(kRead, "decompressing error! " + Sizes(level, got, value_size, stored, true));
}

// The plain value of compressed stored bytes. A stored-block stream is
// copied out without the inflater, straight into a memory stream when the
// caller gave one (in_stream then says so); the CRC string of the value
// stands for its Adler-32.
const uint8_t* Unpack(const uint8_t* in, int32_t stored, int32_t value_size,
                      storage::TCompressionLevel level, base::TStream& stream,
                      std::vector<uint8_t>& out, bool& in_stream) {
  const size_t n = static_cast<size_t>(value_size);
  in_stream = false;
  if (level == storage::clFastest) {
    if (auto* memory = dynamic_cast<base::TMemoryStream*>(&stream)) {
      // Sized first, as the bytes are written through Memory(). When the data is not made of
      // stored blocks the size goes back to 0, so that ReadBLOBValue's WriteBuffer starts on an
      // empty stream.
      memory->SetSize(value_size);
      in_stream =
          ReadStoredZlibStream(in, static_cast<size_t>(stored), memory->Memory(), n, false);
      if (in_stream) return memory->Memory();
      memory->SetSize(0);
    }
  }
  out.resize(n);
  if (level != storage::clFastest ||
      !ReadStoredZlibStream(in, static_cast<size_t>(stored), out.data(), n, false))
    Inflate(in, stored, value_size, level, out);
  // Taken last, since Inflate may have reallocated out.
  return out.data();
}

// Every byte of the runs is read before use: the buffer is not cleared.
std::unique_ptr<uint8_t[]> ReadRuns(storage::TAbstractFile& file,
                                    const std::vector<BlobPartType>& runs, int64_t block,
                                    int64_t total) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(total)]);
  // Runs of 5 blocks at 40 and 1 block at 10, at 512 bytes a block, are read as 2560 bytes from
  // offset 20480 and 512 from offset 5120, joined in that order. total must be their sum, here
  // 3072.
  int64_t at = 0;
  for (const BlobPartType& run : runs) {
    const int64_t bytes = int64_t(run.BlockCount) * block;
    file.SetPosition(int64_t(run.FirstBlock) * block);
    file.ReadBuffer(buffer.get() + at, bytes);
    at += bytes;
  }
  return buffer;
}

}  // namespace

void TSoloDataManager::ReadBLOBValue(base::TStream* stream, int32_t field_no, int32_t rec_no) {
  TManagerLock l(*this);
  CheckBlobMap();
  if (blob_file_header_.RecordCount <= 0) return;
  BlobHeaderType* h = FindFieldHeader(field_no, rec_no, "ReadBLOBValue");
  if (stream == nullptr) Fail(kRead, "stream is not opened.");
  stream->SetSize(0);
  if (h->PartCount <= 0) return;
  // The runs below are read from the file, not from the log, so queued blocks have to be written
  // out first.
  if (write_log_->Count() > 0) {
    write_log_->FlushBuffers();
    SaveBLOBHeaders(false);
  }
  const int32_t index = static_cast<int32_t>(h - &blob_headers_.Header(0));
  const std::vector<BlobPartType>& runs = blob_headers_.PartList(index);
  const int64_t block = blob_file_header_.BlockSize;
  int64_t total = 0;
  for (const BlobPartType& run : runs) total += int64_t(std::max(run.BlockCount, 0)) * block;
  const auto level = static_cast<storage::TCompressionLevel>(header_.BlobCompression);
  // These sizes bound the work below: decoding runs over StoredSize bytes of the buffer, and
  // without compression ValueSize bytes are taken straight from it. With 3 blocks of 512, a
  // StoredSize of 1300 passes and 1600 raises.
  if (h->StoredSize < 0 || h->StoredSize > total || h->ValueSize < 0 ||
      (level == storage::clNone && h->ValueSize > h->StoredSize))
    Fail(kRead, "BLOB header damaged");
  const std::unique_ptr<uint8_t[]> bytes = ReadRuns(*blob_data_file_, runs, block, total);
  // Undoes PackValue backwards: decode first, then decompress, since the cipher ran over the
  // compressed bytes.
  if (header_.Encrypted != 0) Cipher(password_, bytes.get(), h->StoredSize, false, kRead);
  const uint8_t* value = bytes.get();
  std::vector<uint8_t> out;
  bool in_stream = false;
  if (level != storage::clNone)
    value = Unpack(bytes.get(), h->StoredSize, h->ValueSize, level, *stream, out, in_stream);
  // When in_stream is set, value points into the stream itself and is already in place.
  if (!in_stream) stream->WriteBuffer(value, h->ValueSize);
  stream->SetPosition(0);
  const std::string crc = CrcString(value, h->ValueSize);
  // The length byte is capped at 15 and then at 12: a byte of 20 gives 12 characters. The loop
  // walks the computed string, so a stored one that is shorter fails as well.
  const std::string stored(reinterpret_cast<const char*>(h->Crc) + 1,
                           std::min<size_t>(std::min<uint8_t>(h->Crc[0], 15), 12));
  for (size_t i = 0; i < crc.size(); ++i)
    if (i >= stored.size() || crc[i] != stored[i]) Fail(kRead, "crc error");
}

}  // namespace engine
