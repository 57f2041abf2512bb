#pragma once

#include <QDateTime>

namespace vantuo {

class StopSignal;

// The one source of "now" and the one way to wait, so that tests and the demo
// can run the game logic on a clock of their own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual qint64 UnixSeconds() const = 0;
  virtual QDateTime LocalTime() const = 0;
  virtual void Sleep(int ms) = 0;
  // Sleeps like Sleep, but a clock that really waits returns as soon as stop
  // is requested. A clock of its own (tests) may ignore stop.
  virtual void SleepUnlessStopped(int ms, const StopSignal& stop);
};

class SystemClock final : public Clock {
 public:
  qint64 UnixSeconds() const override;
  QDateTime LocalTime() const override;
  void Sleep(int ms) override;
  void SleepUnlessStopped(int ms, const StopSignal& stop) override;
};

}  // namespace vantuo
