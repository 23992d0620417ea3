// Sub-allocator of the PPMd model: one heap per coded stream.
//
// Heap layout (byte offsets from the heap start; size S = memory MiB x 2^20):
//
//   offset            size               meaning
//   0                 196,608            reserve: cut once into 128 blocks of
//                                        128 units when the two ends meet
//   196,608           up to the top      blocks of units, carved upward
//   top = S/12 x 12   -                  single-unit contexts, carved downward
//
// Memory is handed out in units of 12 bytes in 38 size classes; every class
// keeps a last-in first-out free list whose link lives in the first 4 bytes
// of a free block. A reference is a 32-bit offset into the heap's storage,
// never a pointer, so where the heap runs out does not depend on the machine.
// Reference 0 is null: the storage keeps one unused unit in front of the heap.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace storage {

class TPpmdHeap {
 public:
  static constexpr uint32_t kUnitSize = 12;
  static constexpr int kIndexCount = 38;
  static constexpr uint32_t kReserveSize = 196608;
  static constexpr uint32_t kMaxUnits = 128;

  // false when the storage cannot be had or the heap would not hold the
  // reserve and a start model.
  bool Create(uint32_t size);
  // Lays the heap out afresh: empty free lists, both ends reset, the reserve
  // whole again.
  void Reset();

  uint8_t* Base() { return storage_.get(); }
  const uint8_t* Base() const { return storage_.get(); }

  // Each returns 0 when no memory is left.
  uint32_t AllocContext();
  uint32_t AllocUnits(uint32_t units);
  // Moves a block of `old_units` units to one that holds one unit more,
  // unless both sizes share a class.
  uint32_t ExpandUnits(uint32_t block, uint32_t old_units);
  // Never fails: keeps the block and splits off its tail when the smaller
  // class has no free block to move into.
  uint32_t ShrinkUnits(uint32_t block, uint32_t old_units, uint32_t new_units);
  void FreeUnits(uint32_t block, uint32_t units);

  static uint32_t UnitsOfIndex(int index) { return Tables().index_to_units[index]; }
  static int IndexOfUnits(uint32_t units) { return Tables().units_to_index[units - 1]; }

 private:
  struct TSizeTables {
    uint8_t index_to_units[kIndexCount];
    uint8_t units_to_index[kMaxUnits];
    TSizeTables();
  };
  static const TSizeTables& Tables();

  struct TFreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  uint32_t Next(uint32_t block) const;
  void Push(uint32_t block, int index);
  uint32_t Pop(int index);
  uint32_t AllocUnitsRare(int index);
  void SplitBlock(uint32_t block, int old_index, int new_index);
  void CutReserve();

  std::unique_ptr<uint8_t, TFreeDeleter> storage_;
  uint32_t size_ = 0;
  uint32_t lo_unit_ = 0;
  uint32_t hi_unit_ = 0;
  bool reserve_cut_ = false;
  uint32_t free_list_[kIndexCount] = {};
};

}  // namespace storage
