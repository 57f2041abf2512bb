// The "run" command's cycles in this process, against the demo site: the
// scheduler on test timers for exact waits, or on the scaled timers of
// vantuo-cli for the real thing.

#include "cli/cycle_service.h"
#include "demosite/demo_site.h"
#include "demosite/house_game.h"
#include "history/history_store.h"
#include "run/saved_options.h"
#include "logs/log_file.h"
#include "schedule/scaled_scheduler_timer.h"
#include "session_http/test_site.h"
#include "support/test_client.h"
#include "support/test_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vantuo::cli {
namespace {

using testing::SchedulerTestTime;
using testing::TestClock;

const qint64 kDemoNow = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)).toSecsSinceEpoch();
const QString kLandlord = QStringLiteral("900001");

// Waits, with the event loop turning, until done() holds; false after a minute.
template <typename Done>
bool ProcessUntil(Done&& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 60'000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(200);
  }
  return true;
}

// A data folder with the demo site's accounts and saved run settings, the
// demo site with its clock fixed, and a log file in the folder.
class ServiceRig {
 public:
  explicit ServiceRig(int accounts) : site_(demo::DemoOptions{.seed = 5, .accountCount = accounts}) {
    site_.SetNow(kDemoNow);  // before the house world is drawn
    started_ = site_.Start();
    AccountList list;
    for (const demo::DemoAccount& account : site_.Accounts()) list.Append(account.email, account.password);
    AccountStore store(Location());
    saved_ = store.Save(list) == StorageResult::Done;
  }

  bool ready() const { return started_ && saved_; }
  StorageLocation Location() const { return StorageLocation::InFolder(data_.path(), settings); }
  QString DataFolder() const { return data_.path(); }
  demo::DemoSite& site() { return site_; }

  void SaveCycles(const QString& parking, bool parkingLoop, const QString& house, bool houseLoop) {
    HouseCycleState cycle;
    RunSettings run = BlankRunSettings(BuiltInGames({cycle}));
    ApplySectionBody(parking.leftJustified(20, QLatin1Char('0')) + (parkingLoop ? QStringLiteral("11") : QStringLiteral("01")),
                     run.parking);
    ApplySectionBody(house.leftJustified(20, QLatin1Char('0')) + (houseLoop ? QStringLiteral("11") : QStringLiteral("01")),
                     run.house);
    ASSERT_EQ(SaveRunSettings(Location(), run), StorageResult::Done);
  }

  // Every account lives in the landlord's house since minutes[i] minutes.
  void LiveAtTheLandlords(const QVector<int>& minutes) {
    auto* house = site_.FindModule<demo::HouseModule>();
    ASSERT_NE(house, nullptr);
    const QVector<demo::DemoAccount> accounts = site_.Accounts();  // not under the site's lock
    site_.WithWorld([&](demo::World& world) {
      house->AddPerson(world, kLandlord, QStringLiteral("房东"),
                       demo::DemoHouse{{demo::HouseRoom{QStringLiteral("1"), QStringLiteral("客房"), 9, 0}}, false, 20});
      for (qsizetype i = 0; i < minutes.size(); ++i) {
        house->LiveAt(world, accounts.at(i).uid, kLandlord, QStringLiteral("1"), minutes.at(i));
      }
    });
  }

  CycleServiceConfig Config(bool once = false) const {
    return {&BuiltInGames, data_.path(), TestClient(site_.root()), 0.0, once};
  }

  // What the console got; read once the runs have ended.
  QStringList Lines() {
    out.flush();
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // The lines of today's log file.
  QVector<LogFile::Line> LogLines() const {
    QFile file(QDir(data_.path()).filePath(QStringLiteral("logs/") + LogFile::FileName(QDate::currentDate())));
    QVector<LogFile::Line> lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      if (const auto parsed = LogFile::ParseLine(line)) lines.append(*parsed);
    }
    return lines;
  }

  Settings settings;
  SystemClock runClock;
  QString text;
  QTextStream out{&text};

 private:
  QTemporaryDir data_;
  demo::DemoSite site_;
  bool started_ = false;
  bool saved_ = false;
};

// A timer that notes when it was started and when it fired.
class NotingTimer final : public SchedulerTimer {
 public:
  explicit NotingTimer(SchedulerTimer& timer) : timer_(timer) {}
  void OnTimeout(std::function<void()> handler) override {
    timer_.OnTimeout([this, handler = std::move(handler)] {
      fires.push_back(Now());
      handler();
    });
  }
  void Start(qint64 intervalMs) override {
    starts.push_back({Now(), intervalMs});
    timer_.Start(intervalMs);
  }
  void Stop() override { timer_.Stop(); }
  bool IsActive() const override { return timer_.IsActive(); }

  static qint64 Now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::vector<std::pair<qint64, qint64>> starts;  // when (µs), interval (ms)
  std::vector<qint64> fires;                      // when (µs)

 private:
  SchedulerTimer& timer_;
};

// Every move is refused for want of a full hour, the shortest stay 20
// minutes: the next house run comes (60 − 20) × 60 + 1 ticks after the first
// one armed it, and the run after that waits the loop length.
TEST(CycleService, HouseCycleWaitsUntilTheShortestStayHasLivedAnHour) {
  ServiceRig rig(2);
  ASSERT_TRUE(rig.ready());
  rig.SaveCycles(QStringLiteral("1"), false, QStringLiteral("1"), true);
  rig.LiveAtTheLandlords({35, 20});
  ConsoleHost host(rig.out, LogFormat::Text);
  SchedulerTestTime time;
  CycleService service(host, time.clock, rig.runClock, rig.settings, rig.Config(), {time.second, time.parking, time.startup});
  Scheduler& scheduler = service.scheduler();

  ASSERT_TRUE(service.Prepare());
  service.Start();
  EXPECT_FALSE(scheduler.ParkingBusy());  // its loop box is not ticked
  ASSERT_TRUE(scheduler.HouseBusy());
  ASSERT_TRUE(ProcessUntil([&] { return !scheduler.HouseBusy(); }));
  EXPECT_EQ(scheduler.HouseCountdown(), (60 - 20) * 60 + 1);

  time.clock.Advance(2400 * 1000);
  EXPECT_FALSE(scheduler.HouseBusy());
  time.clock.Advance(1000);
  ASSERT_TRUE(scheduler.HouseBusy());
  ASSERT_TRUE(ProcessUntil([&] { return !scheduler.HouseBusy(); }));
  EXPECT_EQ(scheduler.HouseCountdown(), 3600 + 1);

  service.RequestStop();
  service.Close();
  const QStringList lines = rig.Lines();
  EXPECT_EQ(lines.filter(QStringLiteral("居住时间不满1小时不能换房")).size(), 4);
  EXPECT_TRUE(lines.filter(QStringLiteral("停车|")).isEmpty());
}

// The scaled timers of vantuo-cli: with a cycle scale of 0.0001 the one-hour
// parking cycle arms 3 600 000 ms, and the next run starts once 0.36 s have
// passed, not before.
TEST(CycleService, ScaledParkingHourPassesInAThirdOfASecond) {
  ServiceRig rig(2);
  ASSERT_TRUE(rig.ready());
  rig.SaveCycles(QStringLiteral("1"), true, QStringLiteral("1"), false);
  ConsoleHost host(rig.out, LogFormat::Text);
  ScaledSchedulerTimer scaledSecond(0.0001), scaledParking(0.0001), scaledStartup(1.0);
  NotingTimer parking(scaledParking);
  CycleService service(host, rig.runClock, rig.runClock, rig.settings, rig.Config(),
                       {scaledSecond, parking, scaledStartup});
  ASSERT_TRUE(service.Prepare());
  service.Start();
  ASSERT_TRUE(ProcessUntil([&] { return parking.starts.size() >= 2; }));
  service.RequestStop();
  service.Close();

  ASSERT_GE(parking.fires.size(), 1u);
  EXPECT_EQ(parking.starts.front().second, 3'600'000);
  const qint64 waitedUs = parking.fires.front() - parking.starts.front().first;
  EXPECT_GE(waitedUs, 360'000);
  EXPECT_LT(waitedUs, 10'000'000);  // generous: the machine may be busy
  EXPECT_EQ(parking.fires.size(), 1u);  // two runs: the second armed the next, which never came
  EXPECT_FALSE(rig.Lines().filter(QStringLiteral("停车| ")).isEmpty());
}

// The house cycle comes due while its run still waits for the usage counter
// (slow on purpose): the next run starts only once that run has ended.
TEST(CycleService, ACycleDueDuringItsRunStartsWhenTheRunHasEnded) {
  std::atomic<int> counted{0};
  ::vantuo::testing::TestSite counter([&counted](::vantuo::testing::TestSite&, httplib::Server& server) {
    server.Post("/counter.php", [&counted](const httplib::Request&, httplib::Response& response) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      ++counted;
      response.set_content("ok", "text/plain");
    });
  });
  ServiceRig rig(1);
  ASSERT_TRUE(rig.ready());
  rig.settings.Set(keys::kCounterHost, counter.Root());
  rig.settings.Set(keys::kCounterI, QStringLiteral("1"));
  rig.settings.Set(keys::kCounterC, QStringLiteral("2"));
  rig.SaveCycles(QStringLiteral("1"), false, QStringLiteral("001"), true);  // work only: the hour is the wait
  LogFile log(rig.DataFolder(), rig.settings, rig.runClock);
  ConsoleHost host(rig.out, LogFormat::Text, &log);
  ScaledSchedulerTimer scaledSecond(0.0001), scaledParking(0.0001), scaledStartup(1.0);
  NotingTimer second(scaledSecond);
  CycleService service(host, rig.runClock, rig.runClock, rig.settings, rig.Config(),
                       {second, scaledParking, scaledStartup});
  ASSERT_TRUE(service.Prepare());
  service.Start();
  ASSERT_TRUE(ProcessUntil([&] { return counted.load() >= 2; }));
  service.RequestStop();
  service.Close();
  log.Flush();

  // The run order in the file: every run's lines, its summary, then the next run.
  QStringList order;
  for (const LogFile::Line& line : rig.LogLines()) {
    if (line.tag == QStringLiteral("run")) order << QStringLiteral("summary");
    if (line.text.contains(QStringLiteral("登录成功:"))) order << QStringLiteral("login");
  }
  ASSERT_GE(order.size(), 4);
  EXPECT_EQ(order.mid(0, 4), (QStringList{QStringLiteral("login"), QStringLiteral("summary"), QStringLiteral("login"),
                                          QStringLiteral("summary")}));
}

// The site down at start for longer than notify/site_down_after_s: one
// site-unreachable notice however many checks fail, no run meanwhile, and one
// site-recovered when the check answers again; the runs then start.
TEST(CycleService, TheSiteDownForTheConfiguredTimeIsOneNoticeAndItsReturnAnother) {
  ServiceRig rig(2);
  ASSERT_TRUE(rig.ready());
  rig.SaveCycles(QStringLiteral("1"), true, QStringLiteral("1"), false);
  rig.settings.Set(keys::kNotifySiteDownAfterS, QStringLiteral("25"));
  const quint16 port = rig.site().port();
  rig.site().Stop();
  ConsoleHost host(rig.out, LogFormat::Text);
  SchedulerTestTime time;
  QVector<Notice> notices;
  CycleServiceConfig config = rig.Config();
  config.notify = [&notices](const Notice& notice) { notices.append(notice); };
  CycleService service(host, time.clock, rig.runClock, rig.settings, config, {time.second, time.parking, time.startup});
  Scheduler& scheduler = service.scheduler();
  ASSERT_TRUE(service.Prepare());
  service.Start();  // the first check fails at once
  time.clock.Advance(20 * 1000);  // two more, 20 s down: not yet
  EXPECT_TRUE(notices.isEmpty());
  time.clock.Advance(10 * 1000);  // 30 s down
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices.at(0).event, NoticeEvent::SiteUnreachable);
  time.clock.Advance(60 * 1000);
  EXPECT_EQ(notices.size(), 1);
  EXPECT_FALSE(scheduler.ParkingBusy());

  ASSERT_TRUE(rig.site().Start(port));
  time.clock.Advance(10 * 1000);
  ASSERT_EQ(notices.size(), 2);
  EXPECT_EQ(notices.at(1).event, NoticeEvent::SiteRecovered);
  EXPECT_TRUE(scheduler.ParkingBusy());
  ASSERT_TRUE(ProcessUntil([&] { return !scheduler.ParkingBusy(); }));
  EXPECT_EQ(notices.size(), 2);
  service.RequestStop();
  service.Close();
  EXPECT_EQ(rig.Lines().filter(QStringLiteral("网络链接不正常")).size(), 10);
}

// user.db deleted, or made unreadable, while the service runs: the next
// parking run reads it afresh, logs in no one and tells it once; the one
// after (still so) tells nothing more.
TEST(CycleService, AnAccountListGoneOrUnreadableMeansNoLogInAndOneNotice) {
  for (const bool deleted : {true, false}) {
    ServiceRig rig(2);
    ASSERT_TRUE(rig.ready());
    rig.SaveCycles(QStringLiteral("1"), true, QStringLiteral("1"), false);
    ConsoleHost host(rig.out, LogFormat::Text);
    SchedulerTestTime time;
    QVector<Notice> notices;
    CycleServiceConfig config = rig.Config();
    config.notify = [&notices](const Notice& notice) { notices.append(notice); };
    CycleService service(host, time.clock, rig.runClock, rig.settings, config, {time.second, time.parking, time.startup});
    Scheduler& scheduler = service.scheduler();
    ASSERT_TRUE(service.Prepare());
    service.Start();
    ASSERT_TRUE(ProcessUntil([&] { return !scheduler.ParkingBusy(); }));
    const qsizetype logIns = rig.Lines().filter(QStringLiteral("]登录成功:")).size();
    EXPECT_GE(logIns, 2);

    const QString path = rig.Location().PathOf(QStringLiteral("user.db"));
    if (deleted) {
      ASSERT_TRUE(QFile::remove(path));
    } else {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write("not a list at all");
    }
    for (int cycle = 0; cycle < 2; ++cycle) {
      time.clock.Advance(3600 * 1000 + 1000);
      ASSERT_TRUE(ProcessUntil([&] { return !scheduler.ParkingBusy(); }));
    }
    service.RequestStop();
    service.Close();
    EXPECT_EQ(rig.Lines().filter(QStringLiteral("]登录成功:")).size(), logIns) << deleted;
    ASSERT_EQ(notices.size(), 1) << deleted;
    EXPECT_EQ(notices.at(0).event, NoticeEvent::ListUnreadable);
    EXPECT_EQ(notices.at(0).reason, deleted ? QStringLiteral("user.db 已不存在，本次不登录任何帐户")
                                            : QStringLiteral("user.db 无法读取，本次不登录任何帐户"));
  }
}

// The parking cycle's due time is kept in the history: a start before it
// arms the cycle for what is left (no run at once), a start after it runs
// the cycle once at once.
TEST(CycleService, ARestartKeepsTheDueTimeOfTheParkingCycle) {
  ServiceRig rig(2);
  ASSERT_TRUE(rig.ready());
  rig.SaveCycles(QStringLiteral("1"), true, QStringLiteral("1"), false);
  HistoryStore history(rig.DataFolder());
  const auto start = [&](const QTime& at, const std::function<void(Scheduler&, TestClock&)>& check) {
    ConsoleHost host(rig.out, LogFormat::Text);
    SchedulerTestTime time{QDateTime(QDate(2024, 5, 1), at)};
    CycleServiceConfig config = rig.Config();
    config.keptDueTimes = &history;
    CycleService service(host, time.clock, rig.runClock, rig.settings, config, {time.second, time.parking, time.startup});
    ASSERT_TRUE(service.Prepare());
    service.Start();
    check(service.scheduler(), time.clock);
    service.RequestStop();
    service.Close();
  };
  start(QTime(10, 0, 0), [](Scheduler& scheduler, TestClock&) {
    ASSERT_TRUE(scheduler.ParkingBusy());  // the first start runs the cycle at once
    ASSERT_TRUE(ProcessUntil([&] { return !scheduler.ParkingBusy(); }));
  });
  start(QTime(10, 20, 0), [](Scheduler& scheduler, TestClock& clock) {
    EXPECT_FALSE(scheduler.ParkingBusy());  // due at 11:00: not yet
    EXPECT_NEAR(scheduler.ParkingCountdown(), 40 * 60, 2);
    clock.Advance(40 * 60 * 1000 - 2000);
    EXPECT_FALSE(scheduler.ParkingBusy());
    clock.Advance(3000);
    ASSERT_TRUE(scheduler.ParkingBusy());
    ASSERT_TRUE(ProcessUntil([&] { return !scheduler.ParkingBusy(); }));
  });
  start(QTime(16, 0, 0), [](Scheduler& scheduler, TestClock&) {
    EXPECT_TRUE(scheduler.ParkingBusy());  // fell due while stopped: once, at once
    ASSERT_TRUE(ProcessUntil([&] { return !scheduler.ParkingBusy(); }));
  });
}

}  // namespace
}  // namespace vantuo::cli
