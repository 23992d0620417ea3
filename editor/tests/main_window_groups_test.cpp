#include "editor/group_properties.h"
#include "editor/tests/groups_fixture.h"
#include "platform/ui/color.h"

namespace editor_test {
namespace {

using editor::TGroupProperties_F;

class GroupCommandsTest : public GroupsTest {
 protected:
  TGroupProperties_F& Dialog() { return w->GroupProperties(); }
  // Runs the command with `act` driving its dialog.
  void Run(void (editor::TMain_F::*command)(), std::function<void(TGroupProperties_F&)> act) {
    // Set by the callback, which runs inside the command call below, so the locals captured by
    // reference are still alive then.
    bool shown_dialog = false;
    WhenModal(Dialog(), [&] {
      shown_dialog = true;
      act(Dialog());
    });
    (w.get()->*command)();
    // Catches a command that opened no dialog. ASSERT in a helper leaves only Run, so the calling
    // test still carries on after the failure.
    ASSERT_TRUE(shown_dialog);
  }
  void NewGroup(const std::string& name, int position) {
    Run(&editor::TMain_F::SubMenu_GroupNewClick, [&](TGroupProperties_F& d) {
      QTest::keyClicks(d.GroupName_T, QString::fromStdString(name));
      d.Index_L->SetValue(position);
      d.ok_B->click();
    });
  }
  // SECTIONID:CAPTION:FCOLOR:BCOLOR:OPENED of every group row, in order.
  std::vector<std::string> Groups() {
    std::vector<std::string> out;
    engine::TSoloTable& s = w->Db.MenuSectionsTable;
    for (s.First(); !s.Eof(); s.Next()) {
      std::string line;
      for (const char* f : {"SECTIONID", "CAPTION", "FCOLOR", "BCOLOR", "OPENED"}) {
        // Null is written as "-", which keeps a group whose OPENED was never stored distinct from
        // one stored as F.
        const base::Variant v = s.FieldValues(f);
        line += (line.empty() ? "" : ":") + (v.IsNull() ? std::string("-") : v.AsString());
      }
      out.push_back(line);
    }
    return out;
  }
};

// Position 2 lies behind the two existing groups, so a1 stays at 1.0. Position 0 pushes both
// groups down one, and a1 must follow Albums to 2.0.
TEST_F(GroupCommandsTest, ANewGroupGoesToTheChosenPositionAndItemsFollowTheirGroups) {
  AddItems(1, {"a1"});
  const struct {
    int position;
    std::vector<std::string> shown;
    std::vector<std::string> items;
  } cases[] = {
      {2, {"Folders:", "Albums: a1", "New:"}, {"a1@1.0"}},
      {0, {"New:", "Folders:", "Albums: a1"}, {"a1@2.0"}},
  };
  for (const auto& c : cases) {
    NewGroup("New", c.position);
    EXPECT_EQ(Shown(), c.shown) << c.position;
    EXPECT_EQ(Items(), c.items) << c.position;
    // The new group is removed again after the checks, so the next case starts from the same two
    // groups; the final check proves the numbering was restored.
    w->Nav.CurrentGroupIndex = c.position;
    answers = {ui::mrYes};
    w->SubMenu_GroupRemoveClick();
  }
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Folders:", "Albums: a1"}));
}

// With two groups a new one may go to 0, 1 or 2, so the maximum is 2. An existing group already
// fills one of the two places, so its maximum is 1.
TEST_F(GroupCommandsTest, TheDialogOffersOnlyPositionsThatKeepTheNumberingContiguous) {
  int new_max = -1, modify_max = -1, modify_value = -1;
  Run(&editor::TMain_F::SubMenu_GroupNewClick, [&](TGroupProperties_F& d) {
    new_max = d.Index_L->MaxValue();
    d.Cancel_B->click();
  });
  w->Nav.CurrentGroupIndex = 1;
  Run(&editor::TMain_F::SubMenu_GroupPropertiesClick, [&](TGroupProperties_F& d) {
    modify_max = d.Index_L->MaxValue();
    modify_value = d.Index_L->Value();
    // A value beyond the range is clamped: 7 becomes 1.
    d.Index_L->SetValue(7);
    EXPECT_EQ(d.Index_L->Value(), 1);
    d.Cancel_B->click();
  });
  EXPECT_EQ(new_max, 2);
  EXPECT_EQ(modify_max, 1);
  EXPECT_EQ(modify_value, 1);
  EXPECT_EQ(Groups().size(), 2u);
}

// Two steps on one group: first name and colours change in place, then only the position changes.
// The leading space of " Pictures" is stored as typed.
TEST_F(GroupCommandsTest, PropertiesEditOneRowOrMoveItAndDefaultColoursAreStoredByName) {
  AddItems(0, {"f1"});
  w->Nav.CurrentGroupIndex = 0;
  Run(&editor::TMain_F::SubMenu_GroupPropertiesClick, [](TGroupProperties_F& d) {
    EXPECT_EQ(d.GroupName_T->Text(), "Folders");
    EXPECT_EQ(d.BGColor_B->Color(), ui::StringToColor("$00E8FFFD"));
    d.GroupName_T->SetText(" Pictures");
    // The reset colours are stored as the names clWindowText and clWindow, while the untouched
    // Albums row keeps its hex background.
    d.DefaultColors_B->click();
    d.ok_B->click();
  });
  EXPECT_EQ(Groups(), (std::vector<std::string>{"0: Pictures:clWindowText:clWindow:F",
                                                "1:Albums:clWindowText:$00F8FFCE:F"}));
  // The current group index was not touched since the first edit, so this opens the renamed group
  // again. Moving it to 1 swaps it with Albums, and f1 goes from 0.0 to 1.0.
  Run(&editor::TMain_F::SubMenu_GroupPropertiesClick, [](TGroupProperties_F& d) {
    d.Index_L->SetValue(1);
    d.ok_B->click();
  });
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Albums:", " Pictures: f1"}));
  EXPECT_EQ(Items(), std::vector<std::string>{"f1@1.0"});
}

TEST_F(GroupCommandsTest, ABlankNameIsRefusedAndTheDialogStaysOpen) {
  Run(&editor::TMain_F::SubMenu_GroupNewClick, [&](TGroupProperties_F& d) {
    d.GroupName_T->SetText("   ");
    d.ok_B->click();
    // Checked straight after the click, while the callback still runs; Cancel then ends the dialog
    // so that Run can return.
    EXPECT_TRUE(d.Visible());
    d.Cancel_B->click();
  });
  EXPECT_EQ(shown, std::vector<std::string>{"Name must be completed before saving."});
  EXPECT_EQ(Groups().size(), 2u);
}

// The expanded state has to follow the group and not its index: Albums is expanded at 1 and must
// be the expanded one at 2 once New takes position 0.
TEST_F(GroupCommandsTest, ExpandedGroupsStayExpandedAcrossANewGroupBeforeThem) {
  w->Section_L->Section(1).SetState(ui::lssExpanded);
  NewGroup("New", 0);
  ASSERT_EQ(w->Section_L->SectionCount(), 3);
  EXPECT_EQ(w->Section_L->Section(0).State(), ui::lssContracted);
  EXPECT_EQ(w->Section_L->Section(1).State(), ui::lssContracted);
  EXPECT_EQ(w->Section_L->Section(2).State(), ui::lssExpanded);
  EXPECT_EQ(Groups().front(), "0:New:clWindowText:clWindow:-");
}

TEST_F(GroupCommandsTest, StatesTheUserChangedAreSavedAtExit) {
  w->Section_L->Section(1).SetState(ui::lssExpanded);
  // The expanded state is written back on this path, so the tables are opened again before the
  // rows are read.
  w->FormDestroy();
  w->Db.OpenTables();
  const std::vector<std::string> groups = Groups();
  ASSERT_EQ(groups.size(), 2u);
  // OPENED is the last field of a line, so its last character is the stored F or T.
  EXPECT_EQ(groups[0].back(), 'F');
  EXPECT_EQ(groups[1].back(), 'T');
}

TEST_F(GroupCommandsTest, RemovalMovesTheGroupToTheEndAndDeletesIt) {
  NewGroup("Third", 2);
  AddItems(2, {"t0"});
  w->Nav.CurrentGroupIndex = 0;
  // The first removal is declined and leaves three groups. The second is confirmed: Third drops
  // from 2 to 1 and t0 moves with it.
  answers = {ui::mrNo, ui::mrYes};
  w->SubMenu_GroupRemoveClick();
  EXPECT_EQ(Shown().size(), 3u);
  w->SubMenu_GroupRemoveClick();
  EXPECT_EQ(shown.back(), "Are you sure you want to remove \"Folders\".");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Albums:", "Third: t0"}));
  EXPECT_EQ(Items(), std::vector<std::string>{"t0@1.0"});
}

// A group whose only item stands at position 1 (broken numbering) still
// holds an item; a group index from before a rebuild names no group.
TEST_F(GroupCommandsTest, AGroupWithAnyItemOrAStaleIndexIsLeftAlone) {
  // A check that looked only for an item at position 0 would take this group for empty and delete
  // it.
  editor::AppendRow(w->Db.MenuItemsTable,
                    {{"SECTIONID", 0}, {"ITEMID", 1}, {"TYPE", 1}, {"CAPTION", "x"}});
  w->Nav.CurrentGroupIndex = 0;
  answers = {ui::mrYes};
  w->SubMenu_GroupRemoveClick();
  // The refusal is the sole message, so the removal was not put to the user first, although a Yes
  // was ready.
  EXPECT_EQ(shown, std::vector<std::string>{"Please remove Menu Items before deleting Menu Group"});
  EXPECT_EQ(Groups().size(), 2u);

  // With two groups, 2 is one past the end and -1 selects nothing; both must end without a message
  // or a changed row.
  for (int stale : {2, -1}) {
    shown.clear();
    w->Nav.CurrentGroupIndex = stale;
    // Should the dialog open after all, this records the failure and cancels it, so the test does
    // not hang in the modal call.
    WhenModal(Dialog(), [&] {
      ADD_FAILURE() << "dialog shown for group " << stale;
      Dialog().Cancel_B->click();
    });
    w->SubMenu_GroupPropertiesClick();
    answers = {ui::mrYes};
    w->SubMenu_GroupRemoveClick();
    EXPECT_TRUE(shown.empty()) << stale;
    EXPECT_EQ(Groups().size(), 2u) << stale;
  }
}

}  // namespace
}  // namespace editor_test
