// One runner per data folder, with real processes: a vantuo-cli run holds the
// folder's lock; a second run, a one-off game command or a list edit beside
// it is refused at once, naming the holder, before it sends any request; the
// listings and the history's answers never wait for it; after a kill -9 of
// the holder the next command takes the lock over.

#include "demosite/demo_site.h"
#include "platform/data_folder_lock.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

namespace vantuo {
namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

struct Ran {
  int exitCode = -1;
  QString err;
  qint64 ms = 0;
};

class FolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.Start());
    const StorageLocation location{data_.path(), kDefaultTeaDelta};
    AccountList accounts;
    for (const demo::DemoAccount& account : site_.Accounts()) accounts.Append(account.email, account.password);
    ASSERT_EQ(AccountStore(location).Save(accounts), StorageResult::Done);
    RunSettings run;
    ApplySectionBody(S("1").leftJustified(20, QLatin1Char('0')) + S("11"), run.parking);  // park, every hour
    ApplySectionBody(S("0").leftJustified(20, QLatin1Char('0')) + S("01"), run.house);    // house off
    ASSERT_EQ(SaveRunSettings(location, run), StorageResult::Done);
  }
  void TearDown() override {
    if (holder_.state() != QProcess::NotRunning) {
      holder_.kill();
      holder_.waitForFinished();
    }
  }

  QStringList Arguments(const QStringList& command) const {
    return QStringList{S("--data-dir"), data_.path(), S("--site"), site_.root(), S("--pause-scale"), S("0")} + command;
  }

  // A run that has played its first parking cycle and now waits an hour for
  // the next, holding the lock; the site's requests counted from then on.
  void StartHolder() {
    holder_.start(QStringLiteral(VANTUO_CLI_PROGRAM), Arguments({S("run")}));
    ASSERT_TRUE(holder_.waitForStarted());
    QString out;
    QElapsedTimer waited;
    waited.start();
    while (out.count(S("]退出成功")) < site_.Accounts().size()) {
      ASSERT_LT(waited.elapsed(), 60000) << out.toStdString();
      holder_.waitForReadyRead(100);
      out += QString::fromUtf8(holder_.readAllStandardOutput());
    }
    ASSERT_TRUE(QFileInfo::exists(QDir(data_.path()).filePath(kDataFolderLockName)));
    // The run's last requests (its end) are in once the count holds still.
    do {
      requestsBefore_ = site_.Requests().size();
      QThread::msleep(300);
    } while (site_.Requests().size() != requestsBefore_);
  }

  Ran Run(const QStringList& command) const {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(VANTUO_CLI_PROGRAM), Arguments(command));
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) process.kill();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError()), timer.elapsed()};
  }

  qsizetype NewRequests() const { return site_.Requests().size() - requestsBefore_; }

  demo::DemoSite site_{demo::DemoOptions{.seed = 41, .accountCount = 3}};
  QTemporaryDir data_;
  QProcess holder_;
  qsizetype requestsBefore_ = 0;
};

TEST_F(FolderLockTest, BesideARunEveryCommandThatPlaysOrWritesIsRefusedAtOnceNamingTheHolder) {
  StartHolder();
  const QString holder = S("vantuo-cli (pid %1)").arg(holder_.processId());
  const QList<QStringList> refused = {
      {S("run")},
      {S("run"), S("--once")},
      {S("parking")},
      {S("house")},
      {S("accounts"), S("add"), S("new@example.com"), S("Secret123")},
      {S("list"), S("slave"), S("add"), S("123")},
      {S("settings"), S("set-parking"), S("1"), S("1"), S("2")},
  };
  for (const QStringList& command : refused) {
    const Ran ran = Run(command);
    EXPECT_EQ(ran.exitCode, 4) << command.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(ran.err, S("vantuo-cli: the data folder is in use by ") + holder + S("\n"))
        << command.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(ran.ms, 1000) << command.join(QLatin1Char(' ')).toStdString();
  }
  EXPECT_EQ(NewRequests(), 0);
  // The lock file is still the holder's.
  EXPECT_EQ(Run({S("parking")}).exitCode, 4);

  for (const QStringList& command : QList<QStringList>{{S("status")},
                                                      {S("history")},
                                                      {S("accounts"), S("list")},
                                                      {S("list"), S("slave"), S("list")},
                                                      {S("settings"), S("show")}}) {
    const Ran ran = Run(command);
    EXPECT_EQ(ran.exitCode, 0) << command.join(QLatin1Char(' ')).toStdString() << ran.err.toStdString();
  }
}

TEST_F(FolderLockTest, AfterAKillOfTheHolderTheNextCommandTakesTheLock) {
  StartHolder();
  ::kill(static_cast<pid_t>(holder_.processId()), SIGKILL);
  ASSERT_TRUE(holder_.waitForFinished(10000));
  ASSERT_TRUE(QFileInfo::exists(QDir(data_.path()).filePath(kDataFolderLockName)));  // left behind

  const Ran parking = Run({S("parking")});
  EXPECT_EQ(parking.exitCode, 0) << parking.err.toStdString();
  EXPECT_GT(NewRequests(), 0);
  // Released at the end: the next one takes it too.
  EXPECT_FALSE(QFileInfo::exists(QDir(data_.path()).filePath(kDataFolderLockName)));
  EXPECT_EQ(Run({S("accounts"), S("main"), site_.Accounts().value(1).email}).exitCode, 0);
}

// The lock in one process: taken, refused to a second object naming this
// process, free again once released.
TEST(DataFolderLock, ASecondHolderIsRefusedWithTheFirstOnesProcess) {
  QTemporaryDir folder;
  DataFolderLock first(folder.path());
  ASSERT_EQ(first.Take(), FolderLockResult::Taken);
  DataFolderLock second(folder.path());
  EXPECT_EQ(second.Take(), FolderLockResult::HeldByOther);
  EXPECT_EQ(second.holder().pid, QCoreApplication::applicationPid());
  EXPECT_EQ(second.holder().program, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  first.Release();
  EXPECT_EQ(second.Take(), FolderLockResult::Taken);

  DataFolderLock missing(folder.filePath(S("no/such/folder")));
  EXPECT_EQ(missing.Take(), FolderLockResult::Failed);
}

}  // namespace
}  // namespace vantuo
