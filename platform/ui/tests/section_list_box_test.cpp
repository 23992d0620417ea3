/*
 * Drives a section list box with program calls, synthetic mouse and key events and a simulated
 * drag, and checks the selection and the events that result. The fixture builds a list with two
 * sections inside a shown form and turns the list's callbacks into lines of text in a log, so a
 * test can compare both the kind and the order of events. A section is named by its index and an
 * item by its index within the section, with item -1 standing for the section's header.
 */
#include "platform/ui/section_list_box.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/ui/drag_controller.h"
#include "platform/ui/form.h"
#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

// Groups "Trips" (3 items, expanded) and "Family" (2 items, contracted) in a
// list of the designed metrics.
class SectionListFixture : public ::testing::Test {
 protected:
  // The callbacks are set after the sections are filled, so the log holds nothing from the set-up.
  // The form is shown last, with the list complete.
  SectionListFixture() {
    list = new SectionListBox(&form);
    list->setGeometry(0, 0, 140, 300);
    ListSection& trips = list->AddSection("Trips");
    for (const char* name : {"Rome", "Oslo", "Lima"}) trips.AddItem(name);
    trips.SetState(lssExpanded);
    ListSection& family = list->AddSection("Family");
    family.AddItem("Kids");
    family.AddItem("Wedding");
    list->OnChange = [this](SectionListBox*, int s, int k) { Log("change", s, k); };
    list->OnSubItemClick = [this](SectionListBox*, int s, int k) { Log("item click", s, k); };
    list->OnSubItemRClick = [this](SectionListBox*, int s, int k) { Log("item rclick", s, k); };
    list->OnSectionClick = [this](SectionListBox*, int s) { Log("section click", s, -1); };
    list->OnSectionRClick = [this](SectionListBox*, int s) { Log("section rclick", s, -1); };
    form.Show();
  }
  ~SectionListFixture() override { form.Hide(); }

  // Writes a line such as "change 0,1"; the section callbacks pass -1 as the item.
  void Log(const char* what, int s, int k) {
    log.push_back(std::string(what) + " " + std::to_string(s) + "," + std::to_string(k));
  }
  // Gives a point 3 pixels below the top of a row, inside both a 22 pixel header and an 18 pixel
  // item. RowTop counts from the viewport, so the viewport's position is added to reach list
  // coordinates.
  QPoint RowPoint(int s, int k) const {
    return QPoint(50, list->RowTop(s, k) + 3) + list->viewport()->pos();
  }
  // The event goes to the viewport, so the point is mapped back from list coordinates.
  void Click(Qt::MouseButton button, int s, int k) {
    QTest::mouseClick(list->viewport(), button, {}, list->viewport()->mapFrom(list, RowPoint(s, k)));
  }

  // Must stay above form: members are initialised in order of declaration, and the application has
  // to exist before the first widget.
  Application& app = TestApp();
  Form form;
  SectionListBox* list = nullptr;
  std::vector<std::string> log;
};

TEST_F(SectionListFixture, RowsFollowTheDesignedMetricsAndHitTestFindsThem) {
  EXPECT_EQ(list->SectionHeight(), 22);
  EXPECT_EQ(list->ItemHeight(), 18);
  // Heights add up as 22 for the Trips header and 3 * 18 = 54 for its items. Family's header
  // therefore covers 76 to 97, and 98 is below the last row, which gives -1 for both indexes.
  const struct {
    int y;
    int section;
    int item;
  } cases[] = {
      {0, 0, -1},       {21, 0, -1},       {22, 0, 0},  {39, 0, 0},  {40, 0, 1},
      {22 + 54, 1, -1}, {22 + 54 + 21, 1, -1}, {22 + 54 + 22, -1, -1},  // Family is contracted
  };
  for (const auto& c : cases) {
    const auto hit = list->HitTest(10, c.y + list->viewport()->y());
    EXPECT_EQ(hit.section, c.section) << c.y;
    EXPECT_EQ(hit.item, c.item) << c.y;
  }
  list->Section(1).SetState(lssExpanded);
  // With Family expanded its first item starts at 98 and the second at 98 + 18 = 116, the point
  // tested here.
  EXPECT_EQ(list->HitTest(10, 22 + 54 + 22 + 18 + list->viewport()->y()).item, 1);
}

TEST_F(SectionListFixture, ProgramSelectionExpandsAndRaisesNoChange) {
  list->SelectItem(1, 1);
  EXPECT_EQ(list->Section(1).State(), lssExpanded);
  EXPECT_EQ(list->SelectedSection(), 1);
  EXPECT_EQ(list->SelectedItem(), 1);
  list->SelectItem(1, 2);   // no such item
  list->SelectItem(5, 0);   // no such section
  list->SelectItem(-1, 0);
  // The three calls with a bad index leave the earlier selection standing instead of clearing it.
  EXPECT_EQ(list->SelectedItem(), 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(SectionListFixture, UserClicksChangeSelectionThenClick) {
  Click(Qt::LeftButton, 0, 1);
  Click(Qt::LeftButton, 0, 1);  // the same item again: no change
  Click(Qt::LeftButton, 1, -1); // a header: selects it and expands it
  // A change is logged before the click that caused it. The three clicks give two, one and two
  // lines, as the repeated click brings no change.
  EXPECT_EQ(log, (std::vector<std::string>{"change 0,1", "item click 0,1", "item click 0,1",
                                           "change 1,-1", "section click 1,-1"}));
  EXPECT_EQ(list->Section(1).State(), lssExpanded);
}

TEST_F(SectionListFixture, RightClicksReportWithoutSelecting) {
  Click(Qt::RightButton, 0, 2);
  Click(Qt::RightButton, 1, -1);
  EXPECT_EQ(log, (std::vector<std::string>{"item rclick 0,2", "section rclick 1,-1"}));
  EXPECT_EQ(list->SelectedSection(), -1);
}

TEST_F(SectionListFixture, ArrowKeysMoveThroughVisibleRowsAfterOnKeyDown) {
  std::vector<int> keys;
  // The key arrives by reference, so setting it to 0 keeps Page Down from reaching the list's own
  // handling.
  Events(list).OnKeyDown = [&](QWidget*, int& key, ShiftState) {
    keys.push_back(key);
    if (key == VK_NEXT) key = 0;
  };
  list->SelectItem(0, 2);
  QTest::keyClick(list, Qt::Key_Down);   // to the Family header
  QTest::keyClick(list, Qt::Key_Down);   // Family is contracted: stays on the last row
  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_PageDown);
  // Four keys give only two changes: the second Down has no row to go to, and Page Down was set to
  // 0 by the handler.
  EXPECT_EQ(log, (std::vector<std::string>{"change 1,-1", "change 0,2"}));
  EXPECT_EQ(keys, (std::vector<int>{VK_DOWN, VK_DOWN, VK_UP, VK_NEXT}));
}

TEST_F(SectionListFixture, NoChangeEventsWhileUpdating) {
  list->BeginUpdate();
  list->SelectItem(0, 0);
  QTest::keyClick(list, Qt::Key_Down);
  list->EndUpdate();
  // The key press did move the selection from item 0 to 1; its event is dropped, not delayed until
  // EndUpdate.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list->SelectedItem(), 1);
}

TEST_F(SectionListFixture, SectionsKeepCaptionsColoursAndImages) {
  list->SetSectionColor(clBtnFace);
  ListSection& s = list->AddSection("New");
  EXPECT_EQ(s.State(), lssContracted);
  // A new section takes the colour set on the list before it was added.
  EXPECT_EQ(s.Color(), clBtnFace);
  s.SetColor(StringToColor("$00F8FFCE"));
  s.SetFontColor(clRed);
  s.SetFontUsage(fuSubItems);
  s.AddItem("Folder");
  s.SetItemImageIndex(0, 1);
  EXPECT_EQ(s.ItemImageIndex(0), 1);
  EXPECT_THROW(s.SetItemImageIndex(1, 0), base::Exception);
  // Reads the colour back through the list, which shows that AddSection returned a reference to
  // the list's own section and not to a copy.
  EXPECT_EQ(ColorToString(list->Section(2).Color()), "$00F8FFCE");
  EXPECT_EQ(list->Section(0).Item(2), "Lima");
  EXPECT_THROW(list->Section(3), base::Exception);
  list->ClearSections();
  EXPECT_EQ(list->SectionCount(), 0);
  EXPECT_EQ(list->SelectedSection(), -1);
}

TEST_F(SectionListFixture, DropOnAnItemFindsItThroughTheHitTest) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QWidget* source = new QWidget(&form);
  // Placed at x 150, to the right of the list, which ends at 140; the form is widened to 200 to
  // make room for it.
  source->setGeometry(150, 0, 40, 40);
  form.resize(200, 300);
  source->show();
  std::string dropped_on;
  Events(list).OnDragOver = [](QWidget*, QWidget*, int, int, DragState, bool& accept) { accept = true; };
  Events(list).OnDragDrop = [&](QWidget*, QWidget*, int x, int y) {
    // The drop position goes into HitTest unchanged, so it has to arrive in the list's own
    // coordinates.
    const auto hit = list->HitTest(x, y);
    dropped_on = std::to_string(hit.section) + "," + std::to_string(hit.item);
  };
  DragController& drag = DragController::Instance();
  drag.NoteMouse(source->mapToGlobal(QPoint(5, 5)));
  drag.BeginDrag(source);
  const QPoint oslo = list->mapToGlobal(RowPoint(0, 1));
  drag.MouseMoved(oslo);
  drag.MouseReleased(oslo);
  EXPECT_EQ(dropped_on, "0,1");
}

}  // namespace
}  // namespace ui
