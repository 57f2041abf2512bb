#pragma once

#include "logs/secret_mask.h"
#include "run/run_host.h"

#include <QMutex>
#include <QTextStream>

#include <functional>

namespace vantuo {
class LogFile;
}

namespace vantuo::cli {

enum class LogFormat { Text, Tsv };

// The panes of the headless program: one line on standard output per log event.
//   text: "停车| ", "住房| " or "收获| " and the line; pane edits print nothing.
//   tsv:  "append\tCHANNEL\tCOLOUR\tTEXT", "remove-last\t0",
//         "remove-recent\t0\tFRAGMENT" — every call, so a reader can replay the panes.
// With a log file, every event also goes there, in the same order. Known
// passwords are masked ("***") on standard output as in the log file, also
// when the site itself shows one in a page.
class ConsoleHost final : public RunHost {
 public:
  ConsoleHost(QTextStream& out, LogFormat format, LogFile* logFile = nullptr)
      : out_(out), format_(format), logFile_(logFile) {}

  void RemoveLastLogLine() override;
  void RemoveRecentLogLines(const QString& fragment) override;

  void RunBegan(RunKind kind) override;
  void ArmCycle(RunKind kind) override;
  void RunEnded(RunKind kind) override;
  void RunSummarised(const RunSummary& summary) override;

  // What the "run" command does at the hooks; called on the run's thread.
  struct Hooks {
    std::function<void(RunKind)> began;
    std::function<void(RunKind)> arm;
    std::function<void(RunKind)> ended;
    std::function<void(const RunSummary&)> summarised;
  };
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  void SetArmHandler(std::function<void(RunKind)> arm) { hooks_.arm = std::move(arm); }

  // Passwords standard output and the log file must mask.
  void NoteSecrets(const QStringList& secrets);

 protected:
  void DeliverLog(const QString& text, int channel, LogColor color) override;

 private:
  void WriteLine(const QString& line);

  QMutex lock_;  // one event at a time, on the console and in the file alike
  QTextStream& out_;
  const LogFormat format_;
  LogFile* const logFile_;
  SecretMask secrets_;  // under lock_
  Hooks hooks_;
};

}  // namespace vantuo::cli
