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
#include "engine/table_manager/records_page.h"
#include "engine/table_manager/table_state.h"

namespace engine {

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
                      const uint8_t* key, TKeyOptions options = {});
  // The position of rec_no among order[0 .. count), searched outward from
  // landing (equal keys lie next to each other); -1 when absent.
  static int32_t FindNear(const TSlIntArray& order, int32_t count, int32_t landing,
                          int32_t rec_no);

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
  void Report(double percent, bool start, bool finish) {
    if (progress_) progress_(percent, start, finish);
  }

  const TTableState& table_;
  std::function<TSlRecordsArray&()> records_;
  TIndexProgress progress_;
  std::vector<std::unique_ptr<IndexHeaderType>> defs_;
  std::vector<std::unique_ptr<TSlIntArray>> arrays_;
  std::vector<uint8_t> valid_;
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
