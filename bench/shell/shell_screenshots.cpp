// Writes the main window on each of its pages, with a run's lines in the panes,
// to DIR/main-manual.png, DIR/main-auto.png and DIR/main-house.png. Run it on a
// real display or under Xvfb (see run.sh) so that the fonts are the system's.
//
//   shell_screenshots DIR                                 lines of a sample run
//   shell_screenshots DIR --site URL --data-dir DATA      a real parking run and
//       house run of the accounts in DATA against the site at URL (127.0.0.1)

#include "app/run_starters.h"
#include "shell/tfr_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using namespace vantuo;

struct Line {
  const char* text;
  int channel;
  LogColor color;
};

// What a parking run and a house run of two accounts write (names and sums
// are demo data).
const Line kRunLines[] = {
    {"[08:00:01]**************************************", kParkingPane, kBlue},
    {"[08:00:02]登录成功:zhang.san@example.com", kParkingPane, kBlue},
    {"[08:00:03]**********开始停车**********", kParkingPane, kBlue},
    {"[08:00:03]姓    名:张三", kParkingPane, kBlue},
    {"[08:00:03]我的现金:12580元", kParkingPane, kBlue},
    {"[08:00:05]宝马X5->李四 [盈利:360元]", kParkingPane, kBlue},
    {"[08:00:08]奥迪A4->王五 [盈利:215元]", kParkingPane, kBlue},
    {"[08:00:10]停车时间未满15分钟，不能更换车位！", kParkingPane, kRed},
    {"[08:00:11]**********停车结束**********", kParkingPane, kBlue},
    {"[08:00:12]退出成功", kParkingPane, kBlue},
    {"[08:00:13]**************************************", kParkingPane, kBlue},
    {"[08:00:14]登录失败:li.si@example.com", kParkingPane, kRed},
    {"[08:00:01]**************************************", kHousePane, kBlue},
    {"[08:00:02]登录成功:zhang.san@example.com", kHousePane, kBlue},
    {"[08:00:03]**********开始换房**********", kHousePane, kBlue},
    {"[08:00:05]**********结束换房**********", kHousePane, kBlue},
    {"[08:00:05]住    在:赵六", kHousePane, kBlue},
    {"[08:00:05]我的现金:12640元 [盈利:60元]", kHousePane, kBlue},
    {"[08:00:07]打工成功", kHousePane, kBlue},
    {"[08:00:09]居住时间不满1小时不能换房", kHousePane, kRed},
    {"[08:00:12]退出成功", kHousePane, kBlue},
    {"[08:00:08]王五的花园: 偷得草莓 3 个", kHarvestPane, kBlack},
    {"[08:00:09]李四的花园: 浇水 1 次", kHarvestPane, kBlack},
};

const char* const kPageFiles[] = {"main-manual.png", "main-auto.png", "main-house.png"};

}  // namespace

// Clicks both "自动执行" buttons and waits until both runs have armed their
// next cycle.
bool RunBothCycles(TfrMain& window) {
  window.findChild<QPushButton*>(QStringLiteral("btnAuto"))->click();
  window.findChild<QPushButton*>(QStringLiteral("btnHouseAuto"))->click();
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 300000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    const SchedulerView& view = window.scheduler().View();
    if (!window.scheduler().ParkingBusy() && !window.scheduler().HouseBusy() &&
        view.parkingButtonCaption == QStringLiteral("结束自动") && view.houseButtonCaption == QStringLiteral("结束自动")) {
      return true;
    }
  }
  return false;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setFont(SongFont(12));
  QStringList arguments = QCoreApplication::arguments();
  QString site;
  QString dataFolder;
  for (qsizetype i = 2; i + 1 < arguments.size(); i += 2) {
    if (arguments.at(i) == QStringLiteral("--site")) site = arguments.at(i + 1);
    if (arguments.at(i) == QStringLiteral("--data-dir")) dataFolder = arguments.at(i + 1);
  }
  if (arguments.size() < 2 || site.isEmpty() != dataFolder.isEmpty()) {
    std::fprintf(stderr, "usage: shell_screenshots DIR [--site URL --data-dir DATA]\n");
    return 2;
  }
  const QDir out(arguments.at(1));
  QTemporaryDir sampleData;
  if (!out.exists() || !sampleData.isValid()) return 1;
  const bool realRuns = !site.isEmpty();
  if (!realRuns) dataFolder = sampleData.path();

  Settings settings;
  if (realRuns) settings.Set(keys::kSiteRoot, site);
  const StorageLocation location = StorageLocation::InFolder(dataFolder, settings);
  AccountStore accounts(location);
  if (!realRuns) {
    AccountList list;
    list.Append(QStringLiteral("zhang.san@example.com"), QStringLiteral("demo-password-1"));
    list.Append(QStringLiteral("li.si@example.com"), QStringLiteral("demo-password-2"));
    list.Append(QStringLiteral("wang.wu@example.com"), QStringLiteral("demo-password-3"));
    if (accounts.Save(list) != StorageResult::Done) return 1;
  }

  SystemClock runClock;
  ShellServices services;
  services.settings = &settings;
  services.storage = location;
  services.accounts = &accounts;
  services.startupOptionsFile = QDir(dataFolder).filePath(QStringLiteral("startup.ini"));
  services.discoverProxy = [] { return ProxySettings{}; };
  services.checkSite = [](const ClientSettings&) { return true; };
  if (realRuns) {
    services.makeRun = [&](RunKind kind, RunHost& host, HouseCycleState& cycle,
                           WorkerPool& workers) -> std::unique_ptr<RunStarter> {
      return std::make_unique<GameRunStarter>(kind, BuiltInGames({cycle, &workers, nullptr}), host, runClock,
                                              settings);
    };
  }
  TfrMain window(std::move(services));
  window.show();

  if (realRuns) {
    if (!RunBothCycles(window)) {
      std::fprintf(stderr, "shell_screenshots: the runs did not end\n");
      return 1;
    }
  } else {
    for (const Line& line : kRunLines) window.runHost().AppendLog(QString::fromUtf8(line.text), line.channel, line.color);
    // Both cycles armed, as after an automatic run of each.
    window.runHost().RunBegan(RunKind::Parking);
    window.runHost().ArmCycle(RunKind::Parking);
    window.runHost().RunEnded(RunKind::Parking);
    window.runHost().RunBegan(RunKind::House);
    window.scheduler().houseCycle().MarkSynced();  // not the first run of the cycle: it waits the hours
    window.runHost().ArmCycle(RunKind::House);
    window.runHost().RunEnded(RunKind::House);
  }

  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  pages->setCurrentIndex(kManualPage);  // its controls are made when it is first shown
  window.findChild<QComboBox*>(QStringLiteral("cbbUser"))->setCurrentIndex(0);
  int page = 0;
  int status = 0;
  QTimer shooter;
  shooter.setInterval(1500);  // past a tick, so the countdowns show
  QObject::connect(&shooter, &QTimer::timeout, [&] {
    if (page > 0 && !window.grab().save(out.filePath(QString::fromLatin1(kPageFiles[page - 1])))) status = 1;
    if (page == 3) {
      QCoreApplication::exit(status);
      return;
    }
    pages->setCurrentIndex(page++);
  });
  shooter.start();
  return QApplication::exec();
}
