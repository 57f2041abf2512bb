#pragma once

// The account turns as a pane shows them, read back from its lines, and the
// turns the history holds, so that a test can hold one against the other.

#include "history/history_store.h"

#include <QStringList>
#include <QVector>

#include <optional>

namespace vantuo::testing {

struct PaneTurn {
  QString email;
  bool loggedIn = false;
  std::optional<qint64> cashBefore{};  // the first "我的现金:" of the turn
  std::optional<qint64> cashAfter{};   // the last one
  qint64 gained = 0;                   // the sum of its "[盈利:N元]" cash lines
  int profitLines = 0;
};

// Lines without time stamps, in pane order.
QVector<PaneTurn> TurnsOfPane(const QStringList& lines);

struct StoredTurn {
  QString email;
  bool loggedIn = false;
  std::optional<qint64> cashBefore{};
  std::optional<qint64> cashAfter{};
  qint64 gained = 0;
  int requests = 0;
  QString steps{};
  QString outcome{};
  QString failure{};
};

// Every turn in the history, in the order written.
QVector<StoredTurn> StoredTurns(HistoryStore& store);

// The bytes of the history file and its write-ahead log.
QByteArray HistoryBytes(const HistoryStore& store);

}  // namespace vantuo::testing
