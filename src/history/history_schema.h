#pragma once

// The schema of history.sqlite and the steps that bring a file of any older
// version up to date. PRAGMA user_version holds the version; each step runs
// in its own transaction, so a file is always at one version or the next.

#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

namespace vantuo {

struct SchemaStep {
  int version;             // the version the file has after this step
  QStringList statements;  // one SQL statement each
};

// The program's steps, oldest first; the last one's version is the current.
const QVector<SchemaStep>& HistorySchemaSteps();

enum class MigrateResult {
  Current,      // at the last step's version (already, or now)
  NewerSchema,  // written by a later program: left as it is
  Failed,       // a step failed and was rolled back
};

// Applies the steps the file lacks, each in an immediate transaction that
// reads the version again first, so that two connections never apply one
// step twice.
MigrateResult MigrateSchema(QSqlDatabase& db, const QVector<SchemaStep>& steps);

// PRAGMA user_version; -1 when it cannot be read.
int SchemaVersion(QSqlDatabase& db);

}  // namespace vantuo
