// Start-up time to the shown window and resident memory after a while hidden
// (in the tray), for the main window beside a minimal Qt Widgets window
// measured the same way in the same run. Each is a child process of this
// program: it prints "shown" once its window has been painted, then hides it;
// this program times the start to that line and reads the child's VmRSS.
//
//   shell_bench [--hidden-seconds N] [--rounds R]      (N = 60, R = 3)
// Last line: rss_ratio R startup_extra_ms S
//   R = main window RSS / minimal window RSS, S = median start-up difference.

#include "shell/tfr_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace vantuo;

// Prints "shown" at the first paint of the watched window.
class ShownReporter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      std::fputs("shown\n", stdout);
      std::fflush(stdout);
      QTimer::singleShot(0, [window = static_cast<QWidget*>(watched)] { window->close(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool reported_ = false;
};

int RunMainWindow(QApplication& app) {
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
  TfrMain window(std::move(services));
  ShownReporter reporter;
  window.installEventFilter(&reporter);  // closing hides it to the tray
  window.show();
  return app.exec();
}

int RunMinimalWindow(QApplication& app) {
  QApplication::setQuitOnLastWindowClosed(false);
  QLabel window(QStringLiteral("minimal"));
  window.resize(560, 578);
  ShownReporter reporter;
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

struct Child {
  std::unique_ptr<QProcess> process;
  qint64 startupMs = -1;
};

Child StartChild(const QString& mode) {
  Child child{std::make_unique<QProcess>()};
  child.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  child.process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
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
  int rounds = 3;
  for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments.at(i) == QStringLiteral("--hidden-seconds")) hiddenSeconds = arguments.at(i + 1).toInt();
    if (arguments.at(i) == QStringLiteral("--rounds")) rounds = std::max(1, arguments.at(i + 1).toInt());
  }

  // Start-up: alternate the two, several rounds, keep the medians.
  std::vector<qint64> mainStartups;
  std::vector<qint64> minimalStartups;
  std::vector<Child> kept;  // the last round's pair stays for the memory reading
  for (int round = 0; round < rounds; ++round) {
    Child minimal = StartChild(QStringLiteral("minimal"));
    Child main = StartChild(QStringLiteral("main"));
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

  QThread::sleep(static_cast<unsigned long>(hiddenSeconds));
  const qint64 mainRss = ResidentKb(kept[0].process->processId());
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
  std::printf("rss_ratio %.2f startup_extra_ms %lld\n", static_cast<double>(mainRss) / static_cast<double>(minimalRss),
              static_cast<long long>(extraMs));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool child = argc == 3 && QByteArray(argv[1]) == "--child";
  if (!child) {
    QCoreApplication app(argc, argv);
    return RunDriver(QCoreApplication::arguments());
  }
  QApplication app(argc, argv);
  return QByteArray(argv[2]) == "main" ? RunMainWindow(app) : RunMinimalWindow(app);
}
