// Conversion of tables written by older versions of the format: the ".dat"
// file is written anew in the current layout and the ".idx" file with it.
//
// Records keep their physical order, so the record numbers of the indexes
// and the BLOB map stay valid. Field data, record id and CRC string are
// copied byte for byte (an encrypted record's CRC covers its plain field
// data, which does not change); only their places move: the header and the
// field headers grow, and below version 1.24 the null flags shrink from 8
// bytes to (FieldCount + 7) / 8, which moves the CRC string.
//
// Both new files are written under names of their own first. The old files
// are replaced only when both are complete, so a failure leaves the old
// table as it was.
#include <algorithm>
#include <cstring>

#include "engine/database/database_manager.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"

namespace engine {

namespace {

const char kConvertError[] = "Error in TSoloDataManager.ConvertToCurrentTable - ";

bool IsDateKind(TFieldType t) { return t == ftDateTime || t == ftDate || t == ftTime; }

// The records of a batch are copied through one buffer of about this size.
constexpr int64_t kCopyBytes = 1 << 20;

}  // namespace

void TSoloDataManager::ConvertToCurrentTable() {
  TManagerLock l(*this);
  if (table_.ReadOnly)
    throw base::Exception(std::string(kConvertError) + "table is in ReadOnly mode!");
  const double version = table_.Header.Version;
  if (version < 1.249 && table_.HasBLOBFields)
    throw base::Exception(std::string(kConvertError) +
                          "this table format is not supported, version = " + VersionText(version) +
                          "\nPlease contact the vendor of the table engine to convert it.");
  converting_old_blobs_ = table_.Header.BlobCompression == 1;
  struct ClearFlag {
    bool& flag;
    ~ClearFlag() { flag = false; }
  } clear_flag{converting_old_blobs_};

  if (version < 2.099) {
    for (const FieldHeaderType& f : std::vector<FieldHeaderType>(table_.Fields))
      if (f.FieldType == ftString || f.FieldType == ftWideString)
        AddIndex("@@" + f.FieldName, f.FieldName, ixCaseInsensitive, "", "", true);
    for (int32_t i = 0; i < IndexCount(); ++i) {
      const IndexHeaderType& def = Index(i);
      if (std::any_of(def.FieldNumbers.begin(), def.FieldNumbers.end(), [&](int32_t n) {
            return n >= 0 && IsDateKind(table_.Fields[static_cast<size_t>(n)].FieldType);
          })) {
        indexes_.SetValid(i, false);
        BuildIndex(i, 1);
      }
    }
  }

  TableHeaderType header = table_.Header;
  header.Version = internalCurrentVersion;
  const TRecordLayout old_layout = table_.Layout;
  const TRecordLayout layout =
      ComputeLayout(table_.Fields, header.Version, std::string(kConvertError) + "record too large");
  const std::string dat_tmp = FileName(".dat.cvt"), idx_tmp = FileName(".idx.cvt");
  const std::string dat_old = FileName(".dat.old"), idx_old = FileName(".idx.old");
  for (const std::string& name : {dat_tmp, idx_tmp, dat_old, idx_old})
    if (database_manager_->FileExists(name, store_mode_)) database_manager_->DeleteFile(name, store_mode_);

  storage::TAbstractFile* dat = nullptr;
  storage::TAbstractFile* idx = nullptr;
  storage::TAbstractFile* const saved_idx = table_.IndexFile;
  const TableHeaderType saved_header = table_.Header;
  try {
    dat = database_manager_->OpenFile(dat_tmp, store_mode_, true, true, false);
    const std::vector<uint8_t> head = TableHeadersImage(header, table_.Fields);
    dat->SetPosition(0);
    dat->WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
    const int32_t batch = static_cast<int32_t>(std::max<int64_t>(1, kCopyBytes / old_layout.RecordSize));
    std::vector<uint8_t> in(static_cast<size_t>(batch) * old_layout.RecordSize);
    std::vector<uint8_t> out(static_cast<size_t>(batch) * layout.RecordSize);
    const size_t nulls = static_cast<size_t>(std::min(old_layout.NullSize, layout.NullSize));
    for (int32_t first = 0; first < header.RecordCount; first += batch) {
      const int32_t n = std::min(batch, header.RecordCount - first);
      table_.DataFile->SetPosition(old_layout.RecordOffset(first));
      table_.DataFile->ReadBuffer(in.data(), int64_t(n) * old_layout.RecordSize);
      std::fill(out.begin(), out.end(), 0);
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* from = in.data() + size_t(i) * old_layout.RecordSize;
        uint8_t* to = out.data() + size_t(i) * layout.RecordSize;
        std::memcpy(to, from, static_cast<size_t>(layout.DataSize) + 4);  // data and record id
        std::memcpy(to + layout.NullOffset, from + old_layout.NullOffset, nulls);
        std::memcpy(to + layout.CrcOffset, from + old_layout.CrcOffset, 13);
      }
      dat->WriteBuffer(out.data(), int64_t(n) * layout.RecordSize);
    }
    dat->Flush();

    idx = database_manager_->OpenFile(idx_tmp, store_mode_, true, true, false);
    table_.IndexFile = idx;
    table_.Header.Version = header.Version;
    SaveIndexesToDisk();
    table_.IndexFile = saved_idx;
    table_.Header = saved_header;
    idx->Flush();
    database_manager_->CloseFile(dat);
    dat = nullptr;
    database_manager_->CloseFile(idx);
    idx = nullptr;
  } catch (...) {
    table_.IndexFile = saved_idx;
    table_.Header = saved_header;
    if (dat != nullptr) database_manager_->CloseFile(dat);
    if (idx != nullptr) database_manager_->CloseFile(idx);
    database_manager_->DeleteFile(dat_tmp, store_mode_);
    database_manager_->DeleteFile(idx_tmp, store_mode_);
    throw;
  }

  // The old files step aside before the new ones take their names; a
  // failed step puts back what already moved.
  CloseFiles();
  const bool had_idx = database_manager_->FileExists(FileName(".idx"), store_mode_);
  std::vector<std::pair<std::string, std::string>> done;
  auto move = [&](const std::string& from, const std::string& to) {
    if (!database_manager_->RenameFile(from, to, store_mode_)) {
      for (auto it = done.rbegin(); it != done.rend(); ++it)
        database_manager_->RenameFile(it->second, it->first, store_mode_);
      database_manager_->DeleteFile(dat_tmp, store_mode_);
      database_manager_->DeleteFile(idx_tmp, store_mode_);
      throw base::Exception(std::string(kConvertError) + "cannot rename " + from + " to " + to);
    }
    done.emplace_back(from, to);
  };
  move(FileName(".dat"), dat_old);
  if (had_idx) move(FileName(".idx"), idx_old);
  move(dat_tmp, FileName(".dat"));
  move(idx_tmp, FileName(".idx"));
  database_manager_->DeleteFile(dat_old, store_mode_);
  if (had_idx) database_manager_->DeleteFile(idx_old, store_mode_);
}

}  // namespace engine
