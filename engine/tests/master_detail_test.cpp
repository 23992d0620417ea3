// A detail table following its master: the album's CATEGORY over PICTURES
// on "CATEGORY", and a date-keyed pair for values that condition text would
// have mangled or let change the condition.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "album_tables.h"
#include "platform/base/datetime.h"
#include "platform/data/data_source.h"

namespace engine_test {
namespace {

using Names = std::vector<std::string>;

// Master: one LABEL text and one WHEN date-time per event. Detail: shots
// keyed by WHEN.
void DefineEvents(engine::TSoloTable& t) {
  t.SetTableName("EVENTS");
  t.FieldDefs().Clear();
  t.FieldDefs().Add("LABEL", data::ftString, 40);
  t.FieldDefs().Add("WHEN", data::ftDateTime);
  t.IndexDefs().Clear();
  t.IndexDefs().Add("@idE", "idE", data::ixUnique);
  t.IndexDefs().Add("BYLABEL", "LABEL", 0);
}

void DefineShots(engine::TSoloTable& t) {
  t.SetTableName("SHOTS");
  t.FieldDefs().Clear();
  t.FieldDefs().Add("NAME", data::ftString, 20);
  t.FieldDefs().Add("WHEN", data::ftDateTime);
  t.FieldDefs().Add("N", data::ftInteger);
  t.IndexDefs().Clear();
  t.IndexDefs().Add("@idS", "idS", data::ixUnique);
  t.IndexDefs().Add("BYWHEN", "WHEN;N", 0);
}

base::TDateTime At(int ms) { return base::EncodeDate(2020, 5, 1) + base::EncodeTime(10, 0, 0, ms); }

class MasterDetail : public AlbumTest {
 protected:
  // CATEGORY in its index order: Family, O'Neil, Travel, Travel*, and a
  // category named like condition text.
  engine::TSoloTable& Categories() {
    engine::TSoloTable& c = Table(DefineCategory);
    c.CreateTable();
    c.Open();
    for (const char* name : {"Travel", "Family", "O'Neil", "Travel*", "1') or ([CATEGORY] <> '"}) {
      c.Append();
      c.SetFieldValues("CATEGORY", name);
      c.Post();
    }
    c.SetIndexName("CATEGORY");
    return c;
  }
  engine::TSoloTable& PicturesOf(engine::TSoloTable& master) {
    engine::TSoloTable& p = Pictures();
    p.CreateTable();
    p.Open();
    const std::pair<const char*, const char*> rows[] = {
        {"a.jpg", "Travel"}, {"b.jpg", "Family"}, {"c.jpg", "Travel"},
        {"d.jpg", "TravelX"}, {"e.jpg", "O'Neil"}, {"f.jpg", ""}};
    for (const auto& [file, category] : rows) AddPicture(p, file, category);
    source_ = std::make_unique<data::TDataSource>(&master);
    p.SetIndexName("FNAMECAT");
    p.SetMasterSource(source_.get());
    p.SetMasterFields("CATEGORY");
    return p;
  }
  static Names Files(engine::TSoloTable& t) {
    Names v = Walk(t, "FILENAME");
    std::sort(v.begin(), v.end());
    return v;
  }
  static void GoTo(engine::TSoloTable& master, const std::string& category) {
    ASSERT_TRUE(master.Locate("CATEGORY", category, 0)) << category;
  }

  std::unique_ptr<data::TDataSource> source_;
};

// The detail's visible list follows every move of the master, and text
// values compare whole: "Travel" shows neither "TravelX" nor is "Travel*"
// read as a pattern, and a name made of condition text is only a name.
TEST_F(MasterDetail, MasterScrollsMoveTheDetailsList) {
  engine::TSoloTable& master = Categories();
  engine::TSoloTable& detail = PicturesOf(master);
  const struct {
    const char* category;
    Names files;
  } cases[] = {
      {"Travel", {"a.jpg", "c.jpg"}},
      {"Family", {"b.jpg"}},
      {"O'Neil", {"e.jpg"}},
      {"Travel*", {}},
      {"1') or ([CATEGORY] <> '", {}},
  };
  for (const auto& c : cases) {
    GoTo(master, c.category);
    EXPECT_EQ(Files(detail), c.files) << c.category;
    EXPECT_EQ(detail.RecordCount(), static_cast<int>(c.files.size())) << c.category;
  }
  GoTo(master, "Family");
  EXPECT_EQ(detail.FieldValues("FILENAME").AsString(), "b.jpg");
  master.Next();  // O'Neil, in the index order
  EXPECT_EQ(detail.FieldValues("FILENAME").AsString(), "e.jpg");

  detail.SetMasterSource(nullptr);
  EXPECT_EQ(detail.RecordCount(), 6);
}

TEST_F(MasterDetail, AnEmptyMasterValueSelectsTheNullDetailRecords) {
  engine::TSoloTable& master = Categories();
  engine::TSoloTable& detail = PicturesOf(master);
  master.Append();  // a new master record: its CATEGORY is still null
  EXPECT_EQ(Files(detail), Names{"f.jpg"});
  master.Cancel();
}

TEST_F(MasterDetail, ANewDetailRecordTakesTheMastersValue) {
  engine::TSoloTable& master = Categories();
  engine::TSoloTable& detail = PicturesOf(master);
  GoTo(master, "O'Neil");
  std::string seen_by_event;
  detail.OnNewRecord = [&](data::TDataSet& d) { seen_by_event = d.FieldValues("CATEGORY").AsString(); };
  detail.Append();
  EXPECT_EQ(seen_by_event, "O'Neil");
  detail.SetFieldValues("FILENAME", "g.jpg");
  detail.Post();
  EXPECT_EQ(Files(detail), (Names{"e.jpg", "g.jpg"}));
  EXPECT_EQ(detail.FieldValues("FILENAME").AsString(), "g.jpg");
}

// A pending detail edit is posted before the master moves on.
TEST_F(MasterDetail, TheDetailsEditIsPostedBeforeTheMasterMoves) {
  engine::TSoloTable& master = Categories();
  engine::TSoloTable& detail = PicturesOf(master);
  GoTo(master, "Family");
  detail.Edit();
  detail.SetFieldValues("CAPTION", "kept");
  GoTo(master, "Travel");
  EXPECT_EQ(detail.State(), data::dsBrowse);
  GoTo(master, "Family");
  EXPECT_EQ(detail.FieldValues("CAPTION").AsString(), "kept");
}

TEST_F(MasterDetail, ASourceThatLeadsBackIsRefused) {
  engine::TSoloTable& master = Categories();
  engine::TSoloTable& detail = PicturesOf(master);
  data::TDataSource on_detail(&detail), on_itself(&master);
  EXPECT_EQ(Error([&] { master.SetMasterSource(&on_detail); }), "TSoloDataSet.SetDataSource - Invalid DataSource");
  EXPECT_EQ(Error([&] { master.SetMasterSource(&on_itself); }), "TSoloDataSet.SetDataSource - Invalid DataSource");
  EXPECT_EQ(master.MasterSource(), nullptr);
  EXPECT_EQ(Error([&] { detail.SetMasterFields("NOSUCH"); }), "Field 'NOSUCH' not found");
}

// Another index whose leading field does not pair with the master field
// makes the link unusable: the detail shows every record; back on the
// linking index it follows the master again.
TEST_F(MasterDetail, TheIndexDecidesWhetherTheLinkRestricts) {
  engine::TSoloTable& master = Categories();
  engine::TSoloTable& detail = PicturesOf(master);
  GoTo(master, "Family");
  detail.SetIndexName("");  // record-id order: an integer key for a text master
  EXPECT_EQ(detail.RecordCount(), 6);
  detail.SetIndexName("FNAMECAT");
  EXPECT_EQ(Files(detail), Names{"b.jpg"});
}

// Dates with milliseconds and master text that is not a date: values, never
// condition text.
TEST_F(MasterDetail, DateAndTextMastersMatchAsValues) {
  engine::TSoloTable& events = Table(DefineEvents);
  events.CreateTable();
  events.Open();
  const std::pair<const char*, int> event_rows[] = {
      {"a", 123}, {"b", 124}, {"1) or ([N] = 1", 123}, {"2020-05-01 10:00:00.124", 0}};
  for (const auto& [label, ms] : event_rows) {
    events.Append();
    events.SetFieldValues("LABEL", label);
    events.SetFieldValues("WHEN", base::Variant::Date(At(ms)));
    events.Post();
  }
  engine::TSoloTable& shots = Table(DefineShots);
  shots.CreateTable();
  shots.Open();
  const std::tuple<const char*, int, int> shot_rows[] = {{"s123", 123, 1}, {"s124", 124, 1}, {"s0", 0, 2}};
  for (const auto& [name, ms, n] : shot_rows) {
    shots.Append();
    shots.SetFieldValues("NAME", name);
    shots.SetFieldValues("WHEN", base::Variant::Date(At(ms)));
    shots.SetFieldValues("N", n);
    shots.Post();
  }
  data::TDataSource source(&events);
  shots.SetIndexName("BYWHEN");
  shots.SetMasterSource(&source);
  const struct {
    const char* master_fields;
    const char* label;
    std::vector<std::string> names;
  } cases[] = {
      {"WHEN", "a", {"s123"}},
      {"WHEN", "b", {"s124"}},
      {"LABEL", "1) or ([N] = 1", {}},
      {"LABEL", "2020-05-01 10:00:00.124", {"s124"}},
  };
  for (const auto& c : cases) {
    shots.SetMasterFields(c.master_fields);
    ASSERT_TRUE(events.Locate("LABEL", c.label, 0)) << c.label;
    EXPECT_EQ(Walk(shots, "NAME"), c.names) << c.master_fields << " " << c.label;
  }
}

}  // namespace
}  // namespace engine_test
