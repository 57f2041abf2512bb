#pragma once

#include "run/clock.h"
#include "run/house_cycle_state.h"
#include "run/run_host.h"

#include <QMutex>

#include <array>
#include <optional>
#include <ostream>

// Readable QStrings in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantuo::testing {

struct HouseLine {
  QString text;  // without its stamp
  LogColor color;
  bool operator==(const HouseLine&) const = default;
};

// A host that keeps the panes and the hooks, and arms the house cycle the way
// the window does: with the loop box ticked, (60 − MinMinutesLived) × 60 + 1
// seconds while the cycle is not synced and "换住房" is ticked, else the loop
// hours × 3600 + 1; then the cycle counts as synced.
class HouseTestHost final : public RunHost {
 public:
  explicit HouseTestHost(HouseCycleState& cycle) : cycle_(cycle) {}

  void RemoveLastLogLine() override {}
  void RemoveRecentLogLines(const QString&) override {}
  void BeginParkingRun() override { Hook(QStringLiteral("BeginParkingRun")); }
  void ArmParkingCycle() override { Hook(QStringLiteral("ArmParkingCycle")); }
  void EndParkingRun() override { Hook(QStringLiteral("EndParkingRun")); }
  void BeginHouseRun() override { Hook(QStringLiteral("BeginHouseRun")); }
  void ArmHouseCycle() override;
  void EndHouseRun() override { Hook(QStringLiteral("EndHouseRun")); }

  QVector<HouseLine> HousePane() const;
  QStringList HouseTexts() const;
  int LinesOnOtherPanes() const;
  QStringList Hooks() const;
  // The countdown of the last arming that set one.
  std::optional<int> ArmedSeconds() const;

 protected:
  void DeliverLog(const QString& text, int channel, LogColor color) override;

 private:
  void Hook(const QString& name);

  HouseCycleState& cycle_;
  mutable QMutex lock_;
  std::array<QVector<HouseLine>, 3> panes_;
  QStringList hooks_;
  std::optional<int> armedSeconds_;
};

// A clock that stands still.
class StillClock final : public Clock {
 public:
  qint64 UnixSeconds() const override { return 1'700'000'000; }
  QDateTime LocalTime() const override { return QDateTime::fromSecsSinceEpoch(UnixSeconds(), Qt::UTC); }
  void Sleep(int) override {}
};

}  // namespace vantuo::testing
