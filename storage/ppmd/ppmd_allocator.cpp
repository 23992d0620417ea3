/*
 * Hands out blocks of whole units, named by their byte offset from Base(), with 0 meaning none.
 * Free blocks form one list per size class, linked through their own first 4 bytes. AllocContext
 * takes units from the top of the gap between lo_unit_ and hi_unit_, while AllocUnits tries its
 * free list and then the bottom of the gap; after that the reserve and larger free blocks are
 * used. Blocks do not record their size, so callers must pass the right unit count when they
 * resize or free one.
 */
#include "storage/ppmd/ppmd_allocator.h"

namespace storage {

namespace {

// The heap starts one unit into its storage so that no block has offset 0.
constexpr uint32_t kHeapStart = TPpmdHeap::kUnitSize;

uint32_t UnitBytes(uint32_t units) { return units * TPpmdHeap::kUnitSize; }

}  // namespace

TPpmdHeap::TSizeTables::TSizeTables() {
  // 1, 2, 3, 4, 6, 8, 10, 12, 15, 18, 21, 24, then 28 to 128 in steps of 4.
  uint32_t units = 0;
  for (int i = 0; i < kIndexCount; ++i) {
    const uint32_t step = i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
    units += step;
    index_to_units[i] = static_cast<uint8_t>(units);
  }
  int index = 0;
  for (uint32_t n = 1; n <= kMaxUnits; ++n) {
    // One step per n is enough, as the classes rise strictly. A request for 5 units maps to the
    // class of 6.
    if (index_to_units[index] < n) ++index;
    units_to_index[n - 1] = static_cast<uint8_t>(index);
  }
}

const TPpmdHeap::TSizeTables& TPpmdHeap::Tables() {
  static const TSizeTables tables;
  return tables;
}

bool TPpmdHeap::Create(uint32_t size) {
  // The upper bound keeps every offset well within 32 bits.
  if (size < kReserveSize + 2 * kUnitSize * kMaxUnits || size > (1u << 30)) return false;
  // calloc gives zero-filled memory whose untouched pages cost nothing.
  storage_.reset(static_cast<uint8_t*>(std::calloc(size_t{kHeapStart} + size, 1)));
  if (!storage_) return false;
  size_ = size;
  Reset();
  return true;
}

void TPpmdHeap::Reset() {
  std::memset(free_list_, 0, sizeof(free_list_));
  // The reserve lies below the gap and stays out of use until CutReserve. The upper end is rounded
  // down to whole units.
  lo_unit_ = kHeapStart + kReserveSize;
  hi_unit_ = kHeapStart + UnitBytes(size_ / kUnitSize);
  reserve_cut_ = false;
}

uint32_t TPpmdHeap::Next(uint32_t block) const {
  uint32_t next;
  std::memcpy(&next, Base() + block, 4);
  return next;
}

void TPpmdHeap::Push(uint32_t block, int index) {
  std::memcpy(Base() + block, &free_list_[index], 4);
  free_list_[index] = block;
}

uint32_t TPpmdHeap::Pop(int index) {
  const uint32_t block = free_list_[index];
  free_list_[index] = Next(block);
  return block;
}

uint32_t TPpmdHeap::AllocContext() {
  // Testing for inequality suffices because both ends move by whole units: a gap that is not empty
  // has room for one.
  if (hi_unit_ != lo_unit_) {
    hi_unit_ -= kUnitSize;
    return hi_unit_;
  }
  return AllocUnits(1);
}

uint32_t TPpmdHeap::AllocUnits(uint32_t units) {
  const int index = IndexOfUnits(units);
  if (free_list_[index] != 0) return Pop(index);
  const uint32_t bytes = UnitBytes(UnitsOfIndex(index));
  if (hi_unit_ - lo_unit_ >= bytes) {
    const uint32_t block = lo_unit_;
    lo_unit_ += bytes;
    return block;
  }
  return AllocUnitsRare(index);
}

void TPpmdHeap::CutReserve() {
  // In address order, so the highest block is the first one taken.
  const int index = kIndexCount - 1;
  for (uint32_t i = 0; i < kReserveSize / UnitBytes(kMaxUnits); ++i)
    Push(kHeapStart + i * UnitBytes(kMaxUnits), index);
  reserve_cut_ = true;
}

uint32_t TPpmdHeap::AllocUnitsRare(int index) {
  if (!reserve_cut_) {
    CutReserve();
    if (free_list_[index] != 0) return Pop(index);
  }
  int larger = index;
  // Looks for the nearest larger class with a free block; 0 tells the caller that the heap is
  // exhausted.
  do {
    if (++larger == kIndexCount) return 0;
  } while (free_list_[larger] == 0);
  const uint32_t block = Pop(larger);
  SplitBlock(block, larger, index);
  return block;
}

void TPpmdHeap::SplitBlock(uint32_t block, int old_index, int new_index) {
  // new_index must be the smaller class, since a rest of 0 units has none. Cutting 1 unit from 128
  // leaves 127, which becomes blocks of 124 and 3.
  uint32_t rest_units = UnitsOfIndex(old_index) - UnitsOfIndex(new_index);
  uint32_t rest = block + UnitBytes(UnitsOfIndex(new_index));
  int index = IndexOfUnits(rest_units);
  if (UnitsOfIndex(index) != rest_units) {
    // No class of exactly that size: the next smaller class takes the front
    // of the rest, its own class the remainder.
    --index;
    Push(rest, index);
    rest += UnitBytes(UnitsOfIndex(index));
    rest_units -= UnitsOfIndex(index);
    index = IndexOfUnits(rest_units);
  }
  Push(rest, index);
}

uint32_t TPpmdHeap::ExpandUnits(uint32_t block, uint32_t old_units) {
  const int old_index = IndexOfUnits(old_units);
  // Growing from 5 to 6 units stays in place, as both use the class of 6; growing from 6 to 7
  // moves to a block of 8.
  if (old_index == IndexOfUnits(old_units + 1)) return block;
  const uint32_t moved = AllocUnits(old_units + 1);
  // On failure the old block is untouched and still belongs to the caller. The copy precedes Push,
  // which overwrites the block's first 4 bytes.
  if (moved != 0) {
    std::memcpy(Base() + moved, Base() + block, UnitBytes(old_units));
    Push(block, old_index);
  }
  return moved;
}

uint32_t TPpmdHeap::ShrinkUnits(uint32_t block, uint32_t old_units, uint32_t new_units) {
  const int old_index = IndexOfUnits(old_units);
  const int new_index = IndexOfUnits(new_units);
  if (old_index == new_index) return block;
  // A free block of the smaller class is preferred, so the larger one goes back whole; otherwise
  // the block is split where it lies.
  if (free_list_[new_index] != 0) {
    const uint32_t moved = Pop(new_index);
    std::memcpy(Base() + moved, Base() + block, UnitBytes(new_units));
    Push(block, old_index);
    return moved;
  }
  SplitBlock(block, old_index, new_index);
  return block;
}

void TPpmdHeap::FreeUnits(uint32_t block, uint32_t units) { Push(block, IndexOfUnits(units)); }

}  // namespace storage
