/*
 * Stores runs and account turns through statements that are prepared once and reused with new
 * bound values. WriteTurn() finds or creates the account's row, inserts the turn, works out the
 * new streak, cash and day gains from the row as it was, and then updates the account and its
 * latest turn of that kind. These writes belong together but no transaction is begun here, so the
 * caller must hold one and roll it back when an empty result reports a failure.
 */
#include "history/history_writer.h"

#include "history/day_gains.h"

#include <QVariant>

namespace vantuo {
namespace {

// An absent number is bound as a typed null and stored as NULL, which keeps "not known" apart from
// 0.
QVariant OptionalNumber(const std::optional<qint64>& value) {
  return value ? QVariant(*value) : QVariant(QMetaType::fromType<qint64>());
}

}  // namespace

HistoryWriter::HistoryWriter(QSqlDatabase& db)
    : insertRun_(db),
      endRun_(db),
      findAccount_(db),
      insertAccount_(db),
      insertTurn_(db),
      updateAccount_(db),
      upsertLastTurn_(db) {
  // The chain stops at the first statement that cannot be prepared and leaves ok_ false, so ok()
  // has to be checked before any other call.
  ok_ = insertRun_.prepare(QStringLiteral("INSERT INTO runs (kind, started_at) VALUES (?, ?)")) &&
        endRun_.prepare(QStringLiteral("UPDATE runs SET ended_at = ?, outcome = ? WHERE id = ?")) &&
        findAccount_.prepare(
            QStringLiteral("SELECT id, failed_logins, cash, cash_at, day_gains FROM accounts WHERE email = ?")) &&
        insertAccount_.prepare(QStringLiteral("INSERT INTO accounts (email) VALUES (?)")) &&
        insertTurn_.prepare(QStringLiteral(
            "INSERT INTO turns (run_id, account_id, kind, pass, started_at, ended_at, logged_in, steps,"
            " cash_before, cash_after, gained, requests, outcome, failure)"
            // Qt binds an empty QString as NULL.
            " VALUES (?, ?, ?, ?, ?, ?, ?, COALESCE(?, ''), ?, ?, ?, ?, ?, COALESCE(?, ''))")) &&
        updateAccount_.prepare(
            QStringLiteral("UPDATE accounts SET failed_logins = ?, cash = ?, cash_at = ?, day_gains = COALESCE(?, '') WHERE id = ?")) &&
        upsertLastTurn_.prepare(QStringLiteral(
            "INSERT INTO last_turns (account_id, kind, turn_id, ended_at, outcome) VALUES (?, ?, ?, ?, ?)"
            " ON CONFLICT (account_id, kind) DO UPDATE SET turn_id = excluded.turn_id,"
            " ended_at = excluded.ended_at, outcome = excluded.outcome"));
  findAccount_.setForwardOnly(true);
}

bool HistoryWriter::Exec(QSqlQuery& query, qint64* insertedId) {
  const bool done = query.exec();
  if (done && insertedId) *insertedId = query.lastInsertId().toLongLong();  // before finish() makes it inactive
  // Finishing after success and failure alike leaves no statement active between calls, ready for
  // its next values.
  query.finish();
  return done;
}

std::optional<qint64> HistoryWriter::InsertRun(RunKind kind, qint64 startedAt) {
  insertRun_.bindValue(0, RunKindName(kind));
  insertRun_.bindValue(1, startedAt);
  qint64 id = 0;
  if (!Exec(insertRun_, &id)) return std::nullopt;
  return id;
}

bool HistoryWriter::EndRun(qint64 runId, RunOutcome outcome, qint64 endedAt) {
  endRun_.bindValue(0, endedAt);
  endRun_.bindValue(1, RunOutcomeName(outcome));
  endRun_.bindValue(2, runId);
  return Exec(endRun_);
}

std::optional<HistoryWriter::AccountRow> HistoryWriter::Account(const QString& email) {
  findAccount_.bindValue(0, email);
  // A failed query returns nothing, whereas a query that finds no row goes on to insert the
  // account.
  if (!findAccount_.exec()) return std::nullopt;
  std::optional<AccountRow> row;
  if (findAccount_.next()) {
    const QVariant cash = findAccount_.value(2);
    const QVariant cashAt = findAccount_.value(3);
    row = AccountRow{findAccount_.value(0).toLongLong(), findAccount_.value(1).toInt(),
                     cash.isNull() ? std::nullopt : std::optional<qint64>(cash.toLongLong()),
                     cashAt.isNull() ? std::nullopt : std::optional<qint64>(cashAt.toLongLong()),
                     findAccount_.value(4).toString()};
  }
  // The values were copied into row first, since finish() makes the result unreadable.
  findAccount_.finish();
  if (row) return row;
  insertAccount_.bindValue(0, email);
  qint64 id = 0;
  if (!Exec(insertAccount_, &id)) return std::nullopt;
  // Mirrors the row just inserted: no failures, no known cash and no gains yet.
  return AccountRow{id, 0, std::nullopt, std::nullopt, QString()};
}

std::optional<int> HistoryWriter::WriteTurn(qint64 runId, const TurnRecord& turn, bool countFailure) {
  const std::optional<AccountRow> account = Account(turn.email);
  if (!account) return std::nullopt;
  const QString kind = RunKindName(turn.kind);
  // The order must match the column list of insertTurn_, because the loop below binds by position.
  const QList<QVariant> values = {runId,
                                  account->id,
                                  kind,
                                  turn.secondPass ? 2 : 1,
                                  turn.startedAt,
                                  turn.endedAt,
                                  turn.loggedIn ? 1 : 0,
                                  turn.steps.join(QLatin1Char(',')),
                                  OptionalNumber(turn.cashBefore),
                                  OptionalNumber(turn.cashAfter),
                                  turn.gained,
                                  turn.requests,
                                  TurnOutcomeName(turn.outcome),
                                  turn.failure};
  for (int i = 0; i < values.size(); ++i) insertTurn_.bindValue(i, values.at(i));
  qint64 turnId = 0;
  if (!Exec(insertTurn_, &turnId)) return std::nullopt;

  // From a stored streak of 2, a counted failure gives 3, an uncounted one leaves 2 and a log-in
  // gives 0.
  int failedLogins = account->failedLogins;
  if (turn.loggedIn) {
    failedLogins = 0;
  } else if (countFailure) {
    ++failedLogins;
  }
  // The cash of a later turn is never replaced by an earlier one's.
  std::optional<qint64> cash = account->cash;
  std::optional<qint64> cashAt = account->cashAt;
  // The cash after the turn is preferred, with the cash before it as fallback. If neither was
  // read, the account keeps its old value and time.
  const std::optional<qint64> read = turn.cashAfter ? turn.cashAfter : turn.cashBefore;
  // With cash stored for time 500, a turn that ended at 400 changes nothing, while one that ended
  // at 500 or later replaces it.
  if (read && (!cashAt || *cashAt <= turn.endedAt)) {
    cash = read;
    cashAt = turn.endedAt;
  }
  updateAccount_.bindValue(0, failedLogins);
  updateAccount_.bindValue(1, OptionalNumber(cash));
  updateAccount_.bindValue(2, OptionalNumber(cashAt));
  // A gain of 0 passes the stored text on unparsed. Any other gain is added under the UTC day on
  // which the turn ended, so a turn that crosses midnight counts for the later day.
  const QString dayGains =
      turn.gained == 0 ? account->dayGains
                       : FormatDayGains(AddDayGain(ParseDayGains(account->dayGains), UtcDay(turn.endedAt), turn.gained));
  updateAccount_.bindValue(3, dayGains);
  updateAccount_.bindValue(4, account->id);
  if (!Exec(updateAccount_)) return std::nullopt;

  // Each account has one row per kind here, so a further turn of the same kind overwrites it
  // through the conflict clause.
  upsertLastTurn_.bindValue(0, account->id);
  upsertLastTurn_.bindValue(1, kind);
  upsertLastTurn_.bindValue(2, turnId);
  upsertLastTurn_.bindValue(3, turn.endedAt);
  upsertLastTurn_.bindValue(4, TurnOutcomeName(turn.outcome));
  if (!Exec(upsertLastTurn_)) return std::nullopt;
  return failedLogins;
}

}  // namespace vantuo
