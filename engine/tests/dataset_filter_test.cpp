// Filters on the album's PICTURES table: the visible list, the condition
// services through an index and by a scan, and the errors of value
// preparation.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

#include "engine/table_manager/data_manager.h"
#include "picture_rows.h"

namespace engine_test {
namespace {

using Names = std::vector<std::string>;

// Runs filters over the five rows the expected lists rely on: IMG_1.JPG (Travel, CRC 10),
// img_2.jpg (travel, 20), IMG_3.PNG (Family, null), Ab.jpg (TravelX, 30) and z.gif (Misc, 5).
// VisibleNames gives the names in byte order, capitals first, not in cursor order: the cursor
// starts on IMG_1.JPG although Ab.jpg heads the lists.
class DatasetFilter : public PictureRowsTest {
 protected:
  static Names Filtered(engine::TSoloTable& t, const std::string& text, engine::TFilterOptions options) {
    // Options take effect when the filter is switched on, so it is turned off first and on again
    // last. This also keeps the previous filter from being applied with half of the new settings.
    t.SetFiltered(false);
    t.SetFilter(text);
    t.SetFilterOptions(options);
    t.SetFiltered(true);
    return VisibleNames(t);
  }
  static std::string FilterError(engine::TSoloTable& t, const std::string& text) {
    try {
      Filtered(t, text, 0);
    } catch (const std::exception& e) {
      return e.what();
    }
    // A marker instead of an empty result, so that a test can demand some error without fixing its
    // wording.
    return "<no error>";
  }
  // A prepared condition on one field.
  static engine::TSearchOperation Condition(engine::TSoloTable& t, const std::string& field, uint8_t op,
                                            const std::string& value, bool partial) {
    engine::TSearchOperation c;
    c.FieldName = field;
    c.FieldNo = t.DMHandle()->InternalGetFieldNo(field, true);
    c.Operation = op;
    c.PartialCompare = partial;
    // Operation is passed as a variable because the call may replace it: soIsNotNull comes back as
    // soNotEqual. Read c.Operation after this line, not op.
    t.PrepareValueBuffer(c.FieldNo, c.Operation, value, c.ValueBuffer);
    return c;
  }
};

TEST_F(DatasetFilter, ExpressionsSelectTheMatchingRecords) {
  engine::TSoloTable& t = PicturesWithRows();
  // Options of 0 mean a case-sensitive compare in which a value matches as a prefix, so 'Travel'
  // also finds the TravelX of Ab.jpg. With whole, the '*' at the end of 'Ab*' loses its special
  // meaning and nothing matches.
  const engine::TFilterOptions ci = engine::foCaseInsensitive, whole = engine::foNoPartialCompare;
  const struct {
    const char* text;
    engine::TFilterOptions options;
    Names expected;
  } cases[] = {
      {"[CATEGORY] = 'Travel'", 0, {"Ab.jpg", "IMG_1.JPG"}},
      {"[CATEGORY] = 'Travel'", whole, {"IMG_1.JPG"}},
      {"[CATEGORY] = 'travel'", ci | whole, {"IMG_1.JPG", "img_2.jpg"}},
      {"[FILENAME] like 'IMG_%'", 0, {"IMG_1.JPG", "IMG_3.PNG"}},
      {"[FILENAME] like 'img_%'", ci, {"IMG_1.JPG", "IMG_3.PNG", "img_2.jpg"}},
      {"[FILENAME] like '_.gif'", 0, {"z.gif"}},
      {"[CAPTION] is null", 0, {"IMG_3.PNG"}},
      {"[CAPTION] = ''", 0, {"IMG_3.PNG"}},
      {"[CAPTION] <> ''", 0, {"Ab.jpg", "IMG_1.JPG", "img_2.jpg", "z.gif"}},
      {"[CAPTION] like '%'", 0, {"Ab.jpg", "IMG_1.JPG", "img_2.jpg", "z.gif"}},
      {"[CAPTION] not like 'x%'", 0, {"Ab.jpg", "IMG_1.JPG", "img_2.jpg", "z.gif"}},
      {"[CAPTION] = 'Ab'", 0, {"Ab.jpg", "IMG_1.JPG", "img_2.jpg"}},
      {"[CAPTION] = 'Ab*'", 0, {"Ab.jpg", "IMG_1.JPG", "img_2.jpg"}},
      {"[CAPTION] > 'Ab'", 0, {"z.gif"}},
      {"[CAPTION] = 'Ab'", whole, {"IMG_1.JPG"}},
      {"[CAPTION] = 'Ab*'", whole, {}},
      {"[CRC] < 15", 0, {"IMG_1.JPG", "IMG_3.PNG", "z.gif"}},  // null is smaller than every value
      {"[CRC] <> 10", 0, {"Ab.jpg", "IMG_3.PNG", "img_2.jpg", "z.gif"}},
      {"[CRC] >= 20", 0, {"Ab.jpg", "img_2.jpg"}},
      {"[CRC] = 20 or [CRC] = 5 and [CATEGORY] = 'Misc'", 0, {"img_2.jpg", "z.gif"}},
      {"not [CATEGORY] = 'Travel' and [CRC] > 5", 0, {"img_2.jpg"}},
      {"[PICDATE] >= '1/1/2020' and [PICDATE] < '1/1/2021'", 0, {"IMG_1.JPG", "z.gif"}},
      {"[PICDATE] = '5/1/2020 10:00:00'", 0, {"IMG_1.JPG"}},
      {"[PICDATE] is null", 0, {"Ab.jpg"}},
      {"   ", 0, {"Ab.jpg", "IMG_1.JPG", "IMG_3.PNG", "img_2.jpg", "z.gif"}},
  };
  // Two cases pin the precedence. In "20 or 5 and Misc" the "and" binds first; otherwise
  // img_2.jpg, whose category is travel, would drop out. "not" covers just the comparison after
  // it: negating the whole "Travel and CRC > 5" would also let in IMG_3.PNG and z.gif.
  for (const auto& c : cases) EXPECT_EQ(Filtered(t, c.text, c.options), c.expected) << c.text;
  // The record id is not a declared field; its name is taken from the table header. The filter
  // accepts it with or without brackets.
  const std::string id = t.DMHandle()->Header().RecordIdFieldName;
  EXPECT_EQ(Filtered(t, "[" + id + "] = 2", 0), Names{"img_2.jpg"});
  EXPECT_EQ(Filtered(t, id + " >= 4 and " + id + " < 5", 0), Names{"Ab.jpg"});
}

TEST_F(DatasetFilter, FilteredSwitchesTheListAndFollowsOtherWriters) {
  engine::TSoloTable& t = PicturesWithRows();
  t.SetFilter("[CATEGORY] = 'Travel'");
  EXPECT_EQ(t.RecordCount(), 5);  // the text alone changes nothing
  t.SetFiltered(true);
  EXPECT_EQ(t.RecordCount(), 2);
  // Switching the filter on also puts the cursor on the first record that matches.
  EXPECT_EQ(Current(t), "IMG_1.JPG");

  engine::TSoloTable& other = Pictures();
  other.Open();
  AddRow(other, {"new.jpg", "Travel", "x", 1, 0});
  AddRow(other, {"misc.jpg", "Misc", "y", 2, 0});
  // Of the two rows written through other, one is in Travel, so the count goes from 2 to 3 without
  // a Refresh of t.
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(VisibleNames(t), (Names{"Ab.jpg", "IMG_1.JPG", "new.jpg"}));

  // New options reach the filter when it is switched on again.
  t.SetFilterOptions(engine::foCaseInsensitive | engine::foNoPartialCompare);
  // Refresh keeps the options the filter was switched on with, so the count stays 3. Setting
  // Filtered to true again, although it already is, applies the new ones: the whole-value compare
  // drops TravelX, and ignoring case adds travel.
  t.Refresh();
  EXPECT_EQ(t.RecordCount(), 3);
  t.SetFiltered(true);
  EXPECT_EQ(VisibleNames(t), (Names{"IMG_1.JPG", "img_2.jpg", "new.jpg"}));

  t.SetFiltered(false);
  // The five original rows and the two that other added.
  EXPECT_EQ(t.RecordCount(), 7);
}

// Writes through a filtered dataset keep its list equal to what a fresh
// rebuild gives: records the filter drops leave it, others keep key order.
TEST_F(DatasetFilter, WritesThroughAFilteredViewKeepItsList) {
  engine::TSoloTable& t = PicturesWithRows();
  t.SetIndexName("FNAMECAT");
  t.SetFilter("[CRC] >= 10");
  t.SetFiltered(true);
  // A second dataset with the same index and filter serves as the reference. It makes no writes,
  // so after a Refresh its list owes nothing to the step-by-step upkeep being tested in t.
  engine::TSoloTable& fresh = Pictures();
  fresh.SetIndexName("FNAMECAT");
  fresh.SetFilter("[CRC] >= 10");
  fresh.Open();
  fresh.SetFiltered(true);
  auto in_step = [&](const char* step) {
    fresh.Refresh();
    // Walk is compared in cursor order, so a record that is present but in the wrong place fails
    // as well.
    EXPECT_EQ(Walk(t, "FILENAME"), Walk(fresh, "FILENAME")) << step;
    EXPECT_EQ(t.RecordCount(), fresh.RecordCount()) << step;
  };
  AddRow(t, {"a_new.jpg", "Misc", "n", 40, 0});
  in_step("insert selected");
  AddRow(t, {"hidden.jpg", "Misc", "h", 1, 0});
  in_step("insert dropped");
  ASSERT_TRUE(t.Locate("FILENAME", "img_2.jpg", 0));
  t.Edit();
  // CATEGORY leads the order of FNAMECAT, so AAA moves the record to the front, while its CRC of
  // 20 keeps it selected.
  t.SetFieldValues("CATEGORY", "AAA");
  t.Post();
  in_step("update moved");
  ASSERT_TRUE(t.Locate("FILENAME", "IMG_1.JPG", 0));
  t.Edit();
  t.SetFieldValues("CRC", 2);
  t.Post();
  in_step("update dropped");
  ASSERT_TRUE(t.Locate("FILENAME", "Ab.jpg", 0));
  // On a delete the table's last record takes over the freed number. Here that record is
  // hidden.jpg, which must not slip into the view under the number Ab.jpg had; in the next delete
  // it is a_new.jpg, whose entry in the view has to follow it to its new number.
  t.Delete();  // the last record (hidden.jpg) is not in the view
  in_step("delete, last hidden");
  ASSERT_TRUE(t.Locate("FILENAME", "img_2.jpg", 0));
  t.Delete();  // the last record is now visible
  in_step("delete, last visible");
  EXPECT_EQ(VisibleNames(t), (Names{"a_new.jpg"}));
}

// Puts CRC before FILENAME, so the fields lie at other offsets than in PICTURES. The definitions
// are cleared first because the function is also applied to a table already set up as PICTURES.
void DefineCrcFirst(engine::TSoloTable& t) {
  t.SetTableName("crcfirst");
  t.FieldDefs().Clear();
  t.IndexDefs().Clear();
  t.FieldDefs().Add("CRC", data::ftInteger);
  t.FieldDefs().Add("FILENAME", data::ftString, 10);
  t.IndexDefs().Add("@id1", "id1", data::ixUnique);
}

// The same filter text on another table is parsed for that table's layout.
TEST_F(DatasetFilter, ReopeningOnAnotherTableParsesTheFilterAgain) {
  engine::TSoloTable& other = Table(DefineCrcFirst);
  other.CreateTable();
  other.Open();
  for (int crc : {10, 20}) {
    other.Append();
    other.SetFieldValues("CRC", crc);
    other.SetFieldValues("FILENAME", "x" + std::to_string(crc));
    other.Post();
  }
  other.Close();
  engine::TSoloTable& t = PicturesWithRows();
  EXPECT_EQ(Filtered(t, "[CRC] = 20", 0), Names{"img_2.jpg"});
  t.Close();
  // Filter and Filtered stay set across the close. The text is the same, but a condition prepared
  // for PICTURES would read CRC at the wrong offset, so Open has to parse it again.
  DefineCrcFirst(t);
  t.Open();
  EXPECT_EQ(VisibleNames(t), Names{"x20"});
}

// The event is asked for each record the cursor lands on, and only while
// Filtered; the visible list and RecordCount keep the records it rejects.
TEST_F(DatasetFilter, OnFilterRecordSkipsRecordsWhileMoving) {
  engine::TSoloTable& t = PicturesWithRows();
  t.OnFilterRecord = [](data::TDataSet& ds, bool& accept) {
    // Rejects just img_2.jpg, the one row with the lower-case category.
    accept = ds.FieldValues("CATEGORY").AsString() != "travel";
  };
  EXPECT_EQ(VisibleNames(t).size(), 5u);
  t.SetFiltered(true);
  EXPECT_EQ(VisibleNames(t), (Names{"Ab.jpg", "IMG_1.JPG", "IMG_3.PNG", "z.gif"}));
  // RecordCount still says 5 while a walk reaches 4 records, so it can't be used to predict the
  // number of steps when the event is set.
  EXPECT_EQ(t.RecordCount(), 5);
  t.Last();
  EXPECT_EQ(Current(t), "z.gif");
  t.First();
  t.Next();
  EXPECT_EQ(Current(t), "IMG_3.PNG");  // img_2.jpg lies between them
  t.Prior();
  EXPECT_EQ(Current(t), "IMG_1.JPG");
  // Text and event add up: the text leaves img_2.jpg and Ab.jpg, and the event then rejects the
  // first.
  t.SetFilter("[CRC] >= 20");
  t.SetFiltered(true);
  EXPECT_EQ(VisibleNames(t), Names{"Ab.jpg"});
}

TEST_F(DatasetFilter, ValuesTheFieldCannotTakeRaise) {
  engine::TSoloTable& t = PicturesWithRows();
  const char* like = "Error in TSoloDataSet.PrepareValueBuffer - 'like / not like' operation call with not string field!";
  EXPECT_EQ(FilterError(t, "[CRC] like '1%'"), like);
  EXPECT_EQ(FilterError(t, "[" + t.DMHandle()->Header().RecordIdFieldName + "] like '1%'"), like);
  EXPECT_EQ(FilterError(t, "[THUMB] = 'x'"), "Error in TSoloDataSet.PrepareValueBuffer - unsupported field type!");
  EXPECT_EQ(FilterError(t, "[NOPE] = 1"), "Error in TSoloDataManager.InternalGetFieldNo - field \"NOPE\" not found!");
  // Here it matters that the value is refused, not read as 1; the wording is left open.
  EXPECT_NE(FilterError(t, "[CRC] = '1x'"), "<no error>");
  EXPECT_EQ(FilterError(t, "[CRC] = 1 x"), "End of line expected, but \" x\" found");
  // A failed filter shows nothing; a good one works again.
  EXPECT_EQ(t.VisibleCount(), 0);
  EXPECT_EQ(Filtered(t, "[CRC] = 30", 0), Names{"Ab.jpg"});
}

TEST_F(DatasetFilter, TextValuesAreCutToTheFieldSize) {
  engine::TSoloTable& t = PicturesWithRows();
  engine::TSearchOperation c = Condition(t, "THUMBSIZE", engine::soEqual, "0123456789ABCDEF", true);
  const int32_t off = t.DMHandle()->Layout().FieldOffsets[5];
  const int32_t size = t.DMHandle()->Fields()[5].FieldSize;
  // One byte of the field is kept for the terminator, so FieldSize - 1 characters remain of the
  // sixteen.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.ValueBuffer.data() + off)),
            std::string("0123456789ABCDEF").substr(0, static_cast<size_t>(size - 1)));
  c = Condition(t, "CAPTION", engine::soIsNotNull, "", false);
  // "Is not null" is carried out as "not equal to null": the operation is swapped and the null
  // byte of the prepared value is set to 255.
  EXPECT_EQ(c.Operation, engine::soNotEqual);
  EXPECT_EQ(c.ValueBuffer[t.DMHandle()->Layout().NullOffset], 255);
}

// Through an index (binary search and the run of equal keys) and by a scan
// the same records satisfy each condition; the index lists them in key
// order and counts them without listing.
TEST_F(DatasetFilter, IndexAndScanSelectTheSameRecords) {
  engine::TSoloTable& t = PicturesWithRows();
  // Adds twelve rows with CRC 0, 10, 20 and 30 three times over. Together with IMG_1.JPG this
  // makes a run of four equal keys for 10, so the search has to find both ends of a run.
  for (int i = 0; i < 12; ++i) AddRow(t, {("f" + std::to_string(i)).c_str(), i % 2 ? "Trav" : "Misc", "c", i % 4 * 10, 0});
  // The values also cover keys that are absent: 15 falls between two runs, 99 lies above the
  // largest key, and -1 lies below the smallest number, where "less" still finds the null of
  // IMG_3.PNG. "Less than travel" as a whole value, ignoring case, takes in the Trav rows as well.
  const struct {
    const char* field;
    uint8_t op;
    const char* value;
    engine::TFilterOptions options;
  } cases[] = {
      {"CRC", engine::soEqual, "10", 0},          {"CRC", engine::soLess, "10", 0},
      {"CRC", engine::soLessOrEqual, "10", 0},    {"CRC", engine::soGreater, "10", 0},
      {"CRC", engine::soGreaterOrEqual, "10", 0}, {"CRC", engine::soNotEqual, "10", 0},
      {"CRC", engine::soEqual, "15", 0},          {"CRC", engine::soGreater, "15", 0},
      {"CRC", engine::soNotEqual, "15", 0},       {"CRC", engine::soIsNull, "", 0},
      {"CRC", engine::soGreater, "99", 0},        {"CRC", engine::soLess, "-1", 0},
      {"CATEGORY", engine::soEqual, "TRAV", engine::foCaseInsensitive},
      {"CATEGORY", engine::soGreater, "trav", engine::foCaseInsensitive},
      {"CATEGORY", engine::soLess, "travel", engine::foCaseInsensitive | engine::foNoPartialCompare},
  };
  // The reference result: tests the records one by one in storage order, without an index.
  auto scan = [&](const engine::TSearchOperation& c, engine::TFilterOptions o) {
    std::vector<int32_t> out;
    for (int32_t r = 0; r < t.DMHandle()->Header().RecordCount; ++r)
      if (t.IsRecordMatches(c, o, t.DMHandle()->Records().GetRecordPtr(r))) out.push_back(r);
    return out;
  };
  t.CreateTemporaryIndex("CRC");
  const int32_t crc_field = t.DMHandle()->InternalGetFieldNo("CRC", true);
  auto crc_key = [&](int32_t r) -> int64_t {
    // A null sorts before the numbers. INT64_MIN is below what a 32-bit CRC can hold, so even the
    // smallest CRC stays above it.
    if (t.IsFieldNull(r, crc_field)) return INT64_MIN;
    int32_t v;
    // Copied bytewise, since a field's offset in the record need not be aligned for an int32_t.
    std::memcpy(&v, t.DMHandle()->Records().GetRecordPtr(r) + t.DMHandle()->Layout().FieldOffsets[crc_field], 4);
    return v;
  };
  for (const auto& k : cases) {
    const engine::TSearchOperation c =
        Condition(t, k.field, k.op, k.value, (k.options & engine::foNoPartialCompare) == 0);
    // The two counts start at different values, so they can't agree merely because neither call
    // wrote one.
    int32_t count = 0, counted = -1;
    std::vector<int32_t> listed, unused;
    // A last argument of 0 fills the list, and 1 counts the matches and leaves the list empty.
    t.GetMatchedRecordsArray(c, k.options, count, listed, 0);
    t.GetMatchedRecordsArray(c, k.options, counted, unused, 1);
    EXPECT_TRUE(unused.empty()) << k.field << " " << k.value;
    EXPECT_EQ(counted, count);
    EXPECT_EQ(count, static_cast<int32_t>(listed.size()));
    const std::vector<int32_t> expected = scan(c, k.options);
    // Compared as sets because the index lists records by key and the scan by record number; the
    // order is checked separately below.
    EXPECT_EQ(std::set<int32_t>(listed.begin(), listed.end()), std::set<int32_t>(expected.begin(), expected.end()))
        << k.field << " op " << int(k.op) << " " << k.value;
    if (std::string(k.field) == "CRC") {
      for (size_t i = 1; i < listed.size(); ++i)
        EXPECT_LE(crc_key(listed[i - 1]), crc_key(listed[i])) << "index order, nulls first";
    }
  }
  // A LIKE has no index search.
  EXPECT_THROW(
      {
        int32_t n = 0;
        std::vector<int32_t> v;
        t.GetMatchedRecordsArray(Condition(t, "CATEGORY", engine::soLike, "T%", true), engine::foCaseInsensitive, n,
                                 v, 0);
      },
      base::Exception);
}

// Size 10 leaves room for five 16-bit characters: the nine-letter value ending in "pfelbaum" is
// cut to five in the test below and so equals the stored word.
void DefineWide(engine::TSoloTable& t) {
  t.SetTableName("wide");
  t.FieldDefs().Add("W", data::ftWideString, 10);
  t.IndexDefs().Add("@id1", "id1", data::ixUnique);
}

// Wide text is matched and compared as 16-bit characters; the one-record
// test agrees with the list, and a longer value is cut to the field.
TEST_F(DatasetFilter, WideStringFieldsUseSixteenBitCharacters) {
  engine::TSoloTable& t = Table(DefineWide);
  t.CreateTable();
  t.Open();
  const std::string ae = "\xC3\xA4", AE = "\xC3\x84";  // a and A with diaeresis
  for (const std::string& w : {ae + "pfel", AE + "rger", std::string("apfel")}) {
    t.Append();
    t.SetFieldValues("W", w);
    t.Post();
  }
  auto visible = [&](const std::string& text, engine::TFilterOptions o) {
    t.SetFiltered(false);
    t.SetFilter(text);
    t.SetFilterOptions(o);
    t.SetFiltered(true);
    Names v;
    for (t.First(); !t.Eof(); t.Next()) {
      // The single-record test must give the same answer as the list the cursor is walking.
      EXPECT_TRUE(t.IsRecordVisible(t.GetActiveRecBuf(), false)) << text;
      v.push_back(t.FieldValues("W").AsString());
    }
    // Sorts the UTF-8 bytes, so the capital letter (C3 84) comes before the small one (C3 A4) in
    // the expected lists.
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(visible("[W] like '" + ae + "%'", 0), Names{ae + "pfel"});
  EXPECT_EQ(visible("[W] like '" + ae + "_____'", engine::foCaseInsensitive), (Names{AE + "rger", ae + "pfel"}));
  EXPECT_EQ(visible("[W] = '" + ae + "pf'", 0), Names{ae + "pfel"});
  EXPECT_EQ(visible("[W] = '" + ae + "pfelbaum'", engine::foNoPartialCompare), Names{ae + "pfel"});  // cut to the field
  // With the whole-value compare the prefix "apf" no longer finds "apfel".
  EXPECT_EQ(visible("[W] = 'apf'", engine::foNoPartialCompare), Names{});
}

// A filter text reads the same on every machine: "." decimals and ISO
// dates beside the locale's comma and day.month.year.
TEST_F(DatasetFilter, DotDecimalsAndIsoDatesUnderAnyLocale) {
  base::TFormatSettings comma;
  comma.DecimalSeparator = ',';
  comma.DateSeparator = '.';
  comma.ShortDateFormat = "dd.mm.yyyy";
  // Installed before the table is filled and filtered, so the parser works under the comma locale
  // throughout the test.
  base::SetFormatSettings(comma);
  engine::TSoloTable& t = Table([](engine::TSoloTable& m) {
    m.SetTableName("MEASURES");
    m.FieldDefs().Clear();
    m.FieldDefs().Add("NAME", data::ftString, 20);
    m.FieldDefs().Add("RATIO", data::ftFloat);
    m.FieldDefs().Add("TAKEN", data::ftDateTime);
    m.IndexDefs().Clear();
  });
  t.CreateTable();
  t.Open();
  // A leap day, the last of that month, so the 2024-02-30 at the end is one day too far and must
  // raise instead of rolling over into March.
  const base::TDateTime day = base::EncodeDate(2024, 2, 29);
  t.AppendRecord({"a", 1.25, base::Variant::Date(day + base::EncodeTime(10, 30, 0, 0))});
  // Five and a quarter seconds after the first row: '10:30' without seconds means 10:30:00 exactly
  // and must not match this one. A date without a time stands for midnight, so both rows are later
  // than '2024-02-29'.
  t.AppendRecord({"b", 2.5, base::Variant::Date(day + base::EncodeTime(10, 30, 5, 250))});
  const struct {
    const char* text;
    Names names;
  } cases[] = {
      {"[RATIO] > 1.5", {"b"}},
      {"[RATIO] = '1,25'", {"a"}},
      {"[RATIO] <= 2.50", {"a", "b"}},
      {"[TAKEN] = '2024-02-29 10:30'", {"a"}},
      {"[TAKEN] = '2024-02-29T10:30:05.250'", {"b"}},
      {"[TAKEN] > '2024-02-29'", {"a", "b"}},
      {"[TAKEN] = '29.02.2024 10:30:00'", {"a"}},
  };
  for (const auto& c : cases) {
    t.SetFiltered(false);
    t.SetFilter(c.text);
    t.SetFiltered(true);
    Names got;
    for (t.First(); !t.Eof(); t.Next()) got.push_back(t.FieldValues("NAME").AsString());
    EXPECT_EQ(got, c.names) << c.text;
  }
  EXPECT_NE(FilterError(t, "[TAKEN] = '2024-02-30'"), "<no error>");
}

TEST_F(DatasetFilter, AnEmptyTableSelectsNothing) {
  engine::TSoloTable& t = Pictures();
  t.CreateTable();
  t.Open();
  // Both conditions are parsed and prepared even though there is no record to test, and this must
  // neither raise nor yield a row.
  EXPECT_EQ(Filtered(t, "[CRC] <> 1 or [CAPTION] like '%'", 0), Names{});
  EXPECT_EQ(t.RecordCount(), 0);
}

}  // namespace
}  // namespace engine_test
