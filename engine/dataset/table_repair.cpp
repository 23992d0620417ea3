// The repair of one table. Its files take a backup name ("<table>_backup",
// or "<table>_backup<n>" for the first n = 0, 1, ... whose table does not
// exist), a new table of the backup's structure is created under the
// table's name, and every record of the backup is copied into it field by
// field, so that the checks of a post apply to each.
//
// Record ids: a record keeps its id when that is above 0 and not taken by an
// earlier copied record; otherwise it gets the largest id so far + 1.
//
// A record that cannot be written is left out and logged:
//   Error in TSoloTable.RepairTable - error while saving data. Invalid record #<i> + CRLF
// and the backup is then kept, which the log's last line tells:
//   Errors occured while repairing table. Original table is copied as "<backup>"
// Otherwise the backup is deleted. When the backup cannot be opened or the
// new table not made, the backup's files get the table's name again.
#include <algorithm>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "engine/database/database_manager.h"
#include "engine/dataset/dataset_holds.h"
#include "engine/dataset/solo_table.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

constexpr size_t kMaxDefinitionName = 253;

// A field whose value cannot be copied is emptied; the record goes on.
void ClearField(TSoloDataset& ds, data::TField& field) {
  try {
    if (field.IsBlob())
      ds.CreateBlobStream(&field, data::bmWrite).reset();
    else
      field.Clear();
  } catch (const std::exception&) {
  }
}

// The new record holds the stored image of physical record rec_no of
// `from`; each of its fields is assigned again (so a value the field cannot
// take is refused) and each BLOB value copied from the backup's files. A
// field that cannot be copied is emptied and its name answered: its value
// is lost in the new table, so the backup must stay.
std::vector<std::string> CopyFields(TSoloDataManager& from, int32_t rec_no, TSoloDataset& to) {
  std::vector<std::string> failed;
  const std::vector<FieldHeaderType>& fields = from.Fields();
  for (size_t f = 0; f < fields.size(); ++f) {
    data::TField* field = to.FindField(fields[f].FieldName);
    if (field == nullptr || field->FieldKind() != data::fkData ||
        field->DataType() == data::ftAutoInc || to.FieldDefs().IndexOf(field->FieldName()) < 0)
      continue;
    try {
      if (field->IsNull()) continue;
      if (field->IsBlob()) {
        base::TMemoryStream value;
        from.ReadBLOBValue(&value, static_cast<int32_t>(f), rec_no);
        std::unique_ptr<base::TStream> out = to.CreateBlobStream(field, data::bmWrite);
        if (value.Size() > 0) out->CopyFrom(value, 0);
      } else {
        field->SetValue(field->Value());
      }
    } catch (const std::exception&) {
      ClearField(to, *field);
      failed.push_back(field->FieldName());
    }
  }
  return failed;
}

}  // namespace

bool TSoloDataset::InternalRepairTable(std::string& log) {
  if (Active()) throw base::Exception("Error in TSoloDataset.InternalRepairTable - table is opened.");
  if (!Exists())
    throw base::Exception("Error in TSoloDataset.InternalRepairTable - table " +
                          base::Quoted(table_name_) + " does not exist.");
  TFlagHold attach(*this, TDatabaseFlag::dfRepair);
  TDatasetLock lock(*this);
  if (TManagerHold(table_name_, database_manager_)->DatasetCount() > 0)
    throw base::Exception("TSoloDataSet.InternalRepairTable - Table is busy, table " + table_name_);
  log.clear();
  const std::string saved = table_name_;
  TSoloTable backup;
  backup.SetStoreDefs(true);
  backup.SetNames(nullptr, &database_name_, &database_file_name_, &session_name_);
  backup.SetPassword(Password());
  std::string backup_name = saved + "_backup";
  backup.SetTableName(backup_name);
  for (int n = 0; backup.Exists(); ++n) {
    backup_name = saved + "_backup" + base::IntToStr(n);
    backup.SetTableName(backup_name);
  }

  try {
    InternalRenameTable(backup_name);
  } catch (const std::exception&) {
    throw base::Exception("Error in TSoloDataset.RepairTable - can not rename table.");
  }
  // Puts the table's own files back under its name.
  auto restore_name = [&] {
    try {
      if (backup.Active()) backup.Close();
      backup.InternalRenameTable(saved);
    } catch (const std::exception&) {
      // The data stays under the backup name.
    }
    table_name_ = saved;
  };
  try {
    backup.Open();
    backup.DMHandle()->SetRepairing(true);
  } catch (const std::exception&) {
    restore_name();
    throw base::Exception("Error in TSoloDataset.RepairTable - can not open table:" + saved);
  }
  table_name_ = saved;
  TakeStructure(backup);
  try {
    InternalCreateTable();
    Open();
  } catch (const std::exception&) {
    try {
      Close();
    } catch (const std::exception&) {
    }
    restore_name();
    throw base::Exception("Error in TSoloDataset.RepairTable - invalid table structure.");
  }
  const bool result = CopyRecords(backup, log);
  backup.Close();
  if (result)
    backup.DeleteTable();
  else
    log += "Errors occured while repairing table. Original table is copied as " +
           base::Quoted(backup_name);
  Close();
  DoProgress(100);
  return result;
}

// Field and index definitions (automatic indexes left to the new table),
// BLOB settings and encryption of the open backup.
void TSoloDataset::TakeStructure(TSoloDataset& backup) {
  auto_indexes_ = backup.auto_indexes_;
  FieldDefs().Clear();
  for (const data::TFieldDef& d : backup.FieldDefs())
    FieldDefs().Add(d.Name.substr(0, kMaxDefinitionName), d.DataType, d.Size, d.Required);
  IndexDefs().Clear();
  for (const data::TIndexDef& d : backup.IndexDefs()) {
    if (!d.Name.empty() && d.Name[0] == '@') continue;
    data::TIndexDef& def = IndexDefs().Add(d.Name.substr(0, kMaxDefinitionName), d.Fields, d.Options);
    def.DescFields = d.DescFields;
    def.CaseInsFields = d.CaseInsFields;
  }
  TSoloDataManager& m = *backup.DMHandle();
  blob_compression_ = m.CurBLOBCompression();
  blob_block_size_ = m.BlobFileHeader().BlockSize;
  encrypted_ = m.IsTableEncrypted();
  SetPassword(backup.Password());
}

// Copies every record of the open backup, in physical order, into this
// open table; false when a record could not be written. The records are
// read through the backup's table manager, not its cursor: positioning by
// record id would go astray over repeated ids.
bool TSoloDataset::CopyRecords(TSoloDataset& backup, std::string& log) {
  TSoloDataManager& from = *backup.dm_;
  const int32_t total = from.Header().RecordCount;
  std::vector<uint8_t> image(static_cast<size_t>(from.RecordSize()));
  int32_t max_id = 0;
  for (int32_t n = 0; n < total; ++n) {
    try {
      from.ReadRecord(n, image.data());
      max_id = std::max(max_id, backup.RecordIdOf(image.data()));
    } catch (const std::exception&) {
    }
  }
  bool result = true;
  std::set<int32_t> given;
  for (int32_t n = 0; n < total; ++n) {
    DoProgress(100.0 * n / total);
    try {
      from.ReadRecord(n, image.data());
      const int32_t old_id = backup.RecordIdOf(image.data());
      Append();
      uint8_t* rec = GetActiveRecBuf();
      std::memcpy(rec, image.data(), static_cast<size_t>(std::min(RecordSize(), from.RecordSize())));
      for (const std::string& field : CopyFields(from, n, *this)) {
        result = false;
        log += "Error in TSoloTable.RepairTable - field " + field + " of record #" +
               base::IntToStr(n + 1) + " could not be copied\r\n";
      }
      const int32_t id = old_id > 0 && given.count(old_id) == 0 ? old_id : ++max_id;
      SetRecordId(rec, id);
      SetLastRecordId(id);
      Post();
      given.insert(id);
    } catch (const std::exception&) {
      result = false;
      log += "Error in TSoloTable.RepairTable - error while saving data. Invalid record #" +
             base::IntToStr(n + 1) + "\r\n";
      try {
        Cancel();
      } catch (const std::exception&) {
      }
    }
  }
  SetLastRecordId(max_id + 1);
  return result;
}

}  // namespace engine
