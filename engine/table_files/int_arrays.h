// The engine's plain arrays: one flag per record, a list of 32-bit integers
// (record numbers of an index, a visible-record list), and integer keys in
// ascending order with one value each (page number -> cache slot).
//
// Element accesses by index are not range-checked: callers keep every index
// below Count().
#pragma once

#include <cstdint>
#include <vector>

#include "engine/table_files/growth_rule.h"

namespace engine {

class TBitsArray {
 public:
  explicit TBitsArray(int32_t count = 0) : bits_(static_cast<size_t>(count), 0) {}
  int32_t Count() const { return static_cast<int32_t>(bits_.size()); }
  void SetCount(int32_t count) { bits_.resize(static_cast<size_t>(count), 0); }
  bool GetBit(int32_t i) const { return bits_[static_cast<size_t>(i)] != 0; }
  void SetBit(int32_t i, bool value) { bits_[static_cast<size_t>(i)] = value ? 1 : 0; }
  void Fill(bool value);
  void Invert();
  // Element by element over Count() elements; other has at least as many.
  void AndWith(const TBitsArray& other);
  void OrWith(const TBitsArray& other);

 private:
  std::vector<uint8_t> bits_;
};

class TSlIntArray {
 public:
  TSlIntArray(int32_t count, int32_t step, int32_t max_step);

  int32_t Count() const { return rule_.Count; }
  int32_t Capacity() const { return rule_.Capacity; }
  void SetCount(int32_t n);
  int32_t operator[](int32_t i) const { return items_[static_cast<size_t>(i)]; }
  int32_t& operator[](int32_t i) { return items_[static_cast<size_t>(i)]; }
  int32_t* Data() { return items_.data(); }
  const int32_t* Data() const { return items_.data(); }

  void Add(int32_t value);
  // An index at or past the end appends.
  void Insert(int32_t index, int32_t value);
  void Delete(int32_t index);
  // Repositions one element. Neighbours swap; moving down puts it at
  // to_index; moving up puts it at to_index - 1 (to_index counted with the
  // element still in place).
  void Move(int32_t from_index, int32_t to_index);
  void CopyRange(TSlIntArray& dest, int32_t start_index, int32_t n) const;

 private:
  TGrowthRule rule_;
  std::vector<int32_t> items_;
};

class TSlSortedIntArray {
 public:
  explicit TSlSortedIntArray(int32_t count = 0);

  int32_t Count() const { return rule_.Count; }
  void SetCount(int32_t n);
  int32_t Key(int32_t i) const { return keys_[static_cast<size_t>(i)]; }
  int32_t Value(int32_t i) const { return values_[static_cast<size_t>(i)]; }
  void SetValue(int32_t i, int32_t v) { values_[static_cast<size_t>(i)] = v; }

  // An index holding key, else the index of the first greater key (Count()
  // when all are smaller).
  int32_t FindPosition(int32_t key) const;
  int32_t IndexOf(int32_t key) const;
  int32_t ValueOf(int32_t key) const;
  void InsertAt(int32_t index, int32_t key, int32_t value);
  void DeleteAt(int32_t index);
  // Inserts in order, behind equal keys when only one element is present.
  void Add(int32_t key, int32_t value);
  // Raises "TSlSortedIntArray.Delete - no elements in array!" or "...
  // element not found, key = K, itemCount = N!", also with one element.
  void Delete(int32_t key);

 private:
  TGrowthRule rule_;
  std::vector<int32_t> keys_;
  std::vector<int32_t> values_;
};

}  // namespace engine
