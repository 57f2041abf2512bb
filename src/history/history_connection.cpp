#include "history/history_connection.h"

#include "history/history_schema.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>

namespace vantuo {
namespace {

constexpr int kBusyTimeoutMs = 2000;
// sqlite3's result codes for "file is not a database" and "malformed".
const QString kNotADatabase = QStringLiteral("26");
const QString kCorrupt = QStringLiteral("11");

// An empty file is a database SQLite will start; anything else must begin
// with its header.
bool HasForeignHeader(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  if (file.size() == 0) return false;
  static const QByteArray header("SQLite format 3", 16);  // with its terminating zero
  return file.read(header.size()) != header;
}

// SQLite gives its journal files the mode of the database file: a file made
// owner-only keeps the whole history owner-only, like the stored lists.
void CreateOwnerOnly(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

bool MoveAside(const QString& path, QString* movedTo) {
  const QString target = MovedAsidePath(path);
  if (!QFile::rename(path, target)) return false;
  // The journal files belong to the file that went; a fresh file must not
  // pick them up.
  for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    if (QFile::exists(path + suffix)) QFile::rename(path + suffix, target + suffix);
  }
  *movedTo = target;
  return true;
}

}  // namespace

QString MovedAsidePath(const QString& path) {
  const QString base =
      path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString candidate = base;
  for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n);
  return candidate;
}

HistoryConnection::HistoryConnection(QString path)
    : path_(std::move(path)),
      name_(QStringLiteral("vantuo-history-%1").arg(reinterpret_cast<quintptr>(this), 0, 16)) {}

HistoryConnection::~HistoryConnection() { CloseFile(); }

void HistoryConnection::CloseFile() {
  if (!db_.isValid()) return;
  db_.close();
  db_ = QSqlDatabase();  // the last handle goes before the name is removed
  QSqlDatabase::removeDatabase(name_);
}

bool HistoryConnection::OpenFile() {
  db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
  db_.setDatabaseName(path_);
  db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
  return db_.open();
}

bool HistoryConnection::Prepare(bool* notADatabase) {
  QSqlQuery query(db_);
  // The first statement reads the file's header.
  if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
    const QString code = query.lastError().nativeErrorCode();
    *notADatabase = code == kNotADatabase || code == kCorrupt;
    return false;
  }
  query.finish();
  return query.exec(QStringLiteral("PRAGMA synchronous = NORMAL")) &&
         query.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

HistoryConnection::Opening HistoryConnection::Open(Mode mode, QMutex& openLock) {
  Opening opening;
  CloseFile();
  {
    const QMutexLocker lock(&openLock);
    if (!QFileInfo::exists(path_)) {
      if (mode == Mode::ExistingOnly) {
        opening.result = OpenResult::Missing;
        return opening;
      }
    } else if (HasForeignHeader(path_) && !MoveAside(path_, &opening.movedAsideTo)) {
      return opening;
    }
    if (!QFileInfo::exists(path_)) CreateOwnerOnly(path_);
    if (!OpenFile()) {
      CloseFile();
      return opening;
    }
    bool notADatabase = false;
    if (!Prepare(&notADatabase)) {
      CloseFile();
      if (!notADatabase || !opening.movedAsideTo.isEmpty() || !MoveAside(path_, &opening.movedAsideTo)) {
        return opening;
      }
      CreateOwnerOnly(path_);
      if (!OpenFile() || !Prepare(&notADatabase)) {
        CloseFile();
        return opening;
      }
    }
  }
  switch (MigrateSchema(db_, HistorySchemaSteps())) {
    case MigrateResult::Current: opening.result = OpenResult::Opened; break;
    case MigrateResult::NewerSchema: opening.result = OpenResult::NewerSchema; break;
    case MigrateResult::Failed: CloseFile(); break;
  }
  return opening;
}

bool HistoryConnection::BeginWrite() {
  QSqlQuery query(db_);
  return query.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

bool HistoryConnection::Commit() {
  QSqlQuery query(db_);
  if (query.exec(QStringLiteral("COMMIT"))) return true;
  Rollback();
  return false;
}

void HistoryConnection::Rollback() {
  QSqlQuery query(db_);
  query.exec(QStringLiteral("ROLLBACK"));
}

}  // namespace vantuo
