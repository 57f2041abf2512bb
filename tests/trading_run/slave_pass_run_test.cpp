// Friend trading inside parking runs against the demo site: the purchase
// limit, the whitelist, the repeat-offer stop, the treatments, the nickname,
// comforting, the form bodies byte for byte, and the faults a pass meets.

#include <gtest/gtest.h>

#include "games/parking/parking_module.h"
#include "games/trading/slave_buying.h"
#include "trading_run/trading_rig.h"
#include "support/option_names.h"

namespace vantuo {
namespace {

using namespace testing;
using demo::Fault;
namespace opt = testing::options;

const QString kA = QStringLiteral("71000001");
const QString kB = QStringLiteral("71000002");
const QString kC = QStringLiteral("71000003");
const QString kD = QStringLiteral("71000004");

// "我的奴隶" as the form encoding sends it.
const QByteArray kDefaultNick = "%E6%88%91%E7%9A%84%E5%A5%B4%E9%9A%B6";

QVector<NewFriend> FreeFriends(const QStringList& uids) {
  QVector<NewFriend> friends;
  for (const QString& uid : uids) friends.append({uid, QStringLiteral("好友") + uid.right(1)});
  return friends;
}

QVector<NewFriend> Slaves(int count) {
  QVector<NewFriend> slaves;
  for (int i = 0; i < count; ++i) slaves.append({QStringLiteral("7200000%1").arg(i), QStringLiteral("奴%1").arg(i)});
  return slaves;
}

// The friends bought, in the order of the purchases sent.
QStringList Purchases(const TradingRig& rig) {
  QStringList uids;
  for (const demo::DemoRequest& request : rig.RequestsTo(QStringLiteral("POST"), QStringLiteral("/slave/buy.php"))) {
    uids << demo::RequestView::Parse("POST", "/slave/buy.php", request.body, {}).Form(QStringLiteral("slaveuid"));
  }
  return uids;
}

QString BoughtLine(int count) { return QStringLiteral("购买%1个奴隶").arg(count); }

// Purchases stop at 9 minus the count the home page shows; without a count
// nothing is bought. Comforting goes on in every case.
TEST(SlavePassOnDemoSite, BuysUpToNineMinusTheCountHeld) {
  const struct {
    const char* name;
    int held;
    bool countShown;
    QStringList bought;
  } cases[] = {
      {"seven held", 7, true, {kA, kB}},
      {"nine held", 9, true, {}},
      {"count absent", 0, false, {}},
      {"none held", 0, true, {kA, kB, kC, kD}},
  };
  for (const auto& c : cases) {
    TradingRig rig;
    rig.OfferFriends(0, FreeFriends({kA, kB, kC, kD}));
    rig.HoldSlaves(0, Slaves(c.held));
    if (!c.countShown) rig.Trading([](demo::TradingModule& trading, demo::World&) { trading.HomeWithoutCountNext(1); });

    rig.Run(rig.Automatic({opt::kFriendTrading}));

    EXPECT_EQ(Purchases(rig), c.bought) << c.name;
    const QStringList body = c.bought.isEmpty() ? QStringList{} : QStringList{BoughtLine(c.bought.size())};
    EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), body)) << c.name;
    EXPECT_EQ(rig.Bodies(QStringLiteral("/slave/comfort1.php")).size(), c.held + c.bought.size()) << c.name;
    for (const QString& uid : c.bought) EXPECT_EQ(rig.Person(uid).ownerUid, rig.Uid(0)) << c.name;
  }
}

// Whitelist order wins over page order; whitelist-only buys nobody else but
// still comforts; without it the first friend offered is bought.
TEST(SlavePassOnDemoSite, WhitelistChoosesTheFriend) {
  const struct {
    const char* name;
    QStringList whitelist;
    bool whitelistOnly;
    QStringList bought;
  } cases[] = {
      {"whitelist order", {kB, kD}, false, {kB, kD, kA}},
      {"whitelist only", {kB, kD}, true, {kB, kD}},
      {"none whitelisted, whitelist only", {kC}, true, {}},
      {"none whitelisted", {kC}, false, {kA, kD, kB}},
  };
  for (const auto& c : cases) {
    TradingRig rig;
    rig.OfferFriends(0, FreeFriends({kA, kD, kB}));
    rig.HoldSlaves(0, Slaves(1));
    rig.SaveWhitelist(c.whitelist);
    QStringList options{opt::kFriendTrading};
    if (c.whitelistOnly) options << opt::kWhitelistOnly;

    rig.Run(rig.Automatic(options));

    EXPECT_EQ(Purchases(rig), c.bought) << c.name;
    EXPECT_EQ(rig.RequestsTo(QStringLiteral("POST"), QStringLiteral("/slave/buy_dialog.php")).size(), c.bought.size())
        << c.name;
    EXPECT_EQ(rig.Bodies(QStringLiteral("/slave/comfort1.php")).size(), 1 + c.bought.size()) << c.name;
  }
}

// A purchase the site refused (here: not enough cash) leaves the friend on
// offer: the pass takes that purchase back and stops buying.
TEST(SlavePassOnDemoSite, FriendOfferedAgainTakesThePurchaseBack) {
  const struct {
    const char* name;
    qint64 cash;
    QStringList sent;
    QStringList lines;
  } cases[] = {
      {"the first refused", 50, {kA}, {}},
      {"the second refused", 150, {kA, kB}, {BoughtLine(1)}},
  };
  for (const auto& c : cases) {
    TradingRig rig;
    rig.OfferFriends(0, FreeFriends({kA, kB, kC}));
    rig.SetCash(0, c.cash);

    rig.Run(rig.Automatic({opt::kFriendTrading}));

    EXPECT_EQ(Purchases(rig), c.sent) << c.name;
    EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), c.lines)) << c.name;
    EXPECT_EQ(rig.RequestsTo(QStringLiteral("GET"), QStringLiteral("/slave/selslave_dialog.php")).size(),
              c.sent.size() + 1)
        << c.name;
  }
}

// A free friend comes with the nickname prompt and gets treatment 6; one held
// by someone else gets 17. The site accepts each.
TEST(SlavePassOnDemoSite, TreatmentFollowsTheNicknamePrompt) {
  TradingRig rig;
  QVector<NewFriend> friends = FreeFriends({kA, kB});
  friends[1].ownerUid = rig.Uid(1);
  rig.OfferFriends(0, friends);
  const QString verify = rig.Verify(0);

  rig.Run(rig.Automatic({opt::kFriendTrading}));

  EXPECT_EQ(rig.Bodies(QStringLiteral("/slave/pain1_submit.php")),
            (QStringList{QStringLiteral("slaveuid=%1&paintype=6&verify=%2").arg(kA, verify),
                         QStringLiteral("slaveuid=%1&paintype=17&verify=%2").arg(kB, verify)}));
  EXPECT_EQ(rig.Person(kA).paintype, QStringLiteral("6"));
  EXPECT_EQ(rig.Person(kB).paintype, QStringLiteral("17"));
  EXPECT_EQ(rig.Person(kA).nickname, QStringLiteral("我的奴隶"));
  EXPECT_EQ(rig.Person(kB).nickname, QStringLiteral("旧绰号"));  // bought from its owner, its name stays
}

// Every request of a pass, byte for byte: the nickname trimmed and encoded,
// each buy with the token of its own dialog.
TEST(SlavePassOnDemoSite, EveryRequestOfAPassByteForByte) {
  TradingRig rig;
  rig.OfferFriends(0, FreeFriends({kA, kB}));
  rig.SetCash(0, 150);  // A is bought, B refused and offered again
  rig.HoldSlaves(0, {{kC, QStringLiteral("丙"), 100, {}, {QStringLiteral("4"), QStringLiteral("2")}}});
  const QString verify = rig.Verify(0);
  RunOptions options = rig.Automatic({opt::kFriendTrading});
  options.slaveNickname = QStringLiteral(" \t我的奴隶  ");

  rig.Run(options);

  const QStringList tokens = rig.IssuedTokens(0);
  ASSERT_EQ(tokens.size(), 2);
  const QString home = QStringLiteral("GET /~slave/index.php");
  const QString selection = QStringLiteral("GET /slave/selslave_dialog.php?verify=") + verify;
  QStringList expected = {home, selection};
  for (int purchase = 0; purchase < 2; ++purchase) {
    expected << QStringLiteral("POST /slave/buy_dialog.php") << QStringLiteral("POST /slave/buy.php")
             << QStringLiteral("POST /slave/pain1_submit.php") << selection;
  }
  // The home page lists the slave held before the one just bought.
  expected << home << QStringLiteral("GET /slave/comfort_dialog.php?slaveuid=%1&verify=%2").arg(kC, verify)
           << QStringLiteral("POST /slave/comfort1.php")
           << QStringLiteral("GET /slave/comfort_dialog.php?slaveuid=%1&verify=%2").arg(kA, verify)
           << QStringLiteral("POST /slave/comfort1.php");
  QStringList targets = rig.Targets();
  targets = targets.mid(targets.indexOf(home));
  targets.removeLast();  // the front page after the log-out
  targets.removeLast();  // the log-out
  EXPECT_EQ(targets, expected);

  const QString v = QStringLiteral("&verify=") + verify;
  EXPECT_EQ(rig.Bodies(QStringLiteral("/slave/buy_dialog.php")),
            (QStringList{QStringLiteral("slaveuid=") + kA + v, QStringLiteral("slaveuid=") + kB + v}));
  EXPECT_EQ(rig.Bodies(QStringLiteral("/slave/buy.php")),
            (QStringList{QStringLiteral("acc=%1&slaveuid=%2&nick=%3").arg(tokens[0], kA, QLatin1String(kDefaultNick)) + v,
                         QStringLiteral("acc=%1&slaveuid=%2&nick=%3").arg(tokens[1], kB, QLatin1String(kDefaultNick)) + v}));
  EXPECT_EQ(rig.Bodies(QStringLiteral("/slave/comfort1.php")),
            (QStringList{QStringLiteral("slaveuid=%1&comforttype=4").arg(kC) + v,
                         QStringLiteral("slaveuid=%1&comforttype=1").arg(kA) + v}));
  EXPECT_EQ(rig.Person(kA).nickname, QStringLiteral("我的奴隶"));
  EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), {BoughtLine(1)}));
  // A pause after each purchase counted or sent, one before each comfort.
  EXPECT_EQ(rig.pauses, (std::vector<int>{1000, 1000, 1000, 1000}));
}

// What the user typed arrives as typed: "&", "=" and "+" can neither add a
// field nor turn into a space.
TEST(SlavePassOnDemoSite, NicknameArrivesAsTyped) {
  const QString typed = QStringLiteral("A&verify=x+1 阿");
  TradingRig rig;
  rig.OfferFriends(0, FreeFriends({kA}));
  RunOptions options = rig.Automatic({opt::kFriendTrading});
  options.slaveNickname = typed;

  rig.Run(options);

  const QStringList bodies = rig.Bodies(QStringLiteral("/slave/buy.php"));
  ASSERT_EQ(bodies.size(), 1);
  EXPECT_TRUE(bodies[0].contains(QStringLiteral("&nick=A%26verify%3Dx%2B1%20%E9%98%BF&verify="))) << bodies[0].toStdString();
  EXPECT_EQ(rig.Person(kA).ownerUid, rig.Uid(0));
  EXPECT_EQ(rig.Person(kA).nickname, typed);
}

// Three held slaves: three dialogs and three comforts, each with the first
// choice of its own dialog, the site counting each.
TEST(SlavePassOnDemoSite, ComfortsEverySlaveWithItsOwnFirstChoice) {
  TradingRig rig;
  rig.OfferFriends(0, {});
  rig.HoldSlaves(0, {{kA, QStringLiteral("甲"), 100, {}, {QStringLiteral("3"), QStringLiteral("1")}},
                     {kB, QStringLiteral("乙"), 100, {}, {QStringLiteral("5"), QStringLiteral("2")}},
                     {kC, QStringLiteral("丙"), 100, {}, {QStringLiteral("2")}}});
  const QString v = QStringLiteral("&verify=") + rig.Verify(0);

  rig.Run(rig.Automatic({opt::kFriendTrading}));

  EXPECT_EQ(rig.RequestsTo(QStringLiteral("GET"), QStringLiteral("/slave/comfort_dialog.php")).size(), 3);
  EXPECT_EQ(rig.Bodies(QStringLiteral("/slave/comfort1.php")),
            (QStringList{QStringLiteral("slaveuid=%1&comforttype=3").arg(kA) + v,
                         QStringLiteral("slaveuid=%1&comforttype=5").arg(kB) + v,
                         QStringLiteral("slaveuid=%1&comforttype=2").arg(kC) + v}));
  for (const QString& uid : {kA, kB, kC}) EXPECT_EQ(rig.Person(uid).comforts, 1);
  EXPECT_EQ(rig.pauses, (std::vector<int>{1000, 1000, 1000}));
  EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), {}));
}

// In a GBK world the dialogs still come as UTF-8 bytes: read by their
// declaration, the nickname prompt would be missed and the treatment wrong.
TEST(SlavePassOnDemoSite, DialogsAreReadAsUtf8WhateverTheyDeclare) {
  TradingRig rig("gbk");
  rig.OfferFriends(0, FreeFriends({kA}));
  rig.HoldSlaves(0, {{kB, QStringLiteral("乙"), 100, {}, {QStringLiteral("2")}}});
  const QString verify = rig.Verify(0);

  rig.Run(rig.Automatic({opt::kFriendTrading}));

  EXPECT_EQ(rig.Bodies(QStringLiteral("/slave/pain1_submit.php")),
            (QStringList{QStringLiteral("slaveuid=%1&paintype=6&verify=%2").arg(kA, verify)}));
  EXPECT_EQ(rig.Person(kA).paintype, QStringLiteral("6"));
  EXPECT_EQ(rig.Person(kA).nickname, QStringLiteral("我的奴隶"));
  EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), {BoughtLine(1)}));
  EXPECT_EQ(rig.Person(kB).comforts, 1);
}

// A buy dialog without its script: the token computed last in the pass is
// sent (empty before the first), the site refuses it, the friend stays on
// offer and the pass stops buying.
TEST(SlavePassOnDemoSite, BuyDialogWithoutScriptSendsTheTokenComputedLast) {
  const struct {
    const char* name;
    QString withoutScript;
    QStringList purchases;
    int tokenOfSecond;  // index into the issued tokens; -1: none sent
    QStringList lines;
  } cases[] = {
      {"first dialog", kA, {kA}, -1, {}},
      {"second dialog", kB, {kA, kB}, 0, {BoughtLine(1)}},
  };
  for (const auto& c : cases) {
    TradingRig rig;
    rig.OfferFriends(0, FreeFriends({kA, kB}));
    rig.Trading([&c](demo::TradingModule& trading, demo::World&) { trading.BuyDialogWithoutScriptFor(c.withoutScript); });

    rig.Run(rig.Automatic({opt::kFriendTrading}));

    EXPECT_EQ(Purchases(rig), c.purchases) << c.name;
    const QStringList tokens = rig.IssuedTokens(0);
    const QStringList bodies = rig.Bodies(QStringLiteral("/slave/buy.php"));
    ASSERT_EQ(bodies.size(), c.purchases.size()) << c.name;
    const QString lastAcc = c.tokenOfSecond < 0 ? QString() : tokens.value(c.tokenOfSecond);
    EXPECT_TRUE(bodies.back().startsWith(QStringLiteral("acc=") + lastAcc + QStringLiteral("&slaveuid=")))
        << c.name << " " << bodies.back().toStdString();
    EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), c.lines)) << c.name;
    EXPECT_EQ(rig.Person(c.withoutScript).ownerUid, QString()) << c.name;
  }
}

// Bad input ends the pass silently; the turn goes on with its next step
// (refuelling) and the log-out.
TEST(SlavePassOnDemoSite, FaultsEndThePassAndTheTurnGoesOn) {
  const struct {
    const char* name;
    QString path;
    Fault fault;
    QStringList purchases;  // sent
    int comforts;           // sent
  } cases[] = {
      {"the purchase fails on the network: no treatment, no line, no comfort", QStringLiteral("/slave/buy.php"),
       Fault::ServerError, {kA}, 0},
      {"session dropped at the selection dialog: nothing offered, nothing held",
       QStringLiteral("/slave/selslave_dialog.php"), Fault::DropSession, {}, 0},
      {"home page unreadable: nothing bought, the comfort sent with an empty token",
       QStringLiteral("/~slave/index.php"), Fault::Unreadable, {}, 1},
  };
  for (const auto& c : cases) {
    TradingRig rig;
    rig.OfferFriends(0, FreeFriends({kA, kB}));
    rig.HoldSlaves(0, Slaves(1));
    rig.Team([](demo::TeamModule& team, demo::World&) { team.RemoveAll(); });
    rig.site.FailNext(c.path, 1, c.fault);

    rig.Run(rig.Automatic({opt::kFriendTrading, opt::kRefuel}));

    EXPECT_EQ(Purchases(rig), c.purchases) << c.name;
    EXPECT_TRUE(rig.Bodies(QStringLiteral("/slave/pain1_submit.php")).isEmpty()) << c.name;
    EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), {})) << c.name;
    EXPECT_EQ(rig.Bodies(QStringLiteral("/slave/comfort1.php")).size(), c.comforts) << c.name;
    EXPECT_EQ(rig.RequestsTo(QStringLiteral("GET"), QStringLiteral("/~parking/myteam.php")).size(), 1) << c.name;
    EXPECT_EQ(rig.RequestsTo(QStringLiteral("POST"), QStringLiteral("/login/logout.php")).size(), 1) << c.name;
  }
}

TEST(SlavePass, ChoosesWhitelistedFriendsFirst) {
  const QStringList offered = {kA, kD, kB};
  EXPECT_EQ(ChooseSlave(offered, {kB, kD}, false), kB);
  EXPECT_EQ(ChooseSlave(offered, {kC}, false), kA);
  EXPECT_EQ(ChooseSlave(offered, {kC}, true), QString());
  EXPECT_EQ(ChooseSlave({}, {}, false), QString());
}

TEST(SlavePass, PurchaseLimitOfAHomePage) {
  const struct {
    const char* page;
    int limit;
  } cases[] = {
      {"<strong class=\"dred\">7</strong>", 2},  {"<strong class=\"dred\">0</strong>", 9},
      {"<strong class=\"dred\">9</strong>", 0},  {"<strong class=\"dred\">12</strong>", -3},
      {"<strong class=\"dred\">x</strong>", 0},  {"<strong class=\"dred\"></strong>", 0},
      {"<strong class=\"dred\"> 7</strong>", 0}, {"no count", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PurchaseLimit(QString::fromUtf8(c.page)), c.limit) << c.page;
}

}  // namespace
}  // namespace vantuo
