// Runs and turns as the frame records them: every field, a write that fails
// and is made good by the next turn, the failed log-ins in a row and the
// notices they raise, and two runs recording at once on their own threads.

#include "history/history_fixture.h"

#include <QSqlQuery>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

namespace vantuo {
namespace {

using namespace testing;

const QString kA = QStringLiteral("a@x.cn");
const QString kB = QStringLiteral("b@x.cn");
constexpr qint64 kT = 1'700'000'000;

TEST(HistoryRecording, ARunAndItsTurnsWithEveryField) {
  HistoryFolder history;
  std::unique_ptr<RunRecording> recording = history.store.BeginRun(RunKind::Parking, kT);
  ASSERT_NE(recording, nullptr);
  // MakeTurn starts a turn 30 seconds before it ends, hence kT + 10 in the expected row.
  TurnRecord first = MakeTurn({kA, true, kT + 40, 1000, 1075, 75});
  // Steps are stored joined by commas, as park,ticket; 17 replaces the 6 requests MakeTurn fills
  // in.
  first.steps = {QStringLiteral("park"), QStringLiteral("ticket")};
  first.requests = 17;
  recording->Turn(first);
  // A failed log-in has no steps and no cash: an empty text between the bars, and NULL shown as a
  // dash.
  TurnRecord second = MakeTurn({kB, false, kT + 50});
  recording->Turn(second);
  TurnRecord again = MakeTurn({kA, true, kT + 90, 1075, 1080, 5});
  again.secondPass = true;
  again.outcome = TurnOutcome::Unfinished;
  again.failure = QStringLiteral("无有效空车位！");
  recording->Turn(again);
  // The run's row is there from its start; its end comes with End.
  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM runs WHERE ended_at IS NULL")).toInt(), 1);
  recording->End(RunOutcome::Finished, kT + 100);
  recording.reset();

  EXPECT_EQ(history.Column(QStringLiteral("SELECT kind || ' ' || started_at || ' ' || ended_at || ' ' || outcome"
                                          " FROM runs")),
            QVariantList{QStringLiteral("parking %1 %2 finished").arg(kT).arg(kT + 100)});
  // Each row is joined into one text. In SQL, joining with NULL gives NULL, so the cash columns
  // need IFNULL, and a NULL in another column would make the row fail to match.
  EXPECT_EQ(history.Column(QStringLiteral(
                "SELECT a.email || '|' || t.kind || '|' || t.pass || '|' || t.started_at || '|' || t.ended_at || '|' ||"
                " t.logged_in || '|' || t.steps || '|' || IFNULL(t.cash_before, '-') || '|' ||"
                " IFNULL(t.cash_after, '-') || '|' || t.gained || '|' || t.requests || '|' || t.outcome || '|' ||"
                " t.failure FROM turns t JOIN accounts a ON a.id = t.account_id ORDER BY t.id")),
            (QVariantList{
                QStringLiteral("a@x.cn|parking|1|%1|%2|1|park,ticket|1000|1075|75|17|ok|").arg(kT + 10).arg(kT + 40),
                QStringLiteral("b@x.cn|parking|1|%1|%2|0||-|-|0|3|login-failed|登录失败").arg(kT + 20).arg(kT + 50),
                QStringLiteral("a@x.cn|parking|2|%1|%2|1|park|1075|1080|5|6|unfinished|无有效空车位！")
                    .arg(kT + 60)
                    .arg(kT + 90),
            }));
  // The account rows carry the latest cash and the failed log-ins in a row.
  EXPECT_EQ(history.Column(QStringLiteral("SELECT email || ' ' || IFNULL(cash, '-') || ' ' || failed_logins"
                                          " FROM accounts ORDER BY email")),
            (QVariantList{QStringLiteral("a@x.cn 1080 0"), QStringLiteral("b@x.cn - 1")}));
}

TEST(HistoryRecording, AFailedWriteLeavesTheRunAloneAndTheNextTurnWritesBoth) {
  // Made before the history, so warnings are caught from the first connection on.
  const SqlWarnings warnings;
  HistoryFolder history;
  std::unique_ptr<RunRecording> recording = history.store.BeginRun(RunKind::House, kT);
  // The ASSERTs leave the lambda, not the test, on failure. Each statement gets a connection of
  // its own, let go again on return.
  const auto exec = [&history](const QString& sql) {
    const auto connection = history.store.Connect(HistoryConnection::Mode::ExistingOnly);
    ASSERT_NE(connection, nullptr);
    QSqlQuery query(connection->db());
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
  };
  // Refuses rows of turns alone. A's account row could still be written, so finding no account
  // shows that both belong to one transaction.
  exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON turns BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

  recording->Turn(MakeTurn({kA, true, kT + 10, 5, 9, 4, RunKind::House}));
  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM turns")).toInt(), 0);
  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt(), 0);  // rolled back whole

  exec(QStringLiteral("DROP TRIGGER refuse"));
  // Brings the refused turn along: A's is written first, then B's, as the order by t.id below
  // checks.
  recording->Turn(MakeTurn({kB, true, kT + 20, 7, 8, 1, RunKind::House}));
  recording->End(RunOutcome::Finished, kT + 30);
  recording.reset();

  EXPECT_EQ(history.Column(QStringLiteral("SELECT a.email FROM turns t JOIN accounts a ON a.id = t.account_id"
                                          " ORDER BY t.id")),
            (QVariantList{kA, kB}));
  EXPECT_EQ(history.Value(QStringLiteral("SELECT outcome FROM runs")).toString(), QStringLiteral("finished"));
  EXPECT_TRUE(warnings.Caught().isEmpty()) << warnings.Caught().join(QLatin1Char('\n')).toStdString();
}

TEST(HistoryRecording, ARunWithoutAFileToWriteGoesOnQuietly) {
  QTemporaryDir folder;
  // The path leads into folders that do not exist. BeginRun must still return a recording, and
  // Turn and End must simply return; nothing more is checked after them.
  HistoryStore store(folder.filePath(QStringLiteral("no/such/folder")));
  std::unique_ptr<RunRecording> recording = store.BeginRun(RunKind::Parking, kT);
  ASSERT_NE(recording, nullptr);
  recording->Turn(MakeTurn({kA}));
  recording->End(RunOutcome::Finished, kT + 1);
}

// Another program holds the file's write lock for the whole run: each write
// waits its bound, but the run stops waiting once a few seconds have gone
// (ten turns do not wait ten times), and its end tells the turns it lost.
TEST(HistoryRecording, AFileLockedByAnotherProgramHoldsTheRunAFewSecondsAtMostAndIsTold) {
  HistoryFolder history;
  const auto holder = history.store.Connect(HistoryConnection::Mode::CreateIfMissing);
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(holder->BeginWrite());

  QElapsedTimer run;
  run.start();
  std::unique_ptr<RunRecording> recording = history.store.BeginRun(RunKind::Parking, kT);
  for (int i = 0; i < 10; ++i) recording->Turn(MakeTurn({QStringLiteral("a%1@x.cn").arg(i), true, kT + i}));
  recording->End(RunOutcome::Finished, kT + 20);
  recording.reset();
  EXPECT_LT(run.elapsed(), 6000);  // about 2 s at the start and 2 s at the end
  holder->Rollback();

  const QVector<Notice> notices = history.sink.Notices();
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices.at(0).event, NoticeEvent::HistoryUnwritable);
  EXPECT_EQ(notices.at(0).reason, QStringLiteral("history.sqlite 无法写入，10 个帐户回合未记录"));
}

struct LoginCase {
  const char* name;
  QVector<QVector<bool>> runs;  // per run, the log-ins of account A in it (a second entry: the second pass)
  int failedInARow;
  int notices;  // LoginFailures notices for A
};

void PrintTo(const LoginCase& loginCase, std::ostream* out) { *out << loginCase.name; }

class FailedLoginsInARow : public ::testing::TestWithParam<LoginCase> {};

TEST_P(FailedLoginsInARow, CountOncePerRunAndNoticeTheThird) {
  HistoryFolder history;
  qint64 at = kT;
  for (const QVector<bool>& logIns : GetParam().runs) {
    QVector<TurnShape> turns;
    for (qsizetype i = 0; i < logIns.size(); ++i) {
      TurnShape shape{kA, logIns.at(i), at += 60};
      // A second log-in within one run is the account's second pass, which must not raise the
      // count again.
      shape.secondPass = i > 0;
      turns << shape;
    }
    // Keeps the run from being one where every log-in failed; that would add an AllLoginsFailed
    // notice, which the loop below does not accept.
    turns << TurnShape{kB, true, at += 60};  // another account logs in every run
    history.Run(RunKind::Parking, turns);
  }
  EXPECT_EQ(history.Value(QStringLiteral("SELECT failed_logins FROM accounts WHERE email = 'a@x.cn'")).toInt(),
            GetParam().failedInARow);
  int notices = 0;
  for (const Notice& notice : history.sink.Notices()) {
    EXPECT_EQ(notice.event, NoticeEvent::LoginFailures);
    EXPECT_EQ(notice.account, kA);
    EXPECT_EQ(notice.kind, RunKind::Parking);
    EXPECT_EQ(notice.reason, QStringLiteral("连续3次登录失败"));
    ++notices;
  }
  EXPECT_EQ(notices, GetParam().notices);
}

// The notice comes when the count reaches 3, not at every count above it: five failures give one
// notice. A log-in sets the count back to 0, so three failures, a log-in and three more failures
// give two notices and a count of 3. The names become test names and so hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, FailedLoginsInARow,
    ::testing::Values(LoginCase{"two", {{false}, {false}}, 2, 0}, LoginCase{"three", {{false}, {false}, {false}}, 3, 1},
                      LoginCase{"five_notice_once", {{false}, {false}, {false}, {false}, {false}}, 5, 1},
                      LoginCase{"a_log_in_clears", {{false}, {false}, {true}, {false}, {false}}, 2, 0},
                      LoginCase{"twice_in_one_run_counts_once", {{false, false}, {false}}, 2, 0},
                      LoginCase{"again_after_clearing", {{false}, {false}, {false}, {true}, {false}, {false}, {false}},
                                3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryRecording, ARunWithEveryLogInFailedIsANotice) {
  HistoryFolder history;
  history.Run(RunKind::House, {{kA, false, kT + 10}, {kB, true, kT + 20}});
  // A run without turns has no failed log-in either and must stay silent.
  history.Run(RunKind::House, {});
  EXPECT_TRUE(history.sink.Notices().isEmpty());

  // A is now at two failures in a row and B at one, below the three that would add a LoginFailures
  // notice, so exactly one notice is left.
  history.Run(RunKind::House, {{kA, false, kT + 110}, {kB, false, kT + 120}});
  const QVector<Notice> notices = history.sink.Notices();
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices.front().event, NoticeEvent::AllLoginsFailed);
  EXPECT_EQ(notices.front().account, QString());
  EXPECT_EQ(notices.front().kind, RunKind::House);
  // The time is the run's end, which HistoryFolder::Run puts one second after the last turn.
  EXPECT_EQ(notices.front().time, kT + 121);
}

TEST(HistoryRecording, TwoRunsRecordAtOnceEachOnItsOwnConnection) {
  const SqlWarnings warnings;
  HistoryFolder history;
  constexpr int kTurns = 150;
  const auto run = [&history](RunKind kind, const QString& prefix) {
    // Begun inside the thread, because a Qt SQL connection may be used just in the thread that
    // opened it.
    std::unique_ptr<RunRecording> recording = history.store.BeginRun(kind, kT);
    for (int i = 0; i < kTurns; ++i) {
      // i % 7 spreads the turns over seven accounts per run; with the prefixes p and h that makes
      // 14.
      recording->Turn(MakeTurn({prefix + QString::number(i % 7), true, kT + i, i, i + 1, 1, kind}));
    }
    recording->End(RunOutcome::Finished, kT + kTurns);
  };
  std::thread parking(run, RunKind::Parking, QStringLiteral("p"));
  std::thread house(run, RunKind::House, QStringLiteral("h"));
  // Both are joined before reading: the counts are final then, and the threads hold a reference to
  // history.
  parking.join();
  house.join();

  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM turns")).toInt(), 2 * kTurns);
  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM runs WHERE outcome = 'finished'")).toInt(), 2);
  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM accounts")).toInt(), 14);
  EXPECT_TRUE(warnings.Caught().isEmpty()) << warnings.Caught().join(QLatin1Char('\n')).toStdString();
  // connectionNames covers the whole process, so the connections of both threads and those of the
  // reads above must be gone.
  EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty()) << QSqlDatabase::connectionNames().join(QLatin1Char(' ')).toStdString();
}

}  // namespace
}  // namespace vantuo
