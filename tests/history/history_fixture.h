#pragma once

// A history in a temporary folder, the notices it delivered, the Qt SQL
// warnings printed meanwhile, and short ways to make turns and read rows.

#include "history/history_store.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* out) { *out << '"' << value.toString().toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantuo::testing {

class CollectingSink final : public NoticeSink {
 public:
  void Deliver(const Notice& notice) override;
  QVector<Notice> Notices() const;

 private:
  mutable QMutex lock_;
  QVector<Notice> notices_;
};

// Warnings of Qt SQL ("connection still in use", "driver not loaded", ...)
// caught while an object lives.
class SqlWarnings {
 public:
  SqlWarnings();
  ~SqlWarnings();
  QStringList Caught() const;
};

struct TurnShape {
  QString email{};
  bool loggedIn = true;
  qint64 at = 1'700'000'000;
  std::optional<qint64> cashBefore{};
  std::optional<qint64> cashAfter{};
  qint64 gained = 0;
  RunKind kind = RunKind::Parking;
  bool secondPass = false;
};
TurnRecord MakeTurn(const TurnShape& shape);

class HistoryFolder {
 public:
  HistoryFolder() : store(folder.path()) { store.AddNoticeSink(&sink); }
  ~HistoryFolder() { store.RemoveNoticeSink(&sink); }

  // One whole run of these turns, started a minute before the first.
  void Run(RunKind kind, const QVector<TurnShape>& turns, RunOutcome outcome = RunOutcome::Finished);

  // The values of the first column of a query, read through a connection of
  // this thread.
  QVariantList Column(const QString& sql);
  QVariant Value(const QString& sql) { return Column(sql).value(0); }

  QTemporaryDir folder;
  HistoryStore store;
  CollectingSink sink;
};

}  // namespace vantuo::testing
