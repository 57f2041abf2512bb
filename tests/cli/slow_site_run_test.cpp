// A site that trickles one account's log-in reply holds the run no longer
// than the request time-out: the run goes on with the next account.

#include "storage/list_stores.h"

#include "session_http/test_site.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace vantuo {
namespace {

using Clock = std::chrono::steady_clock;

// Logs in everyone but slow@x.y, whose reply trickles a byte every 500 ms.
class TrickleLoginSite {
 public:
  TrickleLoginSite()
      : site_([this](testing::TestSite&, httplib::Server& server) {
          server.Post("/login/login.php", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string email = request.get_param_value("email");
            Note(email);
            if (email != "slow@x.y") {
              response.set_header("Set-Cookie", "sid=1; Path=/");
              response.set_redirect("/home/");
              return;
            }
            response.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink& sink) {
              std::this_thread::sleep_for(std::chrono::milliseconds(500));
              return sink.write("x", 1);
            });
          });
          server.Get("/home/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<title>万拓网</title>", "text/html; charset=utf-8");
          });
        }) {}

  QString Root() const { return site_.Root(); }

  // When each e-mail's first log-in arrived.
  std::optional<Clock::time_point> FirstLogin(const std::string& email) const {
    const std::lock_guard lock(mutex_);
    for (const auto& [who, when] : logins_) {
      if (who == email) return when;
    }
    return std::nullopt;
  }

 private:
  void Note(const std::string& email) {
    const std::lock_guard lock(mutex_);
    logins_.emplace_back(email, Clock::now());
  }

  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Clock::time_point>> logins_;
  testing::TestSite site_;  // last: its handlers use the members above
};

TEST(SlowSiteRun, ATrickledLogInFailsWithinTheRequestTimeOutAndTheNextAccountFollows) {
  TrickleLoginSite site;
  QTemporaryDir data;
  AccountStore accounts(StorageLocation{data.path(), kDefaultTeaDelta});
  AccountList list;
  list.Append(QStringLiteral("slow@x.y"), QStringLiteral("pw"));
  list.Append(QStringLiteral("fast@x.y"), QStringLiteral("pw"));
  ASSERT_EQ(accounts.Save(list), StorageResult::Done);

  QProcess cli;
  cli.start(QStringLiteral(VANTUO_CLI_PROGRAM),
            {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--site"), site.Root(), QStringLiteral("--set"),
             QStringLiteral("site/request_timeout_ms=2000"), QStringLiteral("--pause-scale"), QStringLiteral("0"),
             QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("1")});
  cli.closeWriteChannel();
  ASSERT_TRUE(cli.waitForFinished(60000));
  const QString out = QString::fromUtf8(cli.readAllStandardOutput());

  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  const qsizetype failed = out.indexOf(QStringLiteral("登录失败:slow@x.y"));
  const qsizetype nextIn = out.indexOf(QStringLiteral("登录成功:fast@x.y"));
  EXPECT_GE(failed, 0) << out.toStdString();
  EXPECT_GT(nextIn, failed) << out.toStdString();
  const auto slow = site.FirstLogin("slow@x.y");
  const auto fast = site.FirstLogin("fast@x.y");
  ASSERT_TRUE(slow && fast);
  // Seen from the site: the slow log-in was given up on by its time-out (the
  // site sees it a moment after the client started the clock), and the next
  // one came within 3 s.
  EXPECT_GE(*fast - *slow, std::chrono::milliseconds(1900));
  EXPECT_LT(*fast - *slow, std::chrono::milliseconds(3000));
}

}  // namespace
}  // namespace vantuo
