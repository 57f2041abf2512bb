#include "demosite/demo_site.h"
#include "run/game_run.h"
#include "run/game_run_thread.h"
#include "run/worker_pool.h"
#include "support/echo_game.h"
#include "support/recording_host.h"
#include "support/test_client.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace vantuo {
namespace {

using testing::EchoGame;
using testing::EchoLine;
using testing::RecordingHost;
using testing::WithoutStamp;

// Stands before and after each account's lines, so two neighbouring accounts have two of these
// rows between them.
const QString kSeparator(38, QLatin1Char('*'));

// The demo site with two accounts, and the run options that tick both in
// either cycle.
class DemoFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::DemoOptions options;
    options.seed = 7;
    options.accountCount = 2;
    site = std::make_unique<demo::DemoSite>(options);
    ASSERT_TRUE(site->Start());
    for (const demo::DemoAccount& account : site->Accounts()) accounts.Append(account.email, account.password);
    RunOptions ticks;
    ticks.Of(RunKind::Parking).accounts = {true, true};
    ticks.Of(RunKind::House).accounts = {true, true};
    ticks.autoInstallApps = false;
    host.SetOptions(ticks);
  }

  ClientSettings Client() const { return TestClient(site->root()); }

  std::unique_ptr<demo::DemoSite> site;
  AccountList accounts;
  RecordingHost host;
  SystemClock clock;
  const Settings settings;
};

TEST_F(DemoFrame, ATestGameRunsInBothCyclesThroughTheRegistry) {
  GameRegistry games;
  games.Register(EchoGame());
  for (const RunKind kind : {RunKind::Parking, RunKind::House}) {
    // A new host for each kind keeps the lines and hooks of the first cycle out of the second
    // comparison.
    RecordingHost runHost;
    runHost.SetOptions(host.Options());
    RunContext context(runHost, clock, settings, 0.0);

    EXPECT_EQ(RunCycle(kind, context, Client(), games, accounts), RunOutcome::Finished);

    const int pane = PaneOf(kind);
    // Five lines per account in a fixed order, so ten for the two accounts. The comparison is
    // exact: an extra line from the cycle would fail it.
    QStringList expected;
    for (const QString& email : accounts.emails) {
      expected << kSeparator << QStringLiteral("登录成功:") + email << EchoLine(email) << QStringLiteral("退出成功")
               << kSeparator;
    }
    EXPECT_EQ(runHost.Texts(pane), expected) << RunKindName(kind).toStdString();
    const QString name = kind == RunKind::House ? QStringLiteral("House") : QStringLiteral("Parking");
    EXPECT_EQ(runHost.Hooks(), (QStringList{QStringLiteral("Begin%1Run").arg(name),
                                            QStringLiteral("Arm%1Cycle").arg(name),
                                            QStringLiteral("End%1Run").arg(name)}));
  }
}

// The run thread, once for every kind: the hooks on every path, the run's
// outcome, and a stop that cuts a pause short.
TEST_F(DemoFrame, RunThreadCallsTheHooksOnEveryPath) {
  // The arm hook comes only from a run that finishes, while the end hook comes on each path, even
  // after an exception. The echo line is written before the step runs, which is why a first turn
  // that throws or stops still leaves one. The second account is then not served, so the count
  // stays at 1 and not 2.
  const struct {
    const char* name;
    std::function<void(AccountPlay&)> step;
    QStringList hooks;
    int echoes;
  } cases[] = {
      {"finished", {}, {QStringLiteral("BeginHouseRun"), QStringLiteral("ArmHouseCycle"), QStringLiteral("EndHouseRun")}, 2},
      {"a step throws", [](AccountPlay&) { throw std::runtime_error("boom"); },
       {QStringLiteral("BeginHouseRun"), QStringLiteral("EndHouseRun")}, 1},
      {"stopped in a step", [](AccountPlay& play) { play.context.RequestStop(); },
       {QStringLiteral("BeginHouseRun"), QStringLiteral("EndHouseRun")}, 1},
  };
  for (const auto& c : cases) {
    RecordingHost runHost;
    runHost.SetOptions(host.Options());
    GameRegistry games;
    games.Register(EchoGame(c.step));
    GameRunThread thread(RunKind::House, games, runHost, clock, settings, 0.0);
    ASSERT_TRUE(thread.Start(Client(), accounts)) << c.name;
    // The hooks and lines are read only after the run thread has ended, so the checks see the
    // complete record.
    thread.Wait();
    EXPECT_EQ(runHost.Hooks(), c.hooks) << c.name;
    EXPECT_EQ(runHost.Texts(kHousePane).filter(QStringLiteral("回声:")).size(), c.echoes) << c.name;
  }
}

TEST_F(DemoFrame, AStopRequestCutsAPauseShort) {
  // Both values are shared with the run thread and are declared before it, so they outlive it. The
  // -1 means that the pause has not returned yet, since 0 would be a possible measurement.
  std::atomic<bool> pausing{false};
  std::atomic<qint64> pauseMs{-1};
  GameRegistry games;
  games.Register(EchoGame([&](AccountPlay& play) {
    pausing = true;
    const auto start = std::chrono::steady_clock::now();
    play.context.Pause(60'000);
    pauseMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }));
  // The scale of 1.0 makes the pause a real minute, so returning within 100 ms can only be the
  // work of the stop.
  GameRunThread thread(RunKind::Parking, games, host, clock, settings, 1.0);
  ASSERT_TRUE(thread.Start(Client(), accounts));
  while (!pausing) QThread::msleep(1);
  // Gives the run thread time to get from setting the flag into the pause itself. The lower bound
  // on pauseMs below shows that the pause was really waiting and did not return at once.
  QThread::msleep(20);
  const auto stopAt = std::chrono::steady_clock::now();
  thread.RequestStop();
  while (pauseMs < 0) QThread::msleep(1);
  const auto returnedAfter =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopAt).count();
  thread.Wait();
  EXPECT_LT(returnedAfter, 100);
  EXPECT_GE(pauseMs.load(), 20);
  // Stopped after the first account: the second is not served.
  EXPECT_EQ(host.Texts(kParkingPane).filter(QStringLiteral("登录成功:")).size(), 1);
}

// The frame's summary of a run, just before its end hook: the turns of the
// main pass, the failed log-ins, every request of the run's session, and the
// money its steps reported.
TEST_F(DemoFrame, TheSummaryCountsTurnsFailedLogInsRequestsAndMoney) {
  AccountList withWrongPassword = accounts;
  withWrongPassword.Append(accounts.emails.front(), QStringLiteral("wrong+password"));
  RunOptions ticks = host.Options();
  ticks.Of(RunKind::House).accounts = {true, true, true};
  struct Case {
    const char* name;
    bool stopInFirstTurn;
    RunSummary expected;
  };
  // Per account served: log-in, one page, log-out; a refused log-in is tried three times.
  const Case cases[] = {
      {"finished", false, {RunKind::House, RunOutcome::Finished, 3, 1, 3 + 3 + 3, 20, 0}},
      {"stopped", true, {RunKind::House, RunOutcome::Stopped, 1, 0, 3, 10, 0}},
  };
  for (const Case& c : cases) {
    RecordingHost runHost;
    runHost.SetOptions(ticks);
    GameRegistry games;
    games.Register(EchoGame([&c](AccountPlay& play) {
      play.session.Get(QStringLiteral("/home/"));
      play.tally->NoteGain(10);  // what a profit line notes
      if (c.stopInFirstTurn) play.context.RequestStop();
    }));
    RunContext context(runHost, clock, settings, 0.0);
    RunCycle(RunKind::House, context, Client(), games, withWrongPassword);

    const auto summaries = runHost.Summaries();
    ASSERT_EQ(summaries.size(), 1) << c.name;
    const RunSummary& summary = summaries.front().first;
    EXPECT_EQ(summary.kind, c.expected.kind) << c.name;
    EXPECT_EQ(summary.outcome, c.expected.outcome) << c.name;
    EXPECT_EQ(summary.accountsServed, c.expected.accountsServed) << c.name;
    EXPECT_EQ(summary.loginsFailed, c.expected.loginsFailed) << c.name;
    EXPECT_EQ(summary.requestsSent, c.expected.requestsSent) << c.name;
    EXPECT_EQ(summary.moneyGained, c.expected.moneyGained) << c.name;
    EXPECT_GE(summary.durationMs, 0) << c.name;
    EXPECT_EQ(summaries.front().second, runHost.Hooks().size() - 1) << c.name;  // before the end hook
  }
}

TEST(WorkerPool, StopEndsEveryWorkerAtItsPauseAndWaitAllWaitsForThem) {
  RecordingHost host;
  SystemClock clock;
  const Settings settings;
  WorkerPool pool(host, clock, settings, 1.0);
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.Start([&](RunContext& context) {
      ++started;
      context.Pause(60'000);
      // Without this delay WaitAll could return as soon as the pauses end and still pass. With it,
      // the checks on ended and on the pane hold only if WaitAll waits for the functions to
      // return.
      QThread::msleep(30);  // the worker's last line comes after the stop
      context.Log(QStringLiteral("结束"), kHarvestPane, kBlue);
      ++ended;
    }));
  }
  while (started < 3) QThread::msleep(1);
  // The loop above has seen all three workers start, and with real one-minute pauses none can have
  // finished yet.
  EXPECT_EQ(pool.Active(), 3);

  pool.RequestStop();
  pool.WaitAll();

  EXPECT_EQ(ended.load(), 3);
  EXPECT_EQ(pool.Active(), 0);
  EXPECT_EQ(host.Texts(kHarvestPane).size(), 3);
  // The pool takes new workers after a stop.
  ASSERT_TRUE(pool.Start([&](RunContext&) { ++ended; }));
  pool.WaitAll();
  EXPECT_EQ(ended.load(), 4);
}

TEST(WorkerPool, DestroyingThePoolStopsAndJoinsItsWorkers) {
  RecordingHost host;
  SystemClock clock;
  const Settings settings;
  // Lives outside the pool's scope, because the worker writes to it while the pool is being
  // destroyed.
  std::atomic<bool> ended{false};
  {
    WorkerPool pool(host, clock, settings, 1.0);
    // The test does not wait for the worker to reach its pause, so the stop may come before or
    // during it. In both cases the function has to run to its end before the destructor returns.
    ASSERT_TRUE(pool.Start([&](RunContext& context) {
      context.Pause(60'000);
      ended = true;
    }));
  }
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace vantuo
