// Automatic session names within one owner (a form or data module), and a
// dataset finding its database among its owner's components first.
#include "engine/database/session.h"

#include <gtest/gtest.h>

#include <memory>

#include "album_tables.h"
#include "engine/database/component_owner.h"
#include "engine/database/database.h"
#include "engine/dataset/solo_table.h"

namespace engine_test {
namespace {

using engine::TComponentOwner;
using engine::TSoloSession;

class Sessions : public EngineTest {
 protected:
  static std::unique_ptr<TSoloSession> Session(const std::string& name, TComponentOwner* owner) {
    auto s = std::make_unique<TSoloSession>("", nullptr, owner);
    s->SetName(name);
    return s;
  }
};

// The lowest free number is taken, plus one in the name; a number that is
// given back serves the next session; the name follows the component name.
TEST_F(Sessions, AutomaticNamesTakeTheLowestFreeNumber) {
  TComponentOwner form1, form2, form3;
  auto a = Session("Session1", &form1), b = Session("Session1", &form2), c = Session("Other", &form3);
  a->SetAutoSessionName(true);
  b->SetAutoSessionName(true);
  EXPECT_EQ(a->SessionName(), "Session1_1");
  EXPECT_EQ(b->SessionName(), "Session1_2");
  EXPECT_EQ(b->SessionNumber(), 1);
  a->SetAutoSessionName(false);
  EXPECT_EQ(a->SessionNumber(), -1);
  c->SetAutoSessionName(true);
  EXPECT_EQ(c->SessionName(), "Other_1");
  b->SetName("Renamed");
  EXPECT_EQ(b->SessionName(), "Renamed_2");
  EXPECT_EQ(Error([&] { b->SetSessionName("Mine"); }),
            "Renamed: Cannot modify SessionName while AutoSessionName is enabled - Native error: 01074");
  b.reset();  // its number goes with it
  a->SetAutoSessionName(true);
  EXPECT_EQ(a->SessionName(), "Session1_2");
}

TEST_F(Sessions, OnlyOneSessionOfAnOwnerMayNameItselfAutomatically) {
  TComponentOwner form;
  auto a = Session("A", &form), b = Session("B", &form);
  a->SetSessionName("Kept");
  EXPECT_EQ(Error([&] { a->SetAutoSessionName(true); }),
            "A: Cannot enable AutoSessionName property with more than one session on a form or data-module "
            "- Native error: 01078");
  EXPECT_FALSE(a->AutoSessionName());
  EXPECT_EQ(a->SessionName(), "Kept");
  b.reset();
  a->SetAutoSessionName(true);
  EXPECT_EQ(Error([&] { Session("C", &form); }),
            "Cannot add a session to the form or data-module while session 'A' has AutoSessionName enabled "
            "- Native error: 01079");
  EXPECT_EQ(form.Components().size(), 1u);
}

// The owner's databases and datasets take the automatic name, those placed
// before the switch and those placed after it.
TEST_F(Sessions, TheAutomaticNameReachesTheOwnersDatabasesAndDatasets) {
  TComponentOwner form;
  engine::TSoloTable before;
  before.SetOwner(&form);
  auto s = Session("Session1", &form);
  s->SetAutoSessionName(true);
  EXPECT_EQ(before.SessionName(), "Session1_1");
  engine::TSoloDatabase db;
  db.SetOwner(&form);
  EXPECT_EQ(db.SessionName(), "Session1_1");
  EXPECT_EQ(db.Session(), s.get());
  engine::TSoloTable after;
  after.SetOwner(&form);
  EXPECT_EQ(after.SessionName(), "Session1_1");
  engine::TSoloTable elsewhere;
  EXPECT_EQ(elsewhere.SessionName(), "");
}

// A dataset takes its owner's database of that name, even one of another
// session, before its own session's list; elsewhere it gets a temporary one.
TEST_F(Sessions, ADatasetFindsItsDatabaseOnItsOwnerFirst) {
  test_support::TempDir dir;
  TComponentOwner form;
  TSoloSession other("Other");
  engine::TSoloDatabase db(&other);
  db.SetDatabaseName(dir.Path());
  db.SetHandleShared(true);
  db.SetOwner(&form);
  engine::TSoloTable on_form, elsewhere;
  for (engine::TSoloTable* t : {&on_form, &elsewhere}) {
    t->SetDatabaseName(dir.Path());
    DefineCategory(*t);
  }
  on_form.SetOwner(&form);
  on_form.CreateTable();
  on_form.Open();
  EXPECT_EQ(on_form.Database(), &db);
  elsewhere.Open();
  ASSERT_NE(elsewhere.Database(), nullptr);
  EXPECT_TRUE(elsewhere.Database()->Temporary());
}

}  // namespace
}  // namespace engine_test
