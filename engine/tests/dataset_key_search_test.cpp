// Key search over an index, the index definitions a dataset shows, and
// bookmarks across two datasets on one table.
#include <gtest/gtest.h>

#include "album_tables.h"
#include "engine/engine_state.h"
#include "engine/table_manager/data_manager.h"

namespace engine_test {
namespace {

// Definition order is relied on throughout: NAME and AGE are fields 0 and 1, and id1, ByAge and
// NameAge are indexes 0, 1 and 2. Adding an entry in the middle shifts the numbers the tests
// expect.
void DefineScores(engine::TSoloTable& t) {
  t.SetTableName("scores");
  t.FieldDefs().Add("NAME", data::ftString, 10);
  t.FieldDefs().Add("AGE", data::ftInteger);
  t.IndexDefs().Add("@id1", "id1", data::ixUnique);
  t.IndexDefs().Add("ByAge", "AGE", 0);
  data::TIndexDef& two = t.IndexDefs().Add("NameAge", "NAME;AGE", 0);
  // Only NAME runs descending; AGE, the second key field, stays ascending.
  two.DescFields = "NAME";
}

class DatasetKeySearch : public AlbumTest {
 protected:
  engine::TSoloTable& Scores(const std::vector<int>& ages) {
    engine::TSoloTable& t = Table(DefineScores);
    t.CreateTable();
    t.Open();
    for (int age : ages) {
      t.Append();
      t.SetFieldValues("NAME", "n" + std::to_string(age));
      t.SetFieldValues("AGE", age);
      t.Post();
    }
    return t;
  }
  // Builds a search key shaped like a whole record: zeros everywhere except the four AGE bytes at
  // the manager's own offset. That is enough for ByAge, whose key is AGE alone.
  static std::vector<uint8_t> AgeKey(engine::TSoloTable& t, int32_t age) {
    engine::TSoloDataManager* m = t.DMHandle();
    std::vector<uint8_t> key(static_cast<size_t>(m->RecordSize()), 0);
    std::memcpy(key.data() + m->Layout().FieldOffsets[1], &age, 4);
    return key;
  }
};

TEST_F(DatasetKeySearch, FirstLastExactAndNearest) {
  engine::TSoloTable& t = Scores({20, 30, 10, 20, 20});
  struct Case {
    int key;
    bool last, exact;
    int32_t expected;
  };
  // In ByAge order the ages are 10, 20, 20, 20, 30 at positions 0 to 4. Key 20 therefore gives 1
  // as its first match and 3 as its last. An exact miss gives -1, while a nearest search for 25
  // gives 4, the next greater age; 35 lies past every key and gives the last position, 4, not 5.
  const Case cases[] = {{20, false, true, 1}, {20, true, true, 3}, {25, false, true, -1},
                        {25, false, false, 4}, {35, true, true, -1}, {35, false, false, 4},
                        {5, false, true, -1},  {5, false, false, 0}, {10, true, true, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(t.FindKeyPosition(AgeKey(t, c.key).data(), 1, 1, c.last, c.exact), c.expected)
        << "key " << c.key << " last " << c.last << " exact " << c.exact;
  // The view search takes no index number, so the current index has to be ByAge for the same
  // answer.
  t.SetIndexName("ByAge");
  EXPECT_EQ(t.FindKeyPositionInView(AgeKey(t, 20).data(), 1, true, true), 3);
  engine::TSoloTable& empty = Table(DefineScores);
  empty.SetTableName("empty");
  empty.CreateTable();
  empty.Open();
  // With no records even a nearest search has no position to give.
  EXPECT_EQ(empty.FindKeyPosition(AgeKey(empty, 1).data(), 1, 1, false, false), -1);
}

TEST_F(DatasetKeySearch, IndexDefinitionsShowFieldsAndOptions) {
  engine::TSoloTable& t = Scores({});
  ASSERT_EQ(t.IndexDefs().Count(), 3);
  const data::TIndexDef& two = t.IndexDefs()[2];
  EXPECT_EQ(two.Name, "NameAge");
  EXPECT_EQ(two.Fields, "NAME;AGE");
  EXPECT_EQ(two.DescFields, "NAME");
  EXPECT_EQ(two.CaseInsFields, "");
  EXPECT_TRUE(t.IndexDefs()[0].Options & data::ixUnique);
  // Field names match ignoring case, and the result is a position in IndexDefs.
  EXPECT_EQ(t.FindIndexForFields("age", "*", true), 1);
  EXPECT_EQ(t.FindIndexForFields("NAME;AGE", "", true), -1);  // the descending list must match
  t.SetIndexFieldNames("NAME;AGE");
  EXPECT_EQ(t.CurrentIndexNo(), 2);
  EXPECT_EQ(t.GetIndexField(1), t.FindField("AGE"));
  EXPECT_TRUE(t.GetIsIndexField(*t.FindField("NAME")));
  t.SetIndexName("ByAge");
  EXPECT_FALSE(t.GetIsIndexField(*t.FindField("NAME")));
  EXPECT_TRUE(t.GetIsIndexField(*t.FindField("AGE")));
  // A closed table's definitions are read from its files.
  t.Close();
  // Emptied first, so that the three definitions counted below can only come from UpdateIndexDefs.
  t.IndexDefs().Clear();
  t.UpdateIndexDefs();
  EXPECT_FALSE(t.Active());
  ASSERT_EQ(t.IndexDefs().Count(), 3);
  EXPECT_EQ(t.IndexDefs()[2].Fields, "NAME;AGE");
  // Reading the definitions of a closed table must leave no manager registered.
  EXPECT_TRUE(engine::Engine().DataManagers.empty());
  t.Open();
  std::vector<std::string> names;
  t.GetIndexNames(names);
  EXPECT_EQ(names.size(), 3u);
}

TEST_F(DatasetKeySearch, BookmarksFollowRecordsAcrossDatasets) {
  engine::TSoloTable& a = Scores({30, 10, 20});
  a.SetIndexName("ByAge");
  engine::TSoloTable& b = Table(DefineScores);
  b.SetIndexName("ByAge");
  // No CreateTable here: b opens the table a has already created and filled.
  b.Open();
  a.First();
  const data::TBookmark ten = a.GetBookmark();
  a.Last();
  const data::TBookmark thirty = a.GetBookmark();
  EXPECT_EQ(a.CompareBookmarks(ten, thirty), -1);
  EXPECT_EQ(a.CompareBookmarks(thirty, ten), 1);
  EXPECT_EQ(a.CompareBookmarks({}, ten), 1);
  a.GotoBookmark(ten);
  EXPECT_EQ(a.FieldValues("AGE").AsInteger(), 10);
  b.Last();
  b.Edit();
  b.SetFieldValues("AGE", 5);  // moves to the front: the bookmark still names it
  b.Post();
  // The ages are now 5, 10, 20, and the bookmark taken at 30 names the record that holds 5, so it
  // comes before ten.
  EXPECT_EQ(a.CompareBookmarks(thirty, ten), -1);
  a.GotoBookmark(thirty);
  EXPECT_EQ(a.RecNo(), 1);
  b.First();
  b.Delete();
  EXPECT_FALSE(a.BookmarkValid(thirty));
  EXPECT_TRUE(a.BookmarkValid(ten));
  EXPECT_EQ(Error([&] { a.GotoBookmark(thirty); }), "TSoloDataSet.GetRecord - No records");
}

}  // namespace
}  // namespace engine_test
