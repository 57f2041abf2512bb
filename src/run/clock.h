#pragma once

#include <QDateTime>

namespace vantuo {

// The one source of "now" and the one way to wait, so that tests and the demo
// can run the game logic on a clock of their own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual qint64 UnixSeconds() const = 0;
  virtual QDateTime LocalTime() const = 0;
  virtual void Sleep(int ms) = 0;
};

class SystemClock final : public Clock {
 public:
  qint64 UnixSeconds() const override;
  QDateTime LocalTime() const override;
  void Sleep(int ms) override;
};

}  // namespace vantuo
