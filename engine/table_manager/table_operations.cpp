// Creating, deleting, renaming and saving a table: the table manager's
// operations on whole tables.
#include <algorithm>

#include "engine/database/database_manager.h"
#include "engine/table_manager/data_manager.h"
#include "engine/table_manager/generated_names.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

constexpr const char* kTableExts[] = {".bdf", ".bif", ".idx", ".dat"};

// Declared Size counts only for strings, wide strings and ftBytes: an ftString of Size 20 gives
// 21, ftBytes of 20 gives 20, while ftInteger gives 4 whatever its Size.
int32_t StoredSize(const TFieldDef& f) {
  auto sized = [&f](int32_t extra, const char* what) {
    // Tested before extra is added; otherwise a string of Size 0 would pass as 1 byte.
    if (f.Size < 1)
      base::RaiseError("TSoloDataManager", "CreateTable", std::string("illegal ") + what + " size !");
    return f.Size + extra;
  };
  switch (f.DataType) {
    case ftString:
      return sized(1, "string");
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
    case ftAutoInc:
      return 4;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftLargeint:
      return 8;
    case ftBytes:
      return sized(0, "ftBytes");
    case ftWideString:
      return sized(2, "wide string");
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
      return 0;
    default:
      base::RaiseError("TSoloDataManager", "CreateTable", "Unsupported DB type!");
  }
}

}  // namespace

// Splits the definitions in two: the first ftAutoInc field becomes the record id and goes to the
// header, the rest go to table_.Fields. They are appended, so that list must be empty on entry.
void TSoloDataManager::BuildFieldHeaders(const std::vector<TFieldDef>& defs) {
  const TFieldDef* id_field = nullptr;
  for (const TFieldDef& f : defs)
    if (f.DataType == ftAutoInc) {
      id_field = &f;
      break;
    }
  if (id_field != nullptr) {
    table_.Header.RecordIdFieldName = id_field->Name.substr(0, 255);
    table_.Header.RecordIdKind = kRecordIdAutoInc;
  } else {
    table_.Header.RecordIdFieldName = AddRandomSuffix("id");
    table_.Header.RecordIdKind = kRecordIdHidden;
  }
  for (const TFieldDef& def : defs) {
    // Compares addresses, which works because def refers into the same vector that id_field points
    // into; a copied def would never match.
    if (&def == id_field) continue;
    if (def.Name.empty())
      throw base::Exception("TSoloDataManager.CreateTable - field name is empty.");
    FieldHeaderType f;
    f.FieldName = def.Name.substr(0, 255);
    // Only one field can be the record id: of two ftAutoInc fields A and B, in that order, A
    // becomes it and B is stored as a plain ftInteger.
    f.FieldType = def.DataType == ftAutoInc ? ftInteger : def.DataType;
    f.FieldSize = StoredSize(def);
    f.Required = def.Required;
    table_.Fields.push_back(f);
    if (IsBlobFieldType(f.FieldType)) table_.HasBLOBFields = true;
  }
  table_.Header.FieldCount = static_cast<int32_t>(table_.Fields.size());
  table_.Layout = ComputeLayout(table_.Fields, table_.Header.Version,
                          "Error in TSoloDataManager.CreateTable - record size too large");
}

// Checks all names before any state or file changes, then builds the headers, writes them out and
// leaves the table closed. Field sizes are checked later, in BuildFieldHeaders, but still before
// OpenFiles runs.
void TSoloDataManager::CreateTable(const std::vector<TFieldDef>& field_defs,
                                   const std::vector<TIndexDef>& index_defs, bool auto_indexes,
                                   int32_t cache_size) {
  TManagerLock l(*this);
  // ConvertToCurrentTable names a string field's index "@@" plus the field name, so 253 characters
  // grow to 255 there.
  auto name_check = [](const std::string& name, const char* what, const char* what_cap) {
    if (name.size() > 253)
      throw base::Exception(std::string(what_cap) + " name must have <= 253 chars. Please "
                            "shorten " + what + " name " + base::Quoted(name));
  };
  for (const TFieldDef& f : field_defs) name_check(f.Name, "field", "Field");
  for (const TIndexDef& ix : index_defs) {
    name_check(ix.Name, "index", "Index");
    if (ix.Name.empty())
      throw base::Exception("Index name cannot be not blank. Please set non-blank index name.");
  }
  const char* kInvalidTail =
      ". Make sure that the name doen't contain a period (.),bracket ([]) leading or trailing "
      "space, or non-printable character such as a carriage return";
  for (const TFieldDef& f : field_defs)
    if (!IsValidName(f.Name)) throw base::Exception("Invalid field name " + base::Quoted(f.Name) + kInvalidTail);
  for (const TIndexDef& ix : index_defs)
    if (!IsValidName(ix.Name)) throw base::Exception("Invalid index name " + base::Quoted(ix.Name) + kInvalidTail);
  cache_size_ = cache_size;
  opened_ = false;
  InitTableInfo();
  BuildFieldHeaders(field_defs);
  OpenFiles(true);
  SaveTableHeaders();
  if (!table_.HasBLOBFields) {
    // Loops over the addresses of the pointers so that the members of table_ themselves become
    // null; FlushFilesToDisk and CloseFiles run later on the same table_ and must not find closed
    // files there.
    for (storage::TAbstractFile** f : {&table_.BlobMapFile, &table_.BlobDataFile}) {
      database_manager_->CloseFile(*f);
      *f = nullptr;
    }
    database_manager_->DeleteFile(FileName(".bdf"), store_mode_);
    database_manager_->DeleteFile(FileName(".bif"), store_mode_);
  } else {
    blob_.FileHeader().BlobFieldCount = static_cast<int32_t>(
        std::count_if(table_.Fields.begin(), table_.Fields.end(),
                      [](const FieldHeaderType& f) { return IsBlobFieldType(f.FieldType); }));
    SaveBLOBHeaders(true);
  }
  CreateAutoIndexes(auto_indexes);
  // Definitions named with a leading '@' are skipped without an error, even when auto_indexes is
  // false.
  for (const TIndexDef& ix : index_defs)
    if (ix.Name[0] != '@')
      AddIndex(ix.Name, ix.Fields, ix.Options, ix.DescFields, ix.CaseInsFields, true);
  SaveIndexesToDisk();
  FlushFilesToDisk();
  CloseFiles();
  indexes_.Clear();
  table_.Fields.clear();
}

// A missing file is no error, since a table without BLOB fields has no .bdf or .bif. The first
// failed delete throws and leaves the remaining files in place.
void TSoloDataManager::DeleteTable() {
  TManagerLock l(*this);
  for (const char* ext : kTableExts) {
    const std::string name = FileName(ext);
    if (database_manager_->FileExists(name, store_mode_) &&
        !database_manager_->DeleteFile(name, store_mode_))
      throw base::Exception("Error in TSoloDataManager.DeleteTable - " + name +
                            " file cannot be deleted.");
  }
}

void TSoloDataManager::RenameTable(const std::string& new_name) {
  TManagerLock l(*this);
  if (!IsValidTableName(new_name))
    throw base::Exception("Error in TSoloDataManager.RenameTable - invalid table name " +
                          base::Quoted(new_name));
  for (const char* ext : kTableExts) {
    const std::string old_file = FileName(ext), new_file = new_name + ext;
    // When both names match, the file found under the new name is the table's own and must not be
    // deleted as if it belonged to another table.
    const bool other = !base::SameText(old_file, new_file) &&
                       database_manager_->FileExists(new_file, store_mode_);
    const bool old_exists = database_manager_->FileExists(old_file, store_mode_);
    // A table renamed onto another replaces all of that table's files,
    // also the BLOB files it has no counterpart for.
    if (other && !database_manager_->DeleteFile(new_file, store_mode_))
      throw base::Exception("Error in TSoloDataManager.RenameTable - " + old_file +
                            " file cannot be overwritten");
    if (old_exists && !database_manager_->RenameFile(old_file, new_file, store_mode_))
      throw base::Exception("Error in TSoloDataManager.RenameTable - " + old_file +
                            " file cannot be renamed.");
  }
  // Changed only after the loop, which still needs FileName to give the old names.
  table_.TableName = new_name;
}

// Buffered changes and stale indexes are dealt with before SaveFile is called on the files. The
// BLOB files are named only when the table has them, as CreateTable deletes them otherwise.
void TSoloDataManager::SaveTable() {
  TManagerLock l(*this);
  FlushBuffers();
  SaveIndexesIfStale();
  if (table_.HasBLOBFields) {
    database_manager_->SaveFile(FileName(".bdf"));
    database_manager_->SaveFile(FileName(".bif"));
  }
  database_manager_->SaveFile(FileName(".idx"));
  database_manager_->SaveFile(FileName(".dat"));
}

}  // namespace engine
