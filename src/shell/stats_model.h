#pragma once

// Presenter side of the "统计" page (no widgets): reads the run history of
// the accounts in the list and turns it into what the page shows: the
// status table as text cells, the cash of each account over the last days,
// and the money gained per day.

#include "history/history_store.h"

#include <QDate>
#include <QPointF>
#include <QStringList>
#include <QVector>

namespace vantuo {

struct CashLine {
  QString account;
  QVector<QPointF> points;  // x: milliseconds since the epoch, y: cash
};

// A money axis: whole-number ticks from min to max, step apart, no two
// labels alike.
struct MoneyAxis {
  qint64 min = 0;
  qint64 max = 1;
  qint64 step = 1;
  int TickCount() const { return static_cast<int>((max - min) / step) + 1; }
};

// The axis for values from low to high: a step of 1, 2 or 5 times a power of
// ten giving about four intervals; never below zero unless a value is.
MoneyAxis MoneyAxisFor(qint64 low, qint64 high);

// Day ticks of a time axis over the whole days from first to last (both
// included): at most eight ticks, each at a midnight, step days apart; the
// axis begins at start (on or before first).
struct DayAxis {
  QDate start;
  QDate end;  // the midnight after the last day
  int TickCount() const { return static_cast<int>(start.daysTo(end) / step) + 1; }
  int step = 1;
};
DayAxis DayAxisFor(const QDate& first, const QDate& last);

struct StatsView {
  QStringList columns;          // the table's header
  QVector<QStringList> rows;    // one per account of the list, in its order
  QVector<CashLine> cash;       // the first accounts of the list that have cash reads
  QVector<QDate> days;          // the last days, oldest first, from the first with history
  QVector<qint64> gainedPerDay; // beside days
  bool available = true;        // false when the history could not be read
  // Nothing was recorded in the last days: no cash read, no gain.
  bool Empty() const;
};

// The chart of cash shows at most this many accounts, and both charts these days.
inline constexpr int kMostChartAccounts = 8;
inline constexpr int kChartDays = 14;

// Reads through a connection of the calling thread; now in Unix seconds.
StatsView LoadStatsView(HistoryStore& store, const QStringList& emails, qint64 now);

}  // namespace vantuo
