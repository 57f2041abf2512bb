// The run history's two costs:
//   record_cpu_ms  process CPU (every thread, user + system) per account turn
//                  recorded: runs of 100 turns through HistoryStore, opening
//                  and ending each run included;
//   status_ms      "vantuo-cli --log-format tsv status" over 10 000 accounts
//                  with 90 days of turns (2 000 000 rows, generated straight
//                  into a file made by the program's own schema): the whole
//                  command, start to exit, median of 5.
// Also printed: the status read alone inside this process and the command's
// CPU time (medians of 5).
// Usage: bench_history [ACCOUNTS] [TURNS_PER_ACCOUNT] [FOLDER]
// With FOLDER the generated history is kept there (and reused when there),
// for profiling the command by hand.

#include "history/history_queries.h"
#include "history/history_store.h"
#include "platform/settings.h"
#include "storage/list_stores.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace vantuo;

// With kTurnsPerRun this gives 50 * 100 = 5000 recorded turns, and the measured CPU is divided by
// that number, so changing either constant keeps the figure per turn.
constexpr int kRuns = 50;
constexpr int kTurnsPerRun = 100;
constexpr int kRepeats = 5;
constexpr qint64 kDays = 90;

double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// RUSAGE_CHILDREN adds up only children that have ended and been waited for, over the whole life
// of this process. A reading therefore means something only as a difference, and the second one
// has to come after the child was waited for.
double ChildrenCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Takes a copy, so the caller's order of samples stays as it was. Of five values it gives the
// third smallest; of an even number, the upper of the middle two. An empty vector makes at()
// throw.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.at(values.size() / 2);
}

// Must give the same addresses as the SQL in Generate, where the account with id i is user(i - 1):
// id 1 is Email(0). Otherwise the status read would look for accounts the history does not hold.
QString Email(int i) { return QStringLiteral("user%1@bench.example").arg(i); }

// The store is constructed before the first CPU reading, so that part is not counted. The counter
// covers the whole process, so work that other threads do between the two readings is counted as
// well.
double RecordCpuMsPerTurn(const QString& folder) {
  HistoryStore store(folder);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const double before = ProcessCpuMs();
  for (int run = 0; run < kRuns; ++run) {
    std::unique_ptr<RunRecording> recording = store.BeginRun(RunKind::Parking, now);
    for (int i = 0; i < kTurnsPerRun; ++i) {
      TurnRecord turn;
      turn.email = Email(i);
      turn.startedAt = now + i;
      turn.endedAt = now + i + 5;
      // Turns 0, 17, 34, 51, 68 and 85 of each run become failed logins, 6 in 100, so both
      // outcomes are recorded.
      turn.loggedIn = i % 17 != 0;
      turn.steps = {QStringLiteral("park"), QStringLiteral("ticket")};
      turn.cashBefore = 1000 + i;
      turn.cashAfter = 1020 + i;
      turn.gained = 20;
      turn.requests = 14;
      turn.outcome = turn.loggedIn ? TurnOutcome::Done : TurnOutcome::LoginFailed;
      recording->Turn(turn);
    }
    recording->End(RunOutcome::Finished, now + kTurnsPerRun);
  }
  return (ProcessCpuMs() - before) / (kRuns * kTurnsPerRun);
}

// The false result ends the && chain in Generate at the first failing statement. The message holds
// only the first 60 characters of the SQL, enough to tell which one it was.
bool Exec(QSqlDatabase& db, const QString& sql) {
  QSqlQuery query(db);
  if (query.exec(sql)) return true;
  std::fprintf(stderr, "bench_history: %s: %s\n", qPrintable(sql.left(60)), qPrintable(query.lastError().text()));
  return false;
}

// The accounts, their turns every 90 days / turnsPerAccount, the summary
// rows the writer keeps, straight in SQL; the schema is the program's own.
bool Generate(HistoryStore& store, int accounts, int turnsPerAccount, qint64 now) {
  // Only the side effect is wanted here: the file and its tables must exist before the plain
  // connection below inserts into them.
  if (!store.Connect(HistoryConnection::Mode::CreateIfMissing)) return false;
  const QString name = QStringLiteral("bench-generate");
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(store.path());
    // Whole seconds between an account's turns: 90 * 86400 / 200 = 38880, or 10.8 hours. Run v
    // starts (turnsPerAccount - 1 - v) spacings before now, so the last one starts at now.
    const qint64 spacing = kDays * 86400 / turnsPerAccount;
    ok = db.open() && Exec(db, QStringLiteral("PRAGMA journal_mode = OFF")) &&
         Exec(db, QStringLiteral("PRAGMA synchronous = OFF")) && Exec(db, QStringLiteral("BEGIN")) &&
         Exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                 " INSERT INTO accounts (id, email, cash, cash_at, failed_logins)"
                                 " SELECT i, 'user' || (i - 1) || '@bench.example', 1000 + i, %2, i % 4 FROM n")
                  .arg(accounts)
                  .arg(now)) &&
         Exec(db, QStringLiteral("WITH RECURSIVE k(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM k WHERE v < %1)"
                                 " INSERT INTO runs (id, kind, started_at, ended_at, outcome)"
                                 " SELECT v + 1, CASE v % 2 WHEN 0 THEN 'parking' ELSE 'house' END,"
                                 " %2 - (%1 - v) * %3, %2 - (%1 - v) * %3 + 900, 'finished' FROM k")
                  .arg(turnsPerAccount - 1)
                  .arg(now)
                  .arg(spacing)) &&
         Exec(db, QStringLiteral("WITH RECURSIVE k(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM k WHERE v < %1)"
                                 " INSERT INTO turns (run_id, account_id, kind, pass, started_at, ended_at, logged_in,"
                                 " steps, cash_before, cash_after, gained, requests, outcome, failure)"
                                 " SELECT r.id, a.id, r.kind, 1, r.started_at + a.id % 800, r.started_at + a.id % 800 + 30,"
                                 " 1, 'park,ticket', 1000, 1010, (a.id * 7 + r.id) % 50, 12, 'ok', ''"
                                 " FROM accounts a, runs r ORDER BY a.id, r.id")
                  .arg(turnsPerAccount - 1)) &&
         // What the writer keeps in each account's row: its day sums of the last eight UTC days.
         Exec(db, QStringLiteral("UPDATE accounts SET day_gains = COALESCE((SELECT group_concat(day || ':' || g, ',')"
                                 " FROM (SELECT ended_at / 86400 AS day, SUM(gained) AS g FROM turns"
                                 " WHERE account_id = accounts.id AND ended_at >= %1 GROUP BY day ORDER BY day)), '')")
                  .arg((now / 86400 - 7) * 86400)) &&
         Exec(db, QStringLiteral("INSERT INTO last_turns (account_id, kind, turn_id, ended_at, outcome)"
                                 " SELECT t.account_id, t.kind, t.id, t.ended_at, t.outcome FROM turns t"
                                 " WHERE t.id IN (SELECT MAX(id) FROM turns GROUP BY account_id, kind)")) &&
         Exec(db, QStringLiteral("COMMIT")) && Exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

bool WriteAccountList(const QString& folder, int accounts) {
  const Settings settings;
  AccountStore store(StorageLocation::InFolder(folder, settings));
  AccountList list;
  for (int i = 0; i < accounts; ++i) list.Append(Email(i), QStringLiteral("pw%1+x").arg(i));
  return store.Save(list) == StorageResult::Done;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // atoi gives 0 for text that is no number, which max raises to 1 account here and to 2 turns
  // below. Two turns are the least that give each account both a parking and a house turn, since
  // the kinds alternate by run.
  const int accounts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  const int turnsPerAccount = argc > 2 ? std::max(2, std::atoi(argv[2])) : 200;

  // A folder of its own, so the recorded turns never mix with the generated history.
  QTemporaryDir recordFolder;
  const double recordCpuMs = RecordCpuMsPerTurn(recordFolder.path());
  std::printf("record: %d runs of %d turns, %.4f ms process CPU per turn\n", kRuns, kTurnsPerRun, recordCpuMs);

  QTemporaryDir temporaryFolder;
  const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temporaryFolder.path();
  HistoryStore store(folder);
  // Only the history file is looked for. A reused folder keeps the accounts and turns it was
  // generated with, so ACCOUNTS should be the same as then: the checks below compare against it.
  const bool reuse = argc > 3 && QFile::exists(store.path());
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  QElapsedTimer generation;
  generation.start();
  if (!reuse && (!Generate(store, accounts, turnsPerAccount, now) || !WriteAccountList(folder, accounts))) {
    std::fprintf(stderr, "bench_history: the history could not be generated\n");
    return 1;
  }
  std::printf("generated %d accounts x %d turns in %.1f s\n", accounts, turnsPerAccount,
              generation.elapsed() / 1000.0);

  QStringList emails;
  for (int i = 0; i < accounts; ++i) emails << Email(i);
  std::vector<double> inProcess;
  for (int i = 0; i < kRepeats; ++i) {
    QElapsedTimer timer;
    timer.start();
    // Opening the connection is inside the timed part, and each repeat opens a new one.
    const auto connection = store.Connect(HistoryConnection::Mode::ExistingOnly);
    const auto rows = connection ? ReadAccountStatus(connection->db(), emails, now) : std::nullopt;
    inProcess.push_back(timer.nsecsElapsed() / 1e6);
    // The size is compared first, and accounts is at least 1, so back() is reached only on a
    // filled list. Gains of neighbouring runs differ by 1 modulo 50, so a week of about 15 turns
    // cannot add up to 0 by default.
    if (!rows || rows->size() != accounts || rows->back().gain7d == 0) {
      std::fprintf(stderr, "bench_history: the status read failed\n");
      return 1;
    }
  }
  std::printf("status read in process: %.1f ms\n", Median(inProcess));

  std::vector<double> command;
  std::vector<double> commandCpu;
  for (int i = 0; i < kRepeats; ++i) {
    const double cpuBefore = ChildrenCpuMs();
    QProcess cli;
    QElapsedTimer timer;
    timer.start();
    cli.start(QStringLiteral(VANTUO_CLI_PROGRAM),
              {QStringLiteral("--data-dir"), folder, QStringLiteral("--log-format"), QStringLiteral("tsv"),
               QStringLiteral("status")});
    // False when the program did not start or ran past 60 seconds. The wait also makes the child
    // count in ChildrenCpuMs.
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0) {
      std::fprintf(stderr, "bench_history: vantuo-cli status failed\n");
      return 1;
    }
    command.push_back(timer.nsecsElapsed() / 1e6);
    commandCpu.push_back(ChildrenCpuMs() - cpuBefore);
    const qsizetype lines = cli.readAllStandardOutput().count('\n');
    // One line for each account and one more: 10001 for 10000 accounts. This keeps a short or
    // empty answer from passing as a fast one.
    if (lines != accounts + 1) {
      std::fprintf(stderr, "bench_history: status printed %lld lines\n", static_cast<long long>(lines));
      return 1;
    }
  }
  std::printf("status command: %.0f ms wall, %.0f ms CPU (user + system)\n", Median(command), Median(commandCpu));
  std::printf("record_cpu_ms %.3f status_ms %.0f\n", recordCpuMs, Median(command));
  return 0;
}
