// The history file itself: created owner-only in WAL mode at the current
// schema version, brought up step by step, left alone when a later program
// wrote it, and moved aside (never deleted) when it is no SQLite database.

#include "history/history_fixture.h"
#include "history/history_schema.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using namespace testing;

int CurrentVersion() { return HistorySchemaSteps().last().version; }

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

TEST(HistoryFile, AFreshFileIsOwnerOnlyInWalModeAtTheCurrentVersion) {
  const SqlWarnings warnings;
  HistoryFolder history;
  history.Run(RunKind::Parking, {{QStringLiteral("a@x.cn")}});

  EXPECT_EQ(history.Value(QStringLiteral("PRAGMA user_version")).toInt(), CurrentVersion());
  EXPECT_EQ(history.Value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                   QFile::WriteOther | QFile::ExeOther;
  EXPECT_EQ(QFile::permissions(history.store.path()) & others, QFile::Permissions());
  EXPECT_TRUE(QFile::permissions(history.store.path()) & QFile::WriteOwner);
  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM turns")).toInt(), 1);
  EXPECT_TRUE(history.sink.Notices().isEmpty());
  EXPECT_TRUE(warnings.Caught().isEmpty()) << warnings.Caught().join(QLatin1Char('\n')).toStdString();
}

TEST(HistoryFile, ReadingAMissingFileCreatesNothing) {
  HistoryFolder history;
  HistoryConnection::OpenResult result = HistoryConnection::OpenResult::Opened;
  EXPECT_EQ(history.store.Connect(HistoryConnection::Mode::ExistingOnly, &result), nullptr);
  EXPECT_EQ(result, HistoryConnection::OpenResult::Missing);
  EXPECT_FALSE(QFile::exists(history.store.path()));
}

// A plain SQLite file at a version, through a connection of its own.
class RawFile {
 public:
  explicit RawFile(const QString& path) : db_(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path)) {
    db_.setDatabaseName(path);
    db_.open();
  }
  ~RawFile() {
    const QString name = db_.connectionName();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
  }
  QSqlDatabase& db() { return db_; }
  bool Exec(const QString& sql) { return QSqlQuery(db_).exec(sql); }
  QStringList Tables() {
    QSqlQuery query(db_);
    query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (query.next()) names << query.value(0).toString();
    return names;
  }

 private:
  QSqlDatabase db_;
};

TEST(HistorySchema, StepsApplyInOrderEachInItsOwnTransaction) {
  const QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("steps.sqlite"));
  RawFile file(path);
  const QVector<SchemaStep> steps = {
      {1, {QStringLiteral("CREATE TABLE a (x INTEGER)")}},
      {2, {QStringLiteral("CREATE TABLE b (y INTEGER)"), QStringLiteral("INSERT INTO a VALUES (7)")}},
  };
  ASSERT_EQ(MigrateSchema(file.db(), steps.mid(0, 1)), MigrateResult::Current);
  EXPECT_EQ(SchemaVersion(file.db()), 1);
  ASSERT_EQ(MigrateSchema(file.db(), steps), MigrateResult::Current);
  EXPECT_EQ(SchemaVersion(file.db()), 2);
  EXPECT_EQ(file.Tables(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // Current already: nothing runs again.
  ASSERT_EQ(MigrateSchema(file.db(), steps), MigrateResult::Current);
  QSqlQuery rows(file.db());
  rows.exec(QStringLiteral("SELECT COUNT(*) FROM a"));
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.value(0).toInt(), 1);
}

TEST(HistorySchema, AStepThatFailsLeavesTheFileAtTheVersionBefore) {
  const QTemporaryDir folder;
  RawFile file(folder.filePath(QStringLiteral("failing.sqlite")));
  const QVector<SchemaStep> steps = {
      {1, {QStringLiteral("CREATE TABLE a (x INTEGER)")}},
      {2, {QStringLiteral("CREATE TABLE b (y INTEGER)"), QStringLiteral("INSERT INTO no_such_table VALUES (1)")}},
  };
  EXPECT_EQ(MigrateSchema(file.db(), steps), MigrateResult::Failed);
  EXPECT_EQ(SchemaVersion(file.db()), 1);
  EXPECT_EQ(file.Tables(), QStringList{QStringLiteral("a")});
}

TEST(HistorySchema, AFileOfALaterProgramIsLeftAsItIsAndGetsNoRows) {
  HistoryFolder history;
  {
    RawFile file(history.store.path());
    ASSERT_TRUE(file.Exec(QStringLiteral("CREATE TABLE future (z INTEGER)")));
    ASSERT_TRUE(file.Exec(QStringLiteral("PRAGMA user_version = %1").arg(CurrentVersion() + 5)));
  }
  history.Run(RunKind::Parking, {{QStringLiteral("a@x.cn")}});

  HistoryConnection::OpenResult result = HistoryConnection::OpenResult::Failed;
  const auto connection = history.store.Connect(HistoryConnection::Mode::ExistingOnly, &result);
  EXPECT_EQ(result, HistoryConnection::OpenResult::NewerSchema);
  EXPECT_EQ(SchemaVersion(connection->db()), CurrentVersion() + 5);
  QSqlQuery tables(connection->db());
  tables.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'turns'"));
  ASSERT_TRUE(tables.next());
  EXPECT_EQ(tables.value(0).toInt(), 0);
}

struct ForeignFile {
  const char* name;
  QByteArray bytes;
};

void PrintTo(const ForeignFile& file, std::ostream* out) { *out << file.name; }

class NotADatabase : public ::testing::TestWithParam<ForeignFile> {};

// Whatever stands in the file's place is kept under another name, a notice
// says where, and the history goes on in a fresh file.
TEST_P(NotADatabase, IsMovedAsideAndAFreshFileStarted) {
  const SqlWarnings warnings;
  HistoryFolder history;
  const QByteArray bytes = GetParam().bytes;
  WriteAll(history.store.path(), bytes);

  history.Run(RunKind::House, {{QStringLiteral("a@x.cn"), true, 1'700'000'000, 10, 12, 2, RunKind::House}});

  const QVector<Notice> notices = history.sink.Notices();
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices.front().event, NoticeEvent::HistoryMovedAside);
  const QStringList aside = QDir(history.folder.path())
                                .entryList({QStringLiteral("history.sqlite.broken-*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(notices.front().reason.contains(aside.front())) << notices.front().reason.toStdString();
  EXPECT_EQ(ReadAll(QDir(history.folder.path()).filePath(aside.front())), bytes);
  EXPECT_EQ(history.Value(QStringLiteral("SELECT gained FROM turns")).toInt(), 2);
  EXPECT_TRUE(warnings.Caught().isEmpty()) << warnings.Caught().join(QLatin1Char('\n')).toStdString();
}

QByteArray HeaderThenNoise() {
  QByteArray bytes("SQLite format 3", 16);
  for (int i = 0; i < 8192; ++i) bytes.append(static_cast<char>((i * 7919) % 251));
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(Files, NotADatabase,
                         ::testing::Values(ForeignFile{"text", QByteArray("accounts: a@x.cn\nnot a database\n")},
                                           ForeignFile{"one_byte", QByteArray("x")},
                                           ForeignFile{"header_then_noise", HeaderThenNoise()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantuo
