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

  void BeginParkingRun() override {}
  void ArmParkingCycle() override { Notify(onArmParking_); }
  void EndParkingRun() override {}
  void BeginHouseRun() override {}
  void ArmHouseCycle() override { Notify(onArmHouse_); }
  void EndHouseRun() override {}

  // What the "run" command does when a run arms its next cycle.
  void SetCycleHandlers(std::function<void()> armParking, std::function<void()> armHouse) {
    onArmParking_ = std::move(armParking);
    onArmHouse_ = std::move(armHouse);
  }

 protected:
  void DeliverLog(const QString& text, int channel, LogColor color) override;

 private:
  void WriteLine(const QString& line);
  static void Notify(const std::function<void()>& handler) {
    if (handler) handler();
  }

  QMutex lock_;
  QTextStream& out_;
  const LogFormat format_;
  std::function<void()> onArmParking_;
  std::function<void()> onArmHouse_;
};

}  // namespace vantuo::cli
