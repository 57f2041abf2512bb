/*
 * Stores at most one due time per run kind in the cycle_due table, opening a connection for each
 * call. Reading never creates the file, while writing does when it is missing.
 */
#include "history/cycle_due.h"

#include <QSqlQuery>
#include <QVariant>

namespace vantuo {

std::optional<qint64> KeptCycleDue(HistoryStore& store, RunKind kind) {
  const std::unique_ptr<HistoryConnection> connection = store.Connect(HistoryConnection::Mode::ExistingOnly);
  if (!connection) return std::nullopt;
  QSqlQuery query(connection->db());
  query.prepare(QStringLiteral("SELECT due_at FROM cycle_due WHERE kind = ?"));
  query.bindValue(0, RunKindName(kind));
  if (!query.exec() || !query.next()) return std::nullopt;
  return query.value(0).toLongLong();
}

bool KeepCycleDue(HistoryStore& store, RunKind kind, std::optional<qint64> dueAt) {
  HistoryConnection::OpenResult result = HistoryConnection::OpenResult::Failed;
  const std::unique_ptr<HistoryConnection> connection =
      store.Connect(HistoryConnection::Mode::CreateIfMissing, &result);
  // Having a connection is not enough: a file with a newer schema must not be written to.
  if (!connection || result != HistoryConnection::OpenResult::Opened) return false;
  QSqlQuery query(connection->db());
  if (dueAt) {
    // Arming a kind at 1000 and then at 2000 leaves one row holding 2000.
    query.prepare(QStringLiteral("INSERT INTO cycle_due (kind, due_at) VALUES (?, ?)"
                                 " ON CONFLICT (kind) DO UPDATE SET due_at = excluded.due_at"));
    query.bindValue(0, RunKindName(kind));
    query.bindValue(1, *dueAt);
  } else {
    // Deleting a row that is not there succeeds too, so disarming twice is fine.
    query.prepare(QStringLiteral("DELETE FROM cycle_due WHERE kind = ?"));
    query.bindValue(0, RunKindName(kind));
  }
  return query.exec();
}

}  // namespace vantuo
