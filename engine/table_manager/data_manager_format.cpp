// The table manager's side of the ".dat" format: reading and writing the
// headers, flushing, record encryption and the password check.
#include <cstring>

#include "engine/database/database_manager.h"
#include "engine/table_files/record_crypto.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/datetime.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

// Moves the file's position and leaves it after the bytes read. The count must not be negative,
// because the cast to size_t would turn it into a huge allocation; callers check their counts
// first.
std::vector<uint8_t> ReadAt(storage::TAbstractFile& f, int64_t offset, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  f.SetPosition(offset);
  f.ReadBuffer(bytes.data(), count);
  return bytes;
}

// Versions up to 1.11 were never written; 4.49 to 4.499 neither, and their
// layout is ambiguous.
bool RefusedVersion(double v) {
  // The range test is written as a negation so that a NaN version, for which every comparison is
  // false, is refused too. For example, 1.11 and 4.495 are refused.
  return !(v > 1.11 && v <= internalCurrentVersion) || (v >= 4.49 && v <= 4.499);
}

}  // namespace

void TSoloDataManager::OpenTable() {
  TManagerLock l(*this);
  const std::string damaged =
      "Error in TSoloDataManager.OpenTable - damaged header in file " + FileName(".dat");
  const int64_t size = table_.DataFile->GetSize();
  // A file shorter than a current header is read only as far as it goes, and the parser is given
  // the real length.
  const std::vector<uint8_t> head =
      ReadAt(*table_.DataFile, 0, std::min<int64_t>(size, kCurrentHeaderSize));
  // The version is tested twice: first as detected, so that no refused layout is parsed, then as
  // the parsed header states it, since that value sets the sizes used below.
  double version = DetectTableVersion(head, size);
  TableHeaderType h;
  if (!RefusedVersion(version)) {
    h = ParseTableHeader(head.data(), head.size(), version, damaged);
    version = h.Version;
  }
  if (RefusedVersion(version))
    throw base::Exception("Error in TSoloDataManager.OpenTable - Invalid db engine version in "
                          "file " + FileName(".dat") + " (version = " + VersionText(version) +
                          ", internalCurrentVersion = " + VersionText(internalCurrentVersion) +
                          ") !");
  const int64_t header_size = static_cast<int64_t>(TableHeaderSize(version));
  const int64_t field_size = static_cast<int64_t>(FieldHeaderSize(version));
  // Negative counts must be ruled out before the field block is read, as they would give a
  // negative read length. The product is computed in 64 bits, so a large FieldCount cannot wrap
  // past the size test.
  if (h.FieldCount < 0 || h.RecordCount < 0 || header_size + h.FieldCount * field_size > size)
    throw base::Exception(damaged);
  const std::vector<uint8_t> block = ReadAt(*table_.DataFile, header_size, h.FieldCount * field_size);
  table_.Fields.clear();
  table_.HasBLOBFields = false;
  for (int32_t i = 0; i < h.FieldCount; ++i) {
    table_.Fields.push_back(ParseFieldHeader(block.data() + i * field_size,
                                       static_cast<size_t>(field_size), version, damaged));
    if (IsBlobFieldType(table_.Fields.back().FieldType)) table_.HasBLOBFields = true;
  }
  table_.Header = h;
  table_.Layout = ComputeLayout(table_.Fields, version, damaged);
  // Records reach the file before the header counts them: a file shorter
  // than its header says is damaged, not merely interrupted.
  if (size < ExpectedDataLength()) throw base::Exception(damaged);
  // These copies of the header's settings are taken only after the length check has passed.
  cur_encrypted_ = h.Encrypted != 0;
  cur_blob_compression_ = h.BlobCompression;
  // A read-only open never writes: a longer file is left as it is.
  if (!table_.ReadOnly && size > ExpectedDataLength()) table_.DataFile->SetSize(ExpectedDataLength());
}

// Fills the caller's header and leaves table_.Header alone, so that FlushBuffers can compare the
// two. The version in memory decides how many bytes are read and how they are parsed.
void TSoloDataManager::ReadTableHeader(TableHeaderType& header) {
  TManagerLock l(*this);
  const size_t n = TableHeaderSize(table_.Header.Version);
  const std::vector<uint8_t> bytes = ReadAt(*table_.DataFile, 0, static_cast<int64_t>(n));
  const double version = table_.Header.Version;
  header = ParseTableHeader(bytes.data(), bytes.size(), version,
                            "Error in TSoloDataManager.ReadTableHeader - short header");
}

void TSoloDataManager::SaveTableHeaders() {
  TManagerLock l(*this);
  const std::vector<uint8_t> image = TableHeadersImage(table_.Header, table_.Fields);
  table_.DataFile->SetPosition(0);
  if (!UsesOldHeader(table_.Header.Version)) {
    table_.DataFile->WriteBuffer(image.data(), static_cast<int64_t>(image.size()));
    return;
  }
  // The old layout's four bytes at 36 are never touched.
  table_.DataFile->WriteBuffer(image.data(), 36);
  table_.DataFile->SetPosition(40);
  table_.DataFile->WriteBuffer(image.data() + 40, static_cast<int64_t>(image.size()) - 40);
}

// The offset of the record just past the last one is also the file's length. With 10 records,
// numbered 0 to 9, it is the offset of record 10.
int64_t TSoloDataManager::ExpectedDataLength() const {
  return table_.Layout.RecordOffset(table_.Header.RecordCount);
}

// Works in both directions: a short file is extended and a long one is cut. The header count and
// layout must be up to date before the call.
void TSoloDataManager::SetDataLength() {
  if (table_.DataFile->GetSize() != ExpectedDataLength()) table_.DataFile->SetSize(ExpectedDataLength());
}

void TSoloDataManager::FlushFilesToDisk() {
  for (storage::TAbstractFile* f : {table_.DataFile, table_.BlobDataFile, table_.BlobMapFile})
    if (f != nullptr) f->Flush();
}

// Records reach the file before the header counts them, so a crash at any
// point leaves a header that describes only records that were written.
void TSoloDataManager::FlushBuffers() {
  TManagerLock l(*this);
  if (table_.ReadOnly || table_.DataFile == nullptr) return;
  TableHeaderType on_disk;
  ReadTableHeader(on_disk);
  // Equal change counters on disk and in memory mean there is nothing to write, so the call ends
  // before the log or the headers are touched.
  if (on_disk.ChangeCounter == table_.Header.ChangeCounter) return;
  if (table_.WriteLog) table_.WriteLog->FlushBuffers();
  if (table_.HasBLOBFields) SaveBLOBHeaders(false);
  SaveTableHeaders();
  SetDataLength();
  FlushFilesToDisk();
}

// Unlike FlushBuffers, this compares no change counters and leaves out FlushFilesToDisk; the write
// log alone decides whether the headers are due.
void TSoloDataManager::CheckAutoFlush() {
  TManagerLock l(*this);
  if (!auto_flush_ || table_.ReadOnly || !table_.WriteLog) return;
  if (!table_.WriteLog->NeedFlush()) return;
  SaveTableHeaders();
  SetDataLength();
  if (table_.HasBLOBFields) SaveBLOBHeaders(false);
}

void TSoloDataManager::EnableAutoFlush(bool check) {
  auto_flush_ = true;
  if (check) CheckAutoFlush();
}

void TSoloDataManager::ChangeBufferEncryption(uint8_t* record, bool encrypt) {
  TManagerLock l(*this);
  // The namespace qualifier is needed: inside the class the plain name finds this two-argument
  // member, which hides the free function.
  engine::ChangeBufferEncryption(record, table_.Layout.DataSize, table_.Layout.CrcOffset, table_.Password, encrypt);
}

// An encrypted table without records accepts any non-empty password: the
// format keeps nothing else to check it against (see record_crypto.h).
bool TSoloDataManager::CheckPassword() {
  TManagerLock l(*this);
  // An empty password fails even for a table that is not encrypted, while a non-empty one passes
  // there because the checks below are skipped.
  if (table_.Password.empty()) return false;
  // Remembers who opened the files, so that a table already in use stays open after the check.
  const bool opened_here = table_.DataFile == nullptr;
  if (opened_here) {
    try {
      if (!OpenFiles(false)) return false;
    } catch (const std::exception&) {
      CloseFiles();
      return false;
    }
  }
  bool ok = true;
  if (table_.Header.Encrypted != 0) {
    std::vector<uint8_t> scratch(static_cast<size_t>(table_.Layout.RecordBufferSize()), 0);
    const uint32_t start = base::GetTickCount();
    // Encrypts and decrypts a scratch record until password_check_millis_ have passed, at least
    // once. The outcome does not affect the result, so a failed decryption is ignored. The
    // unsigned subtraction survives a wrap of the tick count: from 4294967290 to 10 it gives 16.
    do {
      engine::ChangeBufferEncryption(scratch.data(), table_.Layout.DataSize, table_.Layout.CrcOffset,
                                     table_.Password, true);
      try {
        engine::ChangeBufferEncryption(scratch.data(), table_.Layout.DataSize, table_.Layout.CrcOffset,
                                       table_.Password, false);
      } catch (const std::exception&) {
      }
    } while (base::GetTickCount() - start < password_check_millis_);
    // The first record decides: decryption that throws means the password does not fit. A failed
    // read of that record also counts as a mismatch.
    if (table_.Header.RecordCount > 0) {
      try {
        std::vector<uint8_t> rec = ReadAt(*table_.DataFile, table_.Layout.HeaderLength, table_.Layout.RecordSize);
        engine::ChangeBufferEncryption(rec.data(), table_.Layout.DataSize, table_.Layout.CrcOffset, table_.Password,
                                       false);
      } catch (const std::exception&) {
        ok = false;
      }
    }
  }
  if (opened_here) CloseFiles();
  return ok;
}

bool TSoloDataManager::IsTableEncrypted() {
  TManagerLock l(*this);
  if (opened_) return table_.Header.Encrypted != 0;
  bool encrypted = false;
  try {
    if (OpenFiles(false)) encrypted = table_.Header.Encrypted != 0;
  } catch (const std::exception&) {
  }
  // Reached only when the table was not open on entry, so closing takes nothing from a user of the
  // table. It also follows a failed open, in which case the answer is false.
  CloseFiles();
  return encrypted;
}

int32_t TSoloDataManager::InternalGetFieldNo(const std::string& field_name,
                                             bool raise_if_missing) const {
  // The record id has no entry in Fields and is reported as -1, ahead of any field of the same
  // name. Other fields give their position from 0, and -2 means not found, so callers must not
  // treat every negative value as missing.
  if (base::SameText(field_name, table_.Header.RecordIdFieldName)) return -1;
  for (size_t i = 0; i < table_.Fields.size(); ++i)
    if (base::SameText(table_.Fields[i].FieldName, field_name)) return static_cast<int32_t>(i);
  if (raise_if_missing)
    throw base::Exception("Error in TSoloDataManager.InternalGetFieldNo - field \"" + field_name +
                          "\" not found!");
  return -2;
}

}  // namespace engine
