// The page file: the container's logical byte space as numbered pages of one
// size. Page N covers logical bytes N x PageSize .. (N + 1) x PageSize - 1.
//
// Page 0 holds the Solo header (256 bytes, little-endian):
//
//   offset  size  meaning
//   0       8     "SOLOCNTR"
//   8       4     checksum: XOR of the 61 LE 32-bit words at 12..255
//   12      4     format version, float 2.11 (not checked)
//   16      4     page size (600 .. 65536)
//   20      4     extent size, pages per extent (1 .. 1024)
//   24      4     first extent page, always 1
//   28      4     GAM page count
//   32      4     PFS page count
//   36      4     directory page count
//   40      4     first directory page
//   44      4     directory item count
//   48      4     total page count, page 0 included
//   52      172   password header, zero when not encrypted
//   224     1     1 when encrypted
//   225     31    reserved, zero
//
// Every other page is a 32-byte page header and PageSize - 32 data bytes:
//
//   offset  size  meaning
//   0       4     next page of the same chain, -1 for none
//   4       4     checksum of the data as stored (after encryption)
//   8       1     page type: 1 directory, 2 GAM, 3 SGAM, 4 PFS, 5 map, 6 data
//   9       1     encryption: 0 none, 1 Rijndael
//   10      1     checksum type: 0 XOR of LE words, 1 CRC-16 (low 16 bits)
//   11      21    reserved, zero
//
// The checksum covers exactly the data bytes written or read, so a page
// written with a short data size verifies only when read with that size.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/le_bytes.h"
#include "storage/container/container_options.h"
#include "storage/container/huge_file.h"
#include "storage/container/page_work_pool.h"
#include "storage/container/storage_error.h"

namespace storage {

class TCipher_Rijndael;

constexpr int32_t kSoloHeaderSize = 256;
constexpr int32_t kPageHeaderSize = 32;
constexpr int32_t kPasswordHeaderOffset = 52;
constexpr int32_t kMinPageSize = 600;
constexpr int32_t kMaxPageSize = 65536;
constexpr int32_t kMaxExtentSize = 1024;

// The fields of a stored page header at `raw`, after the table above.
namespace page_header {
inline int32_t NextPage(const uint8_t* raw) { return base::le::I32(raw); }
inline uint32_t Checksum(const uint8_t* raw) { return base::le::U32(raw + 4); }
inline uint8_t PageType(const uint8_t* raw) { return raw[8]; }
inline uint8_t EncryptionType(const uint8_t* raw) { return raw[9]; }
inline uint8_t ChecksumType(const uint8_t* raw) { return raw[10]; }
inline void SetNextPage(uint8_t* raw, int32_t v) { base::le::PutI32(raw, v); }
inline void SetChecksum(uint8_t* raw, uint32_t v) { base::le::PutU32(raw + 4, v); }
inline void SetPageType(uint8_t* raw, uint8_t v) { raw[8] = v; }
inline void SetEncryptionType(uint8_t* raw, uint8_t v) { raw[9] = v; }
inline void SetChecksumType(uint8_t* raw, uint8_t v) { raw[10] = v; }
}  // namespace page_header

enum TPageType : uint8_t {
  ptDirectory = 1,
  ptGAM = 2,
  ptSGAM = 3,
  ptPFS = 4,
  ptFileMap = 5,
  ptFileData = 6,
};

class TSoloHeader {
 public:
  uint8_t* Bytes() { return bytes_.data(); }
  const uint8_t* Bytes() const { return bytes_.data(); }

  int32_t PageSize() const { return Get(16); }
  int32_t ExtentSize() const { return Get(20); }
  int32_t FirstExtentPage() const { return Get(24); }
  int32_t GAMPageCount() const { return Get(28); }
  int32_t PFSPageCount() const { return Get(32); }
  int32_t DirPageCount() const { return Get(36); }
  int32_t FirstDirPage() const { return Get(40); }
  int32_t DirItemCount() const { return Get(44); }
  int32_t TotalPageCount() const { return Get(48); }
  bool Encrypted() const { return bytes_[224] == 1; }
  const uint8_t* PasswordHeader() const { return bytes_.data() + kPasswordHeaderOffset; }
  uint8_t* PasswordHeader() { return bytes_.data() + kPasswordHeaderOffset; }

  void SetGAMPageCount(int32_t v) { Set(28, v); }
  void SetPFSPageCount(int32_t v) { Set(32, v); }
  void SetDirPageCount(int32_t v) { Set(36, v); }
  void SetFirstDirPage(int32_t v) { Set(40, v); }
  void SetDirItemCount(int32_t v) { Set(44, v); }
  void SetTotalPageCount(int32_t v) { Set(48, v); }
  void SetEncrypted(bool v) { bytes_[224] = v ? 1 : 0; }

  uint32_t ComputeChecksum() const;
  bool Valid() const;  // signature and checksum
  void Seal();         // stores the checksum

  // A new container's header.
  static TSoloHeader Make(int32_t page_size, int32_t extent_size);

 private:
  int32_t Get(int offset) const;
  void Set(int offset, int32_t value);
  std::array<uint8_t, kSoloHeaderSize> bytes_{};
};

struct TPageBuffer {
  int32_t NextPage = -1;
  uint32_t Checksum = 0;
  uint8_t PageType = 0;
  uint8_t EncryptionType = 0;
  uint8_t ChecksumType = 0;
  std::vector<uint8_t> Data;  // empty: no data block
};

class TPageFileManager {
 public:
  // `mode` is a TOpenMode: omCreate creates (always exclusive and
  // writable); any other mode opens: read-only when (mode & 3) == omRead,
  // exclusive when (mode & omShareExclusive) != 0.
  TPageFileManager(const std::string& file_name, uint16_t mode, TContainerOptions options = {});
  ~TPageFileManager();
  TPageFileManager(const TPageFileManager&) = delete;
  TPageFileManager& operator=(const TPageFileManager&) = delete;

  void SaveHeader();
  bool CheckHeader(int64_t position);

  int32_t PageSize() const { return header_.PageSize(); }
  int32_t PageDataSize() const { return header_.PageSize() - kPageHeaderSize; }
  int64_t PageOffset(int32_t page_no) const { return int64_t(page_no) * header_.PageSize(); }

  void InitPage(TPageBuffer& page) const;
  static void FreePage(TPageBuffer& page) { page.Data.clear(); }

  // Page input and output raise TStorageError (storage_error.h) with the
  // page code of the failure.
  //
  // data_size < 0 means PageDataSize; an empty key means DataKey. With data
  // size 0 only the page header is read or written. WritePage encrypts the
  // page's data in place: hand it a scratch copy.
  void ReadPage(TPageBuffer& page, int32_t page_no, int32_t data_size = -1,
                const std::string& key = std::string(), bool no_decrypt = false);
  void WritePage(TPageBuffer& page, int32_t page_no, int32_t data_size = -1,
                 const std::string& key = std::string());

  // Runs of whole pages in their stored form (page header and data), for
  // transfers of many consecutive pages at once. SealPage fills the header
  // of the image at `raw` and encrypts its data in place; OpenPage checks
  // and decrypts it.
  void SealPage(uint8_t* raw, int32_t next_page, uint8_t page_type, uint8_t encryption,
                const std::string& key = std::string());
  void OpenPage(uint8_t* raw, const std::string& key = std::string());
  // OpenPage with the plain data landing in dest (PageDataSize bytes); raw
  // stays as stored.
  void OpenPageInto(const uint8_t* raw, uint8_t* dest, const std::string& key = std::string());
  // SealPage and OpenPage / OpenPageInto over page_count consecutive
  // images at raw (next page -1), shared among the page threads
  // (page_work_pool.h) with the same bytes as one page after the other.
  // SealPages first copies plain(k), when not null, into the data of page
  // k; OpenPages opens page k into dest(k), or in place when that is null.
  // A failure raises the code of the first page that failed, as a
  // page-by-page pass would stop, with PagesDone() the count of leading
  // pages that succeeded.
  void SealPages(uint8_t* raw, int32_t page_count, uint8_t page_type, uint8_t encryption,
                 const std::string& key,
                 const std::function<const uint8_t*(int32_t)>& plain = nullptr);
  void OpenPages(uint8_t* raw, int32_t page_count, const std::string& key,
                 const std::function<uint8_t*(int32_t)>& dest = nullptr);
  // ReadRaw and OpenPages in one, each page thread reading its own pages
  // where the file reads on several threads at once. A failed read opens no
  // page of the run: PagesDone() 0, the code that of ReadRaw.
  void ReadPages(int32_t first_page, uint8_t* raw, int32_t page_count, const std::string& key,
                 const std::function<uint8_t*(int32_t)>& dest = nullptr);
  void ReadRaw(int32_t first_page, uint8_t* raw, int32_t page_count);
  void WriteRaw(int32_t first_page, const uint8_t* raw, int32_t page_count);

  void EncodeBuffer(uint8_t* data, int32_t size, const std::string& key, uint8_t type);
  void DecodeBuffer(uint8_t* data, int32_t size, const std::string& key, uint8_t type);

  // Grows the stream and the header's total page count by count pages;
  // raises errNoSpace when the stream cannot grow or the header cannot be
  // saved, the stream's size and the count in memory then as before.
  void AddPages(int32_t count);

  bool RenameFile(const std::string& new_name);
  bool DeleteFile();
  void Flush();
  int64_t GetFreeSpace();

  TSoloHeader& Header() { return header_; }
  const TSoloHeader& Header() const { return header_; }
  const std::string& FileName() const { return file_name_; }
  bool InMemory() const { return in_memory_; }
  bool ReadOnly() const { return read_only_; }
  bool Exclusive() const { return exclusive_; }
  bool Encrypted() const { return header_.Encrypted(); }
  // Whether the password opened the password header (true when not
  // encrypted). A key from a header the password did not open is empty.
  bool PasswordAccepted() const { return password_accepted_; }
  const std::string& DataKey() const { return data_key_; }
  TSoloHugeFile& File() { return *file_; }
  // The logical page count the container stream can hold.
  int64_t StreamPageCount() const;

 private:
  void LoadHeader();
  // A keyed cipher per key and page-thread slot, back at its start vector:
  // the same bytes as a new cipher for every buffer, without a key setup
  // per page. A slot's ciphers are used by one thread at a time.
  TCipher_Rijndael& CipherFor(const std::string& key, int slot);
  void CheckGeometry() const;
  // The page functions on the cipher of a page-thread slot.
  void Seal(uint8_t* raw, int32_t next_page, uint8_t page_type, uint8_t encryption,
            const std::string& key, int slot);
  void Open(uint8_t* raw, uint8_t* dest, const std::string& key, int slot);
  void Encode(uint8_t* data, int32_t size, const std::string& key, uint8_t type, int slot);
  void Decode(const uint8_t* in, uint8_t* out, int32_t size, const std::string& key,
              uint8_t type, int slot);
  // work(slot, begin, end, code) handles pages begin .. end - 1 and
  // returns end, or the first page that failed with its code: a page
  // thread hands its failure back for the calling thread to raise. RunPages
  // shares the pages among the page threads when that pays (`share`) and
  // returns the first page that failed of all (count for none) with its
  // code.
  using TPageRunWork = std::function<int32_t(int, int32_t, int32_t, int32_t&)>;
  int32_t RunPages(int32_t count, bool share, const TPageRunWork& work, int32_t& code);
  int32_t OpenSlice(uint8_t* raw, int32_t begin, int32_t end, const std::string& key,
                    const std::function<uint8_t*(int32_t)>& dest, int slot, int32_t& code);

  std::unique_ptr<TSoloHugeFile> file_;
  std::string file_name_;
  bool in_memory_;
  TSoloHeader header_;
  bool read_only_ = false;
  bool exclusive_ = true;
  std::string data_key_;
  std::string password_;
  bool password_accepted_ = true;
  std::array<std::map<std::string, std::unique_ptr<TCipher_Rijndael>>, kMaxPageThreads> ciphers_;
};

}  // namespace storage
