#include "platform/data/data_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/tests/fake_dataset.h"

namespace data::testing {
namespace {

// Writes down what it hears, as "active", "inactive", "record NAME",
// "record -", "check".
class RecordingLink : public TDataLink {
 public:
  std::vector<std::string> heard;

 protected:
  void ActiveChanged() override { heard.push_back(Active() ? "active" : "inactive"); }
  void RecordChanged(TField* field) override {
    heard.push_back("record " + (field != nullptr ? field->FieldName() : std::string("-")));
  }
  void CheckBrowseMode() override { heard.push_back("check"); }
};

// A dataset that follows a source of its own.
class FollowingDataset : public FakeDataset {
 public:
  FollowingDataset() : FakeDataset({{"NAME", ftString, 8}}) {}
  TDataSource* follows = nullptr;
  TDataSource* GetDataSource() const override { return follows; }
};

std::unique_ptr<FakeDataset> MakeTable() {
  return std::make_unique<FakeDataset>(std::vector<FakeDataset::Column>{{"NAME", ftString, 8}});
}

void AppendRow(TDataSet& t, const std::string& name) {
  t.Append();
  t.SetFieldValues("NAME", base::Variant(name));
  t.Post();
}

TEST(DataSourceTest, LinksFollowTheDatasetsActivityAndEnabled) {
  auto t = MakeTable();
  TDataSource source;
  RecordingLink link;
  link.SetDataSource(&source);
  EXPECT_FALSE(link.Active());
  source.SetDataSet(t.get());
  EXPECT_FALSE(link.Active());  // the dataset is closed
  t->Open();
  EXPECT_TRUE(link.Active());
  source.SetEnabled(false);
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(source.State(), dsInactive);
  source.SetEnabled(true);
  t->Close();
  EXPECT_FALSE(link.Active());
  // Opening: active before the first record is read.
  EXPECT_EQ(link.heard,
            (std::vector<std::string>{"active", "check", "record -", "inactive", "active", "inactive"}));
}

TEST(DataSourceTest, ScrollsAndEditsReachTheLink) {
  auto t = MakeTable();
  t->Open();
  AppendRow(*t, "a");
  AppendRow(*t, "b");
  TDataSource source(t.get());
  RecordingLink link;
  link.SetDataSource(&source);
  link.heard.clear();
  t->First();
  EXPECT_EQ(link.heard.back(), "record -");
  link.heard.clear();
  t->Next();
  EXPECT_EQ(link.heard, (std::vector<std::string>{"check", "record -"}));
  link.heard.clear();
  t->Edit();
  EXPECT_EQ(link.heard, (std::vector<std::string>{"record -"}));
}

// Any of the three may go first; nothing is left pointing at what went.
TEST(DataSourceTest, EachPartMayBeDestroyedFirst) {
  {
    auto t = MakeTable();
    t->Open();
    auto source = std::make_unique<TDataSource>(t.get());
    RecordingLink link;
    link.SetDataSource(source.get());
    source.reset();
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_EQ(link.heard.back(), "inactive");
    t->Close();  // no source to tell
  }
  {
    auto t = MakeTable();
    t->Open();
    TDataSource source(t.get());
    RecordingLink link;
    link.SetDataSource(&source);
    t.reset();
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
  }
  {
    auto t = MakeTable();
    t->Open();
    TDataSource source(t.get());
    auto link = std::make_unique<RecordingLink>();
    link->SetDataSource(&source);
    link.reset();
    t->First();  // the source has no link left to call
    SUCCEED();
  }
}

TEST(DataSourceTest, IsLinkedToFindsLoopsThroughTheChain) {
  FollowingDataset a, b, c;
  TDataSource on_a(&a), on_b(&b), on_c(&c);
  b.follows = &on_a;  // b is a's detail, c is b's
  c.follows = &on_b;
  EXPECT_TRUE(a.IsLinkedTo(&on_a));
  EXPECT_TRUE(a.IsLinkedTo(&on_c));   // a following c would close c -> b -> a
  EXPECT_FALSE(c.IsLinkedTo(&on_a));  // c following a is a plain chain
  EXPECT_FALSE(a.IsLinkedTo(nullptr));
  a.follows = &on_b;  // a loop of a and b that c only leads into
  EXPECT_FALSE(c.IsLinkedTo(&on_b));
}

}  // namespace
}  // namespace data::testing
