// Friends' garden workers at once against the demo site in this process, each
// friend's garden reply held back by the site: does the wall time of ten
// workers stay close to the wall time of one?
//
//   bench_garden_workers [runs] [delay-ms] [pause-scale]   (default 3, 100, 0)
//
// Each account has five friends, each garden with four ripe crops to steal (20
// steals, the demo site's daily limit) and
// two plots to water, and "偷果实" and "朋友家帮忙" are ticked. One phase starts
// one worker, the other ten at once (ten accounts), each on a fresh demo site.
// Reported per phase: wall time, garden requests the site received, and the
// process CPU (all threads, user + system, getrusage) per garden request; the
// demo site serves in this process, so its work is in that figure. The last
// line gives the medians and the ratio of the ten-worker wall time to the
// one-worker wall time; the peak RSS of the whole process is printed last.

#include <sys/resource.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demosite/demo_site.h"
#include "demosite/garden_game.h"
#include "games/garden/friend_gardens.h"
#include "games/garden/garden_module.h"
#include "games/house/house_state.h"
#include "platform/settings.h"
#include "run/clock.h"
#include "run/run_host.h"
#include "run/worker_pool.h"

namespace {

using namespace vantuo;

constexpr int kAccounts = 10;
constexpr int kFriendsEach = 5;
constexpr quint32 kSeed = 77;
constexpr qint64 kNow = 1'700'000'000;

double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Counts the lines; shows nothing.
class CountingHost final : public RunHost {
 public:
  void RemoveLastLogLine() override {}
  void RemoveRecentLogLines(const QString&) override {}
  void RunBegan(RunKind) override {}
  void ArmCycle(RunKind) override {}
  void RunEnded(RunKind) override {}
  std::atomic<int> lines{0};

 protected:
  void DeliverLog(const QString&, int, LogColor) override { ++lines; }
};

struct Phase {
  double wallMs = 0;
  double cpuMs = 0;
  qsizetype gardenRequests = 0;
  int lines = 0;
};

void ShapeWorld(demo::DemoSite& site, int delayMs) {
  site.WithWorld([delayMs, &site](demo::World& world) {
    demo::GardenGame& game = *site.FindModule<demo::GardenGame>();
    game.SetFriendGardenDelay(world, delayMs);
    for (int i = 0; i < kAccounts; ++i) {
      demo::DemoAccount& account = world.accounts()[i];
      account.installedApps.insert(demo::apps::kHouse);
      game.ClearGarden(world, account.uid);
      demo::DemoGarden* own = game.Garden(world, account.uid);
      own->friends.clear();
      for (int k = 0; k < kFriendsEach; ++k) {
        const QString uid = QString::number(94000000 + i * 100 + k);
        game.AddGardener(world, uid, QStringLiteral("园丁%1").arg(k));
        for (int n = 1; n <= 4; ++n) game.Plant(world, uid, n, 38, demo::CropStage::Ripe);
        for (int n = 8; n <= 9; ++n) {
          game.Plant(world, uid, n, 4, demo::CropStage::Growing);
          game.Garden(world, uid)->plots[n - 1].water = 2;
        }
        own->friends.append(uid);
      }
    }
  });
}

bool RunPhase(int workerCount, int delayMs, double pauseScale, Phase& phase) {
  demo::DemoSite site(demo::DemoOptions{.seed = kSeed, .accountCount = kAccounts});
  site.SetNow(kNow);
  if (!site.Start()) return false;
  ShapeWorld(site, delayMs);
  const QVector<demo::DemoAccount> accounts = site.Accounts();

  CountingHost host;
  RunOptions options;
  options.Of(RunKind::House).ticked = {garden_options::kSteal, garden_options::kHelpFriends};
  host.SetOptions(options);
  SystemClock clock;
  const Settings settings;
  ClientSettings client;
  client.siteRoot = site.root();
  client.connectTimeoutMs = 5000;
  client.readTimeoutMs = 30000;
  site.ClearRequests();

  const double cpuBefore = ProcessCpuMs();
  const auto start = std::chrono::steady_clock::now();
  {
    WorkerPool workers(host, clock, settings, pauseScale);
    for (int i = 0; i < workerCount; ++i) {
      const FriendGardenOrder order{accounts.at(i).email, accounts.at(i).password, true, true};
      StartFriendGardens(workers, client, order);
    }
    workers.WaitAll();
  }
  phase.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  phase.cpuMs = ProcessCpuMs() - cpuBefore;
  for (const demo::DemoRequest& request : site.Requests()) {
    if (request.target.startsWith(QLatin1String("/house/garden/"))) ++phase.gardenRequests;
  }
  phase.lines = host.lines;
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.at(values.size() / 2);
}

void Print(const char* name, const Phase& phase) {
  std::printf("%-11s wall %8.1f ms  garden requests %4lld  lines %4d  process CPU %7.1f ms (%.3f ms per garden request)\n",
              name, phase.wallMs, static_cast<long long>(phase.gardenRequests), phase.lines, phase.cpuMs,
              phase.gardenRequests > 0 ? phase.cpuMs / static_cast<double>(phase.gardenRequests) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int delayMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 100;
  const double pauseScale = argc > 3 ? std::max(0.0, std::atof(argv[3])) : 0.0;
  std::printf("friends' garden workers: %d friends each, friend garden reply delayed %d ms, pause scale %.2f\n",
              kFriendsEach, delayMs, pauseScale);

  std::vector<double> oneWall, tenWall, oneCpu, tenCpu;
  for (int run = 0; run < runs; ++run) {
    Phase one;
    Phase ten;
    if (!RunPhase(1, delayMs, pauseScale, one) || !RunPhase(kAccounts, delayMs, pauseScale, ten)) {
      std::fprintf(stderr, "the demo site could not start\n");
      return 1;
    }
    std::printf("run %d\n", run + 1);
    Print("1 worker", one);
    Print("10 workers", ten);
    oneWall.push_back(one.wallMs);
    tenWall.push_back(ten.wallMs);
    oneCpu.push_back(one.cpuMs / std::max<double>(1, static_cast<double>(one.gardenRequests)));
    tenCpu.push_back(ten.cpuMs / std::max<double>(1, static_cast<double>(ten.gardenRequests)));
  }
  const double ratio = Median(tenWall) / Median(oneWall);
  std::printf("median: 1 worker %.1f ms, 10 workers %.1f ms, ratio %.2f; CPU per garden request %.3f ms (1), %.3f ms (10)\n",
              Median(oneWall), Median(tenWall), ratio, Median(oneCpu), Median(tenCpu));
  std::printf("peak RSS %ld kB\n", PeakRssKb());
  return 0;
}
