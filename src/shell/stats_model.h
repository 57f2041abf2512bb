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

struct StatsView {
  QStringList columns;          // the table's header
  QVector<QStringList> rows;    // one per account of the list, in its order
  QVector<CashLine> cash;       // the first accounts of the list that have cash reads
  QVector<QDate> days;          // the last days, oldest first
  QVector<qint64> gainedPerDay; // beside days
  bool available = true;        // false when the history could not be read
};

// The chart of cash shows at most this many accounts, and both charts these days.
inline constexpr int kMostChartAccounts = 8;
inline constexpr int kChartDays = 14;

// Reads through a connection of the calling thread; now in Unix seconds.
StatsView LoadStatsView(HistoryStore& store, const QStringList& emails, qint64 now);

}  // namespace vantuo
