// Building index arrays by sorting the records from the page cache, the
// key-order search of an array and the small-table upkeep throttle.
#include "engine/table_manager/index_set.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "engine/table_manager/record_page_lock.h"
#include "platform/base/datetime.h"
#include "platform/base/exception.h"
#include "platform/base/memory.h"

namespace engine {

TIndexSet::TIndexSet(const TTableState& table, std::function<TSlRecordsArray&()> records,
                     TIndexProgress progress)
    : table_(table),
      records_(std::move(records)),
      progress_(std::move(progress)),
      upkeep_clock_(base::GetTickCount) {}

// The images go with every change they are not kept in step with: a new
// definition (other key fields), a reopened table, a failed write.
void TIndexSet::Clear() {
  defs_.clear();
  arrays_.clear();
  valid_.clear();
  images_.Reset();
  images_declined_ = false;
}

void TIndexSet::Append(std::unique_ptr<IndexHeaderType> def) {
  defs_.push_back(std::move(def));
  arrays_.push_back(std::make_unique<TSlIntArray>(table_.Header.RecordCount, 1000, 10000));
  valid_.push_back(0);
  images_.Reset();
  images_declined_ = false;
}

void TIndexSet::InvalidateAll() {
  for (uint8_t& v : valid_) v = 0;
  images_.Reset();
}

bool TIndexSet::EnsureImages() {
  const int32_t n = table_.Header.RecordCount;
  if (images_.Valid()) {
    if (images_.Count() == n) return true;
    images_.Reset();  // out of step: never searched so
  }
  if (images_declined_ || n == 0) return false;
  TSlRecordsArray& cache = records_();
  if (cache.LargePages()) return false;
  std::vector<const IndexHeaderType*> defs;
  for (const auto& d : defs_) defs.push_back(d.get());
  // An eighth of the free memory: the images are a help, never a need.
  const uint64_t room = base::AvailablePhysicalMemory() / 8;
  if (!images_.Build(table_.Fields, table_.Layout, defs, n, cache, room)) images_declined_ = true;
  return images_.Valid();
}

TKeyProbe TIndexSet::Probe(const IndexHeaderType& def, int32_t field_count, const uint8_t* key,
                           TKeyOptions options, TKeyImageUse use) {
  TKeyProbe probe(def, field_count, key, options, table_.Fields);
  const bool images = use == TKeyImageUse::kBuild
                          ? EnsureImages()
                          : images_.Valid() && images_.Count() == table_.Header.RecordCount;
  if (images && images_.Covers(def, field_count)) {
    probe.images_ = &images_;
    probe.layout_ = &images_.Layout();
    probe.image_.resize(static_cast<size_t>(images_.ImageSize()));
    images_.MakeImage(key, probe.image_.data());
  } else {
    probe.cache_ = &records_();
    probe.layout_ = &table_.Layout;
  }
  return probe;
}

int32_t TKeyProbe::CompareAt(int32_t rec_no) {
  if (images_ != nullptr) {
    if (rec_no < 0 || rec_no >= images_->Count())
      throw base::Exception("TSoloDataManager.CompareKeys - invalid record number " + std::to_string(rec_no));
    return CompareIndexKeys(image_.data(), images_->At(rec_no), def_, field_count_, *layout_, fields_, options_);
  }
  return CompareIndexKeys(key_, cache_->GetRecordPtr(rec_no), def_, field_count_, *layout_, fields_, options_);
}

int32_t TIndexSet::SearchOrder(const TSlIntArray& order, int32_t n, const IndexHeaderType& def,
                               const uint8_t* key, TKeyOptions options, TKeyImageUse use) {
  TKeyProbe probe = Probe(def, def.FieldCount, key, options, use);
  return SearchKeyOrder(n, [&](int32_t i) { return probe.CompareAt(order[i]); });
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

bool TIndexSet::KeysInOrder(int32_t index_no) {
  const TSlIntArray& a = Array(index_no);
  const IndexHeaderType& def = Def(index_no);
  const int32_t n = a.Count();
  if (EnsureImages() && images_.Covers(def, def.FieldCount) && images_.Count() >= n) {
    for (int32_t k = 1; k < n; ++k)
      if (CompareIndexKeys(images_.At(a[k - 1]), images_.At(a[k]), def, def.FieldCount, images_.Layout(),
                           table_.Fields) > 0)
        return false;
    return true;
  }
  TSlRecordsArray& cache = records_();
  std::vector<uint8_t> prev(static_cast<size_t>(table_.Layout.RecordSize));
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t* cur = cache.GetRecordPtr(a[k]);
    if (k > 0 && CompareKeys(def, prev.data(), cur) > 0) return false;
    std::memcpy(prev.data(), cur, prev.size());
  }
  return true;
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
  // Images of every record: the sort then reads no record again.
  const bool images = EnsureImages() && images_.Covers(def, def.FieldCount) && images_.Count() == a.Count();
  const int32_t last = a.Count() - 1;
  auto sorting_error = [] { throw base::Exception("TSoloDataManager.BuildIndex - Sorting error"); };
  std::vector<std::pair<int32_t, int32_t>> ranges{{0, last}};
  while (!ranges.empty()) {
    const auto [left, right] = ranges.back();
    ranges.pop_back();
    int32_t i = left, j = right;
    const int32_t pivot_rec = a[(left + right) / 2];
    {
      std::optional<TRecordPageLock> page;
      if (!images) page.emplace(cache, pivot_rec);
      const uint8_t* pivot = images ? images_.At(pivot_rec) : cache.GetRecordPtr(pivot_rec);
      auto compare = [&](int32_t rec_no) {
        return images ? CompareIndexKeys(pivot, images_.At(rec_no), def, def.FieldCount, images_.Layout(),
                                         table_.Fields)
                      : CompareKeys(def, pivot, cache.GetRecordPtr(rec_no));
      };
      do {
        while (i < last && compare(a[i]) > 0) ++i;
        while (j > 0 && compare(a[j]) < 0) --j;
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
