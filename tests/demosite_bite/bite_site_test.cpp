#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "demosite/bite_game.h"
#include "demosite/demo_site.h"
#include "session/page_script.h"
#include "session/scraping.h"
#include "session/site_session.h"
#include "support/test_client.h"

namespace vantuo::demo {
namespace {

constexpr qint64 kNow = 1700000000;
const QString kFriend = QStringLiteral("70000001");
const QString kOther = QStringLiteral("70000002");

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The ret of a post's answer; 1 when the answer is no such JSON.
int Ret(const std::optional<QString>& answer) {
  // 1 is none of the codes expected from the game (0 for success, negatives for refusals), so a
  // lost answer cannot pass for either.
  if (!answer) return 1;
  const QJsonObject object = QJsonDocument::fromJson(answer->toUtf8()).object();
  return object.contains(QStringLiteral("ret")) ? object.value(QStringLiteral("ret")).toInt() : 1;
}

// The demo site with the first account logged in (it has every application);
// its bite state as each test sets it, with two friends who are no account.
class BiteSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.SetNow(kNow);
    ASSERT_TRUE(site_.Start());
    me_ = site_.Accounts().front();
    session_ = std::make_unique<SiteSession>(TestClient(site_.root()));
    ASSERT_TRUE(session_->Login(me_.email, me_.password));
    Set(5, 3, {kFriend, kOther});
  }

  // f runs inside WithWorld and its result comes back by value, so a test holds a copy it can keep
  // after the call.
  template <typename F>
  auto Bite(F&& f) {
    return site_.WithWorld([&](World& world) { return f(world, *site_.FindModule<BiteModule>()); });
  }
  // Replaces the account's whole bite state, so the last two fields go back to empty and 0 and
  // nothing of an earlier Set remains in it. Both friends are registered as people first, even
  // when the lists do not name them.
  void Set(int level, int stamina, const QStringList& friends, const QStringList& requests = {}) {
    const QString uid = me_.uid;
    Bite([&](World& world, BiteModule& bite) {
      bite.AddPerson(world, kFriend, S("阿甲"));
      bite.AddPerson(world, kOther, S("阿乙"));
      *bite.Account(world, uid) = BiteAccountState{level, stamina, friends, requests, {}, 0};
    });
  }
  BiteAccountState State() {
    const QString uid = me_.uid;
    return Bite([&uid](World& world, BiteModule& bite) { return *bite.Account(world, uid); });
  }
  QString Home() { return session_->Get(QStringLiteral("/~bite/index.php")).value_or(QString()); }
  // The style page's token as the page computes it.
  QString StyleToken(const QString& target) {
    // Fetching the page has an effect on the site: it makes this page's token the valid one. A
    // token from an earlier call is then refused with -1, so a test has to use the newest.
    const QString page = session_->Get(QStringLiteral("/~bite/~style.php?touid=") + target).value_or(QString());
    return ComputeAccToken(page, QStringLiteral("if (g_be_rest_uid)")).token;
  }
  int BiteWith(const QString& acc, const QString& target, const QString& style = QStringLiteral("4"),
               const QString& position = QStringLiteral("5")) {
    return Ret(session_->PostForm(QStringLiteral("/~bite/~bite.php"),
                                  {QStringLiteral("acc=") + acc, QStringLiteral("touid=") + target,
                                   QStringLiteral("style=") + style, QStringLiteral("position=") + position}));
  }

  // Declared before session_, so the session is destroyed while the site still exists. The tests
  // reach accounts 0 to 2, hence three.
  DemoSite site_{DemoOptions{.seed = 5, .accountCount = 3}};
  DemoAccount me_;
  std::unique_ptr<SiteSession> session_;
};

TEST_F(BiteSiteTest, HomePageShowsWhatThePassReads) {
  Set(12, 3, {kFriend}, {kOther, QStringLiteral("0")});
  const QString home = Home();
  EXPECT_EQ(ExtractBetween(home, S("<a href=\"/home/?uid="), S("\"")), me_.uid);
  EXPECT_EQ(ExtractBetween(home, S("<span>级别：</span><em>"), S("</em>")), S("12"));
  EXPECT_TRUE(home.contains(S("<a href=\"javascript:disagree(") + kOther + S(");\"")));
  EXPECT_TRUE(home.contains(S("<a href=\"javascript:disagree(0);\"")));
  EXPECT_FALSE(home.contains(S("体力已耗尽")));
  EXPECT_FALSE(home.contains(S("的房间休息")));

  Set(12, 0, {kFriend});
  EXPECT_TRUE(Home().contains(S("<span>状态：</span><i class=\"cb1\" style=\"width:17em;\">体力已耗尽")));
}

TEST_F(BiteSiteTest, TheEntryShowsTheGameOnlyWhereItIsInstalled) {
  const QString entry = session_->Get(QStringLiteral("/!bite/index.php&t=7")).value_or(QString());
  EXPECT_TRUE(entry.contains(site_.root() + QStringLiteral("/!bite/index.php")));

  SiteSession second(TestClient(site_.root()));
  const DemoAccount without = site_.Accounts().at(1);
  ASSERT_TRUE(second.Login(without.email, without.password));
  const QString offer = second.Get(QStringLiteral("/!bite/index.php&t=7")).value_or(QString());
  EXPECT_FALSE(offer.contains(site_.root() + QStringLiteral("/!bite/index.php")));
  EXPECT_TRUE(offer.contains(S("/app/install.php?aid=1048")));
  // The game's pages send it to the offer as well.
  EXPECT_FALSE(second.Get(QStringLiteral("/~bite/~bitable.php")).value_or(QString()).contains(S("gotoUser(")));

  session_->Logout();
  EXPECT_EQ(Ret(session_->PostForm(QStringLiteral("/~bite/~bite.php"), {QStringLiteral("touid=") + kFriend})), 1);
  EXPECT_EQ(session_->FinalAddress(), site_.root() + QStringLiteral("/"));
}

TEST_F(BiteSiteTest, BitesNeedTheLatestTokenAValidChoiceAndAFriend) {
  // Two fetches in a row: the token from kOther's page replaces the one from kFriend's. The latest
  // is then accepted for a bite at kFriend, so a token is tied to the account and not to the
  // page's target.
  const QString first = StyleToken(kFriend);
  ASSERT_FALSE(first.isEmpty());
  const QString latest = StyleToken(kOther);
  EXPECT_EQ(latest, Bite([this](World&, BiteModule& bite) { return bite.TokenOf(me_.uid); }));
  EXPECT_EQ(BiteWith(first, kFriend), -1);   // an older page's token
  EXPECT_EQ(BiteWith(QString(), kFriend), -1);
  EXPECT_EQ(BiteWith(latest, QStringLiteral("99999999")), -2);
  EXPECT_EQ(BiteWith(latest, kFriend, QStringLiteral("9")), -6);
  EXPECT_EQ(BiteWith(latest, kFriend, QStringLiteral("1"), QString()), -6);
  // None of the five refused posts costs stamina. The accepted one takes it from 3 to 2 and is the
  // single bite recorded.
  EXPECT_EQ(State().stamina, 3);
  EXPECT_EQ(BiteWith(latest, kFriend), 0);
  EXPECT_EQ(State().stamina, 2);
  EXPECT_EQ(Bite([](World&, BiteModule& bite) { return bite.Bites(); }),
            (QVector<AcceptedBite>{{me_.uid, kFriend, QStringLiteral("4"), QStringLiteral("5")}}));
  // The style page now shows last time's position above the choices.
  const QString page = session_->Get(QStringLiteral("/~bite/~style.php?touid=") + kFriend).value_or(QString());
  EXPECT_LT(page.indexOf(S("<input type=radio name=position value=\"5\" disabled>")),
            page.indexOf(S("<input type=radio name=style value=")));
}

TEST_F(BiteSiteTest, BitesADayByLevelAndStamina) {
  // The daily limit steps up at level 10: level 9 allows one bite, level 10 two. Stamina 5 covers
  // every attempt, so the refusal must be -5 and not -4 for spent stamina.
  const struct {
    int level;
    int allowed;
  } cases[] = {{9, 1}, {10, 2}};
  for (const auto& c : cases) {
    Set(c.level, 5, {kFriend});
    site_.Advance(24 * 3600);  // a new day
    // One token serves the whole loop and the refused bite after it, so a bite does not use it up.
    const QString token = StyleToken(kFriend);
    for (int i = 0; i < c.allowed; ++i) EXPECT_EQ(BiteWith(token, kFriend), 0) << c.level;
    EXPECT_EQ(BiteWith(token, kFriend), -5) << c.level;
    const QString bitable = session_->Get(QStringLiteral("/~bite/~bitable.php")).value_or(QString());
    EXPECT_TRUE(bitable.contains(S("今天咬过%1次了").arg(c.allowed))) << c.level;
  }
  // Level 10 would allow a second bite today, but the first takes stamina from 1 to 0, so the
  // answer is -4.
  Set(10, 1, {kFriend, kOther});
  site_.Advance(24 * 3600);
  const QString token = StyleToken(kFriend);
  EXPECT_EQ(BiteWith(token, kFriend), 0);
  EXPECT_EQ(BiteWith(token, kOther), -4);  // stamina spent
}

TEST_F(BiteSiteTest, RestingInAFriendsRoomRestoresTheStamina) {
  Set(5, 0, {kFriend, kOther});
  const QString restable = session_->Get(QStringLiteral("/~bite/~restable.php")).value_or(QString());
  EXPECT_TRUE(restable.contains(S("gotoUser(") + kFriend + S(");\" class=\"sl\">阿甲</a>")));
  const QString page = session_->Get(QStringLiteral("/~bite/index.php?touid=") + kOther).value_or(QString());
  const AccToken token = ComputeAccToken(page, QStringLiteral("if (g_be_rest_uid)"));
  ASSERT_TRUE(token.found);
  const auto rest = [this](const QString& acc, const QString& host) {
    return Ret(session_->PostForm(QStringLiteral("/~bite/~rest.php"),
                                  {QStringLiteral("acc=") + acc, QStringLiteral("touid=") + host}));
  };
  // The good token is reused: an unknown host gives -2, and once a rest has begun even another
  // friend's room is refused with -3.
  EXPECT_EQ(rest(S("wrong"), kOther), -1);
  EXPECT_EQ(rest(token.token, QStringLiteral("99999999")), -2);
  EXPECT_EQ(rest(token.token, kOther), 0);
  EXPECT_EQ(rest(token.token, kFriend), -3);
  EXPECT_TRUE(Home().contains(S("阿乙</a>的房间休息")));
  EXPECT_FALSE(Home().contains(S("体力已耗尽")));

  // The rest is over at exactly kRestSeconds, and stamina is then full, not merely above 0.
  site_.Advance(BiteModule::kRestSeconds);
  EXPECT_FALSE(Home().contains(S("的房间休息")));
  EXPECT_EQ(State().stamina, BiteModule::kMaxStamina);
}

TEST_F(BiteSiteTest, ShieldsAndRequests) {
  const QString protectedUid = site_.Accounts().at(2).uid;
  const auto shield = [this](const QString& uid) {
    return Ret(session_->PostForm(QStringLiteral("/~bite/~shield.php"), {QStringLiteral("touid=") + uid, S("_=")}));
  };
  EXPECT_EQ(shield(me_.uid), -2);
  EXPECT_EQ(shield(QStringLiteral("99999999")), -1);
  EXPECT_EQ(shield(protectedUid), 0);
  EXPECT_EQ(Bite([&](World& world, BiteModule& bite) { return bite.ShieldOf(world, protectedUid); }), me_.uid);

  // Nobody else can bite it today; its protector can.
  const DemoAccount biter = site_.Accounts().at(1);
  site_.WithWorld([&](World& world) { world.FindByUid(biter.uid)->installedApps.insert(apps::kBite); });
  Bite([&](World& world, BiteModule& bite) { *bite.Account(world, biter.uid) = {5, 5, {protectedUid}, {}, {}, 0}; });
  SiteSession other(TestClient(site_.root()));
  ASSERT_TRUE(other.Login(biter.email, biter.password));
  const QString page = other.Get(QStringLiteral("/~bite/~style.php?touid=") + protectedUid).value_or(QString());
  const QString otherToken = ComputeAccToken(page, QStringLiteral("if (g_be_rest_uid)")).token;
  EXPECT_EQ(Ret(other.PostForm(QStringLiteral("/~bite/~bite.php"),
                               {QStringLiteral("acc=") + otherToken, QStringLiteral("touid=") + protectedUid,
                                S("style=1"), S("position=1")})),
            -7);
  Set(5, 5, {protectedUid});
  EXPECT_EQ(BiteWith(StyleToken(protectedUid), protectedUid), 0);

  Set(5, 5, {}, {kFriend, QStringLiteral("0")});
  const auto agree = [this](const QString& uid, const char* value) {
    return Ret(session_->PostForm(QStringLiteral("/~bite/~agree.php"),
                                  {QStringLiteral("touid=") + uid, S("agree=") + S(value)}));
  };
  EXPECT_EQ(agree(QStringLiteral("0"), "1"), -1);
  EXPECT_EQ(agree(kFriend, "0"), -2);
  EXPECT_EQ(agree(kFriend, "1"), 0);
  EXPECT_EQ(State().friends, QStringList{kFriend});
  EXPECT_EQ(State().requests, QStringList{QStringLiteral("0")});
}

TEST_F(BiteSiteTest, AReplyCutShortFails) {
  site_.FailNext(QStringLiteral("/~bite/~bitable.php"), 1, Fault::CutShort);
  EXPECT_FALSE(session_->Get(QStringLiteral("/~bite/~bitable.php")).has_value());
  EXPECT_TRUE(session_->Get(QStringLiteral("/~bite/~bitable.php")).has_value());
}

}  // namespace
}  // namespace vantuo::demo
