/*
 * Reads account status, turn lists and chart series from the history database. The status joins
 * three sources by row index: the accounts table gives the cash, failed log-ins and day sums, the
 * turns table corrects those sums at the edges of each window, and last_turns gives the latest
 * outcomes. Results are matched through a map from account id to row, which has to be filled
 * before the gains and last turns are read.
 */
#include "history/history_queries.h"

#include "history/day_gains.h"

#include <QSqlQuery>

#include <algorithm>
#include <QVariant>

namespace vantuo {
namespace {

// Keeps SQL NULL apart from a real 0, which toLongLong alone would turn into the same number.
std::optional<qint64> OptionalNumber(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  return value.toLongLong();
}

// Forward-only spares Qt from caching rows already passed, so callers may only step with next(). A
// statement that fails to prepare shows up when the caller's exec fails.
QSqlQuery Prepared(QSqlDatabase& db, const QString& sql) {
  QSqlQuery query(db);
  query.setForwardOnly(true);
  query.prepare(sql);
  return query;
}

// Adds the money of the turns that ended after from and before to (from the
// time index alone) to each account: sign * sum.
bool AddTurnGains(QSqlDatabase& db, qint64 from, qint64 to, const QHash<qint64, qsizetype>& indexOfId,
                  QVector<qint64>& gains, int sign) {
  // Both bounds are excluded, so 10 and 11 have no whole second between them and the query is
  // spared.
  if (from + 1 >= to) return true;
  // INDEXED BY makes SQLite refuse the statement rather than fall back to another plan when that
  // index can't be used.
  QSqlQuery query = Prepared(db, QStringLiteral("SELECT account_id, SUM(gained) FROM turns INDEXED BY turns_by_time"
                                                " WHERE ended_at > ? AND ended_at < ? GROUP BY account_id"));
  query.bindValue(0, from);
  query.bindValue(1, to);
  if (!query.exec()) return false;
  while (query.next()) {
    const auto it = indexOfId.constFind(query.value(0).toLongLong());
    if (it != indexOfId.cend()) gains[*it] += sign * query.value(1).toLongLong();
  }
  return true;
}

// Whether the day sums kept hold every day from..to: they keep the eight
// days up to the newest turn's, so a moment asked about that lies days
// before an account's newest turn (a clock set back) finds them cut.
bool DaySumsCover(const QVector<DayGains>& days, qint64 from) {
  // With newest day 20000 the sums reach back to 19993, so a window starting at 19992 is not
  // covered. An account without sums has nothing cut and passes. One uncovered account sends the
  // whole list to the turns.
  return std::all_of(days.cbegin(), days.cend(), [from](const DayGains& account) {
    return account.isEmpty() || account.last().first - (kGainDaysKept - 1) <= from;
  });
}

// The money of the turns that ended in (now - span, now]: the whole UTC days
// after the one now - span falls in from each account's day sums, the part
// of that day from the turns, less the turns of today that end after now.
// When the day sums do not reach back that far, from the turns alone.
bool ReadWindowGains(QSqlDatabase& db, qint64 now, qint64 span, const QHash<qint64, qsizetype>& indexOfId,
                     const QVector<DayGains>& days, QVector<qint64>& gains) {
  // With now at 06:00 on day 100 and a span of one day, firstDay is 99. Day 100 comes from the
  // sums, the turns after 06:00 on day 99 are added, and those after 06:00 on day 100 are taken
  // off again.
  const qint64 today = UtcDay(now);
  const qint64 firstDay = UtcDay(now - span);
  gains = QVector<qint64>(days.size(), 0);
  // The upper bound is excluded, so now + 1 lets a turn that ended exactly at now count.
  if (!DaySumsCover(days, firstDay + 1)) return AddTurnGains(db, now - span, now + 1, indexOfId, gains, 1);
  for (qsizetype i = 0; i < days.size(); ++i) gains[i] = SumDayGains(days.at(i), firstDay + 1, today);
  return AddTurnGains(db, now - span, (firstDay + 1) * kSecondsPerDay, indexOfId, gains, 1) &&
         AddTurnGains(db, now, (today + 1) * kSecondsPerDay, indexOfId, gains, -1);
}

}  // namespace

std::optional<LastTurn> AccountStatus::LastOf(RunKind kind) const {
  // The enum value is the array index, the same one ReadAccountStatus writes to.
  return lastTurns.at(static_cast<size_t>(kind));
}

std::optional<QVector<AccountStatus>> ReadAccountStatus(QSqlDatabase& db, const QStringList& emails, qint64 now) {
  QVector<AccountStatus> rows(emails.size());
  QHash<QString, qsizetype> indexOfEmail;
  indexOfEmail.reserve(emails.size());
  for (qsizetype i = 0; i < emails.size(); ++i) {
    rows[i].email = emails.at(i);
    indexOfEmail.insert(emails.at(i), i);  // a repeated e-mail keeps its last place
  }
  QHash<qint64, qsizetype> indexOfId;
  indexOfId.reserve(emails.size());
  // Runs parallel to rows; an e-mail without an account keeps an empty entry, which adds 0 to its
  // gains.
  QVector<DayGains> days(emails.size());

  QSqlQuery accounts = Prepared(db, QStringLiteral("SELECT id, email, cash, failed_logins, day_gains FROM accounts"));
  if (!accounts.exec()) return std::nullopt;
  while (accounts.next()) {
    const auto it = indexOfEmail.constFind(accounts.value(1).toString());
    // The table may hold accounts that were not asked for. Leaving them out of indexOfId also
    // drops their turns and last outcomes further down.
    if (it == indexOfEmail.cend()) continue;
    indexOfId.insert(accounts.value(0).toLongLong(), *it);
    rows[*it].cash = OptionalNumber(accounts.value(2));
    rows[*it].failedLogins = accounts.value(3).toInt();
    days[*it] = ParseDayGains(accounts.value(4).toString());
  }
  accounts.finish();

  QVector<qint64> gains;
  if (!ReadWindowGains(db, now, kSecondsPerDay, indexOfId, days, gains)) return std::nullopt;
  for (qsizetype i = 0; i < rows.size(); ++i) rows[i].gain24h = gains.at(i);
  // On day 100 this window needs the sums of days 94 to 100, within the eight days kept when day
  // 100 is the newest. The call refills gains from zero, so the 24-hour values must be copied out
  // before it.
  if (!ReadWindowGains(db, now, 7 * kSecondsPerDay, indexOfId, days, gains)) return std::nullopt;
  for (qsizetype i = 0; i < rows.size(); ++i) rows[i].gain7d = gains.at(i);

  QSqlQuery last = Prepared(db, QStringLiteral("SELECT account_id, kind, ended_at, outcome FROM last_turns"));
  if (!last.exec()) return std::nullopt;
  while (last.next()) {
    const auto it = indexOfId.constFind(last.value(0).toLongLong());
    const std::optional<RunKind> kind = RunKindOfName(last.value(1).toString());
    // A kind name that RunKindOfName doesn't know has no slot in lastTurns, so its row is skipped.
    if (it == indexOfId.cend() || !kind) continue;
    rows[*it].lastTurns.at(static_cast<size_t>(*kind)) = LastTurn{last.value(2).toLongLong(), last.value(3).toString()};
  }
  return rows;
}

// The id breaks ties between turns that ended in the same second, so the newest inserted comes
// first. visit runs while the query is still open.
bool ReadTurns(QSqlDatabase& db, qint64 since, const QString& email,
               const std::function<void(const TurnRow&)>& visit) {
  const QString columns = QStringLiteral(
      "SELECT t.started_at, t.ended_at, t.kind, a.email, t.pass, t.logged_in, t.steps, t.cash_before,"
      " t.cash_after, t.gained, t.requests, t.outcome, t.failure"
      " FROM turns t JOIN accounts a ON a.id = t.account_id WHERE t.ended_at >= ?");
  const QString order = QStringLiteral(" ORDER BY t.ended_at DESC, t.id DESC");
  // An unknown e-mail makes the subquery NULL, which equals no account_id, so the result is no
  // rows and true rather than a failure.
  QSqlQuery query = Prepared(db, email.isEmpty() ? columns + order
                                                 : columns + QStringLiteral(" AND t.account_id ="
                                                                            " (SELECT id FROM accounts WHERE email = ?)") +
                                                       order);
  query.bindValue(0, since);
  // The second placeholder exists only in the one-account statement, so it is bound only then.
  if (!email.isEmpty()) query.bindValue(1, email);
  if (!query.exec()) return false;
  while (query.next()) {
    TurnRow row;
    row.startedAt = query.value(0).toLongLong();
    row.endedAt = query.value(1).toLongLong();
    row.kind = query.value(2).toString();
    row.email = query.value(3).toString();
    row.pass = query.value(4).toInt();
    row.loggedIn = query.value(5).toInt() != 0;
    row.steps = query.value(6).toString();
    row.cashBefore = OptionalNumber(query.value(7));
    row.cashAfter = OptionalNumber(query.value(8));
    row.gained = query.value(9).toLongLong();
    row.requests = query.value(10).toInt();
    row.outcome = query.value(11).toString();
    row.failure = query.value(12).toString();
    visit(row);
  }
  return true;
}

// Turns without a cash reading are left out in SQL, so a missing value never appears as a drop to
// 0. An unknown e-mail and a failed read both give an empty series.
QVector<CashPoint> ReadCashSeries(QSqlDatabase& db, const QString& email, qint64 since) {
  QSqlQuery query = Prepared(db, QStringLiteral("SELECT t.ended_at, t.cash_after FROM turns t"
                                                " WHERE t.account_id = (SELECT id FROM accounts WHERE email = ?)"
                                                " AND t.ended_at >= ? AND t.cash_after IS NOT NULL"
                                                " ORDER BY t.ended_at, t.id"));
  query.bindValue(0, email);
  query.bindValue(1, since);
  QVector<CashPoint> points;
  if (!query.exec()) return points;
  while (query.next()) points.append({query.value(0).toLongLong(), query.value(1).toLongLong()});
  return points;
}

// Days are cut by SQLite in local time, unlike the UTC days of the stored sums, so the two can put
// a turn near midnight on different days. When since falls inside a day, that first day holds only
// part of its money.
QVector<DayGain> ReadDailyGains(QSqlDatabase& db, qint64 since) {
  QSqlQuery query = Prepared(db, QStringLiteral("SELECT date(ended_at, 'unixepoch', 'localtime') AS day, SUM(gained)"
                                                " FROM turns WHERE ended_at >= ? GROUP BY day ORDER BY day"));
  query.bindValue(0, since);
  QVector<DayGain> days;
  if (!query.exec()) return days;
  while (query.next()) {
    const QDate day = QDate::fromString(query.value(0).toString(), Qt::ISODate);
    // SQLite's date() gives NULL for a time it can't convert; that group has no valid day and is
    // dropped.
    if (day.isValid()) days.append({day, query.value(1).toLongLong()});
  }
  return days;
}

}  // namespace vantuo
