/*
 * Implements the flag array and the two growing integer arrays. In the growing ones the rule holds
 * the count and decides the capacity, and the vectors are sized to the capacity, so Count() and
 * not the vector size bounds the live elements. The sorted array keeps keys and values in parallel
 * vectors that must shift together, and its binary searches need the keys ascending.
 */
#include "engine/table_files/int_arrays.h"

#include <algorithm>

#include "platform/base/exception.h"

namespace engine {

void TBitsArray::Fill(bool value) { std::fill(bits_.begin(), bits_.end(), value ? 1 : 0); }

void TBitsArray::Invert() {
  for (uint8_t& b : bits_) b = b == 0 ? 1 : 0;
}

void TBitsArray::AndWith(const TBitsArray& other) {
  for (size_t i = 0; i < bits_.size(); ++i) bits_[i] &= other.bits_[i];
}

void TBitsArray::OrWith(const TBitsArray& other) {
  for (size_t i = 0; i < bits_.size(); ++i) bits_[i] |= other.bits_[i];
}

TSlIntArray::TSlIntArray(int32_t count, int32_t step, int32_t max_step)
    : rule_(step, step, max_step) {
  SetCount(count);
}

// With a step of 10 and a maximum of 100, going from 0 to 1 doubles the step and gives 20 slots;
// reaching 21 gives 60. Slots behind the count keep old values, so raising the count again within
// the capacity does not yield zeros.
void TSlIntArray::SetCount(int32_t n) {
  const int32_t cap = rule_.Apply(n);
  if (cap == 0) {
    items_.clear();
    items_.shrink_to_fit();
  } else if (static_cast<size_t>(cap) != items_.size()) {
    items_.resize(static_cast<size_t>(cap), 0);
  }
}

void TSlIntArray::Add(int32_t value) {
  SetCount(Count() + 1);
  items_[static_cast<size_t>(Count() - 1)] = value;
}

void TSlIntArray::Insert(int32_t index, int32_t value) {
  SetCount(Count() + 1);
  const int32_t last = Count() - 1;
  if (index < last) {
    std::copy_backward(items_.begin() + index, items_.begin() + last, items_.begin() + last + 1);
    items_[static_cast<size_t>(index)] = value;
  } else {
    items_[static_cast<size_t>(last)] = value;
  }
}

void TSlIntArray::Delete(int32_t index) {
  const int32_t last = Count() - 1;
  if (index < last)
    std::copy(items_.begin() + index + 1, items_.begin() + last + 1, items_.begin() + index);
  // Only the count drops; the storage stays until a later SetCount cuts it. The array must not be
  // empty.
  rule_.Count = last;
}

void TSlIntArray::Move(int32_t from, int32_t to) {
  if (from == to) return;
  auto at = [this](int32_t i) { return items_.begin() + i; };
  if (from - to == 1 || to - from == 1) {
    std::swap(items_[static_cast<size_t>(from)], items_[static_cast<size_t>(to)]);
  } else if (from > to) {
    // Moving 3 to 1 turns A B C D into A D B C.
    std::rotate(at(to), at(from), at(from + 1));
  } else {
    // Moving 0 to 3 turns A B C D into B C A D: the element at to stays behind the moved one.
    std::rotate(at(from), at(from + 1), at(to));
  }
}

void TSlIntArray::CopyRange(TSlIntArray& dest, int32_t start, int32_t n) const {
  if (Count() == 0 || n <= 0) return;
  // Writes from the start of dest without growing it or changing its count, so dest must already
  // have n slots.
  std::copy(items_.begin() + start, items_.begin() + start + n, dest.items_.begin());
}

TSlSortedIntArray::TSlSortedIntArray(int32_t count) : rule_(1000, 1000, 10000) {
  SetCount(count);
}

void TSlSortedIntArray::SetCount(int32_t n) {
  const size_t cap = static_cast<size_t>(rule_.Apply(n));
  keys_.resize(cap, 0);
  values_.resize(cap, 0);
}

int32_t TSlSortedIntArray::FindPosition(int32_t key) const {
  const auto begin = keys_.begin(), end = keys_.begin() + Count();
  // The search ends at Count(), since spare slots behind it hold no valid keys. In 3 5 5 9, key 5
  // gives 1, 6 gives 3 and 10 gives 4.
  const auto it = std::lower_bound(begin, end, key);
  return static_cast<int32_t>(it - begin);
}

int32_t TSlSortedIntArray::IndexOf(int32_t key) const {
  const int32_t p = FindPosition(key);
  return p < Count() && Key(p) == key ? p : -1;
}

int32_t TSlSortedIntArray::ValueOf(int32_t key) const {
  const int32_t p = IndexOf(key);
  return p < 0 ? -1 : Value(p);
}

// Does not check the order: the caller must pass a position that keeps the keys ascending, as Add
// does.
void TSlSortedIntArray::InsertAt(int32_t index, int32_t key, int32_t value) {
  SetCount(Count() + 1);
  const int32_t last = Count() - 1;
  if (index > last) index = last;
  std::copy_backward(keys_.begin() + index, keys_.begin() + last, keys_.begin() + last + 1);
  std::copy_backward(values_.begin() + index, values_.begin() + last, values_.begin() + last + 1);
  keys_[static_cast<size_t>(index)] = key;
  values_[static_cast<size_t>(index)] = value;
}

void TSlSortedIntArray::DeleteAt(int32_t index) {
  const int32_t last = Count() - 1;
  if (index < last) {
    std::copy(keys_.begin() + index + 1, keys_.begin() + last + 1, keys_.begin() + index);
    std::copy(values_.begin() + index + 1, values_.begin() + last + 1, values_.begin() + index);
  }
  rule_.Count = last;
}

void TSlSortedIntArray::Add(int32_t key, int32_t value) {
  if (Count() == 0) return InsertAt(0, key, value);
  if (Count() == 1) return InsertAt(Key(0) <= key ? 1 : 0, key, value);
  InsertAt(FindPosition(key), key, value);
}

// Among equal keys the first is removed, because IndexOf answers the lowest position.
void TSlSortedIntArray::Delete(int32_t key) {
  if (Count() == 0) throw base::Exception("TSlSortedIntArray.Delete - no elements in array!");
  const int32_t i = IndexOf(key);
  if (i < 0)
    throw base::Exception("TSlSortedIntArray.Delete - element not found, key = " +
                          std::to_string(key) + ", itemCount = " + std::to_string(Count()) + "!");
  DeleteAt(i);
}

}  // namespace engine
