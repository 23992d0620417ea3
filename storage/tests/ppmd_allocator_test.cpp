#include "storage/ppmd/ppmd_allocator.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace storage {
namespace {

constexpr uint32_t kUnit = TPpmdHeap::kUnitSize;
constexpr uint32_t kHeapStart = kUnit;  // reference of the heap's first byte
constexpr uint32_t kReserveEnd = kHeapStart + TPpmdHeap::kReserveSize;
constexpr uint32_t kBlock128 = 128 * kUnit;

TEST(PpmdHeap, ServesEachRequestFromTheSmallestClassThatHoldsIt) {
  const std::vector<uint32_t> classes = {1,  2,  3,  4,  6,  8,  10, 12, 15, 18, 21, 24, 28,
                                         32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80,
                                         84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 128};
  ASSERT_EQ(classes.size(), size_t{TPpmdHeap::kIndexCount});
  for (int i = 0; i < TPpmdHeap::kIndexCount; ++i) EXPECT_EQ(TPpmdHeap::UnitsOfIndex(i), classes[i]);
  for (uint32_t n = 1; n <= 128; ++n) {
    const int index = TPpmdHeap::IndexOfUnits(n);
    EXPECT_GE(TPpmdHeap::UnitsOfIndex(index), n);
    if (index > 0) {
      EXPECT_LT(TPpmdHeap::UnitsOfIndex(index - 1), n);
    }
  }
}

TEST(PpmdHeap, CarvesBlocksUpwardAndContextsDownward) {
  TPpmdHeap heap;
  const uint32_t size = 1 << 20;
  ASSERT_TRUE(heap.Create(size));
  const uint32_t top = kHeapStart + size / kUnit * kUnit;
  EXPECT_EQ(heap.AllocUnits(5), kReserveEnd);  // class of 6 units
  EXPECT_EQ(heap.AllocUnits(1), kReserveEnd + 6 * kUnit);
  EXPECT_EQ(heap.AllocContext(), top - kUnit);
  EXPECT_EQ(heap.AllocContext(), top - 2 * kUnit);
  // A freed block is the next one of its class (last in, first out).
  const uint32_t a = heap.AllocUnits(3);
  const uint32_t b = heap.AllocUnits(3);
  heap.FreeUnits(a, 3);
  heap.FreeUnits(b, 3);
  EXPECT_EQ(heap.AllocUnits(3), b);
  EXPECT_EQ(heap.AllocUnits(3), a);
}

TEST(PpmdHeap, CutsTheReserveOnceWhenTheEndsMeetAndTakesItsHighestBlockFirst) {
  TPpmdHeap heap;
  const uint32_t above = 300;  // units between the reserve and the top
  ASSERT_TRUE(heap.Create(TPpmdHeap::kReserveSize + above * kUnit + 5));
  for (uint32_t i = 0; i < above; ++i) ASSERT_NE(heap.AllocContext(), 0u);
  const uint32_t highest = kReserveEnd - kBlock128;
  EXPECT_EQ(heap.AllocUnits(128), highest);
  EXPECT_EQ(heap.AllocUnits(128), highest - kBlock128);
  // A context now comes like a one-unit block: the front of the next
  // 128-unit block; 127 units have no class, so 124 go to their list and 3
  // to theirs.
  const uint32_t split = highest - 2 * kBlock128;
  EXPECT_EQ(heap.AllocContext(), split);
  EXPECT_EQ(heap.AllocUnits(124), split + kUnit);
  EXPECT_EQ(heap.AllocUnits(3), split + 125 * kUnit);
}

TEST(PpmdHeap, FailsOnlyWhenNoBlockIsLeftToSplit) {
  TPpmdHeap heap;
  ASSERT_TRUE(heap.Create(TPpmdHeap::kReserveSize + 2 * kBlock128));
  std::set<uint32_t> seen;
  uint32_t blocks = 0;
  for (uint32_t block; (block = heap.AllocUnits(64)) != 0; ++blocks) {
    EXPECT_TRUE(seen.insert(block).second);
    EXPECT_EQ(block % kUnit, kHeapStart % kUnit);
  }
  // 256 units above the reserve and 128 x 128 in it, 64 units at a time.
  EXPECT_EQ(blocks, 4u + 256u);
  EXPECT_EQ(heap.AllocContext(), 0u);
  heap.Reset();
  EXPECT_EQ(heap.AllocUnits(64), kReserveEnd);
}

TEST(PpmdHeap, MovesAGrowingOrShrinkingBlockOnlyWhenItsClassChanges) {
  TPpmdHeap heap;
  ASSERT_TRUE(heap.Create(1 << 20));
  const uint32_t block = heap.AllocUnits(5);  // class of 6
  EXPECT_EQ(heap.ExpandUnits(block, 5), block);
  const uint32_t moved = heap.ExpandUnits(block, 6);  // to the class of 8
  EXPECT_NE(moved, block);
  EXPECT_EQ(heap.AllocUnits(6), block) << "the old block went onto its free list";
  // No free block of 2 units: the shrink keeps the block and frees its tail.
  EXPECT_EQ(heap.ShrinkUnits(moved, 8, 2), moved);
  EXPECT_EQ(heap.AllocUnits(6), moved + 2 * kUnit);
  // With a free block of the smaller class the data moves into it.
  const uint32_t small = heap.AllocUnits(1);
  heap.FreeUnits(small, 1);
  const uint32_t four = heap.AllocUnits(4);
  EXPECT_EQ(heap.ShrinkUnits(four, 4, 1), small);
}

}  // namespace
}  // namespace storage
