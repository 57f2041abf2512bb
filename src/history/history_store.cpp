#include "history/history_store.h"

#include "history/history_writer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QSqlQuery>

namespace vantuo {
namespace {

const QString kFileName = QStringLiteral("history.sqlite");
// What a run may spend, in all, on writes that fail before it leaves its
// turns for its end, which tries once more: a busy file waits its 2 s at
// most per write, so a run waits about 4 s at most on a locked history.
constexpr qint64 kMostFailedWriteMs = 2000;

// One run's rows. The file is opened at the first write, on the run's
// thread; a write that fails leaves its turns pending, and every later call
// tries again (reopening the file first).
class StoreRecording final : public RunRecording {
 public:
  StoreRecording(HistoryStore& store, RunKind kind, qint64 startedAt)
      : store_(store), kind_(kind), startedAt_(startedAt) {
    QElapsedTimer timer;
    timer.start();
    if (!Ready()) failedWriteMs_ += timer.elapsed();
  }
  ~StoreRecording() override { Drop(); }

  void Turn(const TurnRecord& turn) override {
    try {
      const bool countFailure = !turn.loggedIn && !failuresCounted_.contains(turn.email);
      if (countFailure) failuresCounted_.insert(turn.email);
      if (!turn.secondPass) {
        ++mainTurns_;
        if (!turn.loggedIn) ++mainLoginFailures_;
      }
      if (pending_.size() >= kMostPendingTurns) {
        pending_.removeFirst();
        ++lostTurns_;
      }
      pending_.append({turn, countFailure});
      // A file that keeps failing (locked by another program, full) is not
      // waited on at every turn: past the bound the turns wait for the end.
      if (failedWriteMs_ < kMostFailedWriteMs) TimedFlush();
    } catch (...) {
    }
  }

  void End(RunOutcome outcome, qint64 endedAt) override {
    try {
      Flush();
      if (pending_.isEmpty() && Ready() && !writer_->EndRun(*runId_, outcome, endedAt)) Drop();
      TellLostTurns(endedAt);
      DeliverNotices(endedAt);
    } catch (...) {
    }
  }

 private:
  struct Pending {
    TurnRecord turn;
    bool countFailure;
  };

  // The file open, its statements prepared and the run's row written.
  bool Ready() {
    if (!writer_) {
      HistoryConnection::OpenResult result = HistoryConnection::OpenResult::Failed;
      connection_ = store_.Connect(HistoryConnection::Mode::CreateIfMissing, &result);
      // Connect() also returns a connection for a newer schema; it is not written to, so only
      // Opened passes.
      if (!connection_ || result != HistoryConnection::OpenResult::Opened) {
        connection_.reset();
        return false;
      }
      writer_ = std::make_unique<HistoryWriter>(connection_->db());
      if (!writer_->ok()) {
        Drop();
        return false;
      }
    }
    // runId_ survives Drop(), so reopening the file does not insert a second row for the same run.
    if (!runId_) runId_ = writer_->InsertRun(kind_, startedAt_);
    if (!runId_) Drop();
    return runId_.has_value();
  }

  void TimedFlush() {
    QElapsedTimer timer;
    timer.start();
    Flush();
    if (!pending_.isEmpty()) failedWriteMs_ += timer.elapsed();
  }

  // The turns the file never took, after every retry of the run: told once,
  // at the run's end, with the file's own error left to the log of Qt.
  void TellLostTurns(qint64 endedAt) {
    const qsizetype lost = pending_.size() + lostTurns_;
    if (lost == 0) return;
    store_.Deliver({NoticeEvent::HistoryUnwritable, QString(), kind_, endedAt,
                    QStringLiteral("history.sqlite 无法写入，%1 个帐户回合未记录").arg(lost)});
    pending_.clear();
    lostTurns_ = 0;
  }

  // The statements go before their connection.
  void Drop() {
    writer_.reset();
    connection_.reset();
  }

  void Flush() {
    if (pending_.isEmpty() || !Ready()) return;
    // The whole queue goes in as one transaction. One failing turn rolls back all of them and
    // pending_ stays whole, so the retry neither loses a turn nor writes one twice.
    if (!connection_->BeginWrite()) {
      Drop();
      return;
    }
    QVector<int> streaks;
    for (const Pending& pending : std::as_const(pending_)) {
      const std::optional<int> streak = writer_->WriteTurn(*runId_, pending.turn, pending.countFailure);
      if (!streak) {
        connection_->Rollback();
        Drop();
        return;
      }
      streaks.append(*streak);
    }
    if (!connection_->Commit()) {
      Drop();
      return;
    }
    for (qsizetype i = 0; i < pending_.size(); ++i) {
      const Pending& pending = pending_.at(i);
      // Equality gives one notice per streak: the third failure raises it, the fourth does not.
      // The countFailure test keeps out a second failed turn of the same run, which would report
      // the same 3.
      if (pending.countFailure && streaks.at(i) == kLoginFailuresNoticed) {
        notices_.append({NoticeEvent::LoginFailures, pending.turn.email, kind_, pending.turn.endedAt,
                         QStringLiteral("连续%1次登录失败").arg(kLoginFailuresNoticed)});
      }
    }
    pending_.clear();
  }

  void DeliverNotices(qint64 endedAt) {
    // Only first-pass turns are compared: 4 failures in 4 turns raise the notice, 3 in 4 do not.
    // Without the first test, a run with no turns would match as 0 == 0.
    if (mainTurns_ > 0 && mainLoginFailures_ == mainTurns_) {
      notices_.append({NoticeEvent::AllLoginsFailed, QString(), kind_, endedAt, QStringLiteral("全部帐户登录失败")});
    }
    for (const Notice& notice : std::as_const(notices_)) store_.Deliver(notice);
    notices_.clear();
  }

  HistoryStore& store_;
  const RunKind kind_;
  const qint64 startedAt_;
  std::unique_ptr<HistoryConnection> connection_;
  std::unique_ptr<HistoryWriter> writer_;
  std::optional<qint64> runId_;
  QVector<Pending> pending_;
  QSet<QString> failuresCounted_;  // accounts whose failed log-in this run has counted
  qint64 failedWriteMs_ = 0;  // spent on writes that failed
  qsizetype lostTurns_ = 0;   // dropped from a full pending list
  int mainTurns_ = 0;
  int mainLoginFailures_ = 0;
  QVector<Notice> notices_;
};

}  // namespace

HistoryStore::HistoryStore(const QString& folder) : path_(QDir(folder).filePath(kFileName)) {}

HistoryStore::~HistoryStore() = default;

// The recording keeps a reference to this store, so the store must outlive it.
std::unique_ptr<RunRecording> HistoryStore::BeginRun(RunKind kind, qint64 startedAt) {
  try {
    return std::make_unique<StoreRecording>(*this, kind, startedAt);
  } catch (...) {
    return nullptr;
  }
}

void HistoryStore::AddNoticeSink(NoticeSink* sink) {
  const QMutexLocker lock(&sinksLock_);
  if (sink && !sinks_.contains(sink)) sinks_.append(sink);
}

void HistoryStore::RemoveNoticeSink(NoticeSink* sink) {
  const QMutexLocker lock(&sinksLock_);
  // Deliver() holds this lock for its whole loop, so a removal from another thread waits until no
  // sink is being called.
  sinks_.removeAll(sink);
}

void HistoryStore::Deliver(const Notice& notice) {
  const QMutexLocker lock(&sinksLock_);
  for (NoticeSink* sink : std::as_const(sinks_)) {
    try {
      sink->Deliver(notice);
    } catch (...) {
    }
  }
}

std::unique_ptr<HistoryConnection> HistoryStore::Connect(HistoryConnection::Mode mode,
                                                         HistoryConnection::OpenResult* result) {
  auto connection = std::make_unique<HistoryConnection>(path_);
  const HistoryConnection::Opening opening = connection->Open(mode, openLock_);
  if (result) *result = opening.result;
  if (!opening.movedAsideTo.isEmpty()) {
    Deliver({NoticeEvent::HistoryMovedAside, QString(), std::nullopt, QDateTime::currentSecsSinceEpoch(),
             kFileName + QStringLiteral(" 不是 SQLite 数据库，已改名为 ") +
                 QFileInfo(opening.movedAsideTo).fileName() + QStringLiteral("，另建新库")});
  }
  if (opening.result == HistoryConnection::OpenResult::NotRegular && !refusalTold_.exchange(true)) {
    Deliver({NoticeEvent::FileRefused, QString(), std::nullopt, QDateTime::currentSecsSinceEpoch(),
             NotRegularFileText(opening.refused) + QStringLiteral("; the run history is not kept")});
  }
  const bool usable = opening.result == HistoryConnection::OpenResult::Opened ||
                      opening.result == HistoryConnection::OpenResult::NewerSchema;
  return usable ? std::move(connection) : nullptr;
}

}  // namespace vantuo
