/*
 * Shows a calendar in a popup window and keeps Execute waiting by running the application's
 * message loop until the popup is hidden. Choosing a date stores it and hides the frame, which
 * ends the loop; any other way of closing leaves picked_ false and the caller's date unchanged.
 */
#include "platform/ui/calendar_popup.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

#include "platform/ui/application.h"
#include "platform/ui/guard.h"

namespace ui {

CalendarPopup::CalendarPopup() : frame_(new QWidget(nullptr, Qt::Popup)), calendar_(new QCalendarWidget(frame_)) {
  auto* layout = new QVBoxLayout(frame_);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(calendar_);
  calendar_->setGridVisible(true);
  auto pick = [this](QDate date) {
    picked_ = true;
    date_ = date;
    frame_->hide();
  };
  QObject::connect(calendar_, &QCalendarWidget::clicked, frame_, pick);
  QObject::connect(calendar_, &QCalendarWidget::activated, frame_, pick);
}

CalendarPopup::~CalendarPopup() { delete frame_; }

bool CalendarPopup::Visible() const { return frame_->isVisible(); }

bool CalendarPopup::Execute(QPoint screen_point, QDate& date) {
  picked_ = false;
  calendar_->setSelectedDate(date.isValid() ? date : QDate::currentDate());
  frame_->adjustSize();
  frame_->move(screen_point);
  frame_->show();
  calendar_->setFocus();
  while (frame_->isVisible() && !App().Terminated()) App().HandleMessage();
  // Terminate can end the loop with the popup still on screen.
  frame_->hide();
  if (picked_) date = date_;
  return picked_;
}

}  // namespace ui
