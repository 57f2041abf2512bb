// "vantuo-cli run" through a day of cycles, compressed: 30 demo accounts, the
// parking cycle (park, ticket) and the house cycle (move house, work) every
// hour, pause scale 0, every cycle wait scaled by the cycle scale (0.001: an
// hour passes in 3.6 s). The demo site's clock goes on in step, so cars earn
// and stays grow as in a real day.
//
//   bench_service_soak [cycle-scale] [hours]      (defaults 0.001 and 24)
//
// vantuo-cli runs as its own process against the demo site this program
// serves. Its resident memory and open descriptors are read from /proc once
// the first parking run and the first house run have both ended (their
// summary lines in the log file), and again once the runs of the last hour
// have; then it gets SIGTERM and must end with status 0. Last line:
// "rss_growth_pct G fd_growth D".

#include "demosite/demo_site.h"
#include "logs/log_file.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <signal.h>

namespace {

using namespace vantuo;

constexpr int kAccounts = 30;
constexpr int kPollMs = 20;

struct Sample {
  qint64 rssKb = -1;
  int fds = -1;
};

Sample SampleOf(qint64 pid) {
  Sample sample;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) sample.rssKb = line.mid(6).trimmed().split(' ').front().toLongLong();
    }
  }
  sample.fds = static_cast<int>(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System |
                                                                                            QDir::NoDotAndDotDot)
                                    .size());
  return sample;
}

// The summary lines the log file holds so far: parking runs, house runs.
class SummaryCounter {
 public:
  explicit SummaryCounter(QString path) : path_(std::move(path)) {}
  void Read() {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset_)) return;
    const QByteArray fresh = file.readAll();
    const qsizetype end = fresh.lastIndexOf('\n');
    if (end < 0) return;
    offset_ += end + 1;
    for (const QByteArray& bytes : fresh.left(end).split('\n')) {
      const auto line = LogFile::ParseLine(QString::fromUtf8(bytes));
      if (!line || line->tag != QLatin1String("run")) continue;
      if (line->text.startsWith(QLatin1String("parking run"))) ++parking;
      if (line->text.startsWith(QLatin1String("house run"))) ++house;
      last = line->text;
    }
  }
  int parking = 0;
  int house = 0;
  QString last;

 private:
  QString path_;
  qint64 offset_ = 0;
};

bool PrepareFolder(const QString& folder, const demo::DemoSite& site) {
  const StorageLocation location{folder, kDefaultTeaDelta};
  AccountList accounts;
  for (const demo::DemoAccount& account : site.Accounts()) accounts.Append(account.email, account.password);
  AccountStore store(location);
  RunSettings run;
  run.parking.options[0] = run.parking.options[1] = true;  // park, ticket
  run.house.options[0] = run.house.options[2] = true;      // move house, work
  run.parking.loopText = run.house.loopText = QStringLiteral("1");
  return store.Save(accounts) == StorageResult::Done && SaveRunSettings(location, run) == StorageResult::Done;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double scale = argc > 1 ? std::atof(argv[1]) : 0.001;
  const int hours = argc > 2 ? std::atoi(argv[2]) : 24;
  if (scale <= 0 || hours < 1) {
    std::fprintf(stderr, "usage: bench_service_soak [cycle-scale] [hours]\n");
    return 2;
  }

  demo::DemoSite site(demo::DemoOptions{.seed = 9, .accountCount = kAccounts});
  QTemporaryDir data;
  if (!site.Start() || !data.isValid() || !PrepareFolder(data.path(), site)) {
    std::fprintf(stderr, "the demo site or the data folder could not be set up\n");
    return 1;
  }
  // The demo day goes on at the scaled pace.
  std::atomic<bool> ending{false};
  std::thread dayClock([&] {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const qint64 startNow = site.Now();
    while (!ending) {
      std::this_thread::sleep_for(milliseconds(50));
      const double real = duration<double>(steady_clock::now() - start).count();
      site.SetNow(startNow + static_cast<qint64>(real / scale));
    }
  });

  QProcess cli;
  cli.setStandardOutputFile(QProcess::nullDevice());
  cli.setStandardErrorFile(QDir(data.path()).filePath(QStringLiteral("stderr.txt")));
  cli.start(QStringLiteral(VANTUO_CLI_PROGRAM),
            {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--site"), site.root(),
             QStringLiteral("--pause-scale"), QStringLiteral("0"), QStringLiteral("run"), QStringLiteral("--cycle-scale"),
             QString::number(scale)});
  if (!cli.waitForStarted()) {
    std::fprintf(stderr, "vantuo-cli did not start\n");
    return 1;
  }
  const qint64 pid = cli.processId();
  SummaryCounter summaries(QDir(data.path()).filePath(QStringLiteral("logs/") + LogFile::FileName(QDate::currentDate())));
  const auto started = std::chrono::steady_clock::now();
  const auto waitForRuns = [&](int count) {
    while (summaries.parking < count || summaries.house < count) {
      if (cli.state() == QProcess::NotRunning) return false;
      QThread::msleep(kPollMs);
      summaries.Read();
    }
    QThread::msleep(200);  // the run threads are done with their ends
    return true;
  };

  if (!waitForRuns(1)) {
    std::fprintf(stderr, "vantuo-cli ended early\n");
    return 1;
  }
  const Sample first = SampleOf(pid);
  std::printf("after the first runs: rss_kb %lld fds %d\n", static_cast<long long>(first.rssKb), first.fds);
  std::fflush(stdout);
  for (int hour = 2; hour <= hours; ++hour) {
    if (!waitForRuns(hour)) {
      std::fprintf(stderr, "vantuo-cli ended early\n");
      return 1;
    }
  }
  const Sample last = SampleOf(pid);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("after %d hours (%d parking runs, %d house runs, %.1f s): rss_kb %lld fds %d\n", hours,
              summaries.parking, summaries.house, seconds, static_cast<long long>(last.rssKb), last.fds);
  std::printf("last summary: %s\n", summaries.last.toUtf8().constData());

  ::kill(static_cast<pid_t>(pid), SIGTERM);
  const bool ended = cli.waitForFinished(10000);
  ending = true;
  dayClock.join();
  if (!ended || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
    std::fprintf(stderr, "vantuo-cli did not stop cleanly on SIGTERM\n");
    return 1;
  }
  const double growth = 100.0 * static_cast<double>(last.rssKb - first.rssKb) / static_cast<double>(first.rssKb);
  std::printf("rss_growth_pct %.1f fd_growth %d\n", growth, last.fds - first.fds);
  return 0;
}
