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

// How long a statement waits for another connection's lock before it fails as busy.
constexpr int kBusyTimeoutMs = 2000;
// sqlite3's result codes for "file is not a database" and "malformed".
const QString kNotADatabase = QStringLiteral("26");
const QString kCorrupt = QStringLiteral("11");

// An empty file is a database SQLite will start; anything else must begin
// with its header.
const QStringList kJournalSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm")};

// True only when the content was read and differs. A file that cannot be opened gives false, so it
// is not moved aside on a mere guess; one shorter than the header counts as foreign.
bool HasForeignHeader(const QString& path) {
  DataFileOpening opening = OpenDataFile(path, DataFileAccess::Read);
  if (opening.result != DataFileOpen::Opened) return false;
  QFile file;
  if (!file.open(opening.handle.Release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return false;
  if (file.size() == 0) return false;
  static const QByteArray header("SQLite format 3", 16);  // with its terminating zero
  return file.read(header.size()) != header;
}

// SQLite gives its journal files the mode of the database file: a file made
// owner-only keeps the whole history owner-only, like the stored lists.
void CreateOwnerOnly(const QString& path) {
  QFile file(path);
  // NewOnly refuses a name that already exists, so a file made in the meantime is neither emptied
  // nor changed.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

bool MoveAside(const QString& path, QString* movedTo) {
  const QString target = MovedAsidePath(path);
  if (!QFile::rename(path, target)) return false;
  // The journal files belong to the file that went; a fresh file must not
  // pick them up.
  for (const QString& suffix : kJournalSuffixes) {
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
  // When the base name is taken, the next ones tried are base-2, base-3 and so on.
  for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n);
  return candidate;
}

HistoryConnection::HistoryConnection(QString path)
    : path_(std::move(path)),
      name_(QStringLiteral("vantuo-history-%1").arg(reinterpret_cast<quintptr>(this), 0, 16)) {}

HistoryConnection::~HistoryConnection() { CloseFile(); }

void HistoryConnection::CloseFile() {
  // Makes repeated calls harmless; Open(), its failure paths and the destructor all come through
  // here.
  if (!db_.isValid()) return;
  db_.close();
  db_ = QSqlDatabase();  // the last handle goes before the name is removed
  QSqlDatabase::removeDatabase(name_);
}

// Opened means here only that the checks were passed. A missing main file passes as well; Open()
// decides by the mode what to do about it.
HistoryConnection::OpenResult HistoryConnection::CheckFiles(DataFileLook* file, QString* refused) const {
  *file = LookAtDataFile(path_);
  if (file->kind == DataFileKind::NotRegular) {
    *refused = path_;
    return OpenResult::NotRegular;
  }
  for (const QString& suffix : kJournalSuffixes) {
    if (LookAtDataFile(path_ + suffix).kind == DataFileKind::NotRegular) {
      *refused = path_ + suffix;
      return OpenResult::NotRegular;
    }
    if (!MakeOwnerOnly(path_ + suffix)) return OpenResult::Failed;
  }
  if (file->kind == DataFileKind::Regular && !MakeOwnerOnly(path_)) return OpenResult::Failed;
  return OpenResult::Opened;
}

bool HistoryConnection::OpenFile() {
  db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
  db_.setDatabaseName(path_);
  // Has to be set before open(), since Qt applies connect options only when opening.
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
    DataFileLook file;
    if (const OpenResult checked = CheckFiles(&file, &opening.refused); checked != OpenResult::Opened) {
      opening.result = checked;
      return opening;
    }
    if (file.kind == DataFileKind::Missing) {
      // Applies only to a missing file. One that exists but is no database is replaced by a fresh
      // one in this mode too.
      if (mode == Mode::ExistingOnly) {
        opening.result = OpenResult::Missing;
        return opening;
      }
    } else if (HasForeignHeader(path_) && !MoveAside(path_, &opening.movedAsideTo)) {
      return opening;
    }
    if (!OpenChecked(&opening)) return opening;
    bool notADatabase = false;
    if (!Prepare(&notADatabase)) {
      // The file must be closed before it is moved or given up.
      CloseFile();
      // The header looked right but SQLite refused the content. The file is moved and opened once
      // more, unless this call has already moved one: at most one move per Open().
      if (!notADatabase || !opening.movedAsideTo.isEmpty() || !MoveAside(path_, &opening.movedAsideTo)) {
        return opening;
      }
      if (!OpenChecked(&opening)) return opening;
      if (!Prepare(&notADatabase)) {
        CloseFile();
        return opening;
      }
    }
  }
  // The mutex is free again by now. Connections migrating at the same time are kept apart by the
  // BEGIN IMMEDIATE around each schema step.
  switch (MigrateSchema(db_, HistorySchemaSteps())) {
    case MigrateResult::Current: opening.result = OpenResult::Opened; break;
    // The connection stays open, so callers must look at the result and not only at IsOpen()
    // before they write.
    case MigrateResult::NewerSchema: opening.result = OpenResult::NewerSchema; break;
    case MigrateResult::Failed: CloseFile(); break;
  }
  return opening;
}

// Made owner-only when missing, then handed to SQLite, then looked at again:
// the name must still mean the regular file it meant before.
bool HistoryConnection::OpenChecked(Opening* opening) {
  if (LookAtDataFile(path_).kind == DataFileKind::Missing) CreateOwnerOnly(path_);
  const DataFileLook before = LookAtDataFile(path_);
  if (before.kind != DataFileKind::Regular) {
    if (before.kind == DataFileKind::NotRegular) {
      opening->result = OpenResult::NotRegular;
      opening->refused = path_;
    }
    return false;
  }
  const bool opened = OpenFile();
  const DataFileLook after = LookAtDataFile(path_);
  // The same identity before and after shows that the name still means the file that was checked.
  // If SQLite opened it but the second look differs, the result is NotRegular; if the open itself
  // failed, it stays Failed.
  if (!opened || after.kind != DataFileKind::Regular || after.identity != before.identity) {
    CloseFile();
    if (opened) {
      opening->result = OpenResult::NotRegular;
      opening->refused = path_;
    }
    return false;
  }
  return true;
}

bool HistoryConnection::BeginWrite() {
  QSqlQuery query(db_);
  return query.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

bool HistoryConnection::Commit() {
  QSqlQuery query(db_);
  if (query.exec(QStringLiteral("COMMIT"))) return true;
  // A failed COMMIT can leave the transaction open, which would make the next BEGIN fail. The
  // caller need not roll back after a false.
  Rollback();
  return false;
}

void HistoryConnection::Rollback() {
  QSqlQuery query(db_);
  // The result is ignored: with no transaction open the statement just fails and changes nothing.
  query.exec(QStringLiteral("ROLLBACK"));
}

}  // namespace vantuo
