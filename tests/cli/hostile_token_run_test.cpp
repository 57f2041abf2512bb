// Token scripts that a recursive reader could not take (a 25,000-term sum,
// 30,000 nested element reads) on the parking home pages of the first
// accounts: vantuo-cli computes their token or none, never crashes, and goes
// on with the next account to the end of the run.

#include "storage/list_stores.h"

#include "session_http/test_site.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

namespace vantuo {
namespace {

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The home page around a token script, as the site lays it out.
std::string HomePageWith(const std::string& tokenScript) {
  return "<html><head><script type=\"text/javascript\">\nvar g_verify = \"v1\";\n" + tokenScript +
         "function _bodyonload() {\n}\nv_userdata = {\"user\":{\"uid\":\"7\"}};\n</script></head></html>";
}

// Logs everyone in (the cookie names the account) and serves each account's
// home page; counts the home-page reads of each.
class HostileHomeSite {
 public:
  HostileHomeSite()
      : site_([this](testing::TestSite&, httplib::Server& server) {
          server.Post("/login/login.php", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("Set-Cookie", "sid=" + request.get_param_value("email").substr(0, 4) + "; Path=/");
            response.set_redirect("/home/");
          });
          server.Get("/home/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<title>万拓网</title>", "text/html; charset=utf-8");
          });
          server.Get("/app/app.php", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string who = request.get_header_value("Cookie").substr(4, 4);
            // The hostile script on an account's first reads only (the first
            // is the application entry's, which runs no script): the run
            // reads the page again and again when it finds nothing to do.
            const bool early = Note(who) <= 3;
            response.set_content(HomePageWith(ScriptFor(early ? who : "")), "text/html; charset=utf-8");
          });
        }) {}

  QString Root() const { return site_.Root(); }
  int HomeReads(const std::string& who) const {
    const std::lock_guard lock(mutex_);
    const auto it = reads_.find(who);
    return it == reads_.end() ? 0 : it->second;
  }

 private:
  static std::string ScriptFor(const std::string& who) {
    if (who == "sum@") return "var  g = 1;\nfunction  acc(){ return 1" + Repeated("+1", 24999) + "; }\n";
    if (who == "nest") {
      return "var  g = [[0]];\ng[0][0] = g;\nfunction  acc(){ return g" + Repeated("[0]", 30000) + " === g ? 'n' : ''; }\n";
    }
    return "var  g = 'ok';\nfunction  acc(){ return g; }\n";
  }

  int Note(const std::string& who) {
    const std::lock_guard lock(mutex_);
    return ++reads_[who];
  }

  mutable std::mutex mutex_;
  std::map<std::string, int> reads_;
  testing::TestSite site_;  // last: its handlers use the members above
};

TEST(HostileTokenRun, DeepTokenScriptsNeitherCrashNorStopTheRun) {
  HostileHomeSite site;
  QTemporaryDir data;
  AccountStore accounts(StorageLocation{data.path(), kDefaultTeaDelta});
  AccountList list;
  for (const char* email : {"sum@x.y", "nest@x.y", "last@x.y"}) list.Append(QString::fromLatin1(email), QStringLiteral("pw"));
  ASSERT_EQ(accounts.Save(list), StorageResult::Done);

  QProcess cli;
  cli.start(QStringLiteral(VANTUO_CLI_PROGRAM),
            {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--site"), site.Root(), QStringLiteral("--set"),
             QStringLiteral("script/timeout_ms=2000"), QStringLiteral("--pause-scale"), QStringLiteral("0"),
             QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("1")});
  cli.closeWriteChannel();
  ASSERT_TRUE(cli.waitForFinished(60000));
  const QString out = QString::fromUtf8(cli.readAllStandardOutput());

  EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  for (const std::string who : {"sum@", "nest", "last"}) EXPECT_GT(site.HomeReads(who), 3) << who << "\n" << out.toStdString();
  EXPECT_GT(out.indexOf(QStringLiteral("登录成功:last@x.y")), out.indexOf(QStringLiteral("登录成功:nest@x.y")))
      << out.toStdString();
}

}  // namespace
}  // namespace vantuo
