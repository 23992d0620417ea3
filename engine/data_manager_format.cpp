// The table manager's side of the ".dat" format: reading and writing the
// headers, flushing, record encryption and the password check.
#include <cstring>

#include "engine/data_manager.h"
#include "engine/database_manager.h"
#include "engine/engine_utils.h"
#include "engine/record_crypto.h"
#include "platform/base/datetime.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

// The read moves the file's one position, so code that reads or writes in sequence must set it
// again afterwards. count must not be negative: the cast to size_t would turn it into a huge
// allocation.
std::vector<uint8_t> ReadAt(storage::TAbstractFile& f, int64_t offset, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  f.SetPosition(offset);
  f.ReadBuffer(bytes.data(), count);
  return bytes;
}

// Versions up to 1.11 were never written; 4.49 to 4.499 neither, and their
// layout is ambiguous.
bool RefusedVersion(double v) {
  // The range test is negated rather than split in two so that a NaN, for which both comparisons
  // are false, is refused as well. Both ends of the gap are refused, and so is 1.11 itself.
  return !(v > 1.11 && v <= internalCurrentVersion) || (v >= 4.49 && v <= 4.499);
}

}  // namespace

void TSoloDataManager::OpenTable() {
  TManagerLock l(*this);
  const std::string damaged =
      "Error in TSoloDataManager.OpenTable - damaged header in file " + FileName(".dat");
  const int64_t size = data_file_->GetSize();
  // A file shorter than the newest header yields a short head instead of a read past its end; the
  // parser is given the real length along with the message for a damaged file.
  const std::vector<uint8_t> head =
      ReadAt(*data_file_, 0, std::min<int64_t>(size, kCurrentHeaderSize));
  double version = DetectTableVersion(head, size);
  TableHeaderType h;
  // The detected version chooses the layout to parse with, so it is tested before parsing. The
  // version stored in the header then replaces it and is tested in turn, and a refusal at either
  // point ends in the same exception.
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
  // These counts come straight from the file and must be checked before they size a read. With a
  // 100-byte header and 50-byte field headers, 3 fields need a file of at least 250 bytes.
  // field_size is 64 bits wide, so the product is too.
  if (h.FieldCount < 0 || h.RecordCount < 0 || header_size + h.FieldCount * field_size > size)
    throw base::Exception(damaged);
  const std::vector<uint8_t> block = ReadAt(*data_file_, header_size, h.FieldCount * field_size);
  fields_.clear();
  has_blob_fields_ = false;
  for (int32_t i = 0; i < h.FieldCount; ++i) {
    fields_.push_back(ParseFieldHeader(block.data() + i * field_size,
                                       static_cast<size_t>(field_size), version, damaged));
    if (IsBlobFieldType(fields_.back().FieldType)) has_blob_fields_ = true;
  }
  // header_ and layout_ must both be in place before the length checks below, because
  // ExpectedDataLength works from these two members and not from the local h.
  header_ = h;
  layout_ = ComputeLayout(fields_, version, damaged);
  // Records reach the file before the header counts them: a file shorter
  // than its header says is damaged, not merely interrupted.
  if (size < ExpectedDataLength()) throw base::Exception(damaged);
  CurEncrypted = h.Encrypted != 0;
  CurBLOBCompression = h.BlobCompression;
  // A read-only open never writes: a longer file is left as it is.
  if (!read_only_ && size > ExpectedDataLength()) data_file_->SetSize(ExpectedDataLength());
}

// Parses the copy on disk using the version held in memory, and fills the caller's struct.
// FlushBuffers relies on header_ staying untouched so that it can compare the two.
void TSoloDataManager::ReadTableHeader(TableHeaderType& header) {
  TManagerLock l(*this);
  const size_t n = TableHeaderSize(header_.Version);
  const std::vector<uint8_t> bytes = ReadAt(*data_file_, 0, static_cast<int64_t>(n));
  const double version = header_.Version;
  header = ParseTableHeader(bytes.data(), bytes.size(), version,
                            "Error in TSoloDataManager.ReadTableHeader - short header");
}

void TSoloDataManager::SaveTableHeaders() {
  TManagerLock l(*this);
  const std::vector<uint8_t> image = TableHeadersImage(header_, fields_);
  data_file_->SetPosition(0);
  if (!UsesOldHeader(header_.Version)) {
    data_file_->WriteBuffer(image.data(), static_cast<int64_t>(image.size()));
    return;
  }
  // The old layout's four bytes at 36 are never touched.
  data_file_->WriteBuffer(image.data(), 36);
  data_file_->SetPosition(40);
  // Offsets in the image equal offsets in the file. A 500-byte image goes out as bytes 0 to 35 and
  // then 460 bytes from offset 40.
  data_file_->WriteBuffer(image.data() + 40, static_cast<int64_t>(image.size()) - 40);
}

int64_t TSoloDataManager::ExpectedDataLength() const {
  // Records count from 0, so the offset of record number RecordCount is the first byte after the
  // last record. For an empty table it is where record 0 would start.
  return layout_.RecordOffset(header_.RecordCount);
}

void TSoloDataManager::SetDataLength() {
  // Works in both directions: it cuts a file that is too long and extends one that is too short,
  // whereas OpenTable refuses the short one.
  if (data_file_->GetSize() != ExpectedDataLength()) data_file_->SetSize(ExpectedDataLength());
}

void TSoloDataManager::FlushFilesToDisk() {
  for (storage::TAbstractFile* f : {data_file_, blob_data_file_, blob_map_file_})
    if (f != nullptr) f->Flush();
}

// Records reach the file before the header counts them, so a crash at any
// point leaves a header that describes only records that were written.
void TSoloDataManager::FlushBuffers() {
  // The methods called below take the same lock again, so TManagerLock has to allow nested use by
  // one thread.
  TManagerLock l(*this);
  if (read_only_ || data_file_ == nullptr) return;
  TableHeaderType on_disk;
  ReadTableHeader(on_disk);
  // Equal change counters mean there is nothing to write, and the queue is left alone too. A
  // change to the table must therefore move header_.ChangeCounter, or this method will pass it
  // over.
  if (on_disk.ChangeCounter == header_.ChangeCounter) return;
  if (write_log_) write_log_->FlushBuffers();
  if (has_blob_fields_) SaveBLOBHeaders(false);
  SaveTableHeaders();
  SetDataLength();
  FlushFilesToDisk();
}

void TSoloDataManager::CheckAutoFlush() {
  TManagerLock l(*this);
  if (!auto_flush_ || read_only_ || !write_log_) return;
  // The write log alone decides whether there is work here. Unlike FlushBuffers, this path
  // compares no change counters and does not call FlushFilesToDisk.
  if (!write_log_->NeedFlush()) return;
  SaveTableHeaders();
  SetDataLength();
  if (has_blob_fields_) SaveBLOBHeaders(false);
}

void TSoloDataManager::EnableAutoFlush(bool check) {
  auto_flush_ = true;
  if (check) CheckAutoFlush();
}

void TSoloDataManager::ChangeBufferEncryption(uint8_t* record, bool encrypt) {
  TManagerLock l(*this);
  // Works in place on the caller's buffer. The engine:: prefix is needed to reach the free
  // function, since the plain name would find this method.
  engine::ChangeBufferEncryption(record, layout_.DataSize, layout_.CrcOffset, password_, encrypt);
}

// An empty password fails even on a plain table, while a plain table accepts any other password.
// For an encrypted table the test is whether record 0 decrypts without an exception.
bool TSoloDataManager::CheckPassword() {
  TManagerLock l(*this);
  if (password_.empty()) return false;
  // Remembers who opened the files, so that a table already in use is not closed by the check.
  const bool opened_here = data_file_ == nullptr;
  if (opened_here) {
    try {
      if (!OpenFiles(false)) return false;
    } catch (const std::exception&) {
      CloseFiles();
      return false;
    }
  }
  bool ok = true;
  if (header_.Encrypted != 0) {
    std::vector<uint8_t> scratch(static_cast<size_t>(layout_.RecordBufferSize()), 0);
    // The unsigned difference in the loop stays right when the tick count wraps: from 0xFFFFFFF0
    // to 0x10 it gives 32.
    const uint32_t start = base::GetTickCount();
    // Keeps working on a scratch record until PasswordCheckMillis have passed, which sets a
    // minimum time for checking an encrypted table. The outcome of these rounds does not touch ok.
    do {
      engine::ChangeBufferEncryption(scratch.data(), layout_.DataSize, layout_.CrcOffset,
                                     password_, true);
      try {
        engine::ChangeBufferEncryption(scratch.data(), layout_.DataSize, layout_.CrcOffset,
                                       password_, false);
      } catch (const std::exception&) {
      }
    } while (base::GetTickCount() - start < PasswordCheckMillis);
    // An encrypted table without records has nothing to test the password against, so ok stays
    // true.
    if (header_.RecordCount > 0) {
      try {
        std::vector<uint8_t> rec = ReadAt(*data_file_, layout_.HeaderLength, layout_.RecordSize);
        engine::ChangeBufferEncryption(rec.data(), layout_.DataSize, layout_.CrcOffset, password_,
                                       false);
      } catch (const std::exception&) {
        // A failed read of the record lands here as well and counts as a wrong password.
        ok = false;
      }
    }
  }
  if (opened_here) CloseFiles();
  return ok;
}

// Opens the files just long enough to see the header if the table is not open. False can also mean
// that the files could not be opened.
bool TSoloDataManager::IsTableEncrypted() {
  TManagerLock l(*this);
  if (opened_) return header_.Encrypted != 0;
  bool encrypted = false;
  try {
    if (OpenFiles(false)) encrypted = header_.Encrypted != 0;
  } catch (const std::exception&) {
  }
  CloseFiles();
  return encrypted;
}

void TSoloDataManager::ConvertToCurrentTable() {
  TManagerLock l(*this);
  if (read_only_)
    throw base::Exception(
        "Error in TSoloDataManager.ConvertToCurrentTable - table is in ReadOnly mode!");
  throw base::Exception("Error in TSoloDataManager.ConvertToCurrentTable - tables of version " +
                        VersionText(header_.Version) + " cannot be converted here");
}

int32_t TSoloDataManager::InternalGetFieldNo(const std::string& field_name,
                                             bool raise_if_missing) const {
  // The record ID name is tested first and so wins over a field of the same name. Callers must
  // tell -1 (record ID) from -2 (not found); 0 and up are indexes into fields_.
  if (base::SameText(field_name, header_.RecordIdFieldName)) return -1;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (base::SameText(fields_[i].FieldName, field_name)) return static_cast<int32_t>(i);
  if (raise_if_missing)
    throw base::Exception("Error in TSoloDataManager.InternalGetFieldNo - field \"" + field_name +
                          "\" not found!");
  return -2;
}

}  // namespace engine
