// Locate and Lookup on the album's PICTURES table: one and several key
// fields, the Locate options, nulls, unsupported key types, the cursor on
// a failed search, and searches through an index and without one.
#include <gtest/gtest.h>

#include "engine/table_manager/data_manager.h"
#include "picture_rows.h"

namespace engine_test {
namespace {

using base::Variant;

class DatasetLocate : public PictureRowsTest {
 protected:
  static std::string LocateError(engine::TSoloTable& t, const std::string& fields, const Variant& v) {
    try {
      t.Locate(fields, v, 0);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "<no error>";
  }
};

TEST_F(DatasetLocate, KeysFindTheFirstMatchInTheCurrentOrder) {
  engine::TSoloTable& t = PicturesWithRows();
  const data::TLocateOptions ci = data::loCaseInsensitive, partial = data::loPartialKey;
  const struct {
    const char* fields;
    Variant values;
    data::TLocateOptions options;
    const char* found;  // nullptr: not found
  } cases[] = {
      {"FILENAME", "img_1.jpg", ci, "IMG_1.JPG"},
      {"FILENAME", "img_1.jpg", 0, nullptr},
      {"FILENAME", "IMG", 0, nullptr},
      {"FILENAME", "IMG", partial, "IMG_1.JPG"},
      {"FILENAME", "IMG_3", partial, "IMG_3.PNG"},
      {"CATEGORY;FILENAME", Variant::Array({"travel", "IMG_2.JPG"}), ci, "img_2.jpg"},  // through FNAMECAT
      {"CATEGORY,FILENAME", Variant::Array({"Travel", "img_2.jpg"}), 0, nullptr},
      {"CATEGORY;CRC", Variant::Array({"Trav", 30}), partial, "Ab.jpg"},
      {"CATEGORY;FILENAME", Variant::Array({"Travel", Variant::Null()}), 0, nullptr},
      {"CATEGORY;FILENAME", Variant::Array({Variant::Null(), "IMG_1.JPG"}), 0, nullptr},
      {"CRC", 20, 0, "img_2.jpg"},
      {"CRC", Variant::Integer(base::varSmallint, 5), 0, "z.gif"},
      {"CRC", 21, 0, nullptr},
      {"CRC", Variant::Null(), 0, nullptr},
      {"CAPTION;CATEGORY", "B", partial, nullptr},  // one value for both fields
      {"CATEGORY;CAPTION", "Misc", 0, nullptr},
      {"PICDATE", Variant::Date(base::EncodeDate(2021, 1, 2)), 0, "img_2.jpg"},
      {"", "x", 0, nullptr},
  };
  for (const auto& c : cases) {
    t.First();
    t.Next();
    const std::string before = Current(t);
    const bool found = t.Locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.found != nullptr) << c.fields;
    EXPECT_EQ(Current(t), c.found ? c.found : before) << c.fields;
  }
  EXPECT_TRUE(t.Locate(t.DMHandle()->Header().RecordIdFieldName, 4, 0));
  EXPECT_EQ(Current(t), "Ab.jpg");
}

TEST_F(DatasetLocate, OneValueForSeveralFieldsGoesToEach) {
  engine::TSoloTable& t = PicturesWithRows();
  AddRow(t, {"same", "same", "same", 1, 0});
  EXPECT_TRUE(t.Locate("CATEGORY;CAPTION;FILENAME", "same", 0));
  EXPECT_EQ(Current(t), "same");
}

TEST_F(DatasetLocate, UnsupportedKeysAndFieldsRaise) {
  engine::TSoloTable& t = PicturesWithRows();
  const std::string head = "TSoloDataset.PrepareAndLocate - Unsupported variant type ";
  EXPECT_EQ(LocateError(t, "CRC", Variant()), head + "0");
  EXPECT_EQ(LocateError(t, "CRC", Variant::Integer(base::varShortInt, 1)), head + "16");
  EXPECT_EQ(LocateError(t, "CRC;FILENAME", Variant::Array({1, Variant::Array({})})), head + "8192");
  EXPECT_EQ(LocateError(t, "NOPE", 1), "Error in TSoloDataManager.InternalGetFieldNo - field \"NOPE\" not found!");
  EXPECT_THROW(t.Locate("CATEGORY;FILENAME", Variant::Array({"Travel"}), 0), base::EVariantError);
  EXPECT_NE(LocateError(t, "CRC", "abc"), "<no error>");
}

TEST_F(DatasetLocate, ScrollEventsOnlyOnSuccess) {
  engine::TSoloTable& t = PicturesWithRows();
  int scrolls = 0;
  t.AfterScroll = [&](data::TDataSet&) { ++scrolls; };
  EXPECT_FALSE(t.Locate("FILENAME", "none", 0));
  EXPECT_EQ(scrolls, 0);
  EXPECT_TRUE(t.Locate("FILENAME", "z.gif", 0));
  EXPECT_EQ(scrolls, 1);
  t.Prior();
  EXPECT_EQ(Current(t), "Ab.jpg");  // the dataset navigates on from the found record
}

// Many candidates (the first of the view found by flags) and a few (by
// key comparison) both give the first match in the current order, with
// and without an index on the driving field.
TEST_F(DatasetLocate, CandidatesComeBackInTheCurrentIndexOrder) {
  engine::TSoloTable& t = PicturesWithRows();
  for (int i = 11; i >= 0; --i) AddRow(t, {("p" + std::to_string(i)).c_str(), "Bulk", "c", i % 3, 0});
  t.SetIndexName("FNAMECAT");  // CATEGORY, FILENAME
  EXPECT_TRUE(t.Locate("CATEGORY", "bulk", data::loCaseInsensitive));
  EXPECT_EQ(Current(t), "p0");
  EXPECT_TRUE(t.Locate("CATEGORY;CRC", Variant::Array({"Bulk", 2}), 0));
  EXPECT_EQ(Current(t), "p11");
  EXPECT_TRUE(t.Locate("CRC;CAPTION", Variant::Array({1, "c"}), 0));
  EXPECT_EQ(Current(t), "p1");
  t.CreateTemporaryIndex("CRC");
  EXPECT_TRUE(t.Locate("CAPTION;CRC", Variant::Array({"c", 1}), 0));
  EXPECT_EQ(Current(t), "p1");
  t.SetIndexName(t.IndexDefs()[0].Name);
  EXPECT_TRUE(t.Locate("CAPTION;CRC", Variant::Array({"c", 1}), 0));
  EXPECT_EQ(Current(t), "p10");  // appended first of the three
}

TEST_F(DatasetLocate, HiddenRecordsAreNotFound) {
  engine::TSoloTable& t = PicturesWithRows();
  t.SetFilter("[CRC] > 10");
  t.SetFiltered(true);
  EXPECT_FALSE(t.Locate("FILENAME", "IMG_1.JPG", 0));
  EXPECT_TRUE(t.Locate("FILENAME", "img_2.jpg", 0));
  t.OnFilterRecord = [](data::TDataSet& ds, bool& accept) {
    accept = ds.FieldValues("FILENAME").AsString() != "Ab.jpg";
  };
  EXPECT_FALSE(t.Locate("CATEGORY;CRC", Variant::Array({"TravelX", 30}), 0));
  // Also a search on one key field without an index: the cursor cannot
  // rest on a record the event rejects.
  EXPECT_FALSE(t.Locate("FILENAME", "Ab.jpg", 0));
  EXPECT_TRUE(t.Locate("FILENAME", "img_2.jpg", 0));
  t.SetFilter("[CRC] > 99");
  t.SetFiltered(true);
  EXPECT_FALSE(t.Locate("FILENAME", "Ab.jpg", 0));
}

TEST_F(DatasetLocate, LookupAnswersWithoutMoving) {
  engine::TSoloTable& t = PicturesWithRows();
  t.Last();
  int scrolls = 0;
  t.AfterScroll = [&](data::TDataSet&) { ++scrolls; };
  EXPECT_EQ(t.Lookup("FILENAME", "img_2.jpg", "CAPTION"), Variant("Abc"));
  EXPECT_EQ(t.Lookup("CATEGORY;FILENAME", Variant::Array({"Travel", "IMG_1.JPG"}), "CRC;CAPTION"),
            Variant::Array({10, "Ab"}));
  EXPECT_TRUE(t.Lookup("FILENAME", "IMG_2.JPG", "CAPTION").IsNull());  // case-sensitive
  EXPECT_TRUE(t.Lookup("FILENAME", "img_2", "CAPTION").IsNull());      // whole values
  EXPECT_TRUE(t.Lookup("FILENAME", Variant::Null(), "CAPTION").IsNull());
  EXPECT_TRUE(t.Lookup("FILENAME", "IMG_3.PNG", "CAPTION").IsNull());  // a null value
  EXPECT_EQ(Current(t), "z.gif");
  EXPECT_EQ(scrolls, 0);
}

TEST_F(DatasetLocate, AnEmptyTableFindsNothing) {
  engine::TSoloTable& t = Pictures();
  t.CreateTable();
  t.Open();
  EXPECT_FALSE(t.Locate("FILENAME", "x", 0));
  EXPECT_TRUE(t.Lookup("FILENAME", "x", "CRC").IsNull());
}

}  // namespace
}  // namespace engine_test
