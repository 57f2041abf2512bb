/*
 * These tests run the demo site as a separate program and check its command line, its output and
 * the way it ends. A good start prints the root address and then one line per account; the test
 * takes the port from the first and logs in with the second. The lines must be read in that order,
 * as each ReadLine call uses one up.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <csignal>

#include "demosite/world.h"
#include "site_client.h"

namespace vantuo::demo {
namespace {

const QString kProgram = QStringLiteral(VANTUO_DEMOSITE_PROGRAM);

// Reads one line of the program's standard output, waiting for it.
QString ReadLine(QProcess& process) {
  // Output may arrive in pieces, so this waits until a whole line is there. An empty string comes
  // back when nothing arrives within ten seconds or the program has ended.
  while (!process.canReadLine()) {
    if (!process.waitForReadyRead(10000)) return {};
  }
  return QString::fromUtf8(process.readLine()).trimmed();
}

TEST(DemoSiteProgram, PrintsRootAndAccountsServesAndEndsOnASignal) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    QProcess process;
    process.start(kProgram, {QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--accounts"),
                             QStringLiteral("3"), QStringLiteral("--charset"), QStringLiteral("gbk")});
    ASSERT_TRUE(process.waitForStarted());
    const QString root = ReadLine(process);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:(\\d+)$")).match(root);
    ASSERT_TRUE(match.hasMatch()) << root.toStdString();
    QStringList lines;
    // Reads as many lines as accounts were asked for; a missing one shows up as an empty string in
    // the comparison.
    for (int i = 0; i < 3; ++i) lines << ReadLine(process);
    QStringList expected;
    // The expected accounts are computed in the test's own process from the same seed and count.
    for (const DemoAccount& account : MakeDemoAccounts(5, 3)) {
      expected << account.email + QLatin1Char(':') + account.password;
    }
    EXPECT_EQ(lines, expected);

    testing::SiteClient client(static_cast<quint16>(match.captured(1).toUInt()));
    const testing::SiteReply front = client.Get("/");
    EXPECT_EQ(front.status, 200);
    EXPECT_EQ(front.contentType, "text/html; charset=gbk");
    const QStringList first = expected.first().split(QLatin1Char(':'));
    EXPECT_TRUE(client.LogIn(first[0].toUtf8(), first[1].toUtf8()));

    ::kill(static_cast<pid_t>(process.processId()), signal);
    ASSERT_TRUE(process.waitForFinished(5000));
    // A program killed outright by the signal would be reported as CrashExit, so this shows that
    // it caught the signal and finished by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
  }
}

TEST(DemoSiteProgram, RefusesBadOptions) {
  const QStringList cases[] = {
      {QStringLiteral("--accounts"), QStringLiteral("0")},
      {QStringLiteral("--port"), QStringLiteral("70000")},
      {QStringLiteral("--seed"), QStringLiteral("-1")},
      {QStringLiteral("--charset"), QStringLiteral("latin1")},
      {QStringLiteral("--no-such-option")},
      {QStringLiteral("extra")},
  };
  for (const QStringList& arguments : cases) {
    QProcess process;
    process.start(kProgram, arguments);
    // With bad options the program must end unaided; one that started serving would run into this
    // limit.
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitCode(), 2) << arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(process.readAllStandardError().isEmpty());
  }
}

}  // namespace
}  // namespace vantuo::demo
