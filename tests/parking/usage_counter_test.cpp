/*
 * Checks the address that is built for the hit counter and what CountUsage sends to it and
 * returns. CounterSettings gives the cases the same two identifiers, so that only the host varies.
 * The requests go to a ScriptedSite, which answers from a lambda and keeps what it received for
 * the checks afterwards.
 */
#include "services/usage_counter.h"
#include "parking/scripted_site.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using testing::ScriptedReply;
using testing::ScriptedSite;
using testing::SeenRequest;

Settings CounterSettings(const QString& host) {
  Settings settings;
  settings.Set(keys::kCounterHost, host);
  settings.Set(keys::kCounterI, QStringLiteral("1234567"));
  settings.Set(keys::kCounterC, QStringLiteral("7654321"));
  return settings;
}

TEST(CounterAddress, HostPortOrBaseAddress) {
  const struct {
    QString host;
    QString address;
  } cases[] = {
      {QString(), QString()},
      {QStringLiteral("  "), QString()},
      {QStringLiteral("counter.local"), QStringLiteral("http://counter.local/counter.php?i=1234567&c=7654321")},
      {QStringLiteral("127.0.0.1:8081"), QStringLiteral("http://127.0.0.1:8081/counter.php?i=1234567&c=7654321")},
      {QStringLiteral("https://127.0.0.1/hits/"), QStringLiteral("https://127.0.0.1/hits/counter.php?i=1234567&c=7654321")},
      {QStringLiteral("ftp://127.0.0.1"), QString()},
      {QStringLiteral("http://"), QString()},
      {QStringLiteral("127.0.0.1/x?y=1"), QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(CounterAddress(CounterSettings(c.host)), c.address) << c.host.toStdString();
}

TEST(CountUsage, OffWithoutHost) {
  EXPECT_EQ(CountUsage(Settings(), ClientSettings{}), -1);
}

TEST(CountUsage, PostsAnEmptyFormOnce) {
  ScriptedSite site([](const SeenRequest&) { return ScriptedReply{200, QStringLiteral("12"), {}}; });
  const QString hostAndPort = site.root().mid(QStringLiteral("http://").size());
  // Both spellings of one site must reach "/counter.php"; the trailing slash of the second must
  // not be doubled.
  for (const QString& host : {hostAndPort, site.root() + QStringLiteral("/")}) {
    EXPECT_EQ(CountUsage(CounterSettings(host), ClientSettings{}), 3) << host.toStdString();
  }
  const QVector<SeenRequest> requests = site.Requests();
  // Two calls, two requests: a repeated POST within a call would show here.
  ASSERT_EQ(requests.size(), 2);
  for (const SeenRequest& request : requests) {
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/counter.php"));
    EXPECT_EQ(request.query, QStringLiteral("i=1234567&c=7654321"));
    EXPECT_TRUE(request.body.isEmpty());
  }
}

TEST(CountUsage, FailuresAreMinusOne) {
  ScriptedSite broken([](const SeenRequest&) { return ScriptedReply{500, QStringLiteral("oops"), {}}; });
  EXPECT_EQ(CountUsage(CounterSettings(broken.root()), ClientSettings{}), -1);

  // A site that has gone away: nobody answers on its port.
  QString goneRoot;
  {
    const ScriptedSite gone([](const SeenRequest&) { return ScriptedReply{}; });
    // The address is copied out because the site is destroyed at the end of this block, before the
    // call below.
    goneRoot = gone.root();
  }
  EXPECT_EQ(CountUsage(CounterSettings(goneRoot), ClientSettings{}), -1);
}

}  // namespace
}  // namespace vantuo
