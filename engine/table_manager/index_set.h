// The index set of a table: the definitions, one array of physical record
// numbers per index in key order, a valid flag per index, and the
// small-table upkeep throttle.
//
// Invariant: a valid index holds every record, in the order of
// CompareIndexKeys (tolerant dates). An index not valid may hold fewer
// entries or stale ones; it is built again (sorted from the record page
// cache) before its next use. The set holds no lock: its table manager
// calls it under the manager's lock.
//
// The throttle: in a table of at most UpkeepRecordLimit records, writes
// keep the indexes other than the writer's current one in step only for
// UpkeepBurst writes that follow each other by less than UpkeepInterval
// milliseconds; past that those indexes are left not valid.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/table_files/index_header.h"
#include "engine/table_files/int_arrays.h"
#include "engine/table_files/key_compare.h"
#include "engine/table_manager/key_images.h"
#include "engine/table_manager/records_page.h"
#include "engine/table_manager/table_state.h"

namespace engine {

// The probe of one key search: CompareAt(rec_no) is CompareIndexKeys of
// the key against record rec_no over the first field_count fields of an
// index, read from the key images when they are built, else from the
// record page cache. Valid while its index set is not changed.
class TKeyProbe {
 public:
  int32_t CompareAt(int32_t rec_no);

 private:
  friend class TIndexSet;
  TKeyProbe(const IndexHeaderType& def, int32_t field_count, const uint8_t* key, TKeyOptions options,
            const std::vector<FieldHeaderType>& fields)
      : def_(def), field_count_(field_count), key_(key), options_(options), fields_(fields) {}

  const IndexHeaderType& def_;
  int32_t field_count_;
  const uint8_t* key_;
  TKeyOptions options_;
  const std::vector<FieldHeaderType>& fields_;
  const TRecordLayout* layout_ = nullptr;
  const TKeyImages* images_ = nullptr;
  TSlRecordsArray* cache_ = nullptr;
  std::vector<uint8_t> image_;
};

// Whether a key search may build the key images first (the searches of a
// dataset, which repeat) or reads them only when built (record writes).
enum class TKeyImageUse { kIfBuilt, kBuild };

// Index building progress: percent 0..100, the start and the finish.
using TIndexProgress = std::function<void(double percent, bool start, bool finish)>;

class TIndexSet {
 public:
  // records gives the table's record page cache (made on first use).
  TIndexSet(const TTableState& table, std::function<TSlRecordsArray&()> records,
            TIndexProgress progress);

  void Clear();
  // A new index with an array for the table's records, not yet valid.
  void Append(std::unique_ptr<IndexHeaderType> def);
  int32_t Count() const { return static_cast<int32_t>(defs_.size()); }
  const IndexHeaderType& Def(int32_t i) const { return *defs_[static_cast<size_t>(i)]; }
  TSlIntArray& Array(int32_t i) { return *arrays_[static_cast<size_t>(i)]; }
  bool Valid(int32_t i) const { return valid_[static_cast<size_t>(i)] != 0; }
  void SetValid(int32_t i, bool valid) { valid_[static_cast<size_t>(i)] = valid ? 1 : 0; }
  void InvalidateAll();

  // CompareIndexKeys over all key fields of the index, a the probe.
  int32_t CompareKeys(const IndexHeaderType& def, const uint8_t* a, const uint8_t* b,
                      TKeyOptions options = {}) const {
    return CompareIndexKeys(a, b, def, def.FieldCount, table_.Layout, table_.Fields, options);
  }
  // A position p in 0..n of order (record numbers in the key order of def)
  // such that the key goes before entry p; when entries equal to the key
  // are present, the position of one of them.
  int32_t SearchOrder(const TSlIntArray& order, int32_t n, const IndexHeaderType& def,
                      const uint8_t* key, TKeyOptions options = {},
                      TKeyImageUse use = TKeyImageUse::kIfBuilt);
  TKeyProbe Probe(const IndexHeaderType& def, int32_t field_count, const uint8_t* key,
                  TKeyOptions options, TKeyImageUse use);

  // The record writes, once placed in the indexes (see key_images.h).
  void RecordSet(int32_t rec_no, const uint8_t* record) { images_.Set(rec_no, record); }
  void RecordAppended(const uint8_t* record) { images_.Append(record); }
  void RecordRemoved(int32_t rec_no) { images_.RemoveMovingLast(rec_no); }
  bool KeyImagesBuilt() const { return images_.Valid(); }
  // The position of rec_no among order[0 .. count), searched outward from
  // landing (equal keys lie next to each other); -1 when absent.
  static int32_t FindNear(const TSlIntArray& order, int32_t count, int32_t landing,
                          int32_t rec_no);

  // Whether the array, a permutation of the table's records, lists them in
  // the key order of its index (tolerant dates).
  bool KeysInOrder(int32_t index_no);
  // Builds an index that is not valid; index_total > 1 reports the build as
  // a share of a rebuild of that many indexes.
  void Build(int32_t index_no, int32_t index_total);
  void RebuildAll();
  void BuildMissing();

  // Asked once per record write.
  bool UpkeepAllowed();
  uint32_t UpkeepInterval() const { return upkeep_interval_; }
  int32_t UpkeepBurst() const { return upkeep_burst_; }
  int32_t UpkeepRecordLimit() const { return upkeep_record_limit_; }
  // The millisecond clock of the throttle; tests replace it.
  const std::function<uint32_t()>& UpkeepClock() const { return upkeep_clock_; }
  void SetUpkeepClock(std::function<uint32_t()> clock) { upkeep_clock_ = std::move(clock); }

 private:
  void Sort(int32_t index_no, int32_t index_total);
  // Builds the key images where the record page cache cannot hold the
  // table in its large pages; true when they are built.
  bool EnsureImages();
  void Report(double percent, bool start, bool finish) {
    if (progress_) progress_(percent, start, finish);
  }

  const TTableState& table_;
  std::function<TSlRecordsArray&()> records_;
  TIndexProgress progress_;
  std::vector<std::unique_ptr<IndexHeaderType>> defs_;
  std::vector<std::unique_ptr<TSlIntArray>> arrays_;
  std::vector<uint8_t> valid_;
  TKeyImages images_;
  bool images_declined_ = false;  // too large: not tried again until Clear
  uint32_t upkeep_interval_ = 1000;
  int32_t upkeep_burst_ = 100;
  int32_t upkeep_record_limit_ = 10;
  std::function<uint32_t()> upkeep_clock_;
  uint32_t upkeep_tick_ = 0;
  int32_t upkeep_count_ = 0;
};

// A write that changes records and index arrays: unless it completes, every
// index is marked not valid, since a write that failed part way may leave
// the arrays out of step with the records.
class TIndexWriteScope {
 public:
  explicit TIndexWriteScope(TIndexSet& indexes)
      : indexes_(indexes), exceptions_(std::uncaught_exceptions()) {}
  ~TIndexWriteScope() {
    if (std::uncaught_exceptions() > exceptions_) indexes_.InvalidateAll();
  }
  TIndexWriteScope(const TIndexWriteScope&) = delete;
  TIndexWriteScope& operator=(const TIndexWriteScope&) = delete;

 private:
  TIndexSet& indexes_;
  int exceptions_;
};

}  // namespace engine
