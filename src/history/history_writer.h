#pragma once

// The writes of the history: a run's row, its end, and an account turn with
// what it changes in the account's row (latest cash, failed log-ins in a
// row) and in the latest turn of its kind. Prepared once per connection;
// every value goes in as a bound parameter.

#include "run/run_record.h"

#include <QSqlQuery>

#include <optional>

namespace vantuo {

class HistoryWriter {
 public:
  // db: an open connection of the calling thread, which outlives the writer.
  explicit HistoryWriter(QSqlDatabase& db);

  bool ok() const { return ok_; }

  std::optional<qint64> InsertRun(RunKind kind, qint64 startedAt);
  bool EndRun(qint64 runId, RunOutcome outcome, qint64 endedAt);

  // Writes a turn of run runId inside the caller's transaction. A failed
  // log-in adds one to the account's failed log-ins in a row when
  // countFailure is set; a log-in clears them. The count after the turn, or
  // nothing when a write failed (the caller rolls back).
  std::optional<int> WriteTurn(qint64 runId, const TurnRecord& turn, bool countFailure);

 private:
  struct AccountRow {
    qint64 id;
    int failedLogins;
    std::optional<qint64> cash;
    std::optional<qint64> cashAt;
    QString dayGains;
  };
  std::optional<AccountRow> Account(const QString& email);
  bool Exec(QSqlQuery& query, qint64* insertedId = nullptr);

  QSqlQuery insertRun_;
  QSqlQuery endRun_;
  QSqlQuery findAccount_;
  QSqlQuery insertAccount_;
  QSqlQuery insertTurn_;
  QSqlQuery updateAccount_;
  QSqlQuery upsertLastTurn_;
  bool ok_ = false;
};

}  // namespace vantuo
