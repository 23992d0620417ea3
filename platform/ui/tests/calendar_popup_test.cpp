/*
 * Checks that the blocking date pop-up writes back a picked date and leaves it alone when closed
 * without a choice.
 */
#include "platform/ui/calendar_popup.h"

#include <QCalendarWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

TEST(CalendarPopup, ReportsAPickedDate) {
  TestApp();
  CalendarPopup popup;
  QDate date(2024, 5, 17);
  // Queued before Execute, which blocks until the pop-up closes; the lambda runs inside that wait.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(popup.Visible());
    EXPECT_EQ(popup.Calendar()->selectedDate(), QDate(2024, 5, 17));
    // Emits the calendar's signal directly, which spares the test from finding the day's cell on
    // screen.
    emit popup.Calendar()->clicked(QDate(2024, 5, 20));
  });
  EXPECT_TRUE(popup.Execute(QPoint(10, 10), date));
  EXPECT_EQ(date, QDate(2024, 5, 20));
  EXPECT_FALSE(popup.Visible());
}

TEST(CalendarPopup, ClosingWithoutAChoiceKeepsTheDate) {
  TestApp();
  CalendarPopup popup;
  QDate date(2024, 5, 17);
  QTimer::singleShot(0, [&] { QTest::keyClick(popup.Calendar(), Qt::Key_Escape); });
  EXPECT_FALSE(popup.Execute(QPoint(10, 10), date));
  EXPECT_EQ(date, QDate(2024, 5, 17));
}

}  // namespace
}  // namespace ui
