// The daily digest: what it reads from a real run history (the day's turns
// only, the main pass counted as runs, the latest cash), its text, and when
// it is due.

#include "history/history_fixture.h"
#include "notify/daily_digest.h"
#include "notify/notice_template.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using testing::HistoryFolder;
using testing::TurnShape;

TEST(DailyDigestRead, TheDaysTurnsPerAccount) {
  HistoryFolder history;
  const QDate day(2026, 12, 30);
  // Local midnight, from which the times of all turns below are counted in seconds.
  const qint64 start = day.startOfDay().toSecsSinceEpoch();
  const QString a = QStringLiteral("a@example.com");
  const QString b = QStringLiteral("b@example.com");
  // Ten minutes before midnight, so it belongs to the previous day; its gain of 999 would stand
  // out in the sum if it were counted.
  history.Run(RunKind::Parking, {{.email = a, .at = start - 600, .cashAfter = 500, .gained = 999}});  // the day before
  history.Run(RunKind::Parking, {{.email = a, .at = start + 3600, .cashBefore = 1000, .cashAfter = 1100, .gained = 100},
                                 {.email = b, .loggedIn = false, .at = start + 3610}});
  // The second-pass turn adds its gain but is not a run: the first account gets 100 + 200 + 5 =
  // 305 in 2 runs. That turn carries no cash, so the latest known amount remains 1300.
  history.Run(RunKind::House, {{.email = b, .at = start + 7200, .cashBefore = 40, .cashAfter = 70, .gained = 30},
                               {.email = a, .at = start + 7210, .cashBefore = 1100, .cashAfter = 1300, .gained = 200},
                               {.email = a, .at = start + 7220, .gained = 5, .kind = RunKind::House, .secondPass = true}});
  // Lies 1000 seconds past the end of the period read below; its cash of 7777 would otherwise
  // replace 1300 as the latest.
  history.Run(RunKind::Parking, {{.email = a, .at = start + 9000, .cashAfter = 7777, .gained = 1}});  // after "now"

  const std::unique_ptr<HistoryConnection> connection = history.store.Connect(HistoryConnection::Mode::ExistingOnly);
  ASSERT_NE(connection, nullptr);
  const std::optional<QVector<DigestLine>> lines = ReadDigest(connection->db(), start, start + 8000);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2);
  const DigestLine& first = lines->at(0);
  EXPECT_EQ(first.email, a);
  EXPECT_EQ(first.runs, 2);
  EXPECT_EQ(first.failures, 0);
  EXPECT_EQ(first.gained, 305);
  EXPECT_EQ(first.cash, 1300);
  const DigestLine& second = lines->at(1);
  EXPECT_EQ(second.email, b);
  // A failed log-in counts both as a run and as a failure, so one failed and one good turn give 2
  // and 1.
  EXPECT_EQ(second.runs, 2);
  EXPECT_EQ(second.failures, 1);
  EXPECT_EQ(second.gained, 30);
  EXPECT_EQ(second.cash, 70);

  const Notice notice = DailyDigestNotice(*lines, day, start + 8000);
  EXPECT_EQ(notice.event, NoticeEvent::DailyDigest);
  // The digest is not a failure notice, even when it reports failures.
  EXPECT_FALSE(IsFailureNotice(notice.event));
  EXPECT_EQ(notice.reason, QStringLiteral("每日汇总 2026-12-30"));
  EXPECT_EQ(notice.details, QStringLiteral("a@example.com：运行2次，失败0次，盈利305元，现金1300元\n"
                                           "b@example.com：运行2次，失败1次，盈利30元，现金70元"));
  EXPECT_TRUE(NoticeSummary(notice).startsWith(QStringLiteral("每日汇总 2026-12-30\na@example.com：")));
  // Without any lines the text says that nothing ran, so the notice is never blank.
  EXPECT_EQ(DailyDigestNotice({}, day, 0).details, QStringLiteral("今天没有运行。"));
}

TEST(DailyDigestTime, DueAtTheNextLocalTimeOfDay) {
  const QDate day(2027, 1, 4);
  // A time equal to the present one moves to the next day, which prevents a second digest right
  // after sending. Seconds count too: at 00:00:00, a digest set for 00:00:30 is still due the same
  // day.
  const struct {
    QTime now;
    QTime at;
    int days;  // after day
  } cases[] = {
      {QTime(8, 0), QTime(21, 0), 0},
      {QTime(21, 0), QTime(21, 0), 1},  // just sent: tomorrow
      {QTime(23, 59), QTime(0, 0), 1},
      {QTime(0, 0), QTime(0, 0, 30), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextDigestAt(QDateTime(day, c.now), c.at), QDateTime(day.addDays(c.days), c.at)) << c.now.toString().toStdString();
  }
  Settings settings;
  // Without a setting the time is 21:00.
  EXPECT_EQ(DigestTime(settings), QTime(21, 0));
  settings.Set(QStringLiteral("notify/digest_time"), QStringLiteral("7:30"));
  EXPECT_EQ(DigestTime(settings), QTime(7, 30));
  // An hour out of range, missing minutes, words and added seconds all give no time, and there is
  // no fallback to 21:00.
  for (const char* wrong : {"25:00", "21", "nine", "21:00:00"}) {
    settings.Set(QStringLiteral("notify/digest_time"), QString::fromLatin1(wrong));
    EXPECT_FALSE(DigestTime(settings)) << wrong;
  }
}

}  // namespace
}  // namespace vantuo
