// A house run ("换住房" and "打工" ticked, AutoInstallApps on) over 30 demo
// accounts at pause scale 0, against the demo site in this process: wall
// time, requests sent, and the client's CPU time per request.
//
//   bench_house_run [runs]      (default 3; each run on a fresh demo site)
//
// Client CPU is the CPU time of the thread the run executes on (user +
// system, CLOCK_THREAD_CPUTIME_ID); the demo site serves from threads of its
// own, so their work is not in it. The demo clock stands still, so the world
// every run meets is the seed's: some accounts move, some are held back.
//
// The figures of each run are printed; the last line gives the medians.

#include <time.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demosite/demo_site.h"
#include "games/house/house_module.h"
#include "run/game_run.h"
#include "platform/settings.h"
#include "run/clock.h"
#include "run/house_cycle_state.h"
#include "run/run_context.h"
#include "run/run_host.h"

namespace {

using namespace vantuo;

constexpr int kAccounts = 30;
constexpr quint32 kSeed = 2024;
constexpr int kDefaultRuns = 3;
constexpr qint64 kNow = 1'700'000'000;

qint64 ThreadCpuNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Counts the lines; shows nothing.
class CountingHost final : public RunHost {
 public:
  void RemoveLastLogLine() override {}
  void RemoveRecentLogLines(const QString&) override {}
  void RunBegan(vantuo::RunKind) override {}
  void ArmCycle(vantuo::RunKind) override {}
  void RunEnded(vantuo::RunKind) override {}
  int lines = 0;

 protected:
  void DeliverLog(const QString&, int, LogColor) override { ++lines; }
};

struct Figures {
  double wallMs = 0;
  qsizetype requests = 0;
  double cpuMs = 0;
  int moves = 0;
  int lines = 0;
};

bool RunOnce(Figures& figures) {
  demo::DemoSite site(demo::DemoOptions{.seed = kSeed, .accountCount = kAccounts});
  site.SetNow(kNow);
  if (!site.Start()) return false;
  AccountList accounts;
  for (const demo::DemoAccount& account : site.Accounts()) accounts.Append(account.email, account.password);

  CountingHost host;
  RunOptions options;
  options.Of(RunKind::House).accounts = QVector<bool>(kAccounts, true);
  options.Of(RunKind::House).ticked = {house_options::kMoveHouse, house_options::kWork};
  options.autoInstallApps = true;
  host.SetOptions(options);
  SystemClock clock;
  const Settings settings;  // no counter host: the counter sends nothing
  RunContext context(host, clock, settings, 0.0);
  HouseCycleState cycle;
  cycle.StartCycle();
  GameRegistry games;
  games.Register(HouseModule(cycle));

  const auto wallStart = std::chrono::steady_clock::now();
  const qint64 cpuStart = ThreadCpuNanoseconds();
  ClientSettings client;
  client.siteRoot = site.root();
  client.connectTimeoutMs = 5000;
  client.readTimeoutMs = 10000;
  RunCycle(RunKind::House, context, client, games, accounts);
  const qint64 cpuEnd = ThreadCpuNanoseconds();
  const auto wallEnd = std::chrono::steady_clock::now();

  figures.wallMs = std::chrono::duration<double, std::milli>(wallEnd - wallStart).count();
  figures.cpuMs = static_cast<double>(cpuEnd - cpuStart) / 1e6;
  figures.lines = host.lines;
  for (const demo::DemoRequest& request : site.Requests()) {
    ++figures.requests;
    figures.moves += request.target == QLatin1String("/house/stayhouse.php") ? 1 : 0;
  }
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  std::vector<double> walls;
  std::vector<double> cpuPerRequest;
  for (int run = 1; run <= runs; ++run) {
    Figures figures;
    if (!RunOnce(figures)) {
      std::fprintf(stderr, "the demo site did not start\n");
      return 1;
    }
    const double perRequest = figures.requests > 0 ? figures.cpuMs / static_cast<double>(figures.requests) : 0;
    std::printf("run %d: accounts %d wall_ms %.1f requests %lld stay_requests %d lines %d client_cpu_ms %.1f "
                "cpu_per_request_ms %.3f\n",
                run, kAccounts, figures.wallMs, static_cast<long long>(figures.requests), figures.moves, figures.lines,
                figures.cpuMs, perRequest);
    walls.push_back(figures.wallMs);
    cpuPerRequest.push_back(perRequest);
  }
  std::printf("median: wall_ms %.1f cpu_per_request_ms %.3f\n", Median(walls), Median(cpuPerRequest));
  return 0;
}
