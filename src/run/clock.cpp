#include "run/clock.h"

#include <QThread>

namespace vantuo {

qint64 SystemClock::UnixSeconds() const { return QDateTime::currentSecsSinceEpoch(); }

QDateTime SystemClock::LocalTime() const { return QDateTime::currentDateTime(); }

void SystemClock::Sleep(int ms) {
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

}  // namespace vantuo
