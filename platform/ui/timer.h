// A timer of a form: Interval in milliseconds, Enabled, OnTimer.
//
// An interval of 0 never fires. Setting Enabled (to true) or an Interval
// while enabled restarts the count, so the next tick comes one full interval
// later. Each tick runs inside the guard and never re-enters itself.
#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

namespace ui {

class Timer : public QObject {
  Q_OBJECT

 public:
  // Enabled with an interval of 1000 ms, as a designed timer starts.
  explicit Timer(QObject* owner = nullptr, int interval = 1000, bool enabled = true);

  int Interval() const { return interval_; }
  void SetInterval(int interval);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  std::function<void(Timer* sender)> OnTimer;

 private:
  void Update();

  QTimer timer_;
  int interval_;
  bool enabled_;
  bool in_tick_ = false;
};

}  // namespace ui
