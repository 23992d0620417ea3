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
  void UnpackValue(const uint8_t* in, int32_t stored, int32_t value_size, uint8_t* out);
  // The plain value of the header's stored runs in place(ValueSize), its
  // CRC not yet checked; nullptr for a header without runs.
  const uint8_t* ReadStored(BlobHeaderType& h, const std::function<uint8_t*(int32_t)>& place);
  void CheckCrc(const BlobHeaderType& h, const uint8_t* value);
  TBlobCoding& Coding();

  TTableState& table_;
  BlobFileHeaderType file_header_;
  TSlBLOBHeadersArray headers_;
  TSlBLOBPartsArray free_list_;
  TSlIntArray map_;
  std::unique_ptr<TBlobCoding> coding_;  // made on the first BLOB value
};

}  // namespace engine
