// The records FindFirst/FindLast collected for the Filter text, in the
// order of the visible list, and the place of the last one found. A write
// through the dataset marks the list stale; the next FindNext/FindPrior
// collects it anew and keeps its place within the new list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class TFindList {
 public:
  bool Stale() const { return stale_; }
  void MarkStale() { stale_ = true; }
  // Replaces the records; the place stays, cut to -1 .. Count().
  void Take(std::vector<int32_t> records) {
    records_ = std::move(records);
    stale_ = false;
    if (index_ > Count()) index_ = Count();
    if (index_ < -1) index_ = -1;
  }
  int32_t Count() const { return static_cast<int32_t>(records_.size()); }
  int32_t Index() const { return index_; }
  void SetIndex(int32_t index) { index_ = index; }
  int32_t At(int32_t i) const { return records_[static_cast<size_t>(i)]; }

 private:
  std::vector<int32_t> records_;
  int32_t index_ = -1;
  bool stale_ = true;
};

}  // namespace engine
