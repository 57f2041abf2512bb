#pragma once

// What the front ends read from the history: each account's status, the
// turns of a time span, and the series of the charts. Every function reads
// through a connection of the calling thread.

#include "run/run_kind.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

namespace vantuo {

struct LastTurn {
  qint64 at = 0;  // end, Unix seconds
  QString outcome;
};

struct AccountStatus {
  QString email;
  std::array<std::optional<LastTurn>, kRunKindCount> lastTurns{};  // by RunKind
  std::optional<qint64> cash;          // the latest read
  qint64 gain24h = 0;
  qint64 gain7d = 0;
  int failedLogins = 0;  // failed log-ins in a row, one per run at most

  std::optional<LastTurn> LastOf(RunKind kind) const;
};

inline constexpr qint64 kSecondsPerDay = 24 * 60 * 60;

// The status of each of emails, in their order, as of now (Unix seconds); an
// account without history has an empty status. Nothing when the reads failed.
std::optional<QVector<AccountStatus>> ReadAccountStatus(QSqlDatabase& db, const QStringList& emails, qint64 now);

struct TurnRow {
  qint64 startedAt = 0;
  qint64 endedAt = 0;
  QString kind;
  QString email;
  int pass = 1;
  bool loggedIn = false;
  QString steps;  // slot names joined by ","
  std::optional<qint64> cashBefore;
  std::optional<qint64> cashAfter;
  qint64 gained = 0;
  int requests = 0;
  QString outcome;
  QString failure;
};

// The turns that ended at since or later, newest first, of one account when
// email is not empty; each handed to visit as it is read. False when the
// read failed.
bool ReadTurns(QSqlDatabase& db, qint64 since, const QString& email, const std::function<void(const TurnRow&)>& visit);

struct CashPoint {
  qint64 at = 0;
  qint64 cash = 0;
};

// Every cash read of the account since then, oldest first.
QVector<CashPoint> ReadCashSeries(QSqlDatabase& db, const QString& email, qint64 since);

struct DayGain {
  QDate day;  // local
  qint64 gained = 0;
};

// The money gained per local day by all accounts, since then; days without a
// turn are missing.
QVector<DayGain> ReadDailyGains(QSqlDatabase& db, qint64 since);

}  // namespace vantuo
