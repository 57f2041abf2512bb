#pragma once

#include "run/run_host.h"

#include <QMutex>
#include <QTextStream>

#include <functional>

namespace vantuo::cli {

enum class LogFormat { Text, Tsv };

// The panes of the headless program: one line on standard output per log event.
//   text: "停车| ", "住房| " or "收获| " and the line; pane edits print nothing.
//   tsv:  "append\tCHANNEL\tCOLOUR\tTEXT", "remove-last\t0",
//         "remove-recent\t0\tFRAGMENT" — every call, so a reader can replay the panes.
class ConsoleHost final : public RunHost {
 public:
  ConsoleHost(QTextStream& out, LogFormat format) : out_(out), format_(format) {}

  void RemoveLastLogLine() override;
  void RemoveRecentLogLines(const QString& fragment) override;

  void RunBegan(RunKind) override {}
  void ArmCycle(RunKind kind) override {
    if (onArm_) onArm_(kind);
  }
  void RunEnded(RunKind) override {}

  // What the "run" command does when a run arms its next cycle.
  void SetArmHandler(std::function<void(RunKind)> arm) { onArm_ = std::move(arm); }

 protected:
  void DeliverLog(const QString& text, int channel, LogColor color) override;

 private:
  void WriteLine(const QString& line);

  QMutex lock_;
  QTextStream& out_;
  const LogFormat format_;
  std::function<void(RunKind)> onArm_;
};

}  // namespace vantuo::cli
