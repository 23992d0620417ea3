// Locate and Lookup on the album's PICTURES table: one and several key
// fields, the Locate options, nulls, unsupported key types, the cursor on
// a failed search, and searches through an index and without one.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/table_manager/data_manager.h"
#include "picture_rows.h"

namespace engine_test {
namespace {

using base::Variant;

class DatasetLocate : public PictureRowsTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    PictureRowsTest::SetUp();
    cache_disabled_ = GetParam();
  }
  static std::string LocateError(engine::TSoloTable& t, const std::string& fields, const Variant& v) {
    try {
      t.Locate(fields, v, 0);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "<no error>";
  }
};

TEST_P(DatasetLocate, KeysFindTheFirstMatchInTheCurrentOrder) {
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

// A picture without a category is stored with a null CATEGORY; an empty key
// finds it, also where an index over both key fields could serve the search.
TEST_P(DatasetLocate, AnEmptyKeyFindsANullField) {
  engine::TSoloTable& t = PicturesWithRows();
  AddRow(t, {"loose.jpg", "", "L", 7, 0});
  for (const data::TLocateOptions options : {data::TLocateOptions{0}, data::TLocateOptions{data::loCaseInsensitive}}) {
    t.First();
    EXPECT_TRUE(t.Locate("CATEGORY;FILENAME", Variant::Array({"", "loose.jpg"}), options)) << options;
    EXPECT_EQ(Current(t), "loose.jpg");
    EXPECT_FALSE(t.Locate("CATEGORY;FILENAME", Variant::Array({"", "IMG_1.JPG"}), options)) << options;
  }
}

TEST_P(DatasetLocate, OneValueForSeveralFieldsGoesToEach) {
  engine::TSoloTable& t = PicturesWithRows();
  AddRow(t, {"same", "same", "same", 1, 0});
  EXPECT_TRUE(t.Locate("CATEGORY;CAPTION;FILENAME", "same", 0));
  EXPECT_EQ(Current(t), "same");
}

TEST_P(DatasetLocate, UnsupportedKeysAndFieldsRaise) {
  engine::TSoloTable& t = PicturesWithRows();
  const std::string head = "TSoloDataset.PrepareAndLocate - Unsupported variant type ";
  EXPECT_EQ(LocateError(t, "CRC", Variant()), head + "0");
  EXPECT_EQ(LocateError(t, "CRC;FILENAME", Variant::Array({1, Variant::Array({})})), head + "8192");
  EXPECT_EQ(LocateError(t, "NOPE", 1), "Error in TSoloDataManager.InternalGetFieldNo - field \"NOPE\" not found!");
  EXPECT_THROW(t.Locate("CATEGORY;FILENAME", Variant::Array({"Travel"}), 0), base::EVariantError);
  EXPECT_NE(LocateError(t, "CRC", "abc"), "<no error>");
}

void DefineMeasures(engine::TSoloTable& t) {
  t.SetTableName("MEASURES");
  t.FieldDefs().Clear();
  t.FieldDefs().Add("NAME", data::ftString, 20);
  t.FieldDefs().Add("RATIO", data::ftFloat);
  t.FieldDefs().Add("TAKEN", data::ftDateTime);
  t.FieldDefs().Add("COUNT", data::ftInteger);
  t.IndexDefs().Clear();
  t.SetStoreDefs(true);
}

// Doubles and date-times are compared in their own type, never through
// text that rounds them (15 digits, whole seconds); every integer variant
// type is a key; a number key for a text field is its text.
TEST_P(DatasetLocate, TypedKeysMatchExactly) {
  engine::TSoloTable& t = Table(DefineMeasures);
  t.CreateTable();
  t.Open();
  const double third = 1.0 / 3.0, near_third = std::nextafter(third, 1.0);
  const base::TDateTime noon = base::EncodeDate(2024, 2, 29) + base::EncodeTime(12, 0, 0, 0);
  const base::TDateTime noon_ms = base::EncodeDate(2024, 2, 29) + base::EncodeTime(12, 0, 0, 250);
  const struct {
    const char* name;
    double ratio;
    base::TDateTime taken;
  } rows[] = {{"a", third, noon}, {"b", near_third, noon_ms}, {"42", 0.1 + 0.2, noon}};
  for (const auto& r : rows) {
    t.Append();
    t.SetFieldValues("NAME", r.name);
    t.SetFieldValues("RATIO", r.ratio);
    t.SetFieldValues("TAKEN", Variant::Date(r.taken));
    t.SetFieldValues("COUNT", 7);
    t.Post();
  }
  const struct {
    const char* fields;
    Variant key;
    const char* found;
  } cases[] = {
      {"RATIO", third, "a"},
      {"RATIO", near_third, "b"},
      {"RATIO", 0.1 + 0.2, "42"},
      {"RATIO", 0.3, nullptr},
      {"TAKEN", Variant::Date(noon_ms), "b"},
      {"TAKEN;RATIO", Variant::Array({Variant::Date(noon), 0.1 + 0.2}), "42"},
      {"COUNT;RATIO", Variant::Array({Variant::Integer(base::varShortInt, 7), near_third}), "b"},
      {"COUNT;NAME", Variant::Array({Variant::Integer(base::varLongWord, 7), 42}), "42"},
      {"COUNT;NAME", Variant::Array({Variant::Integer(base::varByte, 7), "b"}), "b"},
  };
  for (const auto& c : cases) {
    t.First();
    EXPECT_EQ(t.Locate(c.fields, c.key, 0), c.found != nullptr) << c.fields;
    if (c.found) {
      EXPECT_EQ(t.FieldValues("NAME").AsString(), c.found) << c.fields;
    }
  }
  EXPECT_EQ(t.Lookup("TAKEN", Variant::Date(noon_ms), "NAME"), Variant("b"));
  EXPECT_TRUE(t.Lookup("RATIO", 0.3, "NAME").IsNull());
}

// Equal keys among a few candidates: the one the view shows first, also
// when the current index holds them in another order than the candidates
// come (an updated record moves behind its equals).
TEST_P(DatasetLocate, EqualKeysGiveTheFirstInTheView) {
  engine::TSoloTable& t = PicturesWithRows();
  AddRow(t, {"IMG_1.JPG", "Travel", "dup", 12, 0});
  t.SetIndexName(t.CreateTemporaryIndex("CRC"));
  ASSERT_TRUE(t.Locate("CAPTION", "Ab", 0));
  t.Edit();
  t.SetFieldValues("CRC", 12);
  t.Post();
  // Case-insensitive, the key search runs through FNAMECAT's equal keys.
  const struct {
    const char* file;
    data::TLocateOptions options;
  } cases[] = {{"IMG_1.JPG", 0}, {"img_1.jpg", data::loCaseInsensitive}};
  for (const auto& c : cases) {
    t.Last();
    ASSERT_TRUE(t.Locate("CATEGORY;FILENAME", Variant::Array({"Travel", c.file}), c.options)) << c.file;
    const std::string caption = t.FieldValues("CAPTION").AsString();
    t.Prior();
    EXPECT_NE(t.FieldValues("FILENAME").AsString(), "IMG_1.JPG") << caption << " " << c.file;
  }
}

TEST_P(DatasetLocate, ScrollEventsOnlyOnSuccess) {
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
TEST_P(DatasetLocate, CandidatesComeBackInTheCurrentIndexOrder) {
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

TEST_P(DatasetLocate, HiddenRecordsAreNotFound) {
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

TEST_P(DatasetLocate, LookupAnswersWithoutMoving) {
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

TEST_P(DatasetLocate, AnEmptyTableFindsNothing) {
  engine::TSoloTable& t = Pictures();
  t.CreateTable();
  t.Open();
  EXPECT_FALSE(t.Locate("FILENAME", "x", 0));
  EXPECT_TRUE(t.Lookup("FILENAME", "x", "CRC").IsNull());
}

INSTANTIATE_TEST_SUITE_P(RecordCache, DatasetLocate, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Disabled" : "Enabled";
                         });

}  // namespace
}  // namespace engine_test
