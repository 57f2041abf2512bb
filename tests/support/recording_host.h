#pragma once

#include "run/run_host.h"

#include <QMutex>
#include <QStringList>
#include <QVector>

#include <array>

namespace vantuo::testing {

struct PaneLine {
  QString text;
  LogColor color;
  bool operator==(const PaneLine&) const = default;
};

// A host that keeps the three panes as lists and applies the edits the way the
// window's panes do. Safe to use from a run's thread while the test reads it.
class RecordingHost final : public RunHost {
 public:
  RecordingHost() = default;

  void RemoveLastLogLine() override;
  void RemoveRecentLogLines(const QString& fragment) override;
  void RunBegan(RunKind kind) override { Hook(kind == RunKind::House ? QStringLiteral("BeginHouseRun") : QStringLiteral("BeginParkingRun")); }
  void ArmCycle(RunKind kind) override { Hook(kind == RunKind::House ? QStringLiteral("ArmHouseCycle") : QStringLiteral("ArmParkingCycle")); }
  void RunEnded(RunKind kind) override { Hook(kind == RunKind::House ? QStringLiteral("EndHouseRun") : QStringLiteral("EndParkingRun")); }
  void RunSummarised(const RunSummary& summary) override;

  QVector<PaneLine> Pane(int channel) const;
  // The texts of a pane, with their time stamps cut off.
  QStringList Texts(int channel) const;
  // The hooks by their names of old: "BeginParkingRun", "ArmHouseCycle", ...
  QStringList Hooks() const;
  // The run summaries, each with the number of hooks called before it.
  QVector<QPair<RunSummary, qsizetype>> Summaries() const;

 protected:
  void DeliverLog(const QString& text, int channel, LogColor color) override;

 private:
  void Hook(const QString& name);

  mutable QMutex lock_;
  std::array<QVector<PaneLine>, 3> panes_;
  QStringList hooks_;
  QVector<QPair<RunSummary, qsizetype>> summaries_;
};

// "[12:34:56]text" -> "text"; other text unchanged.
QString WithoutStamp(const QString& line);

}  // namespace vantuo::testing
