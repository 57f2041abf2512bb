/*
 * Backs the history tests with turns built from short shapes, whole runs recorded through the
 * store, and raw column reads to check what was written. A notice sink and a Qt message handler
 * gather what comes out meanwhile, both behind a mutex because runs may record on several threads.
 * The caught warnings are shared by the process, and a new SqlWarnings clears them.
 */
#include "history/history_fixture.h"

#include <QMutexLocker>
#include <QSqlQuery>

namespace vantuo::testing {
namespace {

QMutex warningsLock;
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void CatchSqlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("QSql")) || message.contains(QLatin1String("QSQLITE"))) {
    const QMutexLocker lock(&warningsLock);
    warnings.append(message);
  }
  if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

void CollectingSink::Deliver(const Notice& notice) {
  const QMutexLocker lock(&lock_);
  notices_.append(notice);
}

QVector<Notice> CollectingSink::Notices() const {
  const QMutexLocker lock(&lock_);
  return notices_;
}

SqlWarnings::SqlWarnings() {
  {
    const QMutexLocker lock(&warningsLock);
    warnings.clear();
  }
  previousHandler = qInstallMessageHandler(&CatchSqlWarnings);
}

// Keep one object alive at a time: the handler to put back is held in a single global.
SqlWarnings::~SqlWarnings() { qInstallMessageHandler(previousHandler); }

QStringList SqlWarnings::Caught() const {
  const QMutexLocker lock(&warningsLock);
  return warnings;
}

TurnRecord MakeTurn(const TurnShape& shape) {
  TurnRecord turn;
  turn.kind = shape.kind;
  turn.email = shape.email;
  turn.secondPass = shape.secondPass;
  turn.startedAt = shape.at - 30;
  turn.endedAt = shape.at;
  turn.loggedIn = shape.loggedIn;
  turn.steps = shape.loggedIn ? QStringList{QStringLiteral("park")} : QStringList{};
  turn.cashBefore = shape.cashBefore;
  turn.cashAfter = shape.cashAfter;
  turn.gained = shape.gained;
  turn.requests = shape.loggedIn ? 6 : 3;
  turn.outcome = shape.loggedIn ? TurnOutcome::Done : TurnOutcome::LoginFailed;
  turn.failure = shape.loggedIn ? QString() : QStringLiteral("登录失败");
  return turn;
}

void HistoryFolder::Run(RunKind kind, const QVector<TurnShape>& turns, RunOutcome outcome) {
  // The first turn lasts from at - 30 to at, so the run opens 30 seconds before it. A run without
  // turns lasts one second.
  const qint64 start = turns.isEmpty() ? 1'700'000'000 : turns.front().at - 60;
  std::unique_ptr<RunRecording> recording = store.BeginRun(kind, start);
  if (!recording) return;
  qint64 end = start;
  for (const TurnShape& shape : turns) {
    recording->Turn(MakeTurn(shape));
    end = shape.at;
  }
  recording->End(outcome, end + 1);
}

QVariantList HistoryFolder::Column(const QString& sql) {
  QVariantList values;
  const std::unique_ptr<HistoryConnection> connection = store.Connect(HistoryConnection::Mode::ExistingOnly);
  if (!connection) return values;
  // Declared after connection so that it is destroyed first; a live query would keep the
  // connection in use.
  QSqlQuery query(connection->db());
  // A failed query looks like an empty result, so Value(...).toInt() gives 0 for it too.
  if (!query.exec(sql)) return values;
  while (query.next()) values.append(query.value(0));
  return values;
}

}  // namespace vantuo::testing
