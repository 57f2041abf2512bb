// What the front ends read: each account's status as of a moment (the time
// windows of the gains taken at their edges), the turns newest first, and
// the series of the charts.

#include "history/history_fixture.h"
#include "history/history_queries.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using namespace testing;

const QString kA = QStringLiteral("a@x.cn");
const QString kB = QStringLiteral("b@x.cn");
const QString kC = QStringLiteral("never@x.cn");
constexpr qint64 kNow = 1'700'000'000;
constexpr qint64 kDay = kSecondsPerDay;

class HistoryReads : public ::testing::Test {
 protected:
  void SetUp() override {
    // A: house a week and a day ago (outside both windows), parking just
    // inside seven days, house a day ago to the second (outside 24 h),
    // parking just inside 24 h with a cash read, a failed house log-in last.
    history.Run(RunKind::House, {{kA, true, kNow - 8 * kDay, 100, 150, 50, RunKind::House}});
    // MakeTurn takes the kind from the shape, not from the run: parking is its default, so the
    // house runs name their kind twice.
    history.Run(RunKind::Parking, {{kA, true, kNow - 7 * kDay + 1, 150, 170, 20}});
    history.Run(RunKind::House, {{kA, true, kNow - kDay, 170, 200, 30, RunKind::House}});
    history.Run(RunKind::Parking, {{kA, true, kNow - kDay + 1, 200, 204, 4}, {kB, false, kNow - kDay + 2}});
    // No cash is read in these, so A's status must keep the 204 of the turn before.
    history.Run(RunKind::House, {{kA, false, kNow - 100, {}, {}, 0, RunKind::House}, {kB, false, kNow - 90, {}, {}, 0, RunKind::House}});
  }

  std::unique_ptr<HistoryConnection> Connect() {
    return history.store.Connect(HistoryConnection::Mode::ExistingOnly);
  }

  HistoryFolder history;
};

// Lists the accounts in reverse, so neither name order nor the order of recording could pass for
// list order.
TEST_F(HistoryReads, StatusOfEachListedAccountInListOrder) {
  const auto connection = Connect();
  ASSERT_NE(connection, nullptr);
  const std::optional<QVector<AccountStatus>> rows = ReadAccountStatus(connection->db(), {kC, kB, kA}, kNow);
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 3);

  // An account without turns still gets its row, with no cash, no last turn and 0 failures.
  const AccountStatus& never = rows->at(0);
  EXPECT_EQ(never.email, kC);
  EXPECT_FALSE(never.cash.has_value());
  EXPECT_FALSE(never.LastOf(RunKind::Parking).has_value());
  EXPECT_EQ(never.failedLogins, 0);

  const AccountStatus& b = rows->at(1);
  // One failed parking log-in and one failed house log-in: the count runs across kinds.
  EXPECT_EQ(b.failedLogins, 2);
  EXPECT_FALSE(b.cash.has_value());
  ASSERT_TRUE(b.LastOf(RunKind::House).has_value());
  EXPECT_EQ(b.LastOf(RunKind::House)->outcome, QStringLiteral("login-failed"));

  const AccountStatus& a = rows->at(2);
  EXPECT_EQ(a.cash, 204);
  // The window leaves out its older edge: the 30 gained at exactly kNow - kDay is outside, the 4
  // one second later inside.
  EXPECT_EQ(a.gain24h, 4);
  EXPECT_EQ(a.gain7d, 4 + 30 + 20);
  EXPECT_EQ(a.failedLogins, 1);
  ASSERT_TRUE(a.LastOf(RunKind::Parking).has_value());
  EXPECT_EQ(a.LastOf(RunKind::Parking)->at, kNow - kDay + 1);
  EXPECT_EQ(a.LastOf(RunKind::Parking)->outcome, QStringLiteral("ok"));
  ASSERT_TRUE(a.LastOf(RunKind::House).has_value());
  EXPECT_EQ(a.LastOf(RunKind::House)->at, kNow - 100);
  EXPECT_EQ(a.LastOf(RunKind::House)->outcome, QStringLiteral("login-failed"));
}

TEST_F(HistoryReads, TurnsNewestFirstWithinTheDaysAndOfOneAccount) {
  const auto connection = Connect();
  // Renders a row as account, kind and seconds relative to kNow, so -86400 is exactly one day ago.
  // An empty email asks for all accounts.
  const auto read = [&connection](qint64 since, const QString& email) {
    QStringList turns;
    EXPECT_TRUE(ReadTurns(connection->db(), since, email, [&turns](const TurnRow& row) {
      turns << QStringLiteral("%1 %2 %3").arg(row.email, row.kind).arg(row.endedAt - kNow);
    }));
    return turns;
  };
  // Here since includes its edge: the turn at -86400 is listed, though the 24-hour gain above
  // leaves it out.
  EXPECT_EQ(read(kNow - kDay, QString()),
            (QStringList{QStringLiteral("b@x.cn house -90"), QStringLiteral("a@x.cn house -100"),
                         QStringLiteral("b@x.cn parking -86398"), QStringLiteral("a@x.cn parking -86399"),
                         QStringLiteral("a@x.cn house -86400")}));
  EXPECT_EQ(read(0, kA).size(), 5);
  EXPECT_EQ(read(kNow - 2 * kDay, kB),
            (QStringList{QStringLiteral("b@x.cn house -90"), QStringLiteral("b@x.cn parking -86398")}));
  EXPECT_TRUE(read(0, kC).isEmpty());
  // The email is matched as plain text; read as SQL, its OR would bring back every turn.
  EXPECT_TRUE(read(0, QStringLiteral("' OR 1=1 --")).isEmpty());
}

TEST_F(HistoryReads, CashSeriesAndDailyGains) {
  const auto connection = Connect();
  const QVector<CashPoint> cash = ReadCashSeries(connection->db(), kA, 0);
  QVector<qint64> values;
  for (const CashPoint& point : cash) values << point.cash;
  // A's failed log-in read no cash and adds no point, so five turns give four values.
  EXPECT_EQ(values, (QVector<qint64>{150, 170, 200, 204}));
  EXPECT_TRUE(ReadCashSeries(connection->db(), kB, 0).isEmpty());

  qint64 total = 0;
  // How the turns fall into days is left open; the sum over all days must be 104.
  for (const DayGain& day : ReadDailyGains(connection->db(), 0)) {
    EXPECT_TRUE(day.day.isValid());
    total += day.gained;
  }
  EXPECT_EQ(total, 50 + 20 + 30 + 4);
  // Takes in the two failed log-ins alone: a day with turns but no gain is still a row, with 0.
  const QVector<DayGain> lastDay = ReadDailyGains(connection->db(), kNow - 200);
  EXPECT_TRUE(lastDay.size() == 1 && lastDay.front().gained == 0);
}

}  // namespace
}  // namespace vantuo

namespace vantuo {
namespace {

// The gains of the status against a plain sum over the turns: turns at
// random times over ten days (in any order, some after the moment asked
// about), asked at random moments, day edges among them.
TEST(HistoryGains, WindowsEqualThePlainSumOfTheirTurns) {
  testing::HistoryFolder history;
  // A fixed seed, so a failure comes back the same on the next run.
  QRandomGenerator random(20240501);
  const QStringList emails = {kA, kB, kC};
  struct Made {
    QString email;
    qint64 at;
    qint64 gained;
  };
  QVector<Made> made;
  constexpr qint64 kStart = kNow - 10 * kDay;
  for (int run = 0; run < 40; ++run) {
    std::unique_ptr<RunRecording> recording = history.store.BeginRun(RunKind::Parking, kStart);
    for (const QString& email : emails) {
      // Lands from kStart up to a second before kNow, in no order from run to run.
      const qint64 at = kStart + static_cast<qint64>(random.bounded(10 * 86400));
      // From -20 to 179, so losses are summed too.
      const qint64 gained = static_cast<qint64>(random.bounded(200)) - 20;
      recording->Turn(testing::MakeTurn({email, true, at, 100, 100 + gained, gained}));
      made.append({email, at, gained});
    }
    recording->End(RunOutcome::Finished, kNow);
  }
  const auto connection = history.store.Connect(HistoryConnection::Mode::ExistingOnly);
  // The third moment is the last UTC midnight before kNow, 1699920000, and the fourth the second
  // before it; the fifth equals kNow - kDay.
  QVector<qint64> moments = {kNow, kNow - 3 * kDay, (kNow / kDay) * kDay, (kNow / kDay) * kDay - 1, kStart + 9 * kDay};
  // Twelve days from kStart reach two days past kNow, so a moment may come after every turn.
  for (int i = 0; i < 20; ++i) moments << kStart + static_cast<qint64>(random.bounded(12 * 86400));
  for (const qint64 now : moments) {
    const std::optional<QVector<AccountStatus>> rows = ReadAccountStatus(connection->db(), emails, now);
    ASSERT_TRUE(rows.has_value());
    for (qsizetype i = 0; i < emails.size(); ++i) {
      qint64 day = 0;
      qint64 week = 0;
      for (const Made& turn : made) {
        // Same rule as in the fixture's windows: a turn at the moment itself counts, one at the
        // lower edge does not.
        if (turn.email != emails.at(i) || turn.at > now) continue;
        if (turn.at > now - kDay) day += turn.gained;
        if (turn.at > now - 7 * kDay) week += turn.gained;
      }
      EXPECT_EQ(rows->at(i).gain24h, day) << "at " << now << " " << emails.at(i).toStdString();
      EXPECT_EQ(rows->at(i).gain7d, week) << "at " << now << " " << emails.at(i).toStdString();
    }
  }
}

}  // namespace
}  // namespace vantuo
