#pragma once

// One connection to history.sqlite, owned by the thread that opened it (Qt's
// rule for QSqlDatabase): opened under a name of its own, in WAL mode, with
// the schema brought up to date; closed and taken off Qt's list of
// connections when it goes. A file that is no SQLite database is moved
// aside, never deleted, and a fresh one is started in its place. SQLite
// opens the file itself and follows links: the name is looked at before and
// after, and a file that is not a regular one, or that the name stopped
// meaning in between, is not used. A file found wider is made owner-only.

#include "platform/data_file.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QString>

namespace vantuo {

class HistoryConnection {
 public:
  enum class Mode { CreateIfMissing, ExistingOnly };
  enum class OpenResult {
    Opened,
    Missing,      // ExistingOnly, and there is no file
    NewerSchema,  // a later program's file: nothing is written to it
    NotRegular,   // the file or a journal of it is a link, a FIFO, a directory...: left alone
    Failed,
  };
  struct Opening {
    OpenResult result = OpenResult::Failed;
    QString movedAsideTo;  // where a file that was no database went; empty when none was
    QString refused;       // NotRegular: the file that is not a regular file
  };

  explicit HistoryConnection(QString path);
  ~HistoryConnection();
  HistoryConnection(const HistoryConnection&) = delete;
  HistoryConnection& operator=(const HistoryConnection&) = delete;

  // openLock is held while the file is looked at and perhaps moved aside, so
  // that two connections of one process never move a file the other has
  // just started.
  Opening Open(Mode mode, QMutex& openLock);
  bool IsOpen() const { return db_.isOpen(); }
  QSqlDatabase& db() { return db_; }

  // BEGIN IMMEDIATE: the write lock from the start, so that a transaction
  // never fails half way for want of it.
  bool BeginWrite();
  bool Commit();
  void Rollback();

 private:
  bool OpenFile();
  // OpenFile between two looks at the name; false (and the result set when
  // it is NotRegular) when the file cannot be used.
  bool OpenChecked(Opening* opening);
  // The file and its journals as they must be before SQLite opens them.
  OpenResult CheckFiles(DataFileLook* file, QString* refused) const;
  void CloseFile();
  // PRAGMAs of every connection; false when the file is no database.
  bool Prepare(bool* notADatabase);

  const QString path_;
  const QString name_;
  QSqlDatabase db_;
};

// The name a file that is no database is moved to: path, ".broken-", the
// local time and, when that is taken, a number.
QString MovedAsidePath(const QString& path);

}  // namespace vantuo
