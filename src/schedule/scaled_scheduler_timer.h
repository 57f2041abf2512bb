#pragma once

#include "schedule/scheduler.h"

#include <QElapsedTimer>
#include <QTimer>

namespace vantuo {

// A scheduler timer on QTimer whose every interval is multiplied by scale,
// for vantuo-cli's --cycle-scale (0.001 turns hours into seconds). It keeps to
// its deadlines without drift, and periods shorter than the event loop's
// millisecond are caught up: each wake-up calls the handler once for every
// period that has passed, never before the period's end. Runs on the thread
// that creates it.
class ScaledSchedulerTimer final : public SchedulerTimer {
 public:
  explicit ScaledSchedulerTimer(double scale);

  void OnTimeout(std::function<void()> handler) override { handler_ = std::move(handler); }
  void Start(qint64 intervalMs) override;
  void Stop() override;
  bool IsActive() const override { return active_; }

  qint64 PeriodNs() const { return periodNs_; }

 private:
  void FireDuePeriods();
  void WaitForNextPeriod();

  const double scale_;
  QTimer timer_;
  QElapsedTimer sinceStart_;
  std::function<void()> handler_;
  bool active_ = false;
  qint64 periodNs_ = 1;
  qint64 periodsFired_ = 0;
  quint64 generation_ = 0;  // a Start or Stop from inside the handler ends the catching up
};

}  // namespace vantuo
