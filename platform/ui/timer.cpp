#include "platform/ui/timer.h"

#include "platform/ui/guard.h"

namespace ui {

Timer::Timer(QObject* owner, int interval, bool enabled)
    : QObject(owner), interval_(interval), enabled_(enabled) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    if (enabled_ && interval_ > 0) Fire(OnTimer, this);
  });
  Update();
}

void Timer::SetInterval(int interval) {
  interval_ = interval;
  Update();
}

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Update();
}

void Timer::Update() {
  timer_.stop();
  if (enabled_ && interval_ > 0) timer_.start(interval_);
}

}  // namespace ui
