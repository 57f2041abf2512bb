// The "统计" page: a prepared history shown as the status table and the two
// charts (series and points), the page in the main window (in the log area's
// place, refreshed when a run ends) and the notices as the tray's messages.

#include "shell/stats_page.h"
#include "shell/tfr_main.h"
#include "shell/tray_controller.h"
#include "support/test_clock.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace vantuo {
namespace {

// The part before the @ returns as the series name in the cash chart ("a", "b"), so these
// addresses and the names expected there have to change together.
const QString kA = QStringLiteral("a@x.cn");
const QString kB = QStringLiteral("b@x.cn");
const QString kC = QStringLiteral("c@x.cn");

// Noon of the local day `daysAgo` before today.
qint64 NoonOf(int daysAgo) {
  // Twelve hours after the start of the local day leaves room on both sides: the 60 to 300 seconds
  // that callers add can't move a turn into another day.
  return QDate::currentDate().addDays(-daysAgo).startOfDay().addSecs(12 * 3600).toSecsSinceEpoch();
}

// Without cash the turn is a failed log-in: loggedIn is false and both cash values stay empty.
// With cash 150 and gained 10 it is a finished turn that went from 140 to 150.
TurnRecord Turn(const QString& email, RunKind kind, qint64 at, std::optional<qint64> cash, qint64 gained) {
  TurnRecord turn;
  turn.kind = kind;
  turn.email = email;
  turn.startedAt = at - 20;
  turn.endedAt = at;
  turn.loggedIn = cash.has_value();
  // The cast gives both branches a common type; a bare number beside std::nullopt would not
  // compile.
  turn.cashBefore = cash ? std::optional<qint64>(*cash - gained) : std::nullopt;
  turn.cashAfter = cash;
  turn.gained = gained;
  turn.outcome = cash ? TurnOutcome::Done : TurnOutcome::LoginFailed;
  return turn;
}

// Gives every turn a run of its own, begun and ended at the turn's times, so the list should be in
// the order in which the history is to receive it.
void Record(HistoryStore& store, const QVector<TurnRecord>& turns) {
  for (const TurnRecord& turn : turns) {
    std::unique_ptr<RunRecording> recording = store.BeginRun(turn.kind, turn.startedAt);
    recording->Turn(turn);
    recording->End(RunOutcome::Finished, turn.endedAt);
  }
}

// A: five days of parking, cash 110..150, 10 a day. B: three days of house,
// cash 520..560, 20 a day, and a failed log-in today. C: nothing.
void Prepare(HistoryStore& store) {
  QVector<TurnRecord> turns;
  // Counting d down writes the oldest day first: d = 4 gives cash 110, d = 0 gives 150.
  for (int d = 4; d >= 0; --d) turns << Turn(kA, RunKind::Parking, NoonOf(d), 150 - 10 * d, 10);
  // One minute after A's turn of the same day, so the last three days hold gains of 10 + 20 = 30
  // together.
  for (int d = 2; d >= 0; --d) turns << Turn(kB, RunKind::House, NoonOf(d) + 60, 560 - 20 * d, 20);
  // The latest of B's turns, later than its successful one of the same day; it decides B's status
  // but carries no cash and no gain.
  turns << Turn(kB, RunKind::Parking, NoonOf(0) + 120, std::nullopt, 0);
  Record(store, turns);
}

QVector<qreal> Ys(const QLineSeries& series) {
  QVector<qreal> ys;
  for (const QPointF& point : series.points()) ys << point.y();
  return ys;
}

TEST(StatsPage, ShowsAPreparedHistory) {
  QTemporaryDir folder;
  HistoryStore store(folder.path());
  Prepare(store);
  StatsPage page;
  page.resize(560, 500);
  page.Show(LoadStatsView(store, {kA, kB, kC}, QDateTime::currentSecsSinceEpoch()));
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

  auto* table = page.findChild<QTableWidget*>(QStringLiteral("tblStats"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(0, 0)->text(), kA);
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("150"));
  EXPECT_TRUE(table->item(0, 1)->text().endsWith(QStringLiteral(" 成功")));
  EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("-"));
  EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("560"));
  EXPECT_EQ(table->item(1, 6)->text(), QStringLiteral("1"));
  EXPECT_TRUE(table->item(1, 1)->text().endsWith(QStringLiteral(" 登录失败")));
  EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("-"));

  QChart* cash = page.findChild<QChartView*>(QStringLiteral("chtCash"))->chart();
  ASSERT_EQ(cash->series().size(), 2);
  auto* a = qobject_cast<QLineSeries*>(cash->series().at(0));
  auto* b = qobject_cast<QLineSeries*>(cash->series().at(1));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name(), QStringLiteral("a"));
  EXPECT_EQ(Ys(*a), (QVector<qreal>{110, 120, 130, 140, 150}));
  EXPECT_EQ(b->name(), QStringLiteral("b"));
  EXPECT_EQ(Ys(*b), (QVector<qreal>{520, 540, 560}));
  EXPECT_EQ(a->points().back().x(), static_cast<qreal>(NoonOf(0)) * 1000);

  QChart* gains = page.findChild<QChartView*>(QStringLiteral("chtGains"))->chart();
  ASSERT_EQ(gains->series().size(), 1);
  auto* bars = qobject_cast<QBarSeries*>(gains->series().front());
  ASSERT_TRUE(bars && bars->count() == 1);
  const QBarSet& set = *bars->barSets().front();
  ASSERT_EQ(set.count(), 5);  // from the first day with history
  QVector<qreal> days;
  for (int i = 0; i < set.count(); ++i) days << set.at(i);
  EXPECT_EQ(days, (QVector<qreal>{10, 10, 30, 30, 30}));
  EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("lblNoHistory"))->isVisible());

  // Shown again with less: nothing of the last showing stays.
  page.Show(LoadStatsView(store, {kB}, QDateTime::currentSecsSinceEpoch()));
  EXPECT_EQ(table->rowCount(), 1);
  EXPECT_EQ(cash->series().size(), 1);
  EXPECT_EQ(gains->series().size(), 1);
}

// The labels of an axis from min to max in TickCount() steps.
QStringList Labels(const MoneyAxis& axis) {
  QStringList labels;
  for (int i = 0; i < axis.TickCount(); ++i) labels << QString::number(axis.min + i * axis.step);
  return labels;
}

TEST(StatsAxes, MoneyTicksAreWholeDistinctAndNeverNegativeForMoney) {
  const struct {
    qint64 low;
    qint64 high;
    QStringList labels;
  } cases[] = {
      {100, 100, {QStringLiteral("90"), QStringLiteral("95"), QStringLiteral("100"), QStringLiteral("105"),
                  QStringLiteral("110")}},  // one day of data
      {0, 0, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}},
      {0, 1, {QStringLiteral("0"), QStringLiteral("1")}},
      {3, 7, {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}},
      {7235, 19405, {QStringLiteral("5000"), QStringLiteral("10000"), QStringLiteral("15000"), QStringLiteral("20000")}},
      {-30, 20, {QStringLiteral("-40"), QStringLiteral("-20"), QStringLiteral("0"), QStringLiteral("20")}},
  };
  for (const auto& c : cases) EXPECT_EQ(Labels(MoneyAxisFor(c.low, c.high)), c.labels) << c.low << ".." << c.high;
}

TEST(StatsAxes, DayTicksFallOnMidnightsAndAreAtMostEight) {
  const QDate today(2027, 1, 4);
  const struct {
    int days;  // days with data, ending today
    int ticks;
    int step;
  } cases[] = {{1, 2, 1}, {7, 8, 1}, {8, 5, 2}, {14, 8, 2}};
  for (const auto& c : cases) {
    const DayAxis axis = DayAxisFor(today.addDays(1 - c.days), today);
    EXPECT_EQ(axis.TickCount(), c.ticks) << c.days;
    EXPECT_EQ(axis.step, c.step) << c.days;
    EXPECT_EQ(axis.end, today.addDays(1)) << c.days;
    EXPECT_LE(axis.start, today.addDays(1 - c.days)) << c.days;
    EXPECT_EQ(axis.start.daysTo(axis.end) % axis.step, 0) << c.days;
  }
}

TEST(StatsPage, AnEmptyHistorySaysSo) {
  QTemporaryDir folder;
  HistoryStore store(folder.path());
  StatsPage page;
  page.resize(560, 500);
  page.show();
  EXPECT_EQ(page.findChild<QChartView*>(), nullptr);  // nothing made before the first view
  page.Show(LoadStatsView(store, {kA}, QDateTime::currentSecsSinceEpoch()));
  auto* label = page.findChild<QLabel*>(QStringLiteral("lblNoHistory"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), QStringLiteral("暂无运行记录"));
  EXPECT_FALSE(page.findChild<QTabWidget*>(QStringLiteral("tabCharts"))->isVisible());
  EXPECT_EQ(page.findChild<QTableWidget*>(QStringLiteral("tblStats"))->rowCount(), 1);
}

class StatsWindowTest : public ::testing::Test {
 protected:
  TfrMain& Open() {
    AccountList accounts;
    for (const QString& email : {kA, kB, kC}) accounts.Append(email, QStringLiteral("pw-") + email);
    EXPECT_EQ(store.Save(accounts), StorageResult::Done);
    ShellServices services;
    services.settings = &settings;
    services.storage = StorageLocation::InFolder(folder.path(), settings);
    services.accounts = &store;
    services.history = &history;
    services.startupOptionsFile = folder.filePath(QStringLiteral("startup.ini"));
    services.time = {&time.clock, nullptr, &time.second, &time.parking, &time.startup};
    services.trayAvailable = [] { return true; };
    services.discoverProxy = [] { return ProxySettings{}; };
    services.checkSite = [](const ClientSettings&) { return false; };
    window.reset();  // the timers serve one window at a time
    window = std::make_unique<TfrMain>(std::move(services));
    return *window;
  }

  QTemporaryDir folder;
  Settings settings;
  AccountStore store{StorageLocation::InFolder(folder.path(), settings)};
  HistoryStore history{folder.path()};
  testing::SchedulerTestTime time;
  std::unique_ptr<TfrMain> window;  // first to go
};

TEST_F(StatsWindowTest, ThePageTakesTheLogAreaAndFollowsTheRunsEnds) {
  Prepare(history);
  TfrMain& main = Open();
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // Taken before the page is changed, to show that the charts fit into the log area without making
  // the window grow.
  const QSize size = main.size();
  auto* pages = main.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  ASSERT_EQ(pages->count(), 4);
  EXPECT_EQ(pages->tabText(3), QStringLiteral("统计"));

  pages->setCurrentIndex(3);
  auto* table = main.findChild<QTableWidget*>(QStringLiteral("tblStats"));
  EXPECT_TRUE(table->isVisible());
  EXPECT_FALSE(main.findChild<QWidget*>(QStringLiteral("reCarInfo"))->isVisible());
  EXPECT_EQ(main.size(), size);
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("-"));

  // C's first turn, then the end of its run: the shown page follows.
  Record(history, {Turn(kC, RunKind::Parking, NoonOf(0) + 300, 999, 9)});
  // Called on the test's own thread, and the table is read straight afterwards with no events
  // handled in between, so the refresh must be finished when RunEnded returns.
  main.runHost().RunBegan(RunKind::Parking);
  main.runHost().RunEnded(RunKind::Parking);
  EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("999"));

  pages->setCurrentIndex(1);
  EXPECT_TRUE(main.findChild<QWidget*>(QStringLiteral("reCarInfo"))->isVisible());
  EXPECT_EQ(main.size(), size);
}

TEST_F(StatsWindowTest, NoticesBecomeTheTraysMessages) {
  TfrMain& main = Open();
  auto* tray = main.findChild<TrayController*>();
  ASSERT_NE(tray, nullptr);
  const Notice notice{NoticeEvent::LoginFailures, kB, RunKind::Parking, 1'700'000'000,
                      QStringLiteral("连续3次登录失败")};
  std::thread run([this, &notice] { history.Deliver(notice); });
  // The join comes before any event is handled, so Deliver must return without waiting for the
  // window's thread; the tray's message then appears once the next line runs the event loop.
  run.join();
  QTRY_COMPARE_WITH_TIMEOUT(tray->MessagesShown(), 1, 5000);
  EXPECT_EQ(tray->LastMessage(), QStringLiteral("连续3次登录失败 [parking] b@x.cn"));

  window.reset();  // the window leaves the store's sinks before it goes
  // No check follows: the test passes when delivering to a store whose window is gone simply
  // returns. The tray pointer is no longer valid here.
  history.Deliver(notice);
}

}  // namespace
}  // namespace vantuo

