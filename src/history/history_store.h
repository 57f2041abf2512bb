#pragma once

// The run history of one data folder: "history.sqlite", written by the run
// frame through RunRecorder (one connection per run, on the run's thread),
// read by the front ends through connections of their own threads. Decides
// the failure notices at the end of each run and hands them to its sinks.

#include "history/history_connection.h"
#include "run/notice.h"
#include "run/run_record.h"

#include <QHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

namespace vantuo {

// An account's log-in failing in this many runs in a row is a notice.
inline constexpr int kLoginFailuresNoticed = 3;
// Turns kept in memory while the file cannot be written; the oldest go first.
inline constexpr qsizetype kMostPendingTurns = 1000;

class HistoryStore final : public RunRecorder {
 public:
  // The file is folder/history.sqlite; nothing is opened yet.
  explicit HistoryStore(const QString& folder);
  ~HistoryStore() override;
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  std::unique_ptr<RunRecording> BeginRun(RunKind kind, qint64 startedAt) override;

  // The sinks every notice goes to; may change while runs are active. A sink
  // is removed before it goes.
  void AddNoticeSink(NoticeSink* sink);
  void RemoveNoticeSink(NoticeSink* sink);
  void Deliver(const Notice& notice);

  // A connection for the calling thread, open, or null (result tells why).
  // A file that was no database has been moved aside (and told as a notice)
  // when this returns.
  std::unique_ptr<HistoryConnection> Connect(HistoryConnection::Mode mode,
                                             HistoryConnection::OpenResult* result = nullptr);

  const QString& path() const { return path_; }

 private:
  const QString path_;
  QMutex openLock_;
  std::atomic<bool> refusalTold_{false};  // a file that is not a regular file is told once
  QRecursiveMutex sinksLock_;  // a sink may come back here (a notice while it delivers)
  QVector<NoticeSink*> sinks_;
};

}  // namespace vantuo
