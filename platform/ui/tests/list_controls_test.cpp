/*
 * Checks the combo box and list box through their item calls: choice, attached data, sorting and
 * multiple selection. Choices made by the program must not raise OnChange, while the one made
 * through Qt's own setter must.
 */
#include "platform/ui/list_controls.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

TEST(ComboBox, StartsWithoutChoiceKeepsDataAndProgramChoiceIsSilent) {
  TestApp();
  ComboBox combo;
  int changes = 0;
  combo.OnChange = [&](ComboBox*) { ++changes; };
  combo.AddItem("NONE", 0);
  combo.AddItem("Beach", 17);
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.ItemData(1), 17);
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.Text(), "Beach");
  // An index past the two items clears the choice instead of keeping the old one.
  combo.SetItemIndex(9);
  EXPECT_EQ(combo.ItemIndex(), -1);
  // Text equal to an item's selects that item.
  combo.SetText("NONE");
  EXPECT_EQ(combo.ItemIndex(), 0);
  EXPECT_EQ(changes, 0);
  combo.setCurrentIndex(1);  // as the user's choice arrives
  EXPECT_EQ(changes, 1);
}

TEST(ListBox, SortedInsertsWithoutRegardToCaseAndMultiSelectCounts) {
  TestApp();
  ListBox list;
  // Set before the items are added, so that AddItem places them in order.
  list.SetSorted(true);
  for (const char* name : {"delta", "Alpha", "charlie", "Bravo"}) list.AddItem(name);
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.Item(i));
  EXPECT_EQ(items, (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta"}));
  list.SetMultiSelect(true);
  list.SetSelected(0, true);
  list.SetSelected(2, true);
  EXPECT_EQ(list.SelCount(), 2);
  EXPECT_TRUE(list.Selected(2));
  // An index past the end counts as not selected.
  EXPECT_FALSE(list.Selected(7));
  list.SetTabWidth(40);
  EXPECT_EQ(list.TabWidth(), 40);
  list.Delete(0);
  EXPECT_EQ(list.Item(0), "Bravo");
}

}  // namespace
}  // namespace ui
