#pragma once

#include "run/log_colors.h"
#include "run/run_kind.h"
#include "run/run_options.h"
#include "run/run_record.h"
#include "run/run_summary.h"

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <atomic>

namespace vantuo {

// The boundary between the runs and whatever shows them: the desktop window, the
// headless front end, or a test. A run logs, edits the parking pane, calls the
// start and end hooks, and reads the option states, and touches nothing else.
//
// AppendLog filters here, so every host drops the same lines; the hosts carry
// out what passes. The pane edits and the hooks return only when done, so the
// lines and edits of one run reach the pane in the order the run made them.
class RunHost {
 public:
  virtual ~RunHost() = default;
  RunHost(const RunHost&) = delete;
  RunHost& operator=(const RunHost&) = delete;

  // Empty lines are dropped, as are channels other than the three panes; a
  // line of 100 characters or more is shortened to 99 ending in "…"
  // (ShownText), so that a long failure line still tells what happened.
  void AppendLog(const QString& text, int channel, LogColor color);
  static bool IsShownLine(const QString& text, int channel);
  static QString ShownText(const QString& text);

  virtual void RemoveLastLogLine() = 0;
  virtual void RemoveRecentLogLines(const QString& fragment) = 0;

  // A run of kind has begun (first) or ended (last, on every path); a cycle
  // run that got to its end arms the next run of its cycle.
  virtual void RunBegan(RunKind kind) = 0;
  virtual void ArmCycle(RunKind kind) = 0;
  virtual void RunEnded(RunKind kind) = 0;
  // What a cycle run did, just before its RunEnded: for the log file, never
  // for a pane.
  virtual void RunSummarised(const RunSummary&) {}

  // Option accessors: each takes the lock and copies the value of the moment.
  RunOptions Options() const;
  void SetOptions(const RunOptions& options);

  // Where the runs reporting here record their history; none by default. Set
  // before runs start; the recorder outlives them.
  void SetRecorder(RunRecorder* recorder) { recorder_.store(recorder); }
  RunRecorder* Recorder() const { return recorder_.load(); }

 protected:
  RunHost() = default;
  virtual void DeliverLog(const QString& text, int channel, LogColor color) = 0;

 private:
  mutable QMutex optionsLock_;
  RunOptions options_;
  std::atomic<RunRecorder*> recorder_{nullptr};
};

// "[hh:nn:ss]" of the given local time, 24-hour clock.
QString LogStamp(const QDateTime& localTime);

}  // namespace vantuo
