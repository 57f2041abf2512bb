#include "support/program_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Outcome = vantuo::testing::ProgramOutcome;

Outcome RunCli(const QStringList& arguments) {
  return vantuo::testing::RunProgram(QStringLiteral(VANTUO_CLI_PROGRAM), arguments);
}

TEST(CliProgram, ExitStatusOfUsageErrorsAndHelp) {
  EXPECT_EQ(RunCli({QStringLiteral("--help")}).exitCode, 0);
  // No arguments at all is a usage error, whereas --demo without a command runs the tour.
  EXPECT_EQ(RunCli({}).exitCode, 2);
  EXPECT_EQ(RunCli({QStringLiteral("--demo"), QStringLiteral("no-such-command")}).exitCode, 2);
}

TEST(CliProgram, CheckSiteAnswersOnTheDemoSiteAndFailsRedWithoutASite) {
  const Outcome up = RunCli({QStringLiteral("--demo"), QStringLiteral("check-site")});
  EXPECT_EQ(up.exitCode, 0);
  static const QRegularExpression answers(QStringLiteral("^the site answers: http://127\\.0\\.0\\.1:\\d+\n$"));
  EXPECT_TRUE(answers.match(up.out).hasMatch()) << up.out.toStdString();

  QTemporaryDir data;
  // Port 9 on loopback: nothing listens there.
  const Outcome down = RunCli({QStringLiteral("--data-dir"), data.path(), QStringLiteral("--site"),
                               QStringLiteral("http://127.0.0.1:9"), QStringLiteral("--log-format"),
                               QStringLiteral("tsv"), QStringLiteral("check-site")});
  EXPECT_EQ(down.exitCode, 3);
  EXPECT_TRUE(down.out.contains(QStringLiteral("append\t0\t255\t"))) << down.out.toStdString();
  EXPECT_TRUE(down.out.contains(QStringLiteral("]网络链接不正常")));

}

// Every command that needs the site says so when site/root is not set, before
// it logs anything in or writes anything; run too, at its start.
TEST(CliProgram, CommandsThatNeedTheSiteSayWhenSiteRootIsNotSet) {
  const QStringList commands[] = {
      {QStringLiteral("check-site")},
      {QStringLiteral("parking")},
      {QStringLiteral("parking"), QStringLiteral("--manual"), QStringLiteral("park"), QStringLiteral("--email"),
       QStringLiteral("a@b.c"), QStringLiteral("--password"), QStringLiteral("pw")},
      {QStringLiteral("house")},
      {QStringLiteral("sell")},
      {QStringLiteral("invite"), QStringLiteral("--email"), QStringLiteral("a@b.c"), QStringLiteral("--password"),
       QStringLiteral("pw")},
      {QStringLiteral("approve"), QStringLiteral("--email"), QStringLiteral("a@b.c"), QStringLiteral("--password"),
       QStringLiteral("pw")},
      {QStringLiteral("run"), QStringLiteral("--once")},
  };
  for (const QStringList& command : commands) {
    QTemporaryDir data;
    QFile ini(data.filePath(QStringLiteral("vantuo.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[site]\nrooot=http://127.0.0.1:9\n");  // a typo: the root stays unset
    ini.close();
    const Outcome unset = RunCli(QStringList{QStringLiteral("--data-dir"), data.path()} + command);
    const std::string name = command.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(unset.exitCode, 2) << name;
    EXPECT_TRUE(unset.err.startsWith(QStringLiteral("vantuo-cli: site/root is not set"))) << name << unset.err.toStdString();
    EXPECT_TRUE(unset.out.isEmpty()) << name << unset.out.toStdString();
    EXPECT_EQ(QDir(data.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("vantuo.ini")})
        << name;
  }
}

TEST(CliProgram, DemoFillsAFreshDataFolderWithTheDemoAccountsWithoutShowingPasswords) {
  const Outcome listed = RunCli({QStringLiteral("--demo"), QStringLiteral("accounts"), QStringLiteral("list")});
  ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  // The output ends in a line break, and skipping empty parts keeps the piece after it from
  // counting as an e-mail.
  const QStringList emails = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_EQ(emails.size(), 5);
  for (const QString& email : emails) EXPECT_TRUE(email.contains(QLatin1Char('@'))) << email.toStdString();
  EXPECT_FALSE(listed.out.contains(QLatin1Char('+')));  // every demo password holds a "+"
}

TEST(CliProgram, TheDemoTourParksAndTicketsForEveryAccount) {
  const Outcome tour = RunCli({QStringLiteral("--demo"), QStringLiteral("--pause-scale"), QStringLiteral("0")});
  ASSERT_EQ(tour.exitCode, 0) << tour.err.toStdString();
  // The "@" after the number makes the match exact: demo1@ cannot be found in demo10@.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(tour.out.contains(QStringLiteral("登录成功:demo%1@").arg(i))) << tour.out.toStdString();
  }
  // Compares the two counts instead of fixing a number, since an account may log in more than
  // once; each login needs its logout.
  EXPECT_EQ(tour.out.count(QStringLiteral("登录成功:")), tour.out.count(QStringLiteral("退出成功")));
  EXPECT_FALSE(tour.out.contains(QStringLiteral("登录失败")));
  // Cars move ("from->to[盈利:N元]"), a ticket is written ("N号车位:"), and the
  // closing cash lines reckon the profit.
  EXPECT_TRUE(tour.out.contains(QStringLiteral("->"))) << tour.out.toStdString();
  EXPECT_TRUE(tour.out.contains(QStringLiteral("号车位:")));
  EXPECT_GE(tour.out.count(QStringLiteral("元[盈利:")), 5);
  // Friends are bought, team-mates' cars refuelled and races started; the
  // site's summary also counts the comforts, which no pane line shows.
  EXPECT_TRUE(tour.out.contains(QStringLiteral("个奴隶"))) << tour.out.toStdString();
  EXPECT_TRUE(tour.out.contains(QStringLiteral("]加油")));
  EXPECT_TRUE(tour.out.contains(QStringLiteral("启动赛车")));
  // Each count must start with a digit from 1 to 9, so "0 comfort" does not match and all four
  // kinds of request must have been received.
  static const QRegularExpression summary(
      QStringLiteral("demo site received: [1-9]\\d* purchase, [1-9]\\d* comfort, [1-9]\\d* refuel and [1-9]\\d* "
                     "race-start requests"));
  EXPECT_TRUE(summary.match(tour.out).hasMatch()) << tour.out.toStdString();
  // The house run bites friends.
  EXPECT_TRUE(tour.out.contains(QRegularExpression(QStringLiteral("咬\\[[^]]+\\]1口")))) << tour.out.toStdString();
  // The first account accepts its three waiting friend requests, then invites
  // friends of friends.
  EXPECT_EQ(tour.out.count(QRegularExpression(QStringLiteral("停车\\| \\[\\d\\d:\\d\\d:\\d\\d\\]同意\\[\\d+\\]加为好友"))), 3)
      << tour.out.toStdString();
  EXPECT_TRUE(tour.out.contains(QRegularExpression(QStringLiteral("停车\\| \\[[^]]+\\]总计发出邀请，添加朋友[1-9]\\d*个。"))));
}

// The tour's house run works the gardens and waits for every friends'
// garden worker before the sale: each account's worker ends in the harvest
// pane, and fruit is harvested, stolen and sold.
TEST(CliProgram, TheDemoTourWorksTheGardensAndSellsTheFruit) {
  const Outcome tour = RunCli({QStringLiteral("--demo"), QStringLiteral("--pause-scale"), QStringLiteral("0")});
  ASSERT_EQ(tour.exitCode, 0) << tour.err.toStdString();
  const QStringList lines = tour.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Both are positions in the list of output lines, with -1 for not found; the order of the lines
  // stands for the order of events.
  qsizetype lastWorkerEnd = -1;
  qsizetype firstSale = -1;
  for (int i = 1; i <= 5; ++i) {
    const QString end = QStringLiteral("[demo%1@vantuo.demo]结束").arg(i);
    // The pane's name at the start is required as well, so the same ending in another pane does
    // not count.
    const auto at = std::find_if(lines.begin(), lines.end(), [&end](const QString& line) {
      return line.startsWith(QStringLiteral("收获| ")) && line.endsWith(end);
    });
    ASSERT_NE(at, lines.end()) << end.toStdString() << tour.out.toStdString();
    lastWorkerEnd = std::max(lastWorkerEnd, static_cast<qsizetype>(at - lines.begin()));
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // The test for a negative value keeps the first sale; later ones must not overwrite it.
    if (firstSale < 0 && lines.at(i).contains(QStringLiteral("]卖出"))) firstSale = i;
  }
  // Needed before the comparison, so that a tour without a sale fails here with its whole output.
  ASSERT_GE(firstSale, 0) << tour.out.toStdString();
  EXPECT_GT(firstSale, lastWorkerEnd);
  EXPECT_TRUE(tour.out.contains(QStringLiteral("偷[")));
  EXPECT_TRUE(tour.out.contains(QStringLiteral("住房| ")) && tour.out.contains(QStringLiteral("耕地成功")));
}

TEST(CliProgram, SellTakesOnlyStoredAccountIndices) {
  // The demo site stores five accounts, so index 7 names none of them and is refused instead of
  // being skipped.
  EXPECT_EQ(RunCli({QStringLiteral("--demo"), QStringLiteral("sell"), QStringLiteral("--accounts"), QStringLiteral("7")}).exitCode, 2);
  EXPECT_EQ(RunCli({QStringLiteral("--demo"), QStringLiteral("sell"), QStringLiteral("now")}).exitCode, 2);
  // An empty list is valid and means no account, not every account: the run succeeds and prints
  // nothing.
  const Outcome none = RunCli({QStringLiteral("--demo"), QStringLiteral("--pause-scale"), QStringLiteral("0"),
                               QStringLiteral("sell"), QStringLiteral("--accounts"), QString()});
  EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
  EXPECT_TRUE(none.out.isEmpty()) << none.out.toStdString();
}

// invite and approve on the demo site: the stored account's password when
// none is given; an empty e-mail answered as the window answers it.
TEST(CliProgram, InviteAndApprove) {
  const QStringList demo{QStringLiteral("--demo"), QStringLiteral("--pause-scale"), QStringLiteral("0"),
                         QStringLiteral("--log-format"), QStringLiteral("tsv")};
  const QString first = QStringLiteral("demo1@vantuo.demo");
  const Outcome approved = RunCli(demo + QStringList{QStringLiteral("approve"), QStringLiteral("--email"), first});
  ASSERT_EQ(approved.exitCode, 0) << approved.err.toStdString();
  // Pane 0 and colour 16711680, the blue of the parking pane. This counts the line starts and the
  // next check the endings; both must give the three waiting requests.
  EXPECT_EQ(approved.out.count(QStringLiteral("append\t0\t16711680\t[")), 3) << approved.out.toStdString();
  EXPECT_EQ(approved.out.count(QStringLiteral("]加为好友\n")), 3);

  // The space before the e-mail is deliberate: the stored account, and with it the password, must
  // still be found.
  const Outcome invited = RunCli(demo + QStringList{QStringLiteral("invite"), QStringLiteral("--email"),
                                                    QStringLiteral(" ") + first, QStringLiteral("--message"),
                                                    QStringLiteral("你好")});
  ASSERT_EQ(invited.exitCode, 0) << invited.err.toStdString();
  // Anchored at both ends, so the output must open with a red append to pane 0 and close with the
  // total; a total of 0 does not match.
  static const QRegularExpression total(QStringLiteral("^append\t0\t255\t\\[[^]]+\\]总计发出邀请，添加朋友[1-9]\\d*个。\n$"));
  EXPECT_TRUE(total.match(invited.out).hasMatch()) << invited.out.toStdString();

  // An empty e-mail is no usage error: invite answers with a red line, approve with nothing, and
  // both exit with 0.
  const Outcome refused = RunCli(demo + QStringList{QStringLiteral("invite"), QStringLiteral("--email"), QString()});
  EXPECT_EQ(refused.exitCode, 0);
  EXPECT_EQ(refused.out, QStringLiteral("append\t0\t255\t用户名和密码不能为空！\n"));
  const Outcome nothing = RunCli(demo + QStringList{QStringLiteral("approve"), QStringLiteral("--email"), QString()});
  EXPECT_EQ(nothing.exitCode, 0);
  EXPECT_TRUE(nothing.out.isEmpty()) << nothing.out.toStdString();

  // In turn: no e-mail, an option that approve does not take, an account that is not stored and
  // comes without a password, and a stray word.
  const QStringList usageErrors[] = {
      {QStringLiteral("invite")},
      {QStringLiteral("approve"), QStringLiteral("--email"), first, QStringLiteral("--message"), QStringLiteral("x")},
      {QStringLiteral("invite"), QStringLiteral("--email"), QStringLiteral("nobody@vantuo.demo")},
      {QStringLiteral("approve"), QStringLiteral("--email"), first, QStringLiteral("secret")},
  };
  for (const QStringList& words : usageErrors) {
    const Outcome outcome = RunCli(demo + words);
    EXPECT_EQ(outcome.exitCode, 2) << words.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(outcome.out.isEmpty());
    // Only the last row holds this word. A stray word may be a password, so the message must not
    // repeat it.
    EXPECT_FALSE(outcome.err.contains(QStringLiteral("secret")));
  }
}

}  // namespace
