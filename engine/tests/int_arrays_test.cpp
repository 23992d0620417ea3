/*
 * Pins down the arithmetic of the bit array, the growable integer array and the sorted key/value
 * array built for index work. The cases fix where moved, inserted and duplicate items land, how
 * capacity grows and shrinks, and which messages a failed delete gives. Failed deletes must also
 * leave the contents as they were.
 */
#include "engine/table_files/int_arrays.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/exception.h"

namespace engine {
namespace {

std::vector<int32_t> Items(const TSlIntArray& a) {
  return std::vector<int32_t>(a.Data(), a.Data() + a.Count());
}

TSlIntArray OneToFive() {
  TSlIntArray a(0, 1000, 10000);
  for (int32_t v = 1; v <= 5; ++v) a.Add(v);
  return a;
}

TEST(BitsArray, InvertAndCombine) {
  TBitsArray a(5);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(a.GetBit(i));
  a.Invert();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(a.GetBit(i));
  TBitsArray only2(5);
  only2.SetBit(2, true);
  a.AndWith(only2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.GetBit(i), i == 2);
  a.Invert();
  a.Invert();
  EXPECT_TRUE(a.GetBit(2));
}

TEST(IntArray, MoveRepositionsLikeIndexUpkeep) {
  // Moving forward, the item lands just before the one that stood at the target: 1 to 4 puts the 2
  // at position 3. Moving to the direct neighbour swaps the two instead, and moving backward lands
  // on the target itself.
  struct Case {
    int32_t from, to;
    std::vector<int32_t> result;
  } cases[] = {
      {1, 4, {1, 3, 4, 2, 5}}, {4, 1, {1, 5, 2, 3, 4}}, {1, 2, {1, 3, 2, 4, 5}},
      {2, 2, {1, 2, 3, 4, 5}}, {0, 4, {2, 3, 4, 1, 5}},
  };
  for (const Case& c : cases) {
    TSlIntArray a = OneToFive();
    a.Move(c.from, c.to);
    EXPECT_EQ(Items(a), c.result) << c.from << "->" << c.to;
  }
}

TEST(IntArray, InsertPastTheEndAppendsAndDeleteOfLastOnlyCounts) {
  TSlIntArray a = OneToFive();
  a.Insert(99, 6);
  a.Insert(0, 0);
  EXPECT_EQ(Items(a), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  a.Delete(6);
  a.Delete(2);
  EXPECT_EQ(Items(a), (std::vector<int32_t>{0, 1, 3, 4, 5}));
}

TEST(IntArray, GrowthDoublesTheStepUpToItsLimit) {
  TSlIntArray a(0, 1000, 10000);
  a.SetCount(1);
  EXPECT_EQ(a.Capacity(), 2000);
  std::vector<int32_t> capacities;
  for (int32_t n = a.Capacity() + 1; capacities.size() < 4; n = a.Capacity() + 1) {
    a.SetCount(n);
    capacities.push_back(a.Capacity());
  }
  // The step doubles before use and stops at 10000: 2000, then +4000, +8000, +10000 and +10000
  // give 2000, 6000, 14000, 24000 and 34000.
  EXPECT_EQ(capacities, (std::vector<int32_t>{6000, 14000, 24000, 34000}));
  TSlIntArray b(0, 1000, 10000);
  b.SetCount(5000);
  // A request beyond the next step gets exactly the room it asks for.
  EXPECT_EQ(b.Capacity(), 5000);
  b.SetCount(10);  // spare room above the shrink step: cut
  EXPECT_EQ(b.Capacity(), 10);
}

TEST(SortedIntArray, FindPositionAndOrderedAdds) {
  TSlSortedIntArray s;
  for (int32_t k : {30, 10, 20}) s.Add(k, k * 10);
  EXPECT_EQ(s.FindPosition(20), 1);
  // An absent key yields the position where it would be inserted: 25 belongs between 20 and 30,
  // hence 2, and 35 yields the count.
  EXPECT_EQ(s.FindPosition(25), 2);
  EXPECT_EQ(s.FindPosition(5), 0);
  EXPECT_EQ(s.FindPosition(35), 3);
  EXPECT_EQ(s.ValueOf(30), 300);
  EXPECT_EQ(s.IndexOf(31), -1);
  EXPECT_EQ(s.ValueOf(31), -1);

  TSlSortedIntArray one;
  one.Add(7, 1);
  one.Add(7, 2);
  EXPECT_EQ(one.Value(1), 2);  // behind the old one
}

TEST(SortedIntArray, DeleteMessages) {
  TSlSortedIntArray s;
  try {
    s.Delete(1);
    // Reached only if Delete did not throw.
    FAIL();
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.Message(), "TSlSortedIntArray.Delete - no elements in array!");
  }
  s.Add(5, 0);
  // A single element is compared too: a stale key never removes another.
  EXPECT_THROW(s.Delete(99), base::Exception);
  EXPECT_EQ(s.Count(), 1);
  s.Delete(5);
  EXPECT_EQ(s.Count(), 0);
  s.Add(5, 0);
  s.Add(6, 0);
  try {
    s.Delete(99);
    FAIL();
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.Message(),
              "TSlSortedIntArray.Delete - element not found, key = 99, itemCount = 2!");
  }
  EXPECT_EQ(s.Count(), 2);
}

}  // namespace
}  // namespace engine
