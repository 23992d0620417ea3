// FindFirst, FindLast, FindNext and FindPrior on the album's PICTURES
// table: the Filter text as a search over the visible list, unfiltered
// and filtered, the find list collected anew after writes, the whole-value
// compare unless the text ends in '*', and BDELikeFilter.
#include <gtest/gtest.h>

#include "picture_rows.h"

namespace engine_test {
namespace {

class DatasetFind : public PictureRowsTest {
 protected:
  // The records each step lands on ("-" when nothing was found).
  static std::string Steps(engine::TSoloTable& t, const std::string& steps) {
    std::string out;
    for (char c : steps) {
      const bool found = c == 'F' ? t.FindFirst() : c == 'L' ? t.FindLast() : c == 'N' ? t.FindNext() : t.FindPrior();
      EXPECT_EQ(found, t.Found());
      out += (out.empty() ? "" : " ") + (found ? Current(t) : std::string("-"));
    }
    return out;
  }
};

// Filtered, the search runs over what the view shows: OnFilterRecord
// hides img_2.jpg there.
TEST_F(DatasetFind, TheFilterTextSearchesTheVisibleList) {
  engine::TSoloTable& t = PicturesWithRows();
  t.SetIndexName("FNAMECAT");  // Family, Misc, Travel, travel, TravelX
  const struct {
    const char* filter;
    bool filtered;
    const char* steps;
    const char* found;
  } cases[] = {
      {"[CRC] >= 10", false, "FNNN", "IMG_1.JPG img_2.jpg Ab.jpg -"},
      {"[CRC] >= 10", false, "LPPPN", "Ab.jpg img_2.jpg IMG_1.JPG - img_2.jpg"},
      {"[CATEGORY] = 'Trav*'", false, "FNN", "IMG_1.JPG Ab.jpg -"},
      {"[CATEGORY] = 'Trav'", false, "F", "-"},  // whole values without '*'
      {"[CAPTION] is null", false, "FNF", "IMG_3.PNG - IMG_3.PNG"},
      {"[CRC] < 99", false, "NN", "IMG_3.PNG z.gif"},  // a new text searches from the start (null is least)
      {"[CRC] >= 10", true, "FNN", "IMG_1.JPG Ab.jpg -"},
      {"[CRC] = 20", true, "FL", "- -"},
  };
  for (const auto& c : cases) {
    t.SetFiltered(false);
    t.OnFilterRecord = nullptr;
    if (c.filtered)
      t.OnFilterRecord = [](data::TDataSet& ds, bool& accept) {
        accept = ds.FieldValues("FILENAME").AsString() != "img_2.jpg";
      };
    t.SetFilter(c.filter);
    t.SetFiltered(c.filtered);
    EXPECT_EQ(Steps(t, c.steps), c.found) << c.filter << " " << c.steps;
  }
}

TEST_F(DatasetFind, WritesCollectTheFindListAnew) {
  engine::TSoloTable& t = PicturesWithRows();
  t.SetIndexName("FNAMECAT");
  t.SetFilter("[CRC] >= 10");
  EXPECT_EQ(Steps(t, "F"), "IMG_1.JPG");
  AddRow(t, {"new.jpg", "Album", "n", 50, 0});  // before every match
  t.Edit();
  t.SetFieldValues("CRC", 1);
  t.Post();
  ASSERT_TRUE(t.Locate("FILENAME", "Ab.jpg", 0));
  t.Delete();
  // The place in the list stays; what it holds is new: new.jpg left the
  // matches, Ab.jpg is gone.
  EXPECT_EQ(Steps(t, "NNPP"), "img_2.jpg - IMG_1.JPG -");
  AddRow(t, {"zz.jpg", "Travel", "n", 60, 0});
  EXPECT_EQ(Steps(t, "NNN"), "img_2.jpg zz.jpg -");
}

// A second dataset on the table: under the other's delete the last record
// (z.gif, no match) takes the deleted one's number; the find list follows
// the rebuilt view instead of landing on it.
TEST_F(DatasetFind, AnotherDatasetsWritesAreSeen) {
  engine::TSoloTable& t = PicturesWithRows();
  engine::TSoloTable& other = Pictures();
  other.Open();
  other.SetFilter("[CRC] >= 10");
  EXPECT_EQ(Steps(other, "F"), "IMG_1.JPG");
  ASSERT_TRUE(t.Locate("FILENAME", "Ab.jpg", 0));
  t.Delete();
  EXPECT_EQ(Steps(other, "NN"), "img_2.jpg -");
}

TEST_F(DatasetFind, PlainMovesWithoutAFilterOrWithBDELikeFilter) {
  engine::TSoloTable& t = PicturesWithRows();
  EXPECT_EQ(Steps(t, "FNLNP"), "IMG_1.JPG img_2.jpg z.gif - Ab.jpg");
  t.SetFilter("[CRC] = 20");
  t.SetBDELikeFilter(true);
  EXPECT_EQ(Steps(t, "FN"), "IMG_1.JPG img_2.jpg");
  t.SetFiltered(true);  // the filter shows one record, the search finds it
  EXPECT_EQ(Steps(t, "FN"), "img_2.jpg -");
  t.SetBDELikeFilter(false);
  t.SetFiltered(false);
  EXPECT_EQ(Steps(t, "LP"), "img_2.jpg -");
}

}  // namespace
}  // namespace engine_test
