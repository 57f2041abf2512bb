#include "app/run_starters.h"
#include "demosite/demo_site.h"
#include "demosite/friends_game.h"
#include "demosite/garden_game.h"
#include "shell/tfr_main.h"
#include "run/saved_options.h"
#include "shell/check_list_box.h"
#include "support/echo_game.h"
#include "support/lamp_game.h"
#include "support/test_clock.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

// An upper limit for one wait, not a delay: qWaitFor returns as soon as its condition holds, so
// only a failing test spends the full ten seconds.
constexpr int kWaitMs = 10000;

// A window's surroundings on a demo site: the started site, a data folder
// whose account list holds the site's accounts, settings naming the
// site, a real clock for the runs' pauses and test time for the window's
// scheduler.
struct DemoWindowRig {
  explicit DemoWindowRig(const demo::DemoOptions& options) : site(options) {
    if (!site.Start() || !folder.isValid()) return;
    settings.Set(keys::kSiteRoot, site.root());
    AccountList list;
    for (const demo::DemoAccount& each : site.Accounts()) list.Append(each.email, each.password);
    ready = store.Save(list) == StorageResult::Done;
  }

  // A window on this folder and site whose runs play games.
  ShellServices Services(GameList games) {
    ShellServices services;
    services.settings = &settings;
    services.storage = StorageLocation::InFolder(folder.path(), settings);
    services.accounts = &store;
    services.startupOptionsFile = folder.filePath(QStringLiteral("startup.ini"));
    services.time = {&time.clock, nullptr, &time.second, &time.parking, &time.startup};
    services.trayAvailable = [] { return true; };
    services.discoverProxy = [] { return ProxySettings{}; };
    services.checkSite = [](const ClientSettings&) { return false; };
    services.games = games;
    services.makeRun = [this, games](RunKind kind, RunHost& host, HouseCycleState& cycle,
                                     WorkerPool& workers) -> std::unique_ptr<RunStarter> {
      return std::make_unique<GameRunStarter>(kind, games({cycle, &workers, nullptr}), host, clock, settings);
    };
    return services;
  }

  demo::DemoSite site;
  QTemporaryDir folder;
  Settings settings;
  AccountStore store{StorageLocation::InFolder(folder.path(), settings)};
  SystemClock clock;                // the runs' pauses
  testing::SchedulerTestTime time;  // the window's scheduler
  bool ready = false;
};

// The lamp game beside the built-in ones, as the user meets it: its captions
// at the end of both option lists with its default ticks, started from the
// window's buttons (its lines reach the pane of their cycle in their place of
// the turn), and its ticks saved to "config.db" and shown again by the next
// window.
TEST(WindowGameFrame, TheLampGameInTheListsTheButtonsAndTheSavedSettings) {
  DemoWindowRig rig(demo::DemoOptions{.seed = 5, .accountCount = 1});
  ASSERT_TRUE(rig.ready);
  const demo::DemoAccount account = rig.site.Accounts().front();  // a copy: Accounts() returns a temporary
  const auto services = [&rig] { return rig.Services(&testing::GamesWithLamp); };
  HouseCycleState listsCycle;
  const GameRegistry lists = testing::GamesWithLamp({listsCycle});
  auto window = std::make_unique<TfrMain>(services());
  const auto list = [&window](const char* name) { return window->findChild<CheckListBox*>(QString::fromLatin1(name)); };
  const auto captions = [&list](const char* name) {
    QStringList shown;
    for (int row = 0; row < list(name)->count(); ++row) shown << list(name)->item(row)->text();
    return shown;
  };
  const auto pane = [&window](const char* name) {
    return window->findChild<QTextEdit*>(QString::fromLatin1(name))->toPlainText();
  };
  ASSERT_EQ(captions("clbFn"), lists.OptionCaptions(RunKind::Parking));
  ASSERT_EQ(captions("clbHouseFn"), lists.OptionCaptions(RunKind::House));
  EXPECT_EQ(captions("clbFn").last(), testing::kLampLightCaption);  // after the built-in ones
  EXPECT_EQ(captions("clbHouseFn").last(), testing::kLampDimCaption);
  EXPECT_EQ(list("clbFn")->CheckedStates(), lists.DefaultTicks(RunKind::Parking));
  EXPECT_EQ(list("clbHouseFn")->CheckedStates(), lists.DefaultTicks(RunKind::House));
  const int work = *lists.OptionPosition(RunKind::House, QStringLiteral("house.work"));
  const int dim = *lists.OptionPosition(RunKind::House, testing::kLampDim);
  const int light = *lists.OptionPosition(RunKind::Parking, testing::kLampLight);
  list("clbHouseFn")->SetChecked(work, true);
  list("clbHouseFn")->SetChecked(dim, true);

  window->findChild<QPushButton*>(QStringLiteral("btnAuto"))->click();
  const QString lightLine = testing::LampLightLine(account.email);
  EXPECT_TRUE(QTest::qWaitFor([&] { return pane("reCarInfo").contains(lightLine); }, kWaitMs))
      << pane("reCarInfo").toStdString();
  window->findChild<QPushButton*>(QStringLiteral("btnHouseAuto"))->click();
  const QString dimLine = testing::LampDimLine(account.email);
  EXPECT_TRUE(QTest::qWaitFor([&] { return pane("reHouseInfo").contains(dimLine); }, kWaitMs))
      << pane("reHouseInfo").toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->findChild<QPushButton*>(QStringLiteral("btnHouseAuto"))->isEnabled(); },
                              kWaitMs));
  // Parking, then the lamp, then the log-out; moving house, then the lamp.
  const QStringList parkingLines = pane("reCarInfo").split(QLatin1Char('\n'));
  const QStringList houseLines = pane("reHouseInfo").split(QLatin1Char('\n'));
  const auto after = [](const QStringList& lines, const QString& line) {
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
      if (lines.at(i).endsWith(line)) return lines.at(i + 1).mid(10);  // without the stamp
    }
    return QString();
  };
  EXPECT_EQ(after(parkingLines, lightLine), QStringLiteral("退出成功")) << pane("reCarInfo").toStdString();
  EXPECT_EQ(after(houseLines, dimLine), QStringLiteral("退出成功")) << pane("reHouseInfo").toStdString();
  EXPECT_LT(houseLines.indexOf(QRegularExpression(QStringLiteral(".*结束换房.*"))),
            houseLines.indexOf(QRegularExpression(QStringLiteral(".*") + QRegularExpression::escape(dimLine))));

  window->findChild<QAction*>(QStringLiteral("mmSave"))->trigger();
  RunSettings saved = BlankRunSettings(lists);
  ASSERT_EQ(LoadRunSettings(StorageLocation::InFolder(rig.folder.path(), rig.settings), saved), StorageResult::Done);
  EXPECT_EQ(SectionBody(saved.parking).left(8), QStringLiteral("10000001"));  // the file's own order
  EXPECT_EQ(SectionBody(saved.house).left(15), QStringLiteral("101000000000001"));

  list("clbFn")->SetChecked(light, false);
  window->findChild<QAction*>(QStringLiteral("mmSave"))->trigger();
  window.reset();
  window = std::make_unique<TfrMain>(services());
  QVector<bool> parkingTicks = lists.DefaultTicks(RunKind::Parking);
  parkingTicks[light] = false;
  EXPECT_EQ(list("clbFn")->CheckedStates(), parkingTicks);
  EXPECT_TRUE(list("clbHouseFn")->CheckedStates().at(dim));
}

// "全部出售" sells the fruit store of each ticked account on the demo site
// and gives the button back.
TEST(WindowGameFrame, TheSellButtonSellsTheFruit) {
  DemoWindowRig rig(demo::DemoOptions{.seed = 6, .accountCount = 1});
  ASSERT_TRUE(rig.ready);
  const demo::DemoAccount account = rig.site.Accounts().front();
  rig.site.WithWorld([&](demo::World& world) {
    world.FindByUid(account.uid)->installedApps.insert(demo::apps::kHouse);
    auto* garden = rig.site.FindModule<demo::GardenGame>()->Garden(world, account.uid);
    garden->fruit = {{23, 12}};  // 30 元 a fruit
  });
  ShellServices services = rig.Services(&BuiltInGames);
  TfrMain window(std::move(services));

  auto* sell = window.findChild<QPushButton*>(QStringLiteral("btnSell"));
  auto* pane = window.findChild<QPlainTextEdit*>(QStringLiteral("moHavestInfo"));
  ASSERT_TRUE(sell->isEnabled());
  sell->click();
  const QString line = QLatin1Char('[') + account.email + QStringLiteral("]卖出12个，总计360元");
  EXPECT_TRUE(QTest::qWaitFor([&] { return pane->toPlainText().contains(line); }, kWaitMs)) << pane->toPlainText().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sell->isEnabled(); }, kWaitMs));
}

// "同意好友" accepts the main account's waiting requests and "添加好友"
// invites friends of friends on the demo site, each on a worker; both
// buttons come back.
TEST(WindowGameFrame, TheFriendsButtonsAcceptAndInvite) {
  DemoWindowRig rig(demo::DemoOptions{.seed = 7, .accountCount = 3});
  ASSERT_TRUE(rig.ready);
  demo::DemoSite& site = rig.site;
  const demo::DemoAccount account = site.Accounts().front();
  rig.settings.Set(keys::kMakerAccounts, account.email);  // shows "同意好友"
  ShellServices services = rig.Services(&BuiltInGames);
  TfrMain window(std::move(services));
  window.show();
  window.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(kManualPage);

  window.findChild<QComboBox*>(QStringLiteral("cbbUser"))->setCurrentIndex(0);  // fills the password
  auto* agree = window.findChild<QPushButton*>(QStringLiteral("BtnAgreefriend"));
  auto* invite = window.findChild<QPushButton*>(QStringLiteral("btnAddFriend"));
  auto* pane = window.findChild<QTextEdit*>(QStringLiteral("reCarInfo"));
  ASSERT_FALSE(agree->isHidden());
  ASSERT_TRUE(agree->isEnabled());
  agree->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return pane->toPlainText().count(QStringLiteral("加为好友")) == 3; }, 15000))
      << pane->toPlainText().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return agree->isEnabled(); }, kWaitMs));

  window.findChild<QLineEdit*>(QStringLiteral("edtAddFriend"))->setText(QStringLiteral("一起玩"));
  // One invitation a second: the first is enough to see.
  invite->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !invite->isEnabled(); }, kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return site.WithWorld([&site](demo::World&) { return !site.FindModule<demo::FriendsGame>()->invitations().isEmpty(); });
      },
      kWaitMs));
  const demo::RecordedInvitation first =
      site.WithWorld([&site](demo::World&) { return site.FindModule<demo::FriendsGame>()->invitations().front(); });
  EXPECT_EQ(first.fromUid, account.uid);
  EXPECT_EQ(first.content, QStringLiteral("+++一起玩"));
}

}  // namespace
}  // namespace vantuo

namespace vantuo {
namespace {

// "停止" (beside the start button, or in the tray menu) while each cycle's run sits in a long pause (the house run with a
// garden worker of its own): the stopped run logs its account out, writes
// "已停止" and gives its buttons back at once; the other run goes on until
// it is stopped in turn, and each cycle is armed again.
TEST(WindowStop, EachRunStopsAtItsPauseWithoutTheOther) {
  DemoWindowRig rig(demo::DemoOptions{.seed = 8, .accountCount = 1});
  ASSERT_TRUE(rig.ready);
  const demo::DemoAccount account = rig.site.Accounts().front();
  WorkerPool* pool = nullptr;

  ShellServices services = rig.Services(&BuiltInGames);
  services.makeRun = [&](RunKind kind, RunHost& host, HouseCycleState&,
                         WorkerPool& workers) -> std::unique_ptr<RunStarter> {
    pool = &workers;
    GameRegistry games;
    games.Register(testing::EchoGame([&workers](AccountPlay& play) {
      if (play.kind == RunKind::House) workers.Start([](RunContext& context) { context.Pause(600000); });
      play.context.Pause(600000);
    }));
    return std::make_unique<GameRunStarter>(kind, std::move(games), host, rig.clock, rig.settings);
  };
  TfrMain window(std::move(services));
  window.show();

  const auto pane = [&window](const char* name) {
    return window.findChild<QTextEdit*>(QString::fromLatin1(name))->toPlainText();
  };
  const auto button = [&window](const char* name) { return window.findChild<QPushButton*>(QString::fromLatin1(name)); };
  const QString echo = testing::EchoLine(account.email);
  ASSERT_FALSE(button("btnStop")->isEnabled());
  button("btnAuto")->click();
  button("btnHouseAuto")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane("reCarInfo").contains(echo) && pane("reHouseInfo").contains(echo); },
                              kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return pool->Active() == 1; }, kWaitMs));
  EXPECT_TRUE(button("btnStop")->isEnabled());
  EXPECT_FALSE(button("btnAuto")->isEnabled());

  struct Case {
    const char* stop;
    const char* start;
    const char* pane;
  };
  for (const Case& c : {Case{"btnStop", "btnAuto", "reCarInfo"}, Case{"btnHouseStop", "btnHouseAuto", "reHouseInfo"}}) {
    const bool house = QByteArray(c.stop) == "btnHouseStop";
    QElapsedTimer sinceClick;
    sinceClick.start();
    if (house) {  // from the tray menu
      QAction* item = window.TrayMenu()->findChild<QAction*>(QStringLiteral("pmStopHouse"));
      ASSERT_NE(item, nullptr);
      ASSERT_TRUE(item->isEnabled());
      item->trigger();
    } else {
      button(c.stop)->click();
    }
    EXPECT_FALSE(button(c.stop)->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return button(c.start)->isEnabled(); }, 2000)) << c.stop;
    EXPECT_LT(sinceClick.elapsed(), 2000);
    const QStringList lines = pane(c.pane).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3) << c.pane;
    EXPECT_TRUE(lines.at(lines.size() - 3).endsWith(QStringLiteral("退出成功"))) << pane(c.pane).toStdString();
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("已停止"))) << pane(c.pane).toStdString();
    EXPECT_EQ(button(c.start)->text(), QStringLiteral("结束自动"));  // the cycle goes on
    EXPECT_FALSE(button(c.stop)->isEnabled());
    if (!house) {
      EXPECT_TRUE(window.scheduler().HouseBusy());  // the other run is untouched
      EXPECT_FALSE(pane("reHouseInfo").contains(QStringLiteral("已停止")));
      EXPECT_EQ(pool->Active(), 1);
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return pool->Active() == 0; }, 2000));
      EXPECT_LT(sinceClick.elapsed(), 2000);
    }
  }
  EXPECT_FALSE(window.scheduler().ParkingBusy());
  EXPECT_FALSE(window.scheduler().HouseBusy());
}

}  // namespace
}  // namespace vantuo
