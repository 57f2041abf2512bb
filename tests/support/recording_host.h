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
  void RunBegan(RunKind kind) override { Hook(QStringLiteral("Begin") + HookKind(kind) + QStringLiteral("Run")); }
  void ArmCycle(RunKind kind) override { Hook(QStringLiteral("Arm") + HookKind(kind) + QStringLiteral("Cycle")); }
  void RunEnded(RunKind kind) override { Hook(QStringLiteral("End") + HookKind(kind) + QStringLiteral("Run")); }
  void RunSummarised(const RunSummary& summary) override;

  QVector<PaneLine> Pane(int channel) const;
  // The texts of a pane, with their time stamps cut off.
  QStringList Texts(int channel) const;
  // The hooks by their names of old: "BeginParkingRun", "ArmHouseCycle",
  // "BeginSellRun" (the selling job's), "BeginInviteRun", "EndApproveRun", ...
  QStringList Hooks() const;
  // The run summaries, each with the number of hooks called before it.
  QVector<QPair<RunSummary, qsizetype>> Summaries() const;

 protected:
  void DeliverLog(const QString& text, int channel, LogColor color) override;

 private:
  static QString HookKind(RunKind kind) {
    if (kind == RunKind::House) return QStringLiteral("House");
    if (kind == RunKind::Selling) return QStringLiteral("Sell");
    if (kind == RunKind::Invitations) return QStringLiteral("Invite");
    if (kind == RunKind::Approvals) return QStringLiteral("Approve");
    return QStringLiteral("Parking");
  }
  void Hook(const QString& name);

  mutable QMutex lock_;
  std::array<QVector<PaneLine>, 3> panes_;
  QStringList hooks_;
  QVector<QPair<RunSummary, qsizetype>> summaries_;
};

// "[12:34:56]text" -> "text"; other text unchanged.
QString WithoutStamp(const QString& line);

}  // namespace vantuo::testing
