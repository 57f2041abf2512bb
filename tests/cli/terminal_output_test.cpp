// What vantuo-cli as a process puts on the terminal: the program's own lines
// only. A site that shows an account's own password in a page (a small
// server on 127.0.0.1 whose friend requests come from an "ID" that is the
// stored password) gets it masked in both output formats and the log file;
// Qt's own messages never reach standard error.

#include "logs/log_file.h"
#include "session_http/test_site.h"
#include "storage/list_stores.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

const QString kEmail = S("echo@example.test");
const std::string kPassword = "Echoed-Secret-77";

void ServeSessionAndEchoingMessages(httplib::Server& server) {
  server.Post("/login/login.php", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/home/");
  });
  server.Get("/home/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("home", "text/html; charset=utf-8");
  });
  server.Get("/msg/sys.php", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<a href=\"javascript:agreefriend(" + kPassword + ",901);\">同意</a>",
                         "text/html; charset=utf-8");
  });
  server.Post("/friend/editfriend.php", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("ok", "text/html; charset=utf-8");
  });
  server.Get("/login/logout.php", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/");
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("front", "text/html; charset=utf-8");
  });
}

TEST(TerminalOutput, NeitherOutputFormatNorTheLogFileShowsAStoredPasswordThePageShows) {
  testing::TestSite site([](testing::TestSite&, httplib::Server& server) { ServeSessionAndEchoingMessages(server); });
  QTemporaryDir data;
  AccountList accounts;
  accounts.Append(kEmail, QString::fromStdString(kPassword));
  AccountStore store({data.path(), kDefaultTeaDelta});
  ASSERT_EQ(store.Save(accounts), StorageResult::Done);

  for (const char* format : {"text", "tsv"}) {
    SCOPED_TRACE(format);
    QProcess cli;
    cli.start(QStringLiteral(VANTUO_CLI_PROGRAM),
              {S("--data-dir"), data.path(), S("--site"), site.Root(), S("--pause-scale"), S("0"), S("--log-format"),
               S(format), S("approve"), S("--email"), kEmail});
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(20000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    EXPECT_EQ(cli.exitCode(), 0);
    EXPECT_TRUE(out.contains(S("同意[***]加为好友"))) << out.toStdString();  // the line itself is shown
    EXPECT_FALSE(out.contains(QString::fromStdString(kPassword))) << out.toStdString();
    EXPECT_FALSE(QString::fromUtf8(cli.readAllStandardError()).contains(QString::fromStdString(kPassword)));
  }
  // The page did show it: the acceptance sent it back as the ID.
  ASSERT_FALSE(site.RequestsTo("POST", "/friend/editfriend.php").empty());
  QFile log(QDir(data.path()).filePath(S("logs/") + LogFile::FileName(QDate::currentDate())));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_FALSE(log.readAll().contains(QByteArray::fromStdString(kPassword)));
}

// The SQL driver is a plugin; with Qt's plugin and debug messages all turned
// on, loading it for the history says a lot, none of it to the terminal.
TEST(TerminalOutput, QtsOwnMessagesStayOffStandardError) {
  testing::TestSite site([](testing::TestSite&, httplib::Server& server) { ServeSessionAndEchoingMessages(server); });
  QTemporaryDir data;
  AccountList accounts;
  accounts.Append(kEmail, QString::fromStdString(kPassword));
  ASSERT_EQ(AccountStore({data.path(), kDefaultTeaDelta}).Save(accounts), StorageResult::Done);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(S("QT_DEBUG_PLUGINS"), S("1"));
  environment.insert(S("QT_LOGGING_RULES"), S("*.debug=true"));
  const QStringList common{S("--data-dir"), data.path(), S("--site"), site.Root(), S("--pause-scale"), S("0")};
  for (const QStringList& command : {QStringList{S("approve"), S("--email"), kEmail}, QStringList{S("status")}}) {
    SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(VANTUO_CLI_PROGRAM), common + command);
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardError()), QString());
  }
  // The run's messages went to its log file instead.
  QFile log(QDir(data.path()).filePath(S("logs/") + LogFile::FileName(QDate::currentDate())));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains(" qt| "));
}

}  // namespace
}  // namespace vantuo
