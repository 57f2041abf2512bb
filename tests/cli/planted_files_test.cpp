// Files planted in the data folder in place of the program's own: a FIFO, a
// link to a file elsewhere, a directory. vantuo-cli as a process against the
// demo site: a list or settings file so planted makes the folder unusable,
// a history or log file leaves the run going without it; never a hang, and
// the file elsewhere is left exactly as it was.

#include "demosite/demo_site.h"
#include "games/built_in_games.h"
#include "logs/log_file.h"
#include "run/saved_options.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantuo {
namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

constexpr int kBoundMs = 20000;  // far beyond a run of one account at pause scale 0

enum class Plant { Fifo, LinkOutside, Directory };

const char* PlantName(Plant plant) {
  switch (plant) {
    case Plant::Fifo: return "FIFO";
    case Plant::LinkOutside: return "link to a file outside";
    case Plant::Directory: return "directory";
  }
  return "";
}

// A file outside the data folder, as a link in it may point to.
struct OutsideFile {
  OutsideFile() {
    QFile file(path());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not the program's\n");
    file.close();
    ::chmod(QFile::encodeName(path()).constData(), 0644);
  }
  QString path() const { return QDir(dir.path()).filePath(S("elsewhere")); }
  QByteArray Content() const {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
  }
  int Mode() const {
    struct stat info {};
    return ::stat(QFile::encodeName(path()).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
  }
  QTemporaryDir dir;
};

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PlantAt(const QString& path, Plant plant, const OutsideFile& outside) {
  QFile::remove(path);
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QByteArray name = QFile::encodeName(path);
  switch (plant) {
    case Plant::Fifo: return ::mkfifo(name.constData(), 0600) == 0;
    case Plant::LinkOutside: return QFile::link(outside.path(), path);
    case Plant::Directory: return QDir().mkdir(path);
  }
  return false;
}

struct Outcome {
  bool ended = false;
  int exitCode = -1;
  QString out;
  QString err;
};

// The process is killed when it passes the bound: a hang fails the test
// instead of stopping it.
Outcome RunBounded(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(VANTUO_CLI_PROGRAM), arguments);
  process.closeWriteChannel();
  Outcome outcome;
  outcome.ended = process.waitForFinished(kBoundMs);
  if (!outcome.ended) {
    process.kill();
    process.waitForFinished();
  }
  outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  outcome.out = QString::fromUtf8(process.readAllStandardOutput());
  outcome.err = QString::fromUtf8(process.readAllStandardError());
  return outcome;
}

class PlantedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.Start());
    const StorageLocation location{data_.path(), kDefaultTeaDelta};
    AccountList accounts;
    const demo::DemoAccount first = site_.Accounts().value(0);
    accounts.Append(first.email, first.password);
    AccountStore store(location);
    ASSERT_EQ(store.Save(accounts), StorageResult::Done);
    ASSERT_EQ(SaveRunSettings(location, RunSettings{}), StorageResult::Done);
  }

  QString File(const QString& name) const { return QDir(data_.path()).filePath(name); }
  QString TodaysLog() const { return S("logs/") + LogFile::FileName(QDate::currentDate()); }
  QStringList Arguments(const QStringList& command) const {
    return QStringList{S("--data-dir"), data_.path(), S("--site"), site_.root(), S("--pause-scale"), S("0")} + command;
  }
  QStringList ParkingRun() const { return Arguments({S("parking"), S("--options"), S("1")}); }

  demo::DemoSite site_{demo::DemoOptions{.seed = 31, .accountCount = 1}};
  QTemporaryDir data_;
};

TEST_F(PlantedFiles, AListSettingsOrLockFileThatIsNoRegularFileMakesTheFolderUnusable) {
  for (const QString& name : StoredFileNames() + QStringList{kSettingsFileName, kDataFolderLockName}) {
    for (const Plant plant : {Plant::Fifo, Plant::LinkOutside, Plant::Directory}) {
      SCOPED_TRACE(name.toStdString() + ", " + PlantName(plant));
      const OutsideFile outside;
      const QByteArray saved = Bytes(File(name));
      ASSERT_TRUE(PlantAt(File(name), plant, outside));

      const Outcome outcome = RunBounded(ParkingRun());
      EXPECT_TRUE(outcome.ended);
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.err, S("vantuo-cli: ") + File(name) + S(" is not a regular file; the data folder cannot be used\n"));
      EXPECT_TRUE(outcome.out.isEmpty());
      EXPECT_EQ(outside.Content(), QByteArray("not the program's\n"));
      EXPECT_EQ(outside.Mode(), 0644);

      // Back as it was for the next case.
      QDir(File(name)).removeRecursively();
      QFile::remove(File(name));
      if (!saved.isEmpty()) {
        QFile file(File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saved);
      }
    }
  }
}

TEST_F(PlantedFiles, AHistoryOrLogFileThatIsNoRegularFileIsToldAndTheRunGoesOnWithoutIt) {
  for (const QString& name : {S("history.sqlite"), S("history.sqlite-wal"), TodaysLog()}) {
    for (const Plant plant : {Plant::Fifo, Plant::LinkOutside, Plant::Directory}) {
      SCOPED_TRACE(name.toStdString() + ", " + PlantName(plant));
      const OutsideFile outside;
      ASSERT_TRUE(PlantAt(File(name), plant, outside));

      const Outcome outcome = RunBounded(ParkingRun());
      EXPECT_TRUE(outcome.ended);
      EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
      EXPECT_TRUE(outcome.out.contains(S("]登录成功:"))) << outcome.out.toStdString();
      // The line names the file that was refused (the WAL's refusal keeps the database unused).
      EXPECT_TRUE(outcome.err.contains(S("vantuo-cli: notice file-refused: ") + File(name) +
                                       S(" is not a regular file")))
          << outcome.err.toStdString();
      EXPECT_EQ(outside.Content(), QByteArray("not the program's\n"));
      EXPECT_EQ(outside.Mode(), 0644);

      QDir(File(name)).removeRecursively();
      QFile::remove(File(name));
    }
  }
}

// The log file is opened on the thread that must also see the signal: a
// FIFO there must neither hang the run nor keep it from stopping.
TEST_F(PlantedFiles, RunWithAFifoForTodaysLogStillStopsOnSigterm) {
  const OutsideFile outside;
  ASSERT_TRUE(PlantAt(File(TodaysLog()), Plant::Fifo, outside));
  HouseCycleState cycle;
  RunSettings loops = BlankRunSettings(BuiltInGames({cycle}));
  loops.parking.options[0] = true;
  loops.house.loop = false;
  ASSERT_EQ(SaveRunSettings({data_.path(), kDefaultTeaDelta}, loops), StorageResult::Done);

  QProcess cli;
  cli.start(QStringLiteral(VANTUO_CLI_PROGRAM), Arguments({S("run")}));
  ASSERT_TRUE(cli.waitForStarted());
  QString out;
  QElapsedTimer waited;
  waited.start();
  while (!out.contains(S("]登录成功:"))) {
    if (waited.elapsed() > kBoundMs) {
      cli.kill();
      cli.waitForFinished();
      FAIL() << "no log-in line: " << out.toStdString();
    }
    cli.waitForReadyRead(100);
    out += QString::fromUtf8(cli.readAllStandardOutput());
  }
  ::kill(static_cast<pid_t>(cli.processId()), SIGTERM);
  const bool ended = cli.waitForFinished(kBoundMs);
  if (!ended) cli.kill(), cli.waitForFinished();
  EXPECT_TRUE(ended);
  EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(cli.exitCode(), 0);
}

// Found wider (a copy restored by hand, an old program), the history and the
// day's log are made owner-only.
TEST_F(PlantedFiles, HistoryAndLogFilesFoundWiderAreMadeOwnerOnly) {
  ASSERT_EQ(RunBounded(ParkingRun()).exitCode, 0);
  for (const QString& name : {S("history.sqlite"), TodaysLog()}) {
    ASSERT_EQ(::chmod(QFile::encodeName(File(name)).constData(), 0644), 0);
  }
  ASSERT_EQ(RunBounded(ParkingRun()).exitCode, 0);
  for (const QString& name : {S("history.sqlite"), TodaysLog()}) {
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(File(name)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name.toStdString();
  }
}

}  // namespace
}  // namespace vantuo
