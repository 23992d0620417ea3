// A calendar that pops up at a screen point and reports whether the user
// picked a date. It runs its own loop until a date is clicked (or Enter is
// pressed on one), or it is closed: Esc or a click outside it.
#pragma once

#include <QDate>
#include <QPoint>

class QCalendarWidget;
class QWidget;

namespace ui {

class CalendarPopup {
 public:
  CalendarPopup();
  ~CalendarPopup();
  CalendarPopup(const CalendarPopup&) = delete;
  CalendarPopup& operator=(const CalendarPopup&) = delete;

  // Shows the calendar at date (today when invalid); true with the picked
  // date in date, false when closed without a choice.
  bool Execute(QPoint screen_point, QDate& date);
  bool Visible() const;
  QCalendarWidget* Calendar() const { return calendar_; }

 private:
  QWidget* frame_;
  QCalendarWidget* calendar_;
  bool picked_ = false;
  QDate date_;
};

}  // namespace ui
