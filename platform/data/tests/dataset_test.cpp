/*
 * Tests dataset navigation, editing, opening and bookmarks, then the field conversions, by driving
 * a FakeDataset through its public calls. MakeTable gives an open table with four columns,
 * AppendRow posts rows into it, and Walk reads the names back in order. Walk moves the cursor to
 * the end, so the checks that depend on the current record come before it or count on the last
 * record being current.
 */
#include "platform/data/dataset.h"

#include <gtest/gtest.h>

#include "platform/base/format.h"
#include "platform/data/tests/fake_dataset.h"

namespace data::testing {

// Each call gives a new, empty stream that is tied to no field, so nothing written to it can be
// read back through the dataset.
std::unique_ptr<base::TStream> FakeDataset::CreateBlobStream(TField*, TBlobStreamMode) {
  return std::make_unique<base::TMemoryStream>();
}

namespace {

std::unique_ptr<FakeDataset> MakeTable() {
  auto table = std::make_unique<FakeDataset>(std::vector<FakeDataset::Column>{
      {"NAME", ftString, 8}, {"NUM", ftInteger, 0}, {"WHEN", ftDateTime, 0}, {"FLAG", ftBoolean, 0}});
  table->Open();
  return table;
}

void AppendRow(TDataSet& t, const std::string& name, int num) {
  t.Append();
  // The column is declared as "NAME"; the lower-case spelling here makes every appended row
  // exercise lookup without regard to case.
  t.SetFieldValues("name", base::Variant(name));
  t.SetFieldValues("NUM", base::Variant(int32_t(num)));
  t.Post();
}

std::vector<std::string> Walk(TDataSet& t) {
  std::vector<std::string> names;
  // Next past the last record is what sets Eof, so the loop visits that record before it ends. On
  // an empty table Eof holds at once and the list stays empty.
  for (t.First(); !t.Eof(); t.Next()) names.push_back(t.FieldByName("NAME").AsString());
  return names;
}

TEST(DataSetTest, EmptyTableIsAtEofAndFieldsReadNull) {
  auto t = MakeTable();
  // With no records, both ends are reached at the same time.
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->Bof());
  EXPECT_TRUE(t->FieldValues("NAME").IsNull());
  EXPECT_EQ(t->FindField("missing"), nullptr);
  EXPECT_THROW(t->FieldByName("missing"), EDatabaseError);
}

TEST(DataSetTest, PostKeepsTheRecordCurrentAndWalksInOrder) {
  auto t = MakeTable();
  AppendRow(*t, "a", 1);
  EXPECT_EQ(t->FieldByName("NUM").AsInteger(), 1);
  AppendRow(*t, "b", 2);
  AppendRow(*t, "c", 3);
  EXPECT_EQ(t->FieldByName("NAME").AsString(), "c");
  EXPECT_EQ(Walk(*t), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->FieldByName("NAME").AsString(), "c");  // Next past the end keeps the last record
  t->Prior();
  EXPECT_EQ(t->FieldByName("NAME").AsString(), "b");
  t->Last();
  EXPECT_TRUE(t->Eof());
  // From "c" only two of the five steps back are possible; the result is the distance really
  // moved, with its sign.
  EXPECT_EQ(t->MoveBy(-5), -2);
  EXPECT_TRUE(t->Bof());
}

TEST(DataSetTest, AppendRecordSetsFieldsInOrderAndCancelsWhenRefused) {
  auto t = MakeTable();
  t->AppendRecord({base::Variant("x"), base::Variant(int32_t(7)), base::Variant(), base::Variant(true)});
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_EQ(t->FieldByName("NUM").AsInteger(), 7);
  EXPECT_TRUE(t->FieldByName("WHEN").IsNull());  // Empty leaves the field null
  // The first value is accepted and the second cannot become an integer, so the failure comes
  // halfway through the record. The checks below make sure the insert was cancelled and no row "y"
  // remains.
  EXPECT_THROW(t->AppendRecord({base::Variant("y"), base::Variant("not a number")}), base::Exception);
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_EQ(Walk(*t), std::vector<std::string>{"x"});
}

TEST(DataSetTest, EditCancelRestoresAndDeleteMakesTheNextCurrent) {
  auto t = MakeTable();
  for (const char* n : {"a", "b", "c"}) AppendRow(*t, n, 0);
  t->First();
  t->Next();
  t->Edit();
  t->SetFieldValues("NAME", base::Variant("zz"));
  t->Cancel();
  EXPECT_EQ(t->FieldByName("NAME").AsString(), "b");
  // The current record is "b" in the middle, so "c" moves into its place.
  t->Delete();
  EXPECT_EQ(t->FieldByName("NAME").AsString(), "c");
  t->Delete();  // the last one: the one before becomes current
  EXPECT_EQ(t->FieldByName("NAME").AsString(), "a");
  EXPECT_EQ(Walk(*t), (std::vector<std::string>{"a"}));
  // Cancelling an append has to return to the record that was current before it, not leave the
  // cursor on the blank one.
  t->Append();
  t->Cancel();
  EXPECT_EQ(t->FieldByName("NAME").AsString(), "a");
}

TEST(DataSetTest, BookmarksReturnToTheRecord) {
  auto t = MakeTable();
  for (const char* n : {"a", "b", "c"}) AppendRow(*t, n, 0);
  t->First();
  t->Next();
  const TBookmark mark = t->GetBookmark();
  // Moves away first, so that only the bookmark can bring "b" back.
  t->Last();
  t->GotoBookmark(mark);
  EXPECT_EQ(t->FieldByName("NAME").AsString(), "b");
}

TEST(DataSetTest, FailedOpenLeavesTheDatasetClosed) {
  FakeDataset t({{"NAME", ftString, 8}});
  t.fail_open = true;
  EXPECT_THROW(t.Open(), base::Exception);
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.closes, 1);  // the half-done open was undone
  // The same object is opened again, which shows that the failed attempt left no state in the way.
  t.fail_open = false;
  t.Open();
  EXPECT_TRUE(t.Active());
}

TEST(DataSetTest, PersistentFieldsBindByNameOrFail) {
  FakeDataset t({{"NAME", ftString, 8}, {"NUM", ftInteger, 0}});
  // Adding a field before Open limits the dataset to that field: NUM is bound in spite of the
  // case, NAME gets no field, and the number 2 is NUM's place among the columns.
  t.AddField("num", ftInteger);
  t.Open();
  EXPECT_EQ(t.FieldCount(), 1);
  EXPECT_EQ(t.Fields(0).FieldNo(), 2);
  t.Close();
  FakeDataset u({{"NAME", ftString, 8}});
  // No column has this name, so Open must raise and leave the dataset inactive.
  u.AddField("GONE", ftInteger);
  EXPECT_THROW(u.Open(), EDatabaseError);
  EXPECT_FALSE(u.Active());
}

TEST(FieldTest, ValuesConvertThroughTheNativeForms) {
  base::TFormatSettings fs;
  fs.ShortDateFormat = "m/d/yyyy";
  base::SetFormatSettings(fs);
  auto t = MakeTable();
  t->Append();
  TField& name = t->FieldByName("NAME");
  name.SetAsString("Ääääää");  // 12 bytes into 8: cut on a character boundary
  EXPECT_EQ(name.AsString(), "Ääää");
  // A string variant goes into an integer field, so SetValue has to convert it on the way.
  t->FieldByName("NUM").SetValue(base::Variant("42"));
  // A date before 1899-12-30 is a negative TDateTime, the case in which the day and the time of
  // day must be split and joined with care. The time, just short of midnight, would show a slip
  // into the next day.
  const base::TDateTime when = base::ComposeDateTime(base::EncodeDate(1850, 3, 1), base::EncodeTime(23, 59, 59, 123));
  t->FieldByName("WHEN").SetAsDateTime(when);
  t->FieldByName("FLAG").SetAsBoolean(true);
  t->Post();
  EXPECT_EQ(t->FieldByName("NUM").Value().AsInteger(), 42);
  EXPECT_DOUBLE_EQ(t->FieldByName("WHEN").AsDateTime(), when);
  EXPECT_EQ(t->FieldByName("WHEN").Value().VarType(), base::varDate);
  EXPECT_TRUE(t->FieldByName("FLAG").AsBoolean());
  t->Edit();
  name.SetAsString("");  // an empty text is stored as null by this engine
  t->FieldByName("NUM").Clear();
  t->Post();
  EXPECT_TRUE(name.IsNull());
  // Value gives a Null variant for the cleared field, and asking that for text raises, although
  // the field's own AsString would return "".
  EXPECT_THROW((void)t->FieldValues("NUM").AsString(), base::EVariantError);
}

TEST(FieldTest, Utf16RoundTrip) {
  // Characters of one, two, three and four bytes, one for each branch of the decoder. The last
  // needs a surrogate pair, hence five units for four characters.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
  EXPECT_EQ(Utf8ToUtf16(text).size(), 5u);
  EXPECT_EQ(CutUtf8(text, 2), "a");
}

// A wide-string field of Size bytes keeps the UTF-16 units that fit,
// whole characters only, and reads back no further than its native form.
TEST(FieldTest, WideStringsAreCutToWholeCharacters) {
  const std::string smile = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // Sizes are in bytes, two for each UTF-16 unit, so "a" and the smile need 2 + 4 = 6.
  const struct {
    int size;
    std::string value, stored;
  } cases[] = {
      {6, "abc", "abc"},
      {4, "abc", "ab"},
      {5, "abc", "ab"},  // an odd Size holds no half unit
      {8, "a" + smile + "b", "a" + smile + "b"},
      {6, "a" + smile + "b", "a" + smile},
      {4, "a" + smile + "b", "a"},  // the pair is not split
      {0, "abc", ""},
  };
  for (const auto& c : cases) {
    // The size belongs to the column, so each case needs a dataset of its own.
    FakeDataset t({{"W", ftWideString, c.size}});
    t.Open();
    t.Append();
    t.FieldByName("W").SetAsString(c.value);
    t.Post();
    // A stored empty text may read as null, so both count as "" here; the case of size 0 depends
    // on it.
    EXPECT_EQ(t.FieldByName("W").IsNull() ? std::string() : t.FieldByName("W").AsString(), c.stored)
        << c.size << " " << c.value;
  }
}

}  // namespace
}  // namespace data::testing
