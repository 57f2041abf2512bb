// The demo site's friend trading and racing teams, requested by hand: the
// pages carry what clients look for, and every post is checked on the site.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

#include "demosite/demo_site.h"
#include "demosite/team_game.h"
#include "demosite/trading_game.h"
#include "session/scraping.h"
#include "session/site_session.h"
#include "support/test_client.h"

namespace vantuo::demo {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kFree = QStringLiteral("73000001");
const QString kOwned = QStringLiteral("73000002");
const QString kStranger = QStringLiteral("73000003");

// Returns the number as text, so {"errno":3,...} gives "3". The comma ends the match, and a
// request that brought no reply gives "failed", which equals none of the expected codes.
QString Errno(const std::optional<QString>& reply) {
  return reply ? ExtractBetween(*reply, QStringLiteral("\"errno\":"), QStringLiteral(",")) : QStringLiteral("failed");
}

// A demo site of three accounts, account 0 logged in on session.
class SiteRig {
 public:
  explicit SiteRig(const QByteArray& charset = "utf-8") : site(DemoOptions{5, 3, charset}) {
    site.WithWorld([](World& world) {
      for (DemoAccount& account : world.accounts()) account.installedApps.insert(apps::kParking);
    });
    EXPECT_TRUE(site.Start());
    accounts = site.Accounts();
    session = std::make_unique<SiteSession>(TestClient(site.root()));
    EXPECT_TRUE(session->Login(accounts[0].email, accounts[0].password));
  }

  // Runs f on the trading module inside one WithWorld call and hands back its result. The plain
  // auto return type drops references, so a field that f returns, such as a token or a counter,
  // comes out as a copy and can be used after the call.
  template <class F>
  auto Trading(F&& f) {
    return site.WithWorld([&](World& world) { return f(*site.FindModule<TradingModule>(), world); });
  }
  // The same access for the team module.
  template <class F>
  auto Team(F&& f) {
    return site.WithWorld([&](World& world) { return f(*site.FindModule<TeamModule>(), world); });
  }

  // Declared before session, so it is destroyed after it: the client goes away while its site
  // still exists.
  DemoSite site;
  QVector<DemoAccount> accounts;
  std::unique_ptr<SiteSession> session;  // logged in as account 0
};

// Account 0 with kFree (nobody's) and kOwned (account 1's) as friends, much
// cash, nobody held; kStranger is no friend of it.
void TradingFriends(SiteRig& rig) {
  const QString own = rig.accounts[0].uid;
  const QString other = rig.accounts[1].uid;
  rig.Trading([&](TradingModule& trading, World& world) {
    // Holding with an empty owner sets a person free, which clears whatever the seed gave account
    // 0.
    for (const QString& held : trading.SlavesOf(own)) trading.Hold({}, held);
    for (const QString& uid : {kFree, kOwned, kStranger}) {
      SlavePerson person;
      person.uid = uid;
      person.name = S("某人");
      person.price = 200;
      // The order matters: the comfort dialog test expects "4" as the first choice. Type "1" is
      // left out so that a comfort of that type can be refused.
      person.comfortTypes = {QStringLiteral("4"), QStringLiteral("2")};
      trading.AddPerson(person);
    }
    // Buying kOwned therefore takes it from account 1, while kFree has no owner to lose it.
    trading.Hold(other, kOwned, S("旧名"));
    SlaveAccount* account = trading.Account(world, own);
    // Enough for several purchases at 200; the first one leaves 800.
    account->cash = 1000;
    account->friends = {kFree, kOwned};
  });
}

// Reads the token from the module instead of a page, so tests need no page request first. The home
// page test checks that the page shows this same token.
QString Verify(SiteRig& rig) {
  const QString own = rig.accounts[0].uid;
  return rig.Trading([&](TradingModule& trading, World& world) { return trading.Account(world, own)->verify; });
}

// Opens the buy dialog for uid and returns the token it issued.
QString OpenBuyDialog(SiteRig& rig, const QString& uid) {
  // The reply is dropped, because the token is read from the account afterwards. When the site
  // refuses the dialog, as for somebody who is no friend, there is no token to return.
  rig.session->PostForm(QStringLiteral("/slave/buy_dialog.php"),
                       {QStringLiteral("slaveuid=") + uid, QStringLiteral("verify=") + Verify(rig)}, BodyDecoding::Utf8);
  const QString own = rig.accounts[0].uid;
  return rig.Trading([&](TradingModule& trading, World& world) { return trading.Account(world, own)->dialogAcc; });
}

// Takes both tokens as arguments, acc from the buy dialog and verify from the account, so that a
// test can send either of them wrong.
std::optional<QString> Buy(SiteRig& rig, const QString& acc, const QString& uid, const QString& nick,
                           const QString& verify) {
  return rig.session->PostForm(QStringLiteral("/slave/buy.php"),
                              {QStringLiteral("acc=") + acc, QStringLiteral("slaveuid=") + uid,
                               QStringLiteral("nick=") + nick, QStringLiteral("verify=") + verify});
}

TEST(TradingSite, HomePageAndDialogsCarryTheMarkers) {
  SiteRig rig;
  TradingFriends(rig);
  // One held person makes the count on the page "1" and gives the first slave link a known uid. It
  // also allows the comfort dialog to be opened for kStranger.
  rig.Trading([&](TradingModule& trading, World&) { trading.Hold(rig.accounts[0].uid, kStranger, S("阿三")); });

  const QString home = rig.session->Get(QStringLiteral("/~slave/index.php")).value_or(QString());
  EXPECT_EQ(ExtractBetween(home, QStringLiteral("var g_verify = \""), QStringLiteral("\";")), Verify(rig));
  EXPECT_EQ(ExtractBetween(home, QStringLiteral("<strong class=\"dred\">"), QStringLiteral("</strong>")),
            QStringLiteral("1"));
  EXPECT_EQ(ExtractBetween(home, QStringLiteral("<strong><a href=\"/!slave/index.php?uid="), QStringLiteral("\"")),
            kStranger);

  const QString dialog =
      rig.session->Get(QStringLiteral("/slave/selslave_dialog.php?verify=") + Verify(rig), BodyDecoding::Utf8)
          .value_or(QString());
  // Both friends are offered, kOwned too although account 1 holds it. The held kStranger is no
  // friend and does not appear.
  EXPECT_EQ(dialog.count(QStringLiteral("<a href=\"javascript:parent.gotouser(")), 2);
  EXPECT_EQ(ExtractBetween(dialog, QStringLiteral("<a href=\"javascript:parent.gotouser("), QStringLiteral(")\"")),
            kFree);

  const QString comfort = rig.session
                              ->Get(QStringLiteral("/slave/comfort_dialog.php?slaveuid=%1&verify=%2")
                                       .arg(kStranger, Verify(rig)))
                              .value_or(QString());
  EXPECT_EQ(ExtractBetween(comfort, QStringLiteral("<input type=\"radio\" name=\"comforttype\" value=\""),
                           QStringLiteral("\"")),
            QStringLiteral("4"));
}

// Each check of a purchase refuses with its own errno and changes nothing;
// the purchase that passes them moves the slave, the cash and the price.
TEST(TradingSite, PurchasesAreCheckedOnTheSite) {
  // Each row changes one thing about a purchase that would otherwise pass. The before step shapes
  // the world after TradingFriends and ahead of the dialog; dialog says whether a token is
  // fetched, and rightAcc and rightVerify whether the proper tokens are sent. A nickname of one
  // blank counts as none, and it is demanded only for a person without an owner.
  const struct {
    const char* name;
    QString uid;
    std::function<void(SiteRig&)> before;
    bool dialog;
    bool rightAcc;
    bool rightVerify;
    QString nick;
    const char* errnoText;
  } cases[] = {
      {"no dialog", kFree, {}, false, false, true, S("名"), "3"},
      {"wrong token", kFree, {}, true, false, true, S("名"), "3"},
      {"wrong verify", kFree, {}, true, true, false, S("名"), "2"},
      {"no friend", kStranger, {}, true, true, true, S("名"), "3"},  // its dialog is refused: no token
      {"free friend without a nickname", kFree, {}, true, true, true, QStringLiteral(" "), "8"},
      {"not enough cash", kFree,
       [](SiteRig& rig) {
         // 10 in cash against a price of 200.
         rig.Trading([&](TradingModule& trading, World& world) { trading.Account(world, rig.accounts[0].uid)->cash = 10; });
       },
       true, true, true, S("名"), "7"},
      {"holds nine", kFree,
       [](SiteRig& rig) {
         rig.Trading([&](TradingModule& trading, World&) {
           // Fills account 0 up to the limit with new people, each under its own uid, so that the
           // next purchase would exceed it.
           for (int i = 0; i < TradingModule::kMostHeld; ++i) {
             SlavePerson person;
             person.uid = QStringLiteral("7400000%1").arg(i);
             trading.AddPerson(person);
             trading.Hold(rig.accounts[0].uid, person.uid);
           }
         });
       },
       true, true, true, S("名"), "6"},
      {"a free friend", kFree, {}, true, true, true, S("小弟"), "0"},
      {"someone's slave, no nickname needed", kOwned, {}, true, true, true, QString(), "0"},
  };
  for (const auto& c : cases) {
    // A new site for each row, so cash, owners and tokens from one row cannot reach the next.
    SiteRig rig;
    TradingFriends(rig);
    if (c.before) c.before(rig);
    // Opened after the before step, so the token belongs to the world as shaped for this row.
    const QString acc = c.dialog ? OpenBuyDialog(rig, c.uid) : QString();
    const QString verify = c.rightVerify ? Verify(rig) : QStringLiteral("0123");

    // A wrong token is the real one with "x" in front. Without a dialog only the "x" is sent, so
    // that row does not post an empty field.
    EXPECT_EQ(Errno(Buy(rig, c.rightAcc ? acc : QStringLiteral("x") + acc, c.uid, c.nick, verify)),
              QLatin1String(c.errnoText))
        << c.name;

    const bool bought = QLatin1String(c.errnoText) == QLatin1String("0");
    const QString own = rig.accounts[0].uid;
    // Reads the three values in one call, so they show the same state; the tuple holds copies that
    // outlive it.
    const auto [owner, cash, price] = rig.Trading([&](TradingModule& trading, World& world) {
      return std::tuple{trading.Person(c.uid)->ownerUid, trading.Account(world, own)->cash, trading.Person(c.uid)->price};
    });
    EXPECT_EQ(owner == own, bought) << c.name;
    if (bought) {
      // 1000 - 200 = 800: the buyer pays the price from before the purchase, which then rises from
      // 200 to 220.
      EXPECT_EQ(cash, 800) << c.name;
      EXPECT_EQ(price, 220) << c.name;
    }
  }
}

// A purchase is treated once, with the treatment its dialog called for.
TEST(TradingSite, TreatmentFollowsThePurchase) {
  SiteRig rig;
  TradingFriends(rig);
  // Read once and used for all posts here, since purchases and treatments do not use this token
  // up.
  const QString verify = Verify(rig);
  const auto treat = [&](const QString& uid, const char* paintype) {
    return Errno(rig.session->PostForm(QStringLiteral("/slave/pain1_submit.php"),
                                      {QStringLiteral("slaveuid=") + uid,
                                       QStringLiteral("paintype=") + QLatin1String(paintype),
                                       QStringLiteral("verify=") + verify}));
  };
  EXPECT_EQ(treat(kFree, "6"), QStringLiteral("9"));  // nothing bought yet
  ASSERT_EQ(Errno(Buy(rig, OpenBuyDialog(rig, kOwned), kOwned, QString(), verify)), QStringLiteral("0"));
  // Type 17 belongs to a person taken from another owner, type 6 to one who was free. The wrong
  // type is refused without using up the treatment, as the next line shows.
  EXPECT_EQ(treat(kOwned, "6"), QStringLiteral("9"));
  EXPECT_EQ(treat(kOwned, "17"), QStringLiteral("0"));
  // The treatment is spent, so the type that just worked is now refused.
  EXPECT_EQ(treat(kOwned, "17"), QStringLiteral("9"));
  // A new purchase brings a new treatment. The cash covers it: 1000 - 200 - 200 = 600.
  ASSERT_EQ(Errno(Buy(rig, OpenBuyDialog(rig, kFree), kFree, S("名"), verify)), QStringLiteral("0"));
  EXPECT_EQ(treat(kFree, "6"), QStringLiteral("0"));
}

TEST(TradingSite, ComfortsAreChecked) {
  SiteRig rig;
  TradingFriends(rig);
  // kStranger is held but is no friend, so the accepted comfort below shows that holding the
  // person is what counts.
  rig.Trading([&](TradingModule& trading, World&) { trading.Hold(rig.accounts[0].uid, kStranger); });
  const QString verify = Verify(rig);
  const auto comfort = [&](const QString& uid, const char* type) {
    return Errno(rig.session->PostForm(QStringLiteral("/slave/comfort1.php"),
                                      {QStringLiteral("slaveuid=") + uid,
                                       QStringLiteral("comforttype=") + QLatin1String(type),
                                       QStringLiteral("verify=") + verify}));
  };
  // Account 1 holds kOwned, so the type does not help. The next refusal has its own code: the
  // person is held, but type "1" is not among the comfortTypes.
  EXPECT_EQ(comfort(kOwned, "4"), QStringLiteral("10"));
  EXPECT_EQ(comfort(kStranger, "1"), QStringLiteral("11"));
  EXPECT_EQ(comfort(kStranger, "2"), QStringLiteral("0"));
  // Of the three requests only the accepted one is counted.
  EXPECT_EQ(rig.Trading([](TradingModule& trading, World&) { return trading.Person(kStranger)->comforts; }), 1);
}

// In a GBK world the dialogs are UTF-8 bytes declared as GBK: read by the
// declaration they are garbage, read as UTF-8 they are fine; the home page
// is GBK as declared.
TEST(TradingSite, DialogsSendUtf8WhateverTheWorldDeclares) {
  SiteRig rig("gbk");
  TradingFriends(rig);
  const QString path = QStringLiteral("/slave/selslave_dialog.php?verify=") + Verify(rig);
  EXPECT_TRUE(rig.session->Get(path, BodyDecoding::Utf8).value_or(QString()).contains(S("选择要购买的好友")));
  // The same address without a decoding argument follows the declared charset, which spoils the
  // Chinese text.
  EXPECT_FALSE(rig.session->Get(path).value_or(QString()).contains(S("选择要购买的好友")));
  const QString buyDialog = rig.session
                                ->PostForm(QStringLiteral("/slave/buy_dialog.php"),
                                          {QStringLiteral("slaveuid=") + kFree, QStringLiteral("verify=") + Verify(rig)},
                                          BodyDecoding::Utf8)
                                .value_or(QString());
  EXPECT_TRUE(buyDialog.contains(S("给他起个绰号")));
  // The two blanks are part of the marker; with one blank the text would no longer match.
  EXPECT_TRUE(buyDialog.contains(QStringLiteral("function  acc()")));
  EXPECT_TRUE(rig.session->Get(QStringLiteral("/~slave/index.php")).value_or(QString()).contains(S("朋友买卖")));
}

TEST(TradingSite, WithoutASessionPagesSendToTheFrontPageAndPostsAreRefused) {
  SiteRig rig;
  SiteSession anonymous(TestClient(rig.site.root()));
  EXPECT_TRUE(anonymous.Get(QStringLiteral("/~slave/index.php")).value_or(QString()).contains(S("<title>万拓网</title>")));
  EXPECT_EQ(Errno(anonymous.PostForm(QStringLiteral("/slave/buy.php"), {QStringLiteral("slaveuid=1")})),
            QStringLiteral("1"));
  EXPECT_EQ(Errno(anonymous.PostForm(QStringLiteral("/parking/teamoil.php"), {QStringLiteral("type=1")})),
            QStringLiteral("1"));
}

// --- Racing teams ---

const QString kMate = QStringLiteral("83000001");
const QString kRival = QStringLiteral("83000009");

// Account 0 captains team 11 with kMate and account 1; team 99 is kRival's.
// Match 501 (11 against 99), match 502 (11 alone).
void Teams(SiteRig& rig) {
  const QString own = rig.accounts[0].uid;
  const QString other = rig.accounts[1].uid;
  rig.Team([&](TeamModule& team, World&) {
    // Clears the teams and matches the seed made, so the counts in the tests depend only on what
    // is added here.
    team.RemoveAll();
    team.AddTeam({QStringLiteral("11"), S("我队"), own, {own, kMate, other}});
    team.AddTeam({QStringLiteral("99"), S("敌队"), kRival, {kRival}});
    RaceMatch match;
    match.matchuid = kRival;
    match.matchid = QStringLiteral("501");
    match.name = S("大赛");
    // The own team stands second, so a page or check that simply took the first team would pick
    // the rival's.
    match.teamids = {QStringLiteral("99"), QStringLiteral("11")};
    team.AddMatch(match);
    // The object is reused: matchuid and name carry over, and only the id and the teams change.
    match.matchid = QStringLiteral("502");
    match.teamids = {QStringLiteral("11")};
    team.AddMatch(match);
  });
}

// Each request for a match page issues a new token and outdates the earlier one for that match, so
// a test must post with the token it fetched last.
QString MatchVerify(SiteRig& rig, const QString& matchid) {
  const QString page =
      rig.session->Get(QStringLiteral("/app/app.php?aid=1040&url=match.php&matchuid=%1&matchid=%2").arg(kRival, matchid))
          .value_or(QString());
  return ExtractBetween(page, QStringLiteral("var g_verify = \""), QStringLiteral("\";"));
}

// The defaults describe a valid request for match 501; tests change one argument at a time. The
// team is fixed to 11.
std::optional<QString> Refuel(SiteRig& rig, const QString& verify, const QString& member, const char* type = "1",
                              const QString& matchid = QStringLiteral("501")) {
  return rig.session->PostForm(QStringLiteral("/parking/teamoil.php"),
                              {QStringLiteral("verify=") + verify, QStringLiteral("teamuid=") + member,
                               QStringLiteral("teamid=11"), QStringLiteral("type=") + QLatin1String(type),
                               QStringLiteral("matchuid=") + kRival, QStringLiteral("matchid=") + matchid});
}

TEST(TeamSite, PagesCarryTheMarkers) {
  SiteRig rig;
  Teams(rig);
  const QString team = rig.session->Get(QStringLiteral("/~parking/myteam.php")).value_or(QString());
  // Only the first link of this kind is read, and it names match 501 by its matchuid and matchid.
  EXPECT_EQ(ExtractBetween(team, S("title=\"我可以去加油\" ><a class=\"sl\" href=\"javascript:matchDetail("),
                           QStringLiteral(");\"")),
            kRival + QStringLiteral(", 501"));
  // One per match of the team, 501 and 502.
  EXPECT_EQ(team.count(S("class=\"sl\">退出比赛</a> <span class=\"cd\">┊</span> <a href=\"javascript:matchDetail(")), 2);

  const QString match =
      rig.session->Get(QStringLiteral("/app/app.php?aid=1040&url=match.php&matchuid=%1&matchid=501").arg(kRival))
          .value_or(QString());
  EXPECT_FALSE(ExtractBetween(match, QStringLiteral("var g_verify = \""), QStringLiteral("\";")).isEmpty());
  EXPECT_EQ(match.count(QStringLiteral("\"javascript:oil(")), 2);  // kMate and account 1, not itself nor the rival
  EXPECT_EQ(match.count(QStringLiteral("<div class=\"c3 mt5 ml15\" >")), 2);
  EXPECT_EQ(match.count(S("class=\"gg\">捣鬼</a>")), 4);
  EXPECT_EQ(ExtractBetween(match, QStringLiteral("\"javascript:teamBegin("), QStringLiteral(");\"")),
            rig.accounts[0].uid + QStringLiteral(", 11"));
}

TEST(TeamSite, RefuelsAreChecked) {
  SiteRig rig;
  Teams(rig);
  const QString stale = MatchVerify(rig, QStringLiteral("501"));
  const QString verify = MatchVerify(rig, QStringLiteral("501"));
  // Opening match 502 leaves the token of 501 valid, since verify still works below.
  const QString other502 = MatchVerify(rig, QStringLiteral("502"));
  EXPECT_EQ(Errno(Refuel(rig, stale, kMate)), QStringLiteral("2"));       // an older page's token
  EXPECT_EQ(Errno(Refuel(rig, other502, kMate)), QStringLiteral("2"));    // another match's token
  EXPECT_EQ(Errno(Refuel(rig, verify, kMate, "2")), QStringLiteral("8"));
  EXPECT_EQ(Errno(Refuel(rig, verify, rig.accounts[0].uid)), QStringLiteral("4"));  // itself
  // The rival is in no list of team 11, which gives the same code as refuelling oneself.
  EXPECT_EQ(Errno(Refuel(rig, verify, kRival)), QStringLiteral("4"));
  // The same token passes after several refusals, so a refused request does not use it up.
  EXPECT_EQ(Errno(Refuel(rig, verify, kMate)), QStringLiteral("0"));
  EXPECT_EQ(Errno(Refuel(rig, verify, kMate)), QStringLiteral("4"));  // once a match
  // One accepted refuel adds 40; the repeated one added nothing.
  EXPECT_EQ(rig.Team([](TeamModule& team, World&) { return team.Match(QStringLiteral("501"))->fuel.value(kMate); }), 40);
}

TEST(TeamSite, RaceStartsAreChecked) {
  SiteRig rig;
  Teams(rig);
  // The post carries no match id, so the token has to tell the site which match is meant: the
  // token of 502 brings the answer for a match with one team, that of 501 does not.
  const auto begin = [&](const QString& verify, const QString& teamuid, const char* teamid) {
    return Errno(rig.session->PostForm(QStringLiteral("/parking/teambegin.php"),
                                      {QStringLiteral("verify=") + verify, QStringLiteral("teamuid=") + teamuid,
                                       QStringLiteral("teamid=") + QLatin1String(teamid)}));
  };
  const QString own = rig.accounts[0].uid;
  EXPECT_EQ(begin(MatchVerify(rig, QStringLiteral("502")), own, "11"), QStringLiteral("7"));  // no rival yet
  const QString verify = MatchVerify(rig, QStringLiteral("501"));
  EXPECT_EQ(begin(QStringLiteral("0"), own, "11"), QStringLiteral("2"));
  // Code 5 covers both ways of not being entitled: the own uid with a team it does not captain,
  // and a member of team 11 who is not its captain.
  EXPECT_EQ(begin(verify, own, "99"), QStringLiteral("5"));
  EXPECT_EQ(begin(verify, kMate, "11"), QStringLiteral("5"));
  EXPECT_EQ(begin(verify, own, "11"), QStringLiteral("0"));
  // The earlier refusals left the race unstarted; now that it has started, a second start gets its
  // own code.
  EXPECT_EQ(begin(verify, own, "11"), QStringLiteral("6"));
  EXPECT_TRUE(rig.Team([](TeamModule& team, World&) { return team.Match(QStringLiteral("501"))->started; }));
}

}  // namespace
}  // namespace vantuo::demo
