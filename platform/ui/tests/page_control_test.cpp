/*
 * Checks that adding, selecting and clearing pages in code stays silent, while a click on another
 * tab raises OnChange once, and that points map to tabs.
 */
#include "platform/ui/page_control.h"

#include <QTabBar>
#include <gtest/gtest.h>

#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

TEST(PageControl, PagesAtRunTimeProgramChangesAreSilentAndTabsHitTest) {
  TestApp();
  PageControl pages;
  pages.resize(400, 200);
  int changes = 0;
  pages.OnChange = [&](PageControl*) { ++changes; };
  for (const char* caption : {"Beach", "Beach..", "Holiday."}) pages.AddPage(caption);
  pages.SetStyle(tsButtons);
  pages.show();
  EXPECT_EQ(pages.PageCount(), 3);
  pages.SetActivePageIndex(2);
  EXPECT_EQ(pages.ActivePageIndex(), 2);
  EXPECT_EQ(changes, 0);

  const QRect second = pages.tabBar()->tabRect(1);
  // The tab rectangle is in tab bar coordinates, but IndexOfTabAt takes those of the page control.
  const QPoint inside = pages.tabBar()->mapTo(&pages, second.center());
  EXPECT_EQ(pages.IndexOfTabAt(inside.x(), inside.y()), 1);
  // Two pixels above the bottom edge lies the page, not a tab.
  EXPECT_EQ(pages.IndexOfTabAt(inside.x(), pages.height() - 2), -1);

  QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  EXPECT_EQ(changes, 1);

  pages.Clear();
  EXPECT_EQ(pages.PageCount(), 0);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace ui
