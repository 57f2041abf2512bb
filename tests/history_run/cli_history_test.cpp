// vantuo-cli's history: runs of the real program against the demo site,
// "status" and "history" in both formats, the notice of three failed
// log-ins in a row (on standard error and once to a webhook on 127.0.0.1),
// a kill -9 in the middle of a run, and a history file that is no database.

#include "demosite/demo_site.h"
#include "history/history_store.h"
#include "history/webhook_receiver.h"
#include "platform/settings.h"
#include "history/notice_queue.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantuo {
namespace {

using testing::ReceivedPost;
using testing::SilentReceiver;
using testing::WebhookReceiver;

const QString kWrongPassword = QStringLiteral("wrong+pw1");

struct Outcome {
  int exitCode = -1;
  QString out;
  QString err;
};

// The demo site, a data folder with its accounts (one of them with a wrong
// password when asked), and vantuo-cli pointed at both.
class CliRig {
 public:
  static constexpr int kEveryPasswordWrong = -2;

  CliRig(int accounts, int wrongPassword) : site_(demo::DemoOptions{.seed = 1, .accountCount = accounts}) {
    started_ = site_.Start();
    const Settings settings(folder_.filePath(QStringLiteral("vantuo.ini")));
    AccountStore store(StorageLocation::InFolder(folder_.path(), settings));
    for (const demo::DemoAccount& account : site_.Accounts()) {
      list.Append(account.email, account.password);
    }
    if (wrongPassword >= 0) list.passwords[wrongPassword] = kWrongPassword;
    if (wrongPassword == kEveryPasswordWrong) {
      for (QString& password : list.passwords) password = kWrongPassword;
    }
    saved_ = store.Save(list) == StorageResult::Done;
  }

  bool ready() const { return started_ && saved_; }
  QString folder() const { return folder_.path(); }
  QString historyPath() const { return folder_.filePath(QStringLiteral("history.sqlite")); }

  QStringList Arguments(const QStringList& command, const QString& pauseScale = QStringLiteral("0")) const {
    return QStringList{QStringLiteral("--data-dir"), folder_.path(), QStringLiteral("--site"), site_.root(),
                       QStringLiteral("--pause-scale"), pauseScale} +
           command;
  }

  Outcome Cli(const QStringList& command) const {
    QProcess process;
    process.start(QStringLiteral(VANTUO_CLI_PROGRAM), Arguments(command));
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
  }

  // The run settings of "run": parking (park) every hour, house off.
  bool SaveParkingCycle() const {
    RunSettings run;
    ApplySectionBody(QStringLiteral("1").leftJustified(20, QLatin1Char('0')) + QStringLiteral("11"), run.parking);
    ApplySectionBody(QStringLiteral("0").leftJustified(20, QLatin1Char('0')) + QStringLiteral("01"), run.house);
    return SaveRunSettings(StorageLocation::InFolder(folder_.path(), Settings()), run) == StorageResult::Done;
  }

  QStringList AllPasswords() const { return list.passwords + QStringList{kWrongPassword}; }

  AccountList list;

 private:
  demo::DemoSite site_;
  QTemporaryDir folder_;
  bool started_ = false;
  bool saved_ = false;
};

QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

TEST(CliHistory, ThreeFailedLogInsInARowShowInStatusAndNoticeOnce) {
  CliRig rig(3, 1);
  ASSERT_TRUE(rig.ready());
  WebhookReceiver hook;
  const QStringList run = {QStringLiteral("--set"), QStringLiteral("notify/webhook=") + hook.url(),
                           QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("1")};
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  for (int count = 1; count <= 4; ++count) {
    const Outcome parking = rig.Cli(run);
    ASSERT_EQ(parking.exitCode, 0) << parking.err.toStdString();
    EXPECT_EQ(parking.out.count(QStringLiteral("登录失败:")), 1);
    // The third run in a row says so on standard error; the fourth adds nothing.
    EXPECT_EQ(parking.err.count(QStringLiteral("vantuo-cli: notice ")), count == 3 ? 1 : 0) << parking.err.toStdString();
    if (count == 3) {
      EXPECT_TRUE(parking.err.contains(QStringLiteral("vantuo-cli: notice login-failures: 连续3次登录失败 [parking] ") +
                                       rig.list.emails[1]))
          << parking.err.toStdString();
    }
  }

  const QVector<ReceivedPost> posts = hook.Posts();
  ASSERT_EQ(posts.size(), 1);
  const QJsonObject notice = QJsonDocument::fromJson(posts.front().body).object();
  EXPECT_EQ(notice.value(QStringLiteral("event")).toString(), QStringLiteral("login-failures"));
  EXPECT_EQ(notice.value(QStringLiteral("account")).toString(), rig.list.emails[1]);
  EXPECT_EQ(notice.value(QStringLiteral("kind")).toString(), QStringLiteral("parking"));
  EXPECT_EQ(notice.value(QStringLiteral("reason")).toString(), QStringLiteral("连续3次登录失败"));
  const QDateTime time = QDateTime::fromString(notice.value(QStringLiteral("time")).toString(), Qt::ISODate);
  ASSERT_TRUE(time.isValid());
  EXPECT_GE(time.toSecsSinceEpoch(), before);
  EXPECT_LE(time.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch());
  for (const QString& password : rig.AllPasswords()) EXPECT_FALSE(posts.front().body.contains(password.toUtf8()));

  // The notice is also a line of the day's log file, beside the pane lines.
  QString logText;
  for (const QFileInfo& file : QDir(rig.folder() + QStringLiteral("/logs")).entryInfoList(QDir::Files)) {
    QFile log(file.filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    logText += QString::fromUtf8(log.readAll());
  }
  EXPECT_EQ(logText.count(QStringLiteral(" notice| login-failures: 连续3次登录失败 [parking] ") + rig.list.emails[1]), 1)
      << logText.toStdString();
  for (const QString& password : rig.AllPasswords()) EXPECT_FALSE(logText.contains(password));

  const Outcome tsv = rig.Cli({QStringLiteral("--log-format"), QStringLiteral("tsv"), QStringLiteral("status")});
  ASSERT_EQ(tsv.exitCode, 0) << tsv.err.toStdString();
  const QStringList rows = Lines(tsv.out);
  ASSERT_EQ(rows.size(), 4) << tsv.out.toStdString();
  EXPECT_EQ(rows[0], QStringLiteral("account\tlast_parking\tlast_parking_outcome\tlast_house\tlast_house_outcome\tcash\t"
                                    "gain_24h\tgain_7d\tfailed_logins"));
  for (int i = 0; i < 3; ++i) {
    const QStringList columns = rows[i + 1].split(QLatin1Char('\t'));
    ASSERT_EQ(columns.size(), 9) << rows[i + 1].toStdString();
    EXPECT_EQ(columns[0], rig.list.emails[i]);
    EXPECT_TRUE(columns[3].isEmpty() && columns[4].isEmpty());  // no house run yet
    EXPECT_TRUE(QDateTime::fromString(columns[1], Qt::ISODate).isValid()) << columns[1].toStdString();
    EXPECT_TRUE(columns[1].endsWith(QLatin1Char('Z'))) << columns[1].toStdString();
    if (i == 1) {
      EXPECT_EQ(columns[2], QStringLiteral("login-failed"));
      EXPECT_EQ(columns[5], QString());
      EXPECT_EQ(columns[8], QStringLiteral("4"));
    } else {
      EXPECT_EQ(columns[2], QStringLiteral("ok"));
      EXPECT_FALSE(columns[5].isEmpty());
      EXPECT_EQ(columns[8], QStringLiteral("0"));
    }
  }
  const Outcome text = rig.Cli({QStringLiteral("status")});
  ASSERT_EQ(Lines(text.out).size(), 3);
  EXPECT_TRUE(Lines(text.out)[1].startsWith(rig.list.emails[1] + QStringLiteral("  parking: ")));
  EXPECT_TRUE(Lines(text.out)[1].endsWith(QStringLiteral("failed log-ins: 4")));

  const Outcome history = rig.Cli({QStringLiteral("--log-format"), QStringLiteral("tsv"), QStringLiteral("history"),
                                   QStringLiteral("--account"), rig.list.emails[1]});
  ASSERT_EQ(history.exitCode, 0);
  const QStringList turns = Lines(history.out);
  ASSERT_EQ(turns.size(), 5);
  EXPECT_TRUE(turns[0].startsWith(QStringLiteral("start\tend\tkind\taccount\t")));
  for (const QString& turn : turns.mid(1)) {
    EXPECT_TRUE(turn.endsWith(QStringLiteral("\tlogin-failed\t登录失败"))) << turn.toStdString();
  }
  const Outcome all = rig.Cli({QStringLiteral("history"), QStringLiteral("--days"), QStringLiteral("1")});
  EXPECT_EQ(Lines(all.out).size(), 12);
  // No turn to show: said in words, and in tsv by the header alone.
  const QStringList nobody{QStringLiteral("history"), QStringLiteral("--account"), QStringLiteral("nobody@x")};
  const Outcome none = rig.Cli(nobody);
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out, QStringLiteral("no turns\n"));
  const Outcome noneTsv = rig.Cli(QStringList{QStringLiteral("--log-format"), QStringLiteral("tsv")} + nobody);
  EXPECT_EQ(Lines(noneTsv.out), QStringList{turns[0]});
  for (const char* days : {"0", "x", "3651"}) {
    EXPECT_EQ(rig.Cli({QStringLiteral("history"), QStringLiteral("--days"), QString::fromLatin1(days)}).exitCode, 2);
  }
  EXPECT_EQ(rig.Cli({QStringLiteral("status"), QStringLiteral("extra")}).exitCode, 2);
}

TEST(CliHistory, AKillDuringARunKeepsTheFinishedTurns) {
  CliRig rig(5, -1);
  ASSERT_TRUE(rig.ready());
  QProcess process;
  process.start(QStringLiteral(VANTUO_CLI_PROGRAM),
                rig.Arguments({QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("1")},
                              QStringLiteral("1")));
  ASSERT_TRUE(process.waitForStarted());
  QString seen;
  // The second log-in: the first turn is over and recorded.
  while (seen.count(QStringLiteral("登录成功:")) < 2 && process.state() == QProcess::Running) {
    process.waitForReadyRead(1000);
    seen += QString::fromUtf8(process.readAllStandardOutput());
  }
  process.kill();  // SIGKILL
  ASSERT_TRUE(process.waitForFinished(10000));
  ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << "the run ended before the kill";
  seen += QString::fromUtf8(process.readAllStandardOutput());
  const int finishedTurns = static_cast<int>(seen.count(QStringLiteral("退出成功")));
  ASSERT_GE(finishedTurns, 1);

  const Outcome history = rig.Cli({QStringLiteral("--log-format"), QStringLiteral("tsv"), QStringLiteral("history")});
  ASSERT_EQ(history.exitCode, 0) << history.err.toStdString();
  const QStringList turns = Lines(history.out).mid(1);
  EXPECT_GE(turns.size(), finishedTurns);
  EXPECT_LE(turns.size(), finishedTurns + 1);
  EXPECT_LT(turns.size(), 5);
  {
    HistoryStore store(rig.folder());
    const auto connection = store.Connect(HistoryConnection::Mode::ExistingOnly);
    ASSERT_NE(connection, nullptr);
    QSqlQuery query(connection->db());
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("ok"));
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM runs WHERE ended_at IS NULL")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 1);
  }
  // The next run goes on in the same file.
  ASSERT_EQ(rig.Cli({QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("1")}).exitCode, 0);
  const Outcome after = rig.Cli({QStringLiteral("--log-format"), QStringLiteral("tsv"), QStringLiteral("history")});
  EXPECT_EQ(Lines(after.out).size() - 1, turns.size() + 5);
}

TEST(CliHistory, AHistoryFileThatIsNoDatabaseIsMovedAsideWithALine) {
  CliRig rig(2, -1);
  ASSERT_TRUE(rig.ready());
  const QByteArray foreign("not a database, but somebody's notes\n");
  {
    QFile file(rig.historyPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(foreign);
  }
  const Outcome status = rig.Cli({QStringLiteral("status")});
  EXPECT_EQ(status.exitCode, 0);
  EXPECT_TRUE(status.err.startsWith(
      QStringLiteral("vantuo-cli: notice history-moved-aside: history.sqlite 不是 SQLite 数据库，已改名为 history.sqlite.broken-")))
      << status.err.toStdString();
  const QStringList aside = QDir(rig.folder()).entryList({QStringLiteral("history.sqlite.broken-*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile kept(QDir(rig.folder()).filePath(aside.front()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), foreign);

  ASSERT_EQ(rig.Cli({QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("1")}).exitCode, 0);
  const Outcome history = rig.Cli({QStringLiteral("history")});
  EXPECT_EQ(Lines(history.out).size(), 2);
  EXPECT_TRUE(history.err.isEmpty()) << history.err.toStdString();
}

// Three programs one after another on one folder, every log-in failing: each
// says so on standard error, and the webhook gets one all-logins-failed POST
// in the hour, however many programs queued it.
TEST(CliHistory, ThreeProgramsWithEveryLogInFailedPostOneNoticeAnHour) {
  CliRig rig(2, CliRig::kEveryPasswordWrong);
  ASSERT_TRUE(rig.ready());
  WebhookReceiver hook;
  for (int program = 0; program < 3; ++program) {
    const Outcome parking = rig.Cli({QStringLiteral("--set"), QStringLiteral("notify/webhook=") + hook.url(),
                                     QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("1")});
    ASSERT_EQ(parking.exitCode, 0) << parking.err.toStdString();
    EXPECT_TRUE(parking.err.contains(QStringLiteral("vantuo-cli: notice all-logins-failed: 全部帐户登录失败 [parking]")))
        << parking.err.toStdString();
  }
  int allFailed = 0;
  for (const ReceivedPost& post : hook.Posts()) {
    const QString event = QJsonDocument::fromJson(post.body).object().value(QStringLiteral("event")).toString();
    if (event == QStringLiteral("all-logins-failed")) ++allFailed;
  }
  EXPECT_EQ(allFailed, 1);
  EXPECT_EQ(hook.Posts().size(), 3);  // and each account's three failed log-ins in a row, once
}

// vantuo-cli run with ten notices waiting for a receiver that accepts and
// never answers: SIGTERM still ends it within 2 s, and the ten stay queued
// for the next start.
TEST(CliHistory, SigtermEndsARunWithinTwoSecondsWhateverTheReceiverDoes) {
  CliRig rig(2, -1);
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.SaveParkingCycle());
  {
    HistoryStore store(rig.folder());
    const std::unique_ptr<HistoryConnection> connection = store.Connect(HistoryConnection::Mode::CreateIfMissing);
    ASSERT_TRUE(connection);
    NoticeQueue queue(connection->db());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(queue.Add(QStringLiteral("generic"),
                            {NoticeEvent::SiteUnreachable, QString(), std::nullopt, now, QStringLiteral("站点无法连接")},
                            now));
    }
  }
  SilentReceiver silent;
  QProcess run;
  run.start(QStringLiteral(VANTUO_CLI_PROGRAM),
            rig.Arguments({QStringLiteral("--set"), QStringLiteral("notify/webhook=") + silent.url(), QStringLiteral("run")}));
  ASSERT_TRUE(run.waitForStarted());
  QString out;
  QElapsedTimer waited;
  waited.start();
  while (out.count(QStringLiteral("]退出成功")) < 2 || silent.Accepted() < 1) {
    ASSERT_LT(waited.elapsed(), 60000) << out.toStdString();
    run.waitForReadyRead(50);
    out += QString::fromUtf8(run.readAllStandardOutput());
  }

  QElapsedTimer stopping;
  stopping.start();
  ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
  ASSERT_TRUE(run.waitForFinished(10000));
  EXPECT_LT(stopping.elapsed(), 2000);
  EXPECT_EQ(run.exitCode(), 0);
  HistoryStore store(rig.folder());
  const std::unique_ptr<HistoryConnection> connection = store.Connect(HistoryConnection::Mode::ExistingOnly);
  ASSERT_TRUE(connection);
  QSqlQuery count(connection->db());
  ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM notice_queue WHERE sending_until = 0")) && count.next());
  EXPECT_EQ(count.value(0).toInt(), 10);
}

}  // namespace
}  // namespace vantuo
