/*
 * Checks the three picture comparators, the list sort built to agree with them, and the length
 * limits of the text fields. The comparators are tested first on single pairs; the sort is then
 * judged by running them over its output, so a fault in a comparator would also blur the sort
 * test. Entry builds the small records that most of the tests use.
 */
#include "editor/shared/picture_list.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

AList Entry(const std::string& category, const std::string& caption, const std::string& file = "",
            base::TDateTime date = 0) {
  AList e;
  e.Category = category;
  e.Caption = caption;
  e.FileName = file;
  e.PicDate = date;
  return e;
}

// Reduces a result to -1, 0 or 1, because only the sign of a comparator's answer matters, not its
// size.
int Sign(int v) { return (v > 0) - (v < 0); }

struct CompareCase {
  const char* name;
  int (*compare)(const AList&, const AList&);
  AList first, second;
  int sign;
};

TEST(PictureListTest, ComparatorsPadTheCategoryAndIgnoreCase) {
  // A whole number of days; the fractions added below are times of day, so day + 0.9 and day + 0.1
  // are the same date.
  const base::TDateTime day = base::EncodeDate(2021, 3, 4);
  const CompareCase cases[] = {
      {"empty category first", SortPicturesByCaption, Entry("", "zz"), Entry("A", "aa"), -1},
      // Padding: "A" + 19 blanks sorts before "AB", whatever the caption.
      {"padding keeps categories apart", SortPicturesByCaption, Entry("A", "Zed"), Entry("AB", "a"),
       -1},
      {"caption case ignored", SortPicturesByCaption, Entry("Trips", "beach"),
       Entry("TRIPS", "BEACH"), 0},
      {"caption order", SortPicturesByCaption, Entry("T", "apple"), Entry("T", "Banana"), -1},
      {"file name", SortPicturesByFileName, Entry("T", "z", "/p/a.jpg"),
       Entry("T", "a", "/p/B.jpg"), -1},
      {"same day, other time", SortPicturesByDate, Entry("T", "z", "", day + 0.9),
       Entry("T", "a", "", day + 0.1), 0},
      {"earlier day first", SortPicturesByDate, Entry("T", "z", "", day - 1),
       Entry("T", "a", "", day), -1},
      {"category before date", SortPicturesByDate, Entry("B", "", "", day - 9),
       Entry("A", "", "", day), 1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sign(c.compare(c.first, c.second)), c.sign);
    // Swapping the arguments must flip the sign, and equal entries must stay at 0; a sort needs
    // this to be consistent.
    EXPECT_EQ(Sign(c.compare(c.second, c.first)), -c.sign);
  }
}

TEST(PictureListTest, SortFollowsTheSettingAndLeavesUnknownOrders) {
  std::vector<AList> list = {Entry("B", "b1"), Entry("", "x"), Entry("A", "a2"), Entry("a", "A1")};
  std::vector<AList> loaded = list;
  // 7 is no known order, so the first entry must still be the one that was loaded first.
  SortPictureList(list, 7);
  EXPECT_EQ(list[0].Caption, loaded[0].Caption);
  SortPictureList(list, 0);
  std::vector<std::string> captions;
  for (const AList& e : list) captions.push_back(e.Caption);
  // The empty category leads. "A" and "a" count as one category, so their captions decide, A1
  // before a2, and B follows.
  EXPECT_EQ(captions, (std::vector<std::string>{"x", "A1", "a2", "b1"}));
}

// The sort folds its keys once; the comparators are the rule it must keep.
TEST(PictureListTest, EachSortOrdersAsItsComparator) {
  const base::TDateTime day = base::EncodeDate(2021, 3, 4);
  std::vector<AList> list;
  const char* categories[] = {"", "A", "a", "AB", "Trips", "trips ", "\xC3\xA9t\xC3\xA9"};
  const char* captions[] = {"beach", "BEACH", "Banana", "apple", "a b", "ab", "10", "9", "_x"};
  // 7 and 9 share no factor, so 63 entries pair each category with each caption exactly once. The
  // date offsets 0, 0.7, 1.4 and 2.1 fall on days 0, 0, 1 and 2, which gives ties on the date with
  // differing times.
  for (int i = 0; i < 63; ++i)
    list.push_back(Entry(categories[i % 7], captions[i % 9], "/p/" + std::string(captions[i % 5]),
                         day + (i % 4) * 0.7));
  // The position in this array is the order number passed to SortPictureList, so the two must stay
  // in step.
  int (*const compare[])(const AList&, const AList&) = {SortPicturesByCaption,
                                                        SortPicturesByFileName, SortPicturesByDate};
  for (int order = 0; order < 3; ++order) {
    std::vector<AList> sorted = list;
    SortPictureList(sorted, order);
    ASSERT_EQ(sorted.size(), list.size());
    for (size_t k = 1; k < sorted.size(); ++k)
      EXPECT_LE(compare[order](sorted[k - 1], sorted[k]), 0) << "order " << order << " at " << k;
  }
}

TEST(PictureListTest, ShortTextFieldsAreCutOnAssignment) {
  AList e;
  e.SetCaption(std::string(150, 'c'));
  e.SetCategory("ÄÄÄÄÄÄÄÄÄÄÄ");  // 22 bytes: cut before the character that does not fit
  e.SetFileSize(std::string(25, '9'));
  EXPECT_EQ(e.Caption.size(), 100u);
  // The limit counts bytes: ten of these two-byte characters fill 20, and the eleventh is dropped
  // whole.
  EXPECT_EQ(e.Category, "ÄÄÄÄÄÄÄÄÄÄ");
  EXPECT_EQ(e.FileSize.size(), 20u);
}

}  // namespace
}  // namespace editor
