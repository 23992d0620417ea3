// A directory entry of the container (512 bytes, little-endian), kept in
// memory in its stored form:
//
//   offset  size  meaning
//   0       4     FirstMapPageNo: first page of the page-map chain, -1 none
//   4       8     size in bytes (0 for directories)
//   12      8     created, FILETIME (UTC, 2-second resolution)
//   20      8     last written, FILETIME
//   28      8     last accessed, FILETIME
//   36      4     attributes: 16 directory, 0 file
//   40      4     parent item number, -1 for the root
//   44      4     reserved, zero
//   48      172   the file's own password header, zero when none
//   220     1     1 for a directory
//   221     1     1 when the slot is deleted (free for reuse)
//   222     1     1 when the password header at 48 is set
//   223     1     reserved, zero
//   224     260   name, zero-terminated, at most 259 bytes
//   484     28    reserved, zero
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/base/le_bytes.h"

namespace storage {

constexpr int32_t kFileRecSize = 512;
constexpr int32_t kMaxItemNameLength = 259;
constexpr int32_t faDirectory = 16;

struct FileRec {
  std::array<uint8_t, kFileRecSize> bytes{};

  int32_t FirstMapPageNo() const { return base::le::I32(&bytes[0]); }
  void SetFirstMapPageNo(int32_t v) { base::le::PutI32(&bytes[0], v); }
  int64_t Size() const { return base::le::I64(&bytes[4]); }
  void SetSize(int64_t v) { base::le::PutI64(&bytes[4], v); }
  uint64_t Created() const { return uint64_t(base::le::I64(&bytes[12])); }
  uint64_t Written() const { return uint64_t(base::le::I64(&bytes[20])); }
  uint64_t Accessed() const { return uint64_t(base::le::I64(&bytes[28])); }
  void SetCreated(uint64_t v) { base::le::PutI64(&bytes[12], int64_t(v)); }
  void SetWritten(uint64_t v) { base::le::PutI64(&bytes[20], int64_t(v)); }
  void SetAccessed(uint64_t v) { base::le::PutI64(&bytes[28], int64_t(v)); }
  int32_t Attributes() const { return base::le::I32(&bytes[36]); }
  void SetAttributes(int32_t v) { base::le::PutI32(&bytes[36], v); }
  int32_t Parent() const { return base::le::I32(&bytes[40]); }
  void SetParent(int32_t v) { base::le::PutI32(&bytes[40], v); }
  uint8_t* PasswordHeader() { return &bytes[48]; }
  const uint8_t* PasswordHeader() const { return &bytes[48]; }
  bool IsDirectory() const { return bytes[220] == 1; }
  void SetIsDirectory(bool v) { bytes[220] = v; }
  bool Deleted() const { return bytes[221] == 1; }
  void SetDeleted(bool v) { bytes[221] = v; }
  bool HasPassword() const { return bytes[222] == 1; }
  void SetHasPassword(bool v) { bytes[222] = v; }

  const char* NameZ() const { return reinterpret_cast<const char*>(&bytes[224]); }
  std::string Name() const {
    const void* end = std::memchr(&bytes[224], 0, kMaxItemNameLength + 1);
    return std::string(NameZ(), end ? static_cast<const char*>(end) : NameZ() + kMaxItemNameLength);
  }
  // Cut to 259 bytes.
  void SetName(const std::string& name) {
    std::memset(&bytes[224], 0, kMaxItemNameLength + 1);
    std::memcpy(&bytes[224], name.data(), std::min<size_t>(name.size(), kMaxItemNameLength));
  }
  // The name field always ends with a terminator in memory.
  void TerminateName() { bytes[224 + kMaxItemNameLength] = 0; }
};

}  // namespace storage
