// Building index arrays by sorting the records from the page cache, the
// key-order search of an array and the small-table upkeep throttle.
#include "engine/table_manager/index_set.h"

#include <utility>
#include <vector>

#include "engine/table_manager/record_page_lock.h"
#include "platform/base/datetime.h"
#include "platform/base/exception.h"

namespace engine {

TIndexSet::TIndexSet(const TTableState& table, std::function<TSlRecordsArray&()> records,
                     TIndexProgress progress)
    : table_(table),
      records_(std::move(records)),
      progress_(std::move(progress)),
      upkeep_clock_(base::GetTickCount) {}

void TIndexSet::Clear() {
  defs_.clear();
  arrays_.clear();
  valid_.clear();
}

void TIndexSet::Append(std::unique_ptr<IndexHeaderType> def) {
  defs_.push_back(std::move(def));
  arrays_.push_back(std::make_unique<TSlIntArray>(table_.Header.RecordCount, 1000, 10000));
  valid_.push_back(0);
}

void TIndexSet::InvalidateAll() {
  for (uint8_t& v : valid_) v = 0;
}

int32_t TIndexSet::SearchOrder(const TSlIntArray& order, int32_t n, const IndexHeaderType& def,
                               const uint8_t* key, TKeyOptions options) {
  TSlRecordsArray& cache = records_();
  int32_t lo = 0, hi = n;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = CompareKeys(def, key, cache.GetRecordPtr(order[mid]), options);
    if (c == 0) return mid;
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

int32_t TIndexSet::FindNear(const TSlIntArray& order, int32_t count, int32_t landing,
                            int32_t rec_no) {
  if (landing >= 0 && landing < count && order[landing] == rec_no) return landing;
  for (int32_t j = landing - 1, k = landing + 1; j >= 0 || k < count; --j, ++k) {
    if (j >= 0 && j < count && order[j] == rec_no) return j;
    if (k >= 0 && k < count && order[k] == rec_no) return k;
  }
  return -1;
}

// The valid flag is set only once the array is whole and sorted: a failed
// sort leaves the index to be built again on its next use.
void TIndexSet::Build(int32_t index_no, int32_t index_total) {
  if (index_no < 0 || index_no >= Count())
    throw base::Exception("TSoloDataManager.BuildIndex - invalid index number " +
                          std::to_string(index_no));
  if (Valid(index_no)) return;
  TSlIntArray& a = Array(index_no);
  const int32_t n = table_.Header.RecordCount;
  a.SetCount(n);
  if (n > 0) {
    for (int32_t k = 0; k < n; ++k) a[k] = k;
    if (index_total == 1) Report(0, true, false);
    Sort(index_no, index_total);
    if (index_total == 1) Report(100, false, true);
  }
  SetValid(index_no, true);
}

// Quicksort with the whole array as the bound of both scans and an explicit
// stack of ranges (no recursion depth to run out of). A range that makes no
// progress means the keys are not ordered consistently.
void TIndexSet::Sort(int32_t index_no, int32_t index_total) {
  TSlIntArray& a = Array(index_no);
  const IndexHeaderType& def = Def(index_no);
  TSlRecordsArray& cache = records_();
  const int32_t last = a.Count() - 1;
  auto sorting_error = [] { throw base::Exception("TSoloDataManager.BuildIndex - Sorting error"); };
  std::vector<std::pair<int32_t, int32_t>> ranges{{0, last}};
  while (!ranges.empty()) {
    const auto [left, right] = ranges.back();
    ranges.pop_back();
    int32_t i = left, j = right;
    const int32_t pivot_rec = a[(left + right) / 2];
    {
      TRecordPageLock page(cache, pivot_rec);
      const uint8_t* pivot = cache.GetRecordPtr(pivot_rec);
      do {
        while (i < last && CompareKeys(def, pivot, cache.GetRecordPtr(a[i])) > 0) ++i;
        while (j > 0 && CompareKeys(def, pivot, cache.GetRecordPtr(a[j])) < 0) --j;
        if (i <= j) {
          std::swap(a[i], a[j]);
          ++i;
          --j;
        }
      } while (i <= j);
    }
    // The left part goes on top, so entries before a range taken from the
    // stack are in their final place: the progress is that share.
    if (i < right) {
      if (i <= left) sorting_error();
      ranges.emplace_back(i, right);
    }
    if (left < j) {
      if (j == right) sorting_error();
      ranges.emplace_back(left, j);
    }
    if (last > 0) {
      const double share = static_cast<double>(ranges.empty() ? last : ranges.back().first) / last;
      Report(index_total == 1 ? share * 100 : (index_no + share) / index_total * 100, false,
             false);
    }
  }
}

void TIndexSet::RebuildAll() {
  Report(0, true, false);
  for (int32_t i = 0; i < Count(); ++i) {
    SetValid(i, false);
    Build(i, Count());
    Report((i + 1) * 100.0 / Count(), false, false);
  }
  Report(100, false, true);
}

void TIndexSet::BuildMissing() {
  for (int32_t i = 0; i < Count(); ++i) Build(i, 1);
}

bool TIndexSet::UpkeepAllowed() {
  if (table_.Header.RecordCount > upkeep_record_limit_) return true;
  const uint32_t t = upkeep_clock_();
  bool allowed;
  if (static_cast<int32_t>(t - upkeep_tick_) >= static_cast<int32_t>(upkeep_interval_)) {
    upkeep_count_ = 0;
    allowed = true;
  } else {
    ++upkeep_count_;
    allowed = upkeep_count_ <= upkeep_burst_;
  }
  upkeep_tick_ = t;
  return allowed;
}

}  // namespace engine
