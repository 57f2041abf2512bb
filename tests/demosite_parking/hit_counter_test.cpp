#include "demosite/hit_counter.h"
#include "support/test_client.h"

#include <gtest/gtest.h>

#include "demosite/demo_site.h"
#include "session/site_session.h"

namespace vantuo::demo {
namespace {

TEST(HitCounter, CountsEveryHitOfACounter) {
  DemoSite site(DemoOptions{1, 2, "utf-8"});
  ASSERT_TRUE(site.Start());
  HitCounterModule* counter = site.FindModule<HitCounterModule>();
  ASSERT_NE(counter, nullptr);
  const auto hits = [&site, counter](const char* i, const char* c) {
    return site.WithWorld([=](World&) { return counter->Hits(QLatin1String(i), QLatin1String(c)); });
  };
  // No session and no cookies: the way the program reports a run.
  SiteSession client(TestClient(site.root()));
  EXPECT_TRUE(client.PostForm(QStringLiteral("/counter.php?i=1234567&c=7654321"), {}).has_value());
  EXPECT_TRUE(client.PostForm(QStringLiteral("/counter.php?i=1234567&c=7654321"), {}).has_value());
  EXPECT_TRUE(client.PostForm(QStringLiteral("/counter.php?i=1111111&c=7654321"), {}).has_value());
  // Without both identifiers the counter answers and counts nothing.
  EXPECT_TRUE(client.PostForm(QStringLiteral("/counter.php?i=1234567"), {}).has_value());
  EXPECT_TRUE(client.PostForm(QStringLiteral("/counter.php"), {}).has_value());

  EXPECT_EQ(hits("1234567", "7654321"), 2);
  EXPECT_EQ(hits("1111111", "7654321"), 1);
  EXPECT_EQ(hits("7654321", "1234567"), 0);
  EXPECT_EQ(site.WithWorld([counter](World&) { return counter->Hits(); }), 3);
  const QVector<DemoRequest> requests = site.Requests();
  ASSERT_EQ(requests.size(), 5);
  EXPECT_EQ(requests[0].method, QStringLiteral("POST"));
  EXPECT_EQ(requests[0].target, QStringLiteral("/counter.php?i=1234567&c=7654321"));
  EXPECT_EQ(requests[0].body, QByteArray());
}

}  // namespace
}  // namespace vantuo::demo
