// The table manager's indexes: definitions, the ".idx" file, and the
// locked entry points to its index set.
#include <algorithm>
#include <cstring>

#include "engine/dataset/dataset_link.h"
#include "engine/engine_messages.h"
#include "engine/table_files/index_file.h"
#include "engine/table_manager/data_manager.h"
#include "engine/table_manager/generated_names.h"
#include "engine/tbl_exception.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"
#include "platform/data/defs.h"

namespace engine {

namespace {

[[noreturn]] void IndexError(const std::string& detail) {
  base::RaiseError("TSoloDataManager", "InternalAddIndex", detail);
}

bool InList(const std::string& name, const std::vector<std::string>& list) {
  return std::any_of(list.begin(), list.end(),
                     [&name](const std::string& s) { return base::SameText(s, name); });
}

}  // namespace

void TSoloDataManager::AddIndex(const std::string& index_name, const std::string& fields,
                                TIndexOptions options, const std::string& desc_fields,
                                const std::string& case_ins_fields, bool no_save) {
  TManagerLock l(*this);
  std::vector<std::string> f, d, c;
  data::SplitNames(fields, f);
  data::SplitNames(desc_fields, d);
  data::SplitNames(case_ins_fields, c);
  // The names are looked up without raising, so that an unknown field gives the engine's own
  // message before anything is changed. The record id's -1 passes.
  for (const std::string& name : f)
    if (InternalGetFieldNo(name, false) == -2)
      throw ETblException::CreateFmt(errCannotAddIndexFieldNotFound, {name});
  // The cut comes before the length test, so a name that is too long is an error only under the 20
  // limit; under the 255 limit it is shortened. The duplicate test below then compares the
  // shortened name.
  const std::string name = index_name.substr(0, 255);
  if (name.empty()) IndexError("name is empty.");
  const size_t limit = table_.Header.Version <= 4.49 ? 20 : 255;
  if (name.size() > limit) IndexError("name length > " + std::to_string(limit) + ".");
  if (f.empty()) IndexError("empty field name list");
  for (int32_t i = 0; i < IndexCount(); ++i)
    if (base::SameText(Index(i).IndexName, name)) IndexError("index \"" + name + "\" already exists!");
  auto def = std::make_unique<IndexHeaderType>();
  def->IndexName = name;
  def->Options = options;
  def->FieldCount = static_cast<int32_t>(f.size());
  def->FieldNumbers.resize(f.size());
  // One bit per key field, rounded up to whole bytes: 9 fields take 2 bytes. A set bit means
  // ascending, so every field starts ascending and case sensitive.
  def->AscendingBits.assign((f.size() + 7) / 8, 0xFF);
  def->CaseInsensitiveBits.assign((f.size() + 7) / 8, 0);
  def->CaseInsensitive = (options & ixCaseInsensitive) ? 1 : 0;
  def->Descending = (options & ixDescending) ? 1 : 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const int32_t fno = InternalGetFieldNo(f[i], true);
    def->FieldNumbers[i] = fno;
    // The record id has no entry in Fields to look up, so it skips the type check and keeps the
    // default bits.
    if (fno < 0) continue;
    const TFieldType type = table_.Fields[static_cast<size_t>(fno)].FieldType;
    if (!IsIndexableFieldType(type)) IndexError("unsupported field type!");
    const bool down = (options & ixDescending) || (!d.empty() && InList(f[i], d));
    const bool ci = (options & ixCaseInsensitive) || (!c.empty() && InList(f[i], c));
    // Key field 10, counted from 0, clears bit 2 of byte 1. The position is that within the key,
    // not the field's number in the table.
    if (down) def->AscendingBits[i / 8] &= static_cast<uint8_t>(~(1u << (i % 8)));
    if (ci && (type == ftString || type == ftWideString))
      def->CaseInsensitiveBits[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  }
  // The definition must be in the set before it can be built, and its number is then the last one.
  // Appending also drops the key images, which were made for the earlier definitions.
  indexes_.Append(std::move(def));
  BuildIndex(IndexCount() - 1, 1);
  if (!no_save) SaveIndexesToDisk();
}

// Nothing is saved here: every AddIndex call passes no_save, and LoadIndexesFromDisk writes the
// file once afterwards. A string field called Name gets two indexes, "@@Name" ignoring case and
// "@Name" respecting it.
void TSoloDataManager::CreateAutoIndexes(bool auto_indexes) {
  TManagerLock l(*this);
  AddIndex("@" + table_.Header.RecordIdFieldName, table_.Header.RecordIdFieldName, ixUnique, "", "", true);
  if (!auto_indexes) return;
  for (const FieldHeaderType& f : table_.Fields) {
    if (IsBlobFieldType(f.FieldType) || f.FieldType == ftBytes) continue;
    if (f.FieldType == ftString || f.FieldType == ftWideString)
      AddIndex("@@" + f.FieldName, f.FieldName, ixCaseInsensitive, "", "", true);
    AddIndex("@" + f.FieldName, f.FieldName, 0, "", "", true);
  }
}

// An array read from disk may come from another machine's collation or a
// damaged file: it must be a permutation of all records in key order.
bool TSoloDataManager::IndexArrayInOrder(int32_t i) {
  const TSlIntArray& a = IndexArray(i);
  const int32_t n = table_.Header.RecordCount;
  TBitsArray seen(n);
  for (int32_t k = 0; k < n; ++k) {
    // With n entries, all in range and none repeated, each record appears exactly once. For n = 3,
    // the array 0, 2, 2 fails at its last entry. The range test comes first because the value is
    // then used as a bit number, and later as a record number.
    if (a[k] < 0 || a[k] >= n || seen.GetBit(a[k])) return false;
    seen.SetBit(a[k], true);
  }
  return indexes_.KeysInOrder(i);
}

void TSoloDataManager::LoadIndexesFromDisk() {
  TManagerLock l(*this);
  std::vector<uint8_t> bytes;
  if (table_.IndexFile != nullptr && table_.IndexFile->GetSize() > 0) {
    bytes.resize(static_cast<size_t>(table_.IndexFile->GetSize()));
    table_.IndexFile->SetPosition(0);
    table_.IndexFile->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  TIndexFileContent c = ParseIndexFile(bytes, table_.Header.Version, table_.Header.FieldCount);
  for (const auto& d : c.Definitions)
    for (int32_t fno : d->FieldNumbers)
      if (fno < -1 || fno >= table_.Header.FieldCount) c.Valid = false;
  indexes_.Clear();
  if (!c.Valid) {
    // The definitions read from the file are dropped here. An AutomaticRead below 2 brings back
    // only the record-id index; 2 or more adds the per-field ones.
    CreateAutoIndexes(c.AutomaticRead >= 2);
    RebuildAllIndexes();
    if (!table_.ReadOnly) SaveIndexesToDisk();
    return;
  }
  for (auto& d : c.Definitions) indexes_.Append(std::move(d));
  // An empty table needs no sorting, so its indexes are valid at once. With records, the flags are
  // cleared again below for each array that has to be rebuilt.
  for (int32_t i = 0; i < IndexCount(); ++i) indexes_.SetValid(i, true);
  const int32_t n = table_.Header.RecordCount;
  if (n == 0) return;
  const size_t need = c.ArraysOffset + static_cast<size_t>(IndexCount()) * n * 4;
  // The definitions are still good here, only the arrays are stale or cut short, so they are
  // sorted anew. Three indexes over 1000 records need 12000 bytes after ArraysOffset.
  if (c.ChangeCounter != table_.Header.ChangeCounter || bytes.size() < need) return RebuildAllIndexes();
  for (int32_t i = 0; i < IndexCount(); ++i) {
    std::memcpy(IndexArray(i).Data(), bytes.data() + c.ArraysOffset + size_t(i) * n * 4,
                static_cast<size_t>(n) * 4);
    if (!IndexArrayInOrder(i)) {
      // The flag must be cleared first, because Build returns at once for an index marked valid.
      // The other indexes keep the arrays they loaded.
      indexes_.SetValid(i, false);
      BuildIndex(i, 1);
    }
  }
}

void TSoloDataManager::SaveIndexesToDisk() {
  TManagerLock l(*this);
  std::vector<const IndexHeaderType*> stored;
  std::vector<const TSlIntArray*> arrays;
  for (int32_t i = 0; i < IndexCount(); ++i) {
    // Costs nothing for an index that is already valid. Temporary indexes are built too, but
    // skipped below, so that stored and arrays stay in step.
    if (table_.Header.RecordCount > 0) BuildIndex(i, 1);
    if (Index(i).Temporary()) continue;
    stored.push_back(&Index(i));
    if (table_.Header.RecordCount > 0) arrays.push_back(&IndexArray(i));
  }
  const std::vector<uint8_t> image = IndexFileImage(table_.Header.ChangeCounter, table_.Header.Version,
                                                    stored, arrays, table_.Header.RecordCount);
  if (table_.IndexFile == nullptr || table_.ReadOnly) return;
  // The whole image is written over the old file before it is cut to
  // length: index definitions have no other copy.
  table_.IndexFile->SetPosition(0);
  table_.IndexFile->WriteBuffer(image.data(), static_cast<int64_t>(image.size()));
  if (table_.IndexFile->GetSize() != static_cast<int64_t>(image.size()))
    table_.IndexFile->SetSize(static_cast<int64_t>(image.size()));
}

void TSoloDataManager::SaveIndexesIfStale() {
  TManagerLock l(*this);
  if (table_.IndexFile == nullptr) return;
  // A file too short to hold a header keeps the stamp at -1, which differs from any non-negative
  // change counter and so leads to a save.
  int32_t stamp = -1;
  if (table_.IndexFile->GetSize() >= kIndexFileHeaderSize) {
    table_.IndexFile->SetPosition(0);
    table_.IndexFile->ReadBuffer(&stamp, 4);
  }
  if (stamp != table_.Header.ChangeCounter) SaveIndexesToDisk();
}

void TSoloDataManager::ReportBuildProgress(double percent, bool start, bool finish) {
  // Takes no lock itself, unlike its neighbours, and passes the same figures to each connected
  // dataset.
  for (TSoloDatasetBase* ds : datasets_) ds->BuildIndexesProgress(percent, start, finish);
}

void TSoloDataManager::AddTemporaryIndex(const std::string& fields, const std::string& desc_fields,
                                         const std::string& case_ins_fields,
                                         std::string& index_name) {
  TManagerLock l(*this);
  // The name has at most 11 characters, so it fits even the 20 limit of old versions. If the
  // suffix is already in use, AddIndex raises its "already exists" error; there is no second try.
  index_name = AddRandomSuffix("$_IDX_");
  AddIndex(index_name, fields, 0, desc_fields, case_ins_fields, true);
}

void TSoloDataManager::EnsureIndexBuilt(int32_t index_no) {
  TManagerLock l(*this);
  if (index_no < 0 || index_no >= IndexCount())
    throw base::Exception("TSoloDataManager.EnsureIndexBuilt - invalid index number " +
                          std::to_string(index_no));
  if (!IndexValid(index_no)) BuildIndex(index_no, 1);
}

void TSoloDataManager::BuildIndex(int32_t index_no, int32_t index_total) {
  TManagerLock l(*this);
  indexes_.Build(index_no, index_total);
}

void TSoloDataManager::RebuildAllIndexes() {
  // Every index is invalidated and sorted again, with one progress run from 0 to 100 over the
  // whole set. BuildMissingIndexes leaves valid indexes alone and reports each build separately.
  TManagerLock l(*this);
  indexes_.RebuildAll();
}

void TSoloDataManager::BuildMissingIndexes() {
  TManagerLock l(*this);
  indexes_.BuildMissing();
}

// Asking is not free of effects: for a table at or below the record limit each call updates the
// tick and burst count, so it should be called once per decision.
bool TSoloDataManager::IndexUpkeepAllowed() {
  TManagerLock l(*this);
  return indexes_.UpkeepAllowed();
}

}  // namespace engine
