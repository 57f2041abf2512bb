/*
 * Implements the real clock on Qt's system time and thread sleep, with a second kind of wait that
 * a stop can cut short.
 */
#include "run/clock.h"

#include "run/stop_signal.h"

#include <QThread>

namespace vantuo {

void Clock::SleepUnlessStopped(int ms, const StopSignal&) { Sleep(ms); }

qint64 SystemClock::UnixSeconds() const { return QDateTime::currentSecsSinceEpoch(); }

QDateTime SystemClock::LocalTime() const { return QDateTime::currentDateTime(); }

void SystemClock::Sleep(int ms) {
  // A negative ms cast to unsigned long would become an enormous wait.
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

void SystemClock::SleepUnlessStopped(int ms, const StopSignal& stop) {
  if (ms > 0) stop.SleepFor(ms);
}

}  // namespace vantuo
