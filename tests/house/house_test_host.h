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

// The house cycle as a run left it when it armed the next run.
struct ArmedCycle {
  bool synced;
  int minMinutesLived;
  bool operator==(const ArmedCycle&) const = default;
};
inline void PrintTo(const ArmedCycle& cycle, std::ostream* out) {
  *out << (cycle.synced ? "synced" : "not synced") << ", " << cycle.minMinutesLived << " min";
}

// A host that keeps the panes and the hooks, and notes the cycle state at each
// arming with the loop box ticked; arming marks the cycle synced, as the
// window's scheduler does (which turns the state into a countdown).
class HouseTestHost final : public RunHost {
 public:
  explicit HouseTestHost(HouseCycleState& cycle) : cycle_(cycle) {}

  void RemoveLastLogLine() override {}
  void RemoveRecentLogLines(const QString&) override {}
  void RunBegan(RunKind kind) override { Hook(kind == RunKind::House ? QStringLiteral("BeginHouseRun") : QStringLiteral("BeginParkingRun")); }
  void ArmCycle(RunKind kind) override;
  void RunEnded(RunKind kind) override { Hook(kind == RunKind::House ? QStringLiteral("EndHouseRun") : QStringLiteral("EndParkingRun")); }

  QVector<HouseLine> HousePane() const;
  QStringList HouseTexts() const;
  int LinesOnOtherPanes() const;
  QStringList Hooks() const;
  // The cycle state at the last arming with the loop box ticked.
  std::optional<ArmedCycle> Armed() const;

 protected:
  void DeliverLog(const QString& text, int channel, LogColor color) override;

 private:
  void Hook(const QString& name);

  HouseCycleState& cycle_;
  mutable QMutex lock_;
  std::array<QVector<HouseLine>, 3> panes_;
  QStringList hooks_;
  std::optional<ArmedCycle> armed_;
};

// A clock that stands still.
class StillClock final : public Clock {
 public:
  qint64 UnixSeconds() const override { return 1'700'000'000; }
  QDateTime LocalTime() const override { return QDateTime::fromSecsSinceEpoch(UnixSeconds(), Qt::UTC); }
  void Sleep(int) override {}
};

}  // namespace vantuo::testing
