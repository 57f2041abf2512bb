#include "history/history_schema.h"

#include <QSqlQuery>

namespace vantuo {
namespace {

bool Exec(QSqlDatabase& db, const QString& statement) {
  QSqlQuery query(db);
  return query.exec(statement);
}

// One step inside BEGIN IMMEDIATE: false when it was not applied (left
// applied by another connection meanwhile counts as applied).
bool ApplyStep(QSqlDatabase& db, const SchemaStep& step) {
  if (!Exec(db, QStringLiteral("BEGIN IMMEDIATE"))) return false;
  const int version = SchemaVersion(db);
  bool ok = version >= 0;
  if (ok && version < step.version) {
    for (const QString& statement : step.statements) {
      if (!(ok = Exec(db, statement))) break;
    }
    // The version is a number of the program's own, never outside input.
    ok = ok && Exec(db, QStringLiteral("PRAGMA user_version = %1").arg(step.version));
  }
  if (ok && Exec(db, QStringLiteral("COMMIT"))) return true;
  Exec(db, QStringLiteral("ROLLBACK"));
  return false;
}

}  // namespace

const QVector<SchemaStep>& HistorySchemaSteps() {
  static const QVector<SchemaStep> steps = {
      {1,
       {
           QStringLiteral("CREATE TABLE runs ("
                          " id INTEGER PRIMARY KEY,"
                          " kind TEXT NOT NULL,"
                          " started_at INTEGER NOT NULL,"
                          " ended_at INTEGER,"
                          " outcome TEXT)"),
           // One row per e-mail, with what the status asks for most kept up
           // to date by every turn: the latest cash read, the failed log-ins
           // in a row, the money of its last days (see day_gains.h).
           QStringLiteral("CREATE TABLE accounts ("
                          " id INTEGER PRIMARY KEY,"
                          " email TEXT NOT NULL UNIQUE,"
                          " cash INTEGER,"
                          " cash_at INTEGER,"
                          " failed_logins INTEGER NOT NULL DEFAULT 0,"
                          " day_gains TEXT NOT NULL DEFAULT '')"),
           QStringLiteral("CREATE TABLE turns ("
                          " id INTEGER PRIMARY KEY,"
                          " run_id INTEGER NOT NULL REFERENCES runs(id),"
                          " account_id INTEGER NOT NULL REFERENCES accounts(id),"
                          " kind TEXT NOT NULL,"
                          " pass INTEGER NOT NULL,"
                          " started_at INTEGER NOT NULL,"
                          " ended_at INTEGER NOT NULL,"
                          " logged_in INTEGER NOT NULL,"
                          " steps TEXT NOT NULL,"
                          " cash_before INTEGER,"
                          " cash_after INTEGER,"
                          " gained INTEGER NOT NULL,"
                          " requests INTEGER NOT NULL,"
                          " outcome TEXT NOT NULL,"
                          " failure TEXT NOT NULL)"),
           QStringLiteral("CREATE INDEX turns_by_account ON turns (account_id, ended_at)"),
           // The money of every account over the last days, read from the
           // index alone: one short contiguous range.
           QStringLiteral("CREATE INDEX turns_by_time ON turns (ended_at, account_id, gained)"),
           QStringLiteral("CREATE INDEX turns_by_run ON turns (run_id)"),
           // Each account's latest turn of each kind, with what the status
           // shows of it.
           QStringLiteral("CREATE TABLE last_turns ("
                          " account_id INTEGER NOT NULL REFERENCES accounts(id),"
                          " kind TEXT NOT NULL,"
                          " turn_id INTEGER NOT NULL REFERENCES turns(id),"
                          " ended_at INTEGER NOT NULL,"
                          " outcome TEXT NOT NULL,"
                          " PRIMARY KEY (account_id, kind)) WITHOUT ROWID"),
           // When a webhook was last sent for an event and account (taken
           // into notice_sends by step 2).
           QStringLiteral("CREATE TABLE webhook_sends ("
                          " event TEXT NOT NULL,"
                          " account TEXT NOT NULL,"
                          " sent_at INTEGER NOT NULL,"
                          " PRIMARY KEY (event, account)) WITHOUT ROWID"),
       }},
      {2,
       {
           // One row per notice and channel still to be delivered; a row
           // being sent holds sending_until (a process that died while
           // sending lets it go then).
           QStringLiteral("CREATE TABLE notice_queue ("
                          " id INTEGER PRIMARY KEY,"
                          " channel TEXT NOT NULL,"
                          " event TEXT NOT NULL,"
                          " account TEXT NOT NULL,"
                          " kind TEXT NOT NULL,"
                          " time INTEGER NOT NULL,"
                          " reason TEXT NOT NULL,"
                          " queued_at INTEGER NOT NULL,"
                          " attempts INTEGER NOT NULL DEFAULT 0,"
                          " due_at INTEGER NOT NULL,"
                          " sending_until INTEGER NOT NULL DEFAULT 0)"),
           QStringLiteral("CREATE INDEX notice_queue_by_channel ON notice_queue (channel, due_at)"),
           // When a notice was last delivered through a channel, per event
           // and account: the once-an-hour limit of the failure notices.
           QStringLiteral("CREATE TABLE notice_sends ("
                          " channel TEXT NOT NULL,"
                          " event TEXT NOT NULL,"
                          " account TEXT NOT NULL,"
                          " sent_at INTEGER NOT NULL,"
                          " PRIMARY KEY (channel, event, account)) WITHOUT ROWID"),
           QStringLiteral("INSERT INTO notice_sends (channel, event, account, sent_at)"
                          " SELECT 'generic', event, account, sent_at FROM webhook_sends"),
           QStringLiteral("DROP TABLE webhook_sends"),
       }},
      {3,
       {
           // When each cycle of the service falls due next, by the wall
           // clock (Unix milliseconds): a restart keeps it.
           QStringLiteral("CREATE TABLE cycle_due ("
                          " kind TEXT PRIMARY KEY,"
                          " due_at INTEGER NOT NULL) WITHOUT ROWID"),
       }},
      {4,
       {
           // What a run summary or a digest carries beside the reason: the
           // lines for people and the run's figures (JSON; empty when none).
           QStringLiteral("ALTER TABLE notice_queue ADD COLUMN details TEXT NOT NULL DEFAULT ''"),
           QStringLiteral("ALTER TABLE notice_queue ADD COLUMN figures TEXT NOT NULL DEFAULT ''"),
       }},
  };
  return steps;
}

int SchemaVersion(QSqlDatabase& db) {
  QSqlQuery query(db);
  if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) return -1;
  bool ok = false;
  const int version = query.value(0).toInt(&ok);
  return ok ? version : -1;
}

MigrateResult MigrateSchema(QSqlDatabase& db, const QVector<SchemaStep>& steps) {
  const int version = SchemaVersion(db);
  if (version < 0) return MigrateResult::Failed;
  const int latest = steps.isEmpty() ? 0 : steps.last().version;
  if (version > latest) return MigrateResult::NewerSchema;
  for (const SchemaStep& step : steps) {
    if (step.version <= version) continue;
    if (!ApplyStep(db, step)) return MigrateResult::Failed;
  }
  return SchemaVersion(db) > latest ? MigrateResult::NewerSchema : MigrateResult::Current;
}

}  // namespace vantuo
