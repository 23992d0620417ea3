// The ".dat" file: table header, field headers, then fixed-size records.
//
// Table header, current layout (284 bytes, versions above 4.499):
//   0    4    LastRecordId      Int32, largest record id stored so far
//   4    256  RecordIdFieldName String[255]
//   260  4    FieldCount        Int32
//   264  4    RecordCount       Int32
//   268  8    Version           Double (4.5)
//   276  1    RecordIdKind      0xF0 auto-increment id field, 0xFC hidden id
//   277  1    BlobCompression   compression level of BLOB values
//   278  1    Encrypted         1 = records and BLOB values are encrypted
//   279  1    low byte of ChangeCounter (ignored when read)
//   280  4    ChangeCounter     Int32, raised by every add, update, delete
// Old layout (56 bytes, versions below 4.49): LastRecordId 0, name
// String[23] 4, FieldCount 28, RecordCount 32, 4 untouched bytes 36,
// Version 40, RecordIdKind 48, BlobCompression 49, Encrypted 50, copy 51,
// ChangeCounter 52.
//
// Field header, current layout (267 bytes): FieldName String[255] 0,
// FieldType 256, 2 reserved 257, FieldSize Int32 259, Required 263,
// 3 reserved 264. Versions up to 4.499: FieldName String[20] (21 bytes),
// then the same 11 bytes (32 bytes).
//
// Record n lies at H + n * R (H = header + field headers):
//   field data (field i at the sum of the sizes before it; D bytes),
//   Int32 record id at D, null flags at D + 4 (N = (FieldCount + 7) / 8
//   bytes, 8 below version 1.24; bit f of byte f / 8 set = field f null),
//   CRC string String[12] at D + 4 + N, padding; trailer T = max(32, N + 17),
//   R = D + T. R + 8 must stay below 65536.
// Writers zero-fill reserved bytes and the slack of every short string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/table_files/field_types.h"
#include "storage/files/abstract_file.h"

namespace engine {

constexpr double internalCurrentVersion = 4.5;
constexpr uint8_t kRecordIdAutoInc = 0xF0;
constexpr uint8_t kRecordIdHidden = 0xFC;
constexpr int32_t kCurrentHeaderSize = 284;
constexpr int32_t kCurrentFieldHeaderSize = 267;

struct TableHeaderType {
  int32_t LastRecordId = 0;
  std::string RecordIdFieldName;
  int32_t FieldCount = 0;
  int32_t RecordCount = 0;
  double Version = internalCurrentVersion;
  uint8_t RecordIdKind = kRecordIdHidden;
  uint8_t BlobCompression = 0;
  uint8_t Encrypted = 0;
  int32_t ChangeCounter = 0;
};

struct FieldHeaderType {
  std::string FieldName;
  TFieldType FieldType = ftUnknown;
  int32_t FieldSize = 0;
  bool Required = false;
};

struct TRecordLayout {
  std::vector<int32_t> FieldOffsets;
  int32_t DataSize = 0;      // D
  int32_t NullOffset = 0;    // D + 4
  int32_t NullSize = 0;      // N
  int32_t CrcOffset = 0;     // D + 4 + N
  int32_t TrailerSize = 0;   // T
  int32_t RecordSize = 0;    // R
  int32_t HeaderLength = 0;  // H
  int32_t RecordBufferSize() const { return RecordSize + 8; }
  int64_t RecordOffset(int32_t n) const {
    return HeaderLength + static_cast<int64_t>(n) * RecordSize;
  }
  // Null flag f of a record image: bit f % 8 of byte NullOffset + f / 8.
  bool NullBit(const uint8_t* rec, int32_t f) const {
    return (rec[NullOffset + f / 8] >> (f % 8)) & 1;
  }
};

// The version that selects the layout of a ".dat" image. The current
// version at 268 wins when the file is long enough for the current layout's
// headers; else the old layout's version at 40 when plausible; else a newer
// version at 268 (to be refused); else 2.1.
double DetectTableVersion(const std::vector<uint8_t>& head, int64_t file_size);
bool UsesOldHeader(double version);  // below 4.49
size_t TableHeaderSize(double version);
size_t FieldHeaderSize(double version);

// Parses the header; raises msg for a short image.
TableHeaderType ParseTableHeader(const uint8_t* data, size_t size, double version,
                                 const std::string& msg);
FieldHeaderType ParseFieldHeader(const uint8_t* data, size_t size, double version,
                                 const std::string& msg);
// The header and field headers as stored, in the layout of header.Version.
std::vector<uint8_t> TableHeadersImage(const TableHeaderType& header,
                                       const std::vector<FieldHeaderType>& fields);
// Raises msg when the sizes cannot be laid out.
TRecordLayout ComputeLayout(const std::vector<FieldHeaderType>& fields, double version,
                            const std::string& msg);

// "4.50": two decimals with a point whatever the locale.
std::string VersionText(double version);

}  // namespace engine
