// Token scripts that try to hang or exhaust the program, served on a game home
// page over HTTP: each read ends within the time bound with an empty token,
// memory stays within its bound, and the next read on the thread is right.
#include "demosite/token_script.h"
#include "platform/settings.h"
#include "session/page_script.h"
#include "session/site_session.h"

#include "test_site.h"

#include <sys/resource.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <mutex>

namespace vantuo {
namespace {

using testing::ForSite;
using testing::PrintTo;
using testing::TestSite;

const QString kEndMarker = QStringLiteral("function _bodyonload()");
constexpr int kTimeoutMs = 2000;
constexpr qint64 kReadBoundMs = 3000;

// A parking home page around a token script, the way the site lays it out.
QString HomePageWith(const QString& tokenScript) {
  return QStringLiteral("<html><head><script type=\"text/javascript\">\nvar g_verify = \"v1\";\n") + tokenScript +
         kEndMarker + QStringLiteral(" {\n}\nv_userdata = {\"user\":{\"uid\":\"7\"}};\n</script></head></html>");
}

// The home page the site serves, replaced by the test between reads.
class ServedPage {
 public:
  void Set(const QString& page) {
    const std::lock_guard lock(mutex_);
    body_ = page.toStdString();
  }
  std::string Get() const {
    const std::lock_guard lock(mutex_);
    return body_;
  }

 private:
  mutable std::mutex mutex_;
  std::string body_;
};

TestSite::Routes ServingHomePage(const ServedPage& page) {
  return [&page](TestSite&, httplib::Server& server) {
    server.Get("/app/app.php", [&page](const httplib::Request&, httplib::Response& response) {
      response.set_content(page.Get(), "text/html; charset=utf-8");
    });
  };
}

struct TimedRead {
  AccToken acc;
  qint64 elapsedMs = 0;
};

// One read of the home page: the request and the token script.
TimedRead ReadHomePage(SiteSession& session, const ScriptBounds& bounds) {
  QElapsedTimer timer;
  timer.start();
  const std::optional<QString> page = session.Get(QStringLiteral("/app/app.php?aid=1040&t=1"));
  TimedRead read;
  if (page) read.acc = ComputeAccToken(*page, kEndMarker, bounds);
  read.elapsedMs = timer.elapsed();
  return read;
}

qint64 PeakRssMb(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss / 1024;
}

Settings WithScriptTimeout(int timeoutMs) {
  Settings settings;
  settings.Set(keys::kScriptTimeoutMs, QString::number(timeoutMs));
  return settings;
}

struct HostileCase {
  const char* name;
  const char* script;  // the token script served in place of the real one
};

class HostileTokenScript : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTokenScript, YieldsAnEmptyTokenWithinTheBoundAndTheNextReadIsRight) {
  ServedPage page;
  const TestSite site(ServingHomePage(page));
  SiteSession session(ForSite(site.Root()));
  const ScriptBounds bounds = ScriptBoundsFrom(WithScriptTimeout(kTimeoutMs));

  // A run has read sound pages before: its helper is up.
  const demo::TokenScript earlier = demo::MakeTokenScript(10);
  page.Set(HomePageWith(earlier.script));
  ASSERT_EQ(ReadHomePage(session, bounds).acc.token, earlier.token);

  page.Set(HomePageWith(QString::fromUtf8(GetParam().script)));
  const TimedRead hostile = ReadHomePage(session, bounds);
  EXPECT_TRUE(hostile.acc.found);
  EXPECT_EQ(hostile.acc.token, QString());
  EXPECT_LT(hostile.elapsedMs, kReadBoundMs);

  const demo::TokenScript real = demo::MakeTokenScript(11);
  page.Set(HomePageWith(real.script));
  const TimedRead next = ReadHomePage(session, bounds);
  EXPECT_TRUE(next.acc.found);
  EXPECT_EQ(next.acc.token, real.token);

  // This process never holds what the script allocates; the helpers (reaped
  // by now if they broke a bound) stay within theirs.
  EXPECT_LT(PeakRssMb(RUSAGE_SELF), 200);
  EXPECT_LE(PeakRssMb(RUSAGE_CHILDREN), kDefaultScriptMemoryMb);
}

const HostileCase kHostileCases[] = {
    {"ResultWhoseTextNeverEnds", "var  g = 1;\nfunction  acc(){ return { toString: function(){ while(true){} } }; }\n"},
    {"RecursionThatCatchesItsOwnOverflow",
     "var  g = 1;\nfunction  acc(){ try { return acc(); } catch (e) { return acc(); } }\n"},
    {"StringDoubling", "var  g = 'x';\nfunction  acc(){ var s = g; while (true) { s = s + s; s.charAt(s.length - 1); } }\n"},
    {"HugeRepeat", "var  g = 1;\nfunction  acc(){ return \"x\".repeat(1<<29); }\n"},
    {"EndlessLoop", "var  g = 1;\nfunction  acc(){ while(true){} }\n"},
};
INSTANTIATE_TEST_SUITE_P(Served, HostileTokenScript, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The memory bound is the setting: a script that needs some 130 MB computes
// its token under the default bound and breaks a bound of 128 MB. (The time
// bound is generous: this is about memory.)
TEST(PageScriptMemoryBound, IsTheSetting) {
  ServedPage page;
  const TestSite site(ServingHomePage(page));
  SiteSession session(ForSite(site.Root()));
  page.Set(HomePageWith(QStringLiteral("var  g = 64 * 1024 * 1024;\nfunction  acc(){ return 'x'.repeat(g).length; }\n")));

  Settings settings = WithScriptTimeout(30000);
  EXPECT_EQ(ReadHomePage(session, ScriptBoundsFrom(settings)).acc.token, QStringLiteral("67108864"));
  settings.Set(keys::kScriptMaxMemoryMb, QStringLiteral("128"));
  EXPECT_EQ(ReadHomePage(session, ScriptBoundsFrom(settings)).acc.token, QString());
  EXPECT_LT(PeakRssMb(RUSAGE_SELF), 200);
}

}  // namespace
}  // namespace vantuo
