// "vantuo-cli run" as a process against the demo site on 127.0.0.1: both
// cycles at once, the log file beside the panes, a clean stop on a signal.

#include "support/program_run.h"

#include "demosite/demo_site.h"
#include "demosite/parking_game.h"
#include "games/built_in_games.h"
#include "logs/log_file.h"
#include "run/saved_options.h"
#include "session_http/test_site.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <array>

#include <signal.h>
#include <sys/stat.h>

namespace vantuo {
namespace {

const QString kWrongPassword = QStringLiteral("Wrong+Secret42");

QString S(const char* text) { return QString::fromUtf8(text); }

// A data folder: the accounts given, the saved run settings of both cycles.
class DataFolder {
 public:
  DataFolder(const AccountList& accounts, const QString& parking, const QString& house, bool loops = true) {
    const StorageLocation location{data_.path(), kDefaultTeaDelta};
    AccountStore store(location);
    ready_ = store.Save(accounts) == StorageResult::Done;
    HouseCycleState cycle;
    RunSettings run = BlankRunSettings(BuiltInGames({cycle}));
    const QString loop = loops ? S("11") : S("01");
    ApplySectionBody(parking.leftJustified(20, QLatin1Char('0')) + loop, run.parking);
    ApplySectionBody(house.leftJustified(20, QLatin1Char('0')) + loop, run.house);
    ready_ = ready_ && SaveRunSettings(location, run) == StorageResult::Done;
  }
  bool ready() const { return ready_; }
  QString path() const { return data_.path(); }
  QString File(const QString& name) const { return QDir(data_.path()).filePath(name); }
  QByteArray Bytes(const QString& name) const {
    QFile file(File(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QString LogPath() const { return File(S("logs/") + LogFile::FileName(QDate::currentDate())); }
  QVector<LogFile::Line> LogLines() const {
    QVector<LogFile::Line> lines;
    for (const QString& text : QString::fromUtf8(Bytes(S("logs/") + LogFile::FileName(QDate::currentDate())))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const auto line = LogFile::ParseLine(text);
      EXPECT_TRUE(line) << text.toStdString();  // every line whole
      if (line) lines.append(*line);
    }
    return lines;
  }

 private:
  QTemporaryDir data_;
  bool ready_ = false;
};

AccountList AccountsOf(const demo::DemoSite& site) {
  AccountList accounts;
  for (const demo::DemoAccount& account : site.Accounts()) accounts.Append(account.email, account.password);
  return accounts;
}

using Outcome = vantuo::testing::ProgramOutcome;

QStringList CliArguments(const DataFolder& data, const QString& site, const QStringList& more) {
  return QStringList{S("--data-dir"), data.path(), S("--site"), site} + more;
}

Outcome RunCli(const QStringList& arguments) {
  vantuo::testing::ProgramRun run;
  run.waitMs = 180000;
  return vantuo::testing::RunProgram(QStringLiteral(VANTUO_CLI_PROGRAM), arguments, run);
}

// The three panes after the tsv events, edited as the window edits them.
std::array<QStringList, 3> ReplayPanes(const QString& tsv) {
  std::array<QStringList, 3> panes;
  for (const QString& event : tsv.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList fields = event.split(QLatin1Char('\t'));
    QStringList& parking = panes[0];
    if (fields.at(0) == QLatin1String("append")) {
      panes.at(static_cast<size_t>(fields.at(1).toInt())).append(fields.mid(3).join(QLatin1Char('\t')));
    } else if (fields.at(0) == QLatin1String("remove-last")) {
      if (!parking.isEmpty()) parking.removeLast();
    } else if (fields.at(0) == QLatin1String("remove-recent")) {
      for (qsizetype i = parking.size() - 1; i >= std::max<qsizetype>(0, parking.size() - 5); --i) {
        if (parking.at(i).contains(fields.value(2))) parking.removeAt(i);
      }
    }
  }
  return panes;
}

int ModeOf(const QString& path) {
  struct stat status {};
  return stat(QFile::encodeName(path).constData(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

// Both cycles once, at the same time, with pauses cut short: every account's
// turn in each pane, exit 0 once both have ended; the log file holds exactly
// what the panes show, between the service's start and stop lines, and one
// summary per run.
TEST(ServiceRun, OnceRunsBothCyclesAtOnceAndTheLogFileReadsLikeThePanes) {
  demo::DemoSite site(demo::DemoOptions{.seed = 21, .accountCount = 5});
  ASSERT_TRUE(site.Start());
  DataFolder data(AccountsOf(site), S("11"), S("101"));  // park and ticket; move house and work
  ASSERT_TRUE(data.ready());
  // Moves the site takes without carrying them out: the car moves again, and
  // its new line takes the old one back.
  auto* parking = site.FindModule<demo::ParkingModule>();
  ASSERT_NE(parking, nullptr);
  site.WithWorld([parking](demo::World&) { parking->AcceptWithoutEffectNext(S("/parking/park.php"), 3); });

  const Outcome run = RunCli(CliArguments(
      data, site.root(), {S("--pause-scale"), S("0.01"), S("--log-format"), S("tsv"), S("run"), S("--once")}));
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(S("vantuo-cli: service stopped: every run has ended (--once)")));

  const std::array<QStringList, 3> panes = ReplayPanes(run.out);
  for (const int pane : {0, 1}) {
    EXPECT_EQ(panes.at(pane).filter(S("]登录成功:")).size(), 5) << pane;
    EXPECT_EQ(panes.at(pane).filter(S("]退出成功")).size(), 5) << pane;
  }
  // At the same time: each run began before the other ended.
  const QStringList events = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const auto first = [&](const QString& prefix) {
    for (qsizetype i = 0; i < events.size(); ++i) {
      if (events.at(i).startsWith(prefix)) return i;
    }
    return qsizetype{-1};
  };
  const auto last = [&](const QString& prefix) {
    for (qsizetype i = events.size() - 1; i >= 0; --i) {
      if (events.at(i).startsWith(prefix)) return i;
    }
    return qsizetype{-1};
  };
  EXPECT_LT(first(S("append\t1\t")), last(S("append\t0\t")));
  EXPECT_LT(first(S("append\t0\t")), last(S("append\t1\t")));
  // The parking run took lines back; the file must not have them either.
  EXPECT_LT(panes.at(0).size(), events.filter(QRegularExpression(S("^append\t0\t"))).size());

  std::array<QStringList, 3> logged;
  QStringList others;
  const QVector<LogFile::Line> lines = data.LogLines();
  for (const LogFile::Line& line : lines) {
    if (line.tag == S("停车")) logged[0] << line.text;
    else if (line.tag == S("住房")) logged[1] << line.text;
    else if (line.tag == S("收获")) logged[2] << line.text;
    else others << line.tag + S("| ") + line.text;
  }
  for (size_t pane = 0; pane < 3; ++pane) EXPECT_EQ(logged.at(pane), panes.at(pane)) << pane;
  ASSERT_EQ(others.size(), 4) << others.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(others.at(0), S("service| started: parking once, house once"));
  EXPECT_EQ(others.filter(QRegularExpression(S("^run\\| parking run finished: 5 accounts served, 0 log-ins failed, \\d+ "
                                                 "requests sent, money gained -?\\d+, \\d+\\.\\d s$")))
                .size(),
            1)
      << others.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(others.filter(QRegularExpression(S("^run\\| house run finished: 5 accounts served, 0 log-ins failed, "))).size(),
            1);
  EXPECT_EQ(lines.back().tag + S("| ") + lines.back().text, S("service| stopped: every run has ended (--once)"));
  EXPECT_EQ(ModeOf(data.LogPath()), 0600);
  EXPECT_EQ(ModeOf(data.File(S("logs"))), 0700);

  // The service's runs are in the run history like any other: every account
  // has its last parking and house turn.
  const Outcome status = RunCli(CliArguments(data, site.root(), {S("--log-format"), S("tsv"), S("status")}));
  ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
  const QStringList rows = status.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 6) << status.out.toStdString();
  for (const QString& row : rows.mid(1)) {
    const QStringList columns = row.split(QLatin1Char('\t'));
    ASSERT_GE(columns.size(), 5) << row.toStdString();
    for (const int kind : {1, 3}) {  // the last parking turn, the last house turn: time, then outcome
      EXPECT_TRUE(QDateTime::fromString(columns.at(kind), Qt::ISODate).isValid()) << row.toStdString();
      EXPECT_FALSE(columns.at(kind + 1).isEmpty()) << row.toStdString();
      EXPECT_NE(columns.at(kind + 1), S("login-failed")) << row.toStdString();
    }
  }
}

// The demo on its own: "--demo run --once" plays both cycles once.
TEST(ServiceRun, DemoRunOncePlaysBothCycles) {
  const Outcome run = RunCli({S("--demo"), S("--pause-scale"), S("0"), S("run"), S("--once")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  for (const QString& pane : {S("停车"), S("住房")}) {
    for (int i = 1; i <= 5; ++i) {
      const QRegularExpression login(pane + QStringLiteral("\\| \\[\\d\\d:\\d\\d:\\d\\d\\]登录成功:demo%1@").arg(i));
      EXPECT_TRUE(run.out.contains(login)) << pane.toStdString() << i;
    }
  }
  EXPECT_EQ(run.out.count(S("]登录成功:")), run.out.count(S("]退出成功")));
}

// SIGTERM during a run whose pauses last their full length: the command ends
// within 2 s with status 0, the log file ends with the stop line, and the
// stored files are exactly as they were.
TEST(ServiceRun, SigtermStopsCleanlyWithinTwoSecondsAndTouchesNoStoredFile) {
  demo::DemoSite site(demo::DemoOptions{.seed = 22, .accountCount = 5});
  ASSERT_TRUE(site.Start());
  DataFolder data(AccountsOf(site), S("11"), S("101"));
  ASSERT_TRUE(data.ready());
  const QByteArray accountsBefore = data.Bytes(S("user.db"));
  const QByteArray settingsBefore = data.Bytes(S("config.db"));

  QProcess cli;
  cli.start(QStringLiteral(VANTUO_CLI_PROGRAM), CliArguments(data, site.root(), {S("run")}));
  ASSERT_TRUE(cli.waitForStarted());
  QString out;
  QElapsedTimer waited;
  waited.start();
  while (!out.contains(S("停车| ")) || !out.contains(S("]登录成功:"))) {
    ASSERT_LT(waited.elapsed(), 60000) << out.toStdString();
    cli.waitForReadyRead(100);
    out += QString::fromUtf8(cli.readAllStandardOutput());
  }
  QThread::msleep(300);  // into the pauses of the first account

  QElapsedTimer stopping;
  stopping.start();
  ::kill(static_cast<pid_t>(cli.processId()), SIGTERM);
  ASSERT_TRUE(cli.waitForFinished(10000));
  EXPECT_LT(stopping.elapsed(), 2000);
  EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(cli.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardError()).contains(S("vantuo-cli: service stopped by SIGTERM")));

  const QVector<LogFile::Line> lines = data.LogLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.back().tag, S("service"));
  EXPECT_EQ(lines.back().text, S("stopped by SIGTERM"));
  EXPECT_EQ(data.Bytes(S("user.db")), accountsBefore);
  EXPECT_EQ(data.Bytes(S("config.db")), settingsBefore);
}

// A clean stop waits for the request under way; a second signal does not.
TEST(ServiceRun, ASecondSignalEndsTheProcessAtOnce) {
  std::atomic<bool> loginArrived{false};
  testing::TestSite site([&loginArrived](testing::TestSite& self, httplib::Server& server) {
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<title>万拓网</title>", "text/html; charset=utf-8");
    });
    server.Post("/login/login.php", [&loginArrived, &self](const httplib::Request&, httplib::Response& response) {
      loginArrived = true;
      self.StallUntilClosed();
      response.set_content("late", "text/plain");
    });
  });
  AccountList accounts;
  accounts.Append(S("a@x.y"), S("pw"));
  DataFolder data(accounts, S("1"), S("1"));
  ASSERT_TRUE(data.ready());

  QProcess cli;
  cli.start(QStringLiteral(VANTUO_CLI_PROGRAM), CliArguments(data, site.Root(), {S("run")}));
  ASSERT_TRUE(cli.waitForStarted());
  QElapsedTimer waited;
  waited.start();
  while (!loginArrived) {
    ASSERT_LT(waited.elapsed(), 60000);
    QThread::msleep(10);
  }
  ::kill(static_cast<pid_t>(cli.processId()), SIGTERM);
  EXPECT_FALSE(cli.waitForFinished(500));  // the log-in is still under way
  QElapsedTimer stopping;
  stopping.start();
  ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
  ASSERT_TRUE(cli.waitForFinished(10000));
  EXPECT_LT(stopping.elapsed(), 2000);
  EXPECT_EQ(cli.exitCode(), 128 + SIGINT);
}

// A log-in that fails says so in the pane and the file, and no file of the
// data folder holds a password in the clear afterwards. Day files older than
// log/keep_days go at the start.
TEST(ServiceRun, NoPasswordInAnyFileAfterAFailedLogInAndOldLogFilesGo) {
  demo::DemoSite site(demo::DemoOptions{.seed = 23, .accountCount = 2});
  ASSERT_TRUE(site.Start());
  AccountList accounts = AccountsOf(site);
  accounts.Append(accounts.emails.front(), kWrongPassword);
  DataFolder data(accounts, S("1"), S("1"));
  ASSERT_TRUE(data.ready());
  ASSERT_TRUE(QDir(data.path()).mkpath(S("logs")));
  const QDate today = QDate::currentDate();
  for (const int daysBack : {3, 2}) {
    QFile old(data.File(S("logs/") + LogFile::FileName(today.addDays(-daysBack))));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  }

  const Outcome run = RunCli(CliArguments(
      data, site.root(), {S("--set"), S("log/keep_days=3"), S("--pause-scale"), S("0"), S("run"), S("--once")}));
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

  EXPECT_FALSE(QFile::exists(data.File(S("logs/") + LogFile::FileName(today.addDays(-3)))));
  EXPECT_TRUE(QFile::exists(data.File(S("logs/") + LogFile::FileName(today.addDays(-2)))));
  int failures = 0;
  for (const LogFile::Line& line : data.LogLines()) failures += line.text.contains(S("]登录失败:")) ? 1 : 0;
  EXPECT_EQ(failures, 2);  // one in each pane
  EXPECT_TRUE(run.out.contains(S("]登录失败:")));

  QDirIterator files(data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  int looked = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    for (const QString& password : accounts.passwords) {
      EXPECT_FALSE(bytes.contains(password.toUtf8())) << path.toStdString();
    }
    ++looked;
  }
  EXPECT_GE(looked, 4);  // user.db, config.db and two day files at least
  for (const QString& password : accounts.passwords) {
    EXPECT_FALSE(run.out.contains(password));
    EXPECT_FALSE(run.err.contains(password));
  }
}

// Nothing to run: no loop box ticked. The command says so and ends.
TEST(ServiceRun, WithoutATickedLoopBoxThereIsNothingToRun) {
  AccountList accounts;
  accounts.Append(S("a@x.y"), S("pw"));
  DataFolder data(accounts, S("1"), S("1"), false);
  ASSERT_TRUE(data.ready());
  const Outcome run = RunCli(CliArguments(data, testing::UnusedSiteRoot(), {S("run")}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.err.contains(S("no loop box is ticked"))) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty());
}

// --once when the site does not answer its first check: the red line, and
// the status of check-site.
TEST(ServiceRun, OnceEndsWithTheSiteCheckStatusWhenTheSiteIsDown) {
  AccountList accounts;
  accounts.Append(S("a@x.y"), S("pw"));
  DataFolder data(accounts, S("1"), S("1"));
  ASSERT_TRUE(data.ready());
  const Outcome run = RunCli(CliArguments(data, testing::UnusedSiteRoot(), {S("run"), S("--once")}));
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_TRUE(run.out.contains(S("]网络链接不正常"))) << run.out.toStdString();
  EXPECT_FALSE(run.out.contains(S("登录")));
}

}  // namespace
}  // namespace vantuo
