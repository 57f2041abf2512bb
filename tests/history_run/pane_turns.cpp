/*
 * Turns pane text and database rows into two lists of records whose shared fields can be compared.
 * The pane side is a small state machine: a log-in line opens a turn, cash lines update the newest
 * one, and a separator closes it, so the lines must arrive in pane order. The database side joins
 * turns to accounts for the e-mail and yields an empty list when no connection is made.
 */
#include "history_run/pane_turns.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace vantuo::testing {
namespace {

const QString kSeparator(38, QLatin1Char('*'));

// Keeps a NULL column apart from a stored 0, just as a pane turn without a cash line keeps its
// cash unset.
std::optional<qint64> Number(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  return value.toLongLong();
}

}  // namespace

QVector<PaneTurn> TurnsOfPane(const QStringList& lines) {
  static const QRegularExpression cashLine(QStringLiteral("^我的现金:(-?\\d+)元(?: ?\\[盈利:(-?\\d+)元\\])?$"));
  QVector<PaneTurn> turns;
  bool inTurn = false;
  for (const QString& line : lines) {
    if (line.startsWith(QStringLiteral("登录成功:")) || line.startsWith(QStringLiteral("登录失败:"))) {
      // A failed log-in gets a record too, but it leaves inTurn false, so later cash lines are not
      // credited to it.
      const bool loggedIn = line.startsWith(QStringLiteral("登录成功:"));
      turns.append({line.section(QLatin1Char(':'), 1), loggedIn});
      inTurn = loggedIn;
      continue;
    }
    if (line == kSeparator) {
      inTurn = false;
      continue;
    }
    const QRegularExpressionMatch match = cashLine.match(line);
    if (!inTurn || !match.hasMatch()) continue;
    // The list cannot be empty here, since inTurn is set only after an append.
    PaneTurn& turn = turns.last();
    const qint64 cash = match.captured(1).toLongLong();
    // Lines with 1200元 and then 1250元 [盈利:50元] give cashBefore 1200, cashAfter 1250, gained 50 and
    // profitLines 1.
    if (!turn.cashBefore) turn.cashBefore = cash;
    turn.cashAfter = cash;
    if (match.hasCaptured(2)) {
      turn.gained += match.captured(2).toLongLong();
      ++turn.profitLines;
    }
  }
  return turns;
}

QVector<StoredTurn> StoredTurns(HistoryStore& store) {
  QVector<StoredTurn> turns;
  const auto connection = store.Connect(HistoryConnection::Mode::ExistingOnly);
  if (!connection) return turns;
  QSqlQuery query(connection->db());
  query.exec(QStringLiteral("SELECT a.email, t.logged_in, t.cash_before, t.cash_after, t.gained, t.requests, t.steps,"
                            " t.outcome, t.failure FROM turns t JOIN accounts a ON a.id = t.account_id"
                            " ORDER BY t.id"));
  while (query.next()) {
    turns.append({query.value(0).toString(), query.value(1).toInt() != 0, Number(query.value(2)),
                  Number(query.value(3)), query.value(4).toLongLong(), query.value(5).toInt(),
                  query.value(6).toString(), query.value(7).toString(), query.value(8).toString()});
  }
  return turns;
}

QByteArray HistoryBytes(const HistoryStore& store) {
  QByteArray bytes;
  // Committed rows may still sit in the write-ahead log, so both files are read; one that does not
  // open adds nothing.
  for (const QString& path : {store.path(), store.path() + QStringLiteral("-wal")}) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
  }
  return bytes;
}

}  // namespace vantuo::testing
