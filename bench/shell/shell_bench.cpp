// The desktop window beside a minimal Qt Widgets window, each a child
// process of this program, measured the same way in the same run: the start-up
// time to the first paint, the CPU time and the wake-ups (context switches of
// all its threads, from /proc/PID/task/*/status) while shown and while hidden
// (closed to the tray), and the resident memory after the hidden time. A child
// prints "shown" at its first paint, closes its window SHOWN seconds later and
// prints "hidden".
//
//   shell_bench [--hidden-seconds N] [--shown-seconds S] [--rounds R]   (N = 60, S = 20, R = 3)
// Last line: idle_cpu_pct C wakeups_hidden_per_s W wakeups_shown_per_s V rss_ratio R startup_extra_ms S
//   C = the window's CPU time over the hidden time (% of one core), W and V
//   its wake-ups per second, R = window RSS / minimal window RSS, S = median
//   start-up difference.

#include "shell/tfr_main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

using namespace vantuo;

void Say(const char* word) {
  std::fputs(word, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Prints "shown" at the first paint of the watched window, closes it
// shownSeconds later and prints "hidden".
class ShownReporter final : public QObject {
 public:
  explicit ShownReporter(int shownSeconds) : shownMs_(shownSeconds * 1000) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      Say("shown");
      QTimer::singleShot(shownMs_, [window = static_cast<QWidget*>(watched)] {
        window->close();
        Say("hidden");
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const int shownMs_;
  bool reported_ = false;
};

int RunMainWindow(QApplication& app, int shownSeconds) {
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setFont(SongFont(12));
  QTemporaryDir data;
  Settings settings;
  const StorageLocation location = StorageLocation::InFolder(data.path(), settings);
  AccountStore accounts(location);
  ShellServices services;
  services.settings = &settings;
  services.storage = location;
  services.accounts = &accounts;
  services.startupOptionsFile = data.filePath(QStringLiteral("startup.ini"));
  services.trayAvailable = [] { return true; };  // closing hides it, as with a tray on the desktop
  TfrMain window(std::move(services));
  ShownReporter reporter(shownSeconds);
  window.installEventFilter(&reporter);  // closing hides it to the tray
  window.show();
  return app.exec();
}

int RunMinimalWindow(QApplication& app, int shownSeconds) {
  QApplication::setQuitOnLastWindowClosed(false);
  QLabel window(QStringLiteral("minimal"));
  window.resize(560, 578);
  ShownReporter reporter(shownSeconds);
  window.installEventFilter(&reporter);
  window.show();
  return app.exec();
}

qint64 ResidentKb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
  }
  return -1;
}

// CPU time (user + system, all threads) in milliseconds of a process so far,
// and the context switches (voluntary + involuntary) of each of its threads.
struct Usage {
  qint64 cpuMs = 0;
  std::map<QString, qint64> switches;  // by thread id
};

Usage UsageOf(qint64 pid) {
  Usage usage;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray text = stat.readAll();
    // The fields after the command name, which stands in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12) {
      const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();  // utime, stime
      usage.cpuMs = ticks * 1000 / sysconf(_SC_CLK_TCK);
    }
  }
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile status(tasks.filePath(task + QStringLiteral("/status")));
    if (!status.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:")) {
        usage.switches[task] += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
      }
    }
  }
  return usage;
}

// The switches between two readings: of the threads still there (a thread
// that ended meanwhile, an idle pool thread timing out, is not counted).
qint64 SwitchesBetween(const Usage& before, const Usage& after) {
  qint64 switches = 0;
  for (const auto& [task, count] : after.switches) {
    const auto earlier = before.switches.find(task);
    switches += count - (earlier == before.switches.end() ? 0 : earlier->second);
  }
  return switches;
}

// What a process used per second between two readings seconds apart.
struct Rates {
  double cpuPercent = 0;
  double wakeupsPerSecond = 0;
};

Rates RatesOver(qint64 pid, int seconds) {
  const Usage before = UsageOf(pid);
  QThread::sleep(static_cast<unsigned long>(seconds));
  const Usage after = UsageOf(pid);
  return {100.0 * static_cast<double>(after.cpuMs - before.cpuMs) / (1000.0 * seconds),
          static_cast<double>(SwitchesBetween(before, after)) / seconds};
}

bool WaitForLine(QProcess& process, const QByteArray& word, int timeoutMs) {
  QByteArray seen;
  while (process.waitForReadyRead(timeoutMs)) {
    seen += process.readAll();
    if (seen.contains(word)) return true;
  }
  return seen.contains(word);
}

struct Child {
  std::unique_ptr<QProcess> process;
  qint64 startupMs = -1;
};

Child StartChild(const QString& mode, int shownSeconds) {
  Child child{std::make_unique<QProcess>()};
  child.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  child.process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--child"), mode, QString::number(shownSeconds)});
  while (child.process->waitForReadyRead(30000)) {
    if (child.process->readAll().contains("shown")) {
      child.startupMs = clock.elapsed();
      break;
    }
  }
  return child;
}

qint64 Median(std::vector<qint64> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

int RunDriver(const QStringList& arguments) {
  int hiddenSeconds = 60;
  int shownSeconds = 20;
  int rounds = 3;
  for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments.at(i) == QStringLiteral("--hidden-seconds")) hiddenSeconds = std::max(1, arguments.at(i + 1).toInt());
    if (arguments.at(i) == QStringLiteral("--shown-seconds")) shownSeconds = std::max(6, arguments.at(i + 1).toInt());
    if (arguments.at(i) == QStringLiteral("--rounds")) rounds = std::max(1, arguments.at(i + 1).toInt());
  }

  // Start-up: alternate the two, several rounds, keep the medians.
  std::vector<qint64> mainStartups;
  std::vector<qint64> minimalStartups;
  std::vector<Child> kept;  // the last round's pair stays for the memory reading
  for (int round = 0; round < rounds; ++round) {
    const bool last = round + 1 == rounds;  // its pair stays for the other readings
    Child minimal = StartChild(QStringLiteral("minimal"), last ? shownSeconds : 0);
    Child main = StartChild(QStringLiteral("main"), last ? shownSeconds : 0);
    if (minimal.startupMs < 0 || main.startupMs < 0) {
      std::fprintf(stderr, "shell_bench: a child did not show its window (no display?)\n");
      return 1;
    }
    minimalStartups.push_back(minimal.startupMs);
    mainStartups.push_back(main.startupMs);
    std::printf("round %d startup_ms main %lld minimal %lld\n", round + 1, static_cast<long long>(main.startupMs),
                static_cast<long long>(minimal.startupMs));
    if (round + 1 < rounds) {
      for (Child* child : {&minimal, &main}) {
        child->process->kill();
        child->process->waitForFinished();
      }
    } else {
      kept.push_back(std::move(main));
      kept.push_back(std::move(minimal));
    }
  }

  // Shown: past the start, then most of the shown time. Hidden: once both
  // have closed their windows and settled.
  const qint64 mainPid = kept[0].process->processId();
  constexpr int kSettleSeconds = 2;
  QThread::sleep(kSettleSeconds);
  const Rates shown = RatesOver(mainPid, shownSeconds - 2 * kSettleSeconds - 1);
  for (Child& child : kept) {
    if (!WaitForLine(*child.process, "hidden", 30000)) {
      std::fprintf(stderr, "shell_bench: a child did not hide its window\n");
      return 1;
    }
  }
  QThread::sleep(kSettleSeconds);
  const Rates hidden = RatesOver(mainPid, hiddenSeconds);
  const qint64 mainRss = ResidentKb(mainPid);
  const qint64 minimalRss = ResidentKb(kept[1].process->processId());
  for (Child& child : kept) {
    child.process->kill();
    child.process->waitForFinished();
  }
  if (mainRss <= 0 || minimalRss <= 0) return 1;

  const qint64 extraMs = Median(mainStartups) - Median(minimalStartups);
  std::printf("startup_ms_median main %lld minimal %lld\n", static_cast<long long>(Median(mainStartups)),
              static_cast<long long>(Median(minimalStartups)));
  std::printf("rss_kb_after_%ds_hidden main %lld minimal %lld\n", hiddenSeconds, static_cast<long long>(mainRss),
              static_cast<long long>(minimalRss));
  std::printf("shown_%ds cpu_pct %.2f wakeups_per_s %.1f\n", shownSeconds - 2 * kSettleSeconds - 1,
              shown.cpuPercent, shown.wakeupsPerSecond);
  std::printf("hidden_%ds cpu_pct %.3f wakeups_per_s %.2f\n", hiddenSeconds, hidden.cpuPercent,
              hidden.wakeupsPerSecond);
  std::printf("idle_cpu_pct %.3f wakeups_hidden_per_s %.2f wakeups_shown_per_s %.1f rss_ratio %.2f startup_extra_ms %lld\n",
              hidden.cpuPercent, hidden.wakeupsPerSecond, shown.wakeupsPerSecond,
              static_cast<double>(mainRss) / static_cast<double>(minimalRss), static_cast<long long>(extraMs));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool child = argc == 4 && QByteArray(argv[1]) == "--child";
  if (!child) {
    QCoreApplication app(argc, argv);
    return RunDriver(QCoreApplication::arguments());
  }
  QApplication app(argc, argv);
  const int shownSeconds = QByteArray(argv[3]).toInt();
  return QByteArray(argv[2]) == "main" ? RunMainWindow(app, shownSeconds) : RunMinimalWindow(app, shownSeconds);
}
