#pragma once

#include "schedule/scheduler.h"

#include <QTimer>

namespace vantuo {

// A scheduler timer on QTimer, running on the thread that creates it.
class QtSchedulerTimer final : public SchedulerTimer {
 public:
  QtSchedulerTimer();

  void OnTimeout(std::function<void()> handler) override;
  void Start(qint64 intervalMs) override;
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> handler_;
};

}  // namespace vantuo
