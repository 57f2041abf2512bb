#include "cli/console_host.h"
#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace vantuo::cli {
namespace {

QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

TEST(ConsoleHost, TsvWritesEveryPaneEventSoThePanesCanBeReplayed) {
  QString text;
  QTextStream out(&text);
  ConsoleHost host(out, LogFormat::Tsv);
  host.AppendLog(QStringLiteral("停车\t开始"), kParkingPane, kBlue);
  host.AppendLog(QString(), kParkingPane, kBlue);  // dropped before the host
  host.AppendLog(QString(120, QLatin1Char('x')), kHousePane, kRed);  // shortened before the host
  host.RemoveLastLogLine();
  host.RemoveRecentLogLines(QStringLiteral("车"));
  host.AppendLog(QStringLiteral("收获"), kHarvestPane, kRed);
  EXPECT_EQ(Lines(text), (QStringList{QStringLiteral("append\t0\t16711680\t停车 开始"),
                                      QStringLiteral("append\t1\t255\t") + QString(98, QLatin1Char('x')) + QChar(0x2026),
                                      QStringLiteral("remove-last\t0"),
                                      QStringLiteral("remove-recent\t0\t车"), QStringLiteral("append\t2\t255\t收获")}));
}

// Text output cannot take back a printed line, so the removal leaves all three lines standing.
TEST(ConsoleHost, TextNamesThePaneAndPrintsNoEdits) {
  QString text;
  QTextStream out(&text);
  ConsoleHost host(out, LogFormat::Text);
  host.AppendLog(QStringLiteral("a"), kParkingPane, kBlue);
  host.AppendLog(QStringLiteral("b"), kHousePane, kBlue);
  host.AppendLog(QStringLiteral("c"), kHarvestPane, kBlue);
  host.RemoveLastLogLine();
  EXPECT_EQ(Lines(text), (QStringList{QStringLiteral("停车| a"), QStringLiteral("住房| b"), QStringLiteral("收获| c")}));
}

// Parsing of global options ends at the first word that is not one: --accounts stands after
// "parking" and stays in the command, unread.
TEST(CliOptions, GlobalOptionsStandBeforeTheCommand) {
  QString error;
  const auto options = ParseCliOptions({QStringLiteral("--site"), QStringLiteral("http://h"), QStringLiteral("--pause-scale"),
                                        QStringLiteral("0"), QStringLiteral("--log-format"), QStringLiteral("tsv"),
                                        QStringLiteral("parking"), QStringLiteral("--accounts"), QStringLiteral("0")},
                                       &error);
  ASSERT_TRUE(options) << error.toStdString();
  EXPECT_EQ(options->site, QStringLiteral("http://h"));
  EXPECT_EQ(options->pauseScale, 0.0);
  EXPECT_EQ(options->logFormat, LogFormat::Tsv);
  EXPECT_EQ(options->command, (QStringList{QStringLiteral("parking"), QStringLiteral("--accounts"), QStringLiteral("0")}));
}

// Each row must fail and also set the error text. The empty first row has no command, and the
// second an option without its value.
TEST(CliOptions, UsageErrors) {
  const QStringList cases[] = {
      {},
      {QStringLiteral("--site")},
      {QStringLiteral("--pause-scale"), QStringLiteral("-1"), QStringLiteral("check-site")},
      {QStringLiteral("--pause-scale"), QStringLiteral("x"), QStringLiteral("check-site")},
      {QStringLiteral("--log-format"), QStringLiteral("xml"), QStringLiteral("check-site")},
      {QStringLiteral("--set"), QStringLiteral("novalue"), QStringLiteral("check-site")},
      {QStringLiteral("--bogus"), QStringLiteral("1"), QStringLiteral("check-site")},
  };
  for (const QStringList& arguments : cases) {
    QString error;
    EXPECT_FALSE(ParseCliOptions(arguments, &error)) << arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
}

}  // namespace
}  // namespace vantuo::cli
