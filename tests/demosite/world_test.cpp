/*
 * Tests the parts beneath the demo site without any network: the accounts made from a seed, the
 * world's clock and random draws, and the decoding of forms, targets and cookies. Accounts and
 * draws must repeat exactly for an equal seed, because other tests and programs rebuild the same
 * accounts from the seed alone.
 */
#include "demosite/world.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "demosite/handler.h"

namespace vantuo::demo {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

bool SameAccount(const DemoAccount& a, const DemoAccount& b) {
  return a.email == b.email && a.password == b.password && a.uid == b.uid && a.name == b.name &&
         a.installedApps == b.installedApps;
}

TEST(DemoAccounts, TheSameSeedGivesTheSameAccounts) {
  const QVector<DemoAccount> first = MakeDemoAccounts(42, 8);
  const QVector<DemoAccount> second = MakeDemoAccounts(42, 8);
  ASSERT_EQ(first.size(), 8);
  ASSERT_EQ(second.size(), 8);
  for (int i = 0; i < first.size(); ++i) EXPECT_TRUE(SameAccount(first[i], second[i])) << i;
}

TEST(DemoAccounts, DifferentSeedsGiveDifferentPasswordsAndUids) {
  const QVector<DemoAccount> first = MakeDemoAccounts(1, 5);
  const QVector<DemoAccount> second = MakeDemoAccounts(2, 5);
  for (int i = 0; i < first.size(); ++i) {
    // E-mail addresses depend on the position only, so they match across seeds while passwords and
    // uids differ.
    EXPECT_EQ(first[i].email, second[i].email);
    EXPECT_NE(first[i].password, second[i].password) << i;
    EXPECT_NE(first[i].uid, second[i].uid) << i;
  }
}

TEST(DemoAccounts, ShapeOfEveryAccount) {
  const QVector<DemoAccount> accounts = MakeDemoAccounts(7, 30);
  QSet<QString> uids;
  for (int i = 0; i < accounts.size(); ++i) {
    const DemoAccount& account = accounts[i];
    EXPECT_EQ(account.email, QStringLiteral("demo%1@vantuo.demo").arg(i + 1));
    // Exactly one "+", and not in first place, so that each password exercises the site's unusual
    // form encoding.
    EXPECT_EQ(account.password.count(QLatin1Char('+')), 1) << account.password.toStdString();
    EXPECT_FALSE(account.password.startsWith(QLatin1Char('+')));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9]{7}$")).match(account.uid).hasMatch())
        << account.uid.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[\\x{4e00}-\\x{9fff}]{2,3}$")).match(account.name).hasMatch())
        << account.name.toStdString();
    uids.insert(account.uid);
  }
  // The set drops duplicates, so equal sizes mean that no two accounts share a uid.
  EXPECT_EQ(uids.size(), accounts.size());
  const QSet<int> all{apps::kParking, apps::kFriendTrading, apps::kHouse, apps::kBite};
  // The log-in and install tests rely on these two: the first account has every application and
  // the second has none.
  EXPECT_EQ(accounts[0].installedApps, all);
  EXPECT_TRUE(accounts[1].installedApps.isEmpty());
}

TEST(DemoAccounts, CountsOfZeroAndOne) {
  EXPECT_TRUE(MakeDemoAccounts(3, 0).isEmpty());
  EXPECT_EQ(MakeDemoAccounts(3, 1).size(), 1);
}

TEST(DemoWorldClock, FollowsTheRealClockUntilSet) {
  World world(DemoOptions{});
  const qint64 real = QDateTime::currentSecsSinceEpoch();
  // The two clocks are read one after the other, so a few seconds of difference are allowed.
  EXPECT_LE(std::abs(world.Now() - real), 5);
  // On a clock that was not set, Advance shifts it against the real time and it keeps running.
  world.Advance(600);
  EXPECT_LE(std::abs(world.Now() - (real + 600)), 5);
}

TEST(DemoWorldClock, AFixedClockMovesOnlyByAdvance) {
  World world(DemoOptions{});
  world.SetNow(1700000000);
  EXPECT_EQ(world.Now(), 1700000000);
  world.Advance(90);
  world.Advance(-30);
  // Negative steps are allowed: 1700000000 + 90 - 30 = 1700000060, with no real time added.
  EXPECT_EQ(world.Now(), 1700000060);
}

TEST(DemoWorldDraw, TheSameSeedDrawsTheSameNumbers) {
  World a(DemoOptions{9, 2, "utf-8"});
  World b(DemoOptions{9, 2, "utf-8"});
  World c(DemoOptions{10, 2, "utf-8"});
  QVector<quint32> fromA, fromB, fromC;
  for (int i = 0; i < 8; ++i) {
    fromA << a.Draw(1000);
    fromB << b.Draw(1000);
    fromC << c.Draw(1000);
  }
  EXPECT_EQ(fromA, fromB);
  EXPECT_NE(fromA, fromC);
  // An empty range gives 0 and must not end in a division by zero.
  EXPECT_EQ(a.Draw(0), 0u);
}

TEST(DemoFormDecoding, TheSiteFormEncoding) {
  struct Case {
    const char* text;
    Items expected;
  };
  // The rows fix the rules: a pair splits at its first "=", so "v=a=b=c" has the value "a=b=c"; a
  // name without "=" gets an empty value; empty pieces between "&" are skipped; and broken escapes
  // such as "%ZZ" stay as they are.
  const Case cases[] = {
      {"email=a@b.c&password=x", {{S("email"), S("a@b.c")}, {S("password"), S("x")}}},
      {"password=a+b", {{S("password"), S("a+b")}}},  // "+" travels unescaped and means itself
      {"p=a%2Bb%20c", {{S("p"), S("a+b c")}}},
      {"name=%E8%BD%A6%E4%BD%8D", {{S("name"), S("车位")}}},
      {"v=a=b=c", {{S("v"), S("a=b=c")}}},
      {"_=", {{S("_"), S("")}}},
      {"first_fee_parking", {{S("first_fee_parking"), S("")}}},
      {"&&a=1&", {{S("a"), S("1")}}},
      {"bad=%ZZ%", {{S("bad"), S("%ZZ%")}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeItems(QByteArray(c.text)), c.expected) << c.text;
}

TEST(DemoRequestView, SplitsTheTargetAtItsFirstQuestionMark) {
  struct Case {
    const char* target;
    const char* path;
    Items query;
  };
  // Later question marks belong to the query, so "url=match.php?x=1" stays whole. Without any
  // question mark the "&t=5" remains part of the path. Escapes are decoded in the path, while the
  // target is kept as received.
  const Case cases[] = {
      {"/app/app.php?aid=1040&t=7", "/app/app.php", {{S("aid"), S("1040")}, {S("t"), S("7")}}},
      {"/app/app.php?aid=1040&url=match.php?x=1",
       "/app/app.php",
       {{S("aid"), S("1040")}, {S("url"), S("match.php?x=1")}}},
      {"/!bite/index.php&t=5", "/!bite/index.php&t=5", {}},
      {"/%E8%BD%A6/", "/车/", {}},
      {"/", "/", {}},
  };
  for (const Case& c : cases) {
    const RequestView view = RequestView::Parse("GET", c.target, {}, {});
    EXPECT_EQ(view.target, S(c.target));
    EXPECT_EQ(view.path, S(c.path)) << c.target;
    EXPECT_EQ(view.query, c.query) << c.target;
  }
}

TEST(DemoRequestView, ReadsFormAndCookies) {
  // The name "a" stands in both the query and the body to show that the two are kept apart. The
  // uneven spaces around the cookie must not end up in its name or value.
  const RequestView view = RequestView::Parse("POST", "/x.php?a=1", "a=2&b=%E4%BD%A0+", "other=1; wt_sid=abc ;last=z");
  EXPECT_EQ(view.method, S("POST"));
  EXPECT_EQ(view.Query(S("a")), S("1"));
  EXPECT_EQ(view.Form(S("a")), S("2"));
  EXPECT_EQ(view.Form(S("b")), S("你+"));
  EXPECT_TRUE(view.HasForm(S("b")));
  EXPECT_FALSE(view.HasQuery(S("b")));
  EXPECT_EQ(view.Form(S("missing")), QString());
  EXPECT_EQ(view.Cookie(S("wt_sid")), S("abc"));
  EXPECT_EQ(view.Cookie(S("last")), S("z"));
}

}  // namespace
}  // namespace vantuo::demo
