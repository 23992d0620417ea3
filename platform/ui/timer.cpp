#include "platform/ui/timer.h"

#include "platform/ui/guard.h"

namespace ui {

Timer::Timer(QObject* owner, int interval, bool enabled)
    : QObject(owner), interval_(interval), enabled_(enabled) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    // A tick that processes messages must not run the next tick inside it.
    if (!enabled_ || interval_ <= 0 || in_tick_) return;
    in_tick_ = true;
    Fire(OnTimer, this);
    in_tick_ = false;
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
