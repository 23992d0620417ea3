// The BLOB store of a table: the map (".bif": the map file header, a header
// per record and BLOB field, the run lists and the free list; its format in
// blob_map.cpp) and the values in blocks of ".bdf" (blob_storage.cpp), with
// the coders their values go through.
//
// Map entries are indexed by physical record number and mirror the
// records: a record delete moves the last record's entry into the hole.
// The store reads the table's state and holds no lock: its table manager
// calls it under the manager's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/table_files/blob_arrays.h"
#include "engine/table_files/blob_coder.h"
#include "engine/table_files/int_arrays.h"
#include "engine/table_manager/table_state.h"
#include "platform/base/stream.h"

namespace engine {

// 24-byte header of the BLOB map.
struct BlobFileHeaderType {
  int32_t BlockSize = 512;
  int32_t FreeCount = 0;
  int32_t BlobFieldCount = 0;
  int32_t RecordCount = 0;
  double Version = internalCurrentVersion;
};

// A BLOB value as its blocks hold it: deciphered, still compressed at the
// table's level, with the sizes and the CRC string of its header. Reading
// it needs the table; unpacking it (UnpackBlob) needs nothing of the table,
// so the values of many records can be unpacked on other threads at once.
struct TPackedBlob {
  int32_t Level = 0;            // the table's BLOB compression level
  std::vector<uint8_t> Stored;  // the stored bytes
  int32_t ValueSize = 0;        // the plain value's size
  uint8_t Crc[16] = {};         // the header's CRC string: length, then chars
  // True when Stored holds stored bytes to be unpacked and checked; false
  // when it holds the plain value itself (as read and checked, or none).
  bool Packed = false;
};

// The plain value of a packed one, its CRC checked; a damaged value raises
// the errors a read of it raises.
std::string UnpackBlob(const TPackedBlob& packed);

class TBlobStore {
 public:
  explicit TBlobStore(TTableState& table);

  // Empties the map (its file header stays).
  void Clear();
  // Empties the map; new values use blocks of block_size bytes.
  void Reset(int32_t block_size);
  // The map from ".bif"; raises "BLOB map damaged" for any length, count or
  // run that does not fit the file or ".bdf".
  void LoadHeaders();
  void SaveHeaders(bool force);

  void AddRecord();
  void DeleteRecord(int32_t rec_no);
  void DeleteValue(int32_t field_no, int32_t rec_no);
  void ReadValue(base::TStream* stream, int32_t field_no, int32_t rec_no);
  // The same value as bytes of its own, decoded straight into them.
  std::string ReadBytes(int32_t field_no, int32_t rec_no);
  // The same value as stored, to be unpacked by UnpackBlob.
  TPackedBlob ReadPacked(int32_t field_no, int32_t rec_no);
  // False when nothing was stored (no map records, or an empty stream,
  // which deletes the value).
  bool WriteValue(base::TStream* stream, int32_t field_no, int32_t rec_no);
  // A graphic field's value begins with the 8-byte graphic header before a
  // bitmap ("BM").
  static bool IsStreamGraphic(base::TStream& stream);

  BlobFileHeaderType& FileHeader() { return file_header_; }
  TSlBLOBHeadersArray& Headers() { return headers_; }
  TSlBLOBPartsArray& FreeList() { return free_list_; }
  TSlIntArray& Map() { return map_; }

 private:
  void CheckBlobMap();
  BlobHeaderType* FindFieldHeader(int32_t field_no, int32_t rec_no, const char* method);
  void AllocateBlocks(int32_t blocks, std::vector<BlobPartType>& runs);
  int32_t PackValue(const uint8_t* plain, int32_t size, int32_t block);
  void StoreBlocks(int32_t block_count, std::vector<BlobPartType>& runs);
  // The header's stored runs, deciphered, in place(bytes of the runs'
  // blocks); false for a header without runs.
  bool ReadRunsOf(BlobHeaderType& h, const std::function<uint8_t*(int64_t)>& bytes);
  // The plain value of the header's stored runs in place(ValueSize), its
  // CRC not yet checked; nullptr for a header without runs.
  const uint8_t* ReadStored(BlobHeaderType& h, const std::function<uint8_t*(int32_t)>& place);
  TBlobCoding& Coding();

  TTableState& table_;
  BlobFileHeaderType file_header_;
  TSlBLOBHeadersArray headers_;
  TSlBLOBPartsArray free_list_;
  TSlIntArray map_;
  std::unique_ptr<TBlobCoding> coding_;  // made on the first BLOB value
};

}  // namespace engine
