// Building index arrays by sorting the records from the page cache, the
// rebuilds, temporary indexes and the small-table upkeep throttle.
#include <utility>
#include <vector>

#include "engine/data_manager.h"
#include "engine/dataset_link.h"
#include "engine/engine_utils.h"
#include "engine/record_page_lock.h"
#include "platform/base/exception.h"

namespace engine {

void TSoloDataManager::ReportBuildProgress(double percent, bool start, bool finish) {
  for (TSoloDatasetBase* ds : datasets_) ds->BuildIndexesProgress(percent, start, finish);
}

void TSoloDataManager::AddTemporaryIndex(const std::string& fields, const std::string& desc_fields,
                                         const std::string& case_ins_fields,
                                         std::string& index_name) {
  TManagerLock l(*this);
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

// The valid flag is set only once the array is whole and sorted: a failed
// sort leaves the index to be built again on its next use.
void TSoloDataManager::BuildIndex(int32_t index_no, int32_t index_total) {
  TManagerLock l(*this);
  if (index_no < 0 || index_no >= IndexCount())
    throw base::Exception("TSoloDataManager.BuildIndex - invalid index number " +
                          std::to_string(index_no));
  if (IndexValid(index_no)) return;
  TSlIntArray& a = IndexArray(index_no);
  const int32_t n = header_.RecordCount;
  a.SetCount(n);
  if (n > 0) {
    for (int32_t k = 0; k < n; ++k) a[k] = k;
    if (index_total == 1) ReportBuildProgress(0, true, false);
    SortIndex(index_no, index_total);
    if (index_total == 1) ReportBuildProgress(100, false, true);
  }
  index_valid_[static_cast<size_t>(index_no)] = 1;
}

// Quicksort with the whole array as the bound of both scans and an explicit
// stack of ranges (no recursion depth to run out of). A range that makes no
// progress means the keys are not ordered consistently.
void TSoloDataManager::SortIndex(int32_t index_no, int32_t index_total) {
  TSlIntArray& a = IndexArray(index_no);
  const IndexHeaderType& def = Index(index_no);
  TSlRecordsArray& cache = Records();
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
      ReportBuildProgress(index_total == 1 ? share * 100 : (index_no + share) / index_total * 100,
                          false, false);
    }
  }
}

void TSoloDataManager::RebuildAllIndexes() {
  TManagerLock l(*this);
  ReportBuildProgress(0, true, false);
  for (int32_t i = 0; i < IndexCount(); ++i) {
    index_valid_[static_cast<size_t>(i)] = 0;
    BuildIndex(i, IndexCount());
    ReportBuildProgress((i + 1) * 100.0 / IndexCount(), false, false);
  }
  ReportBuildProgress(100, false, true);
}

void TSoloDataManager::BuildMissingIndexes() {
  TManagerLock l(*this);
  for (int32_t i = 0; i < IndexCount(); ++i) BuildIndex(i, 1);
}

void TSoloDataManager::InvalidateIndexes() {
  for (uint8_t& v : index_valid_) v = 0;
}

bool TSoloDataManager::IndexUpkeepAllowed() {
  TManagerLock l(*this);
  if (header_.RecordCount > UpkeepRecordLimit) return true;
  const uint32_t t = UpkeepClock();
  bool allowed;
  if (static_cast<int32_t>(t - upkeep_tick_) >= static_cast<int32_t>(UpkeepInterval)) {
    upkeep_count_ = 0;
    allowed = true;
  } else {
    ++upkeep_count_;
    allowed = upkeep_count_ <= UpkeepBurst;
  }
  upkeep_tick_ = t;
  return allowed;
}

}  // namespace engine
