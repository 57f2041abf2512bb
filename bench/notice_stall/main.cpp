// A parking run of five demo accounts through vantuo-cli, with and without
// a stalled notice receiver: in the second case ten notices are queued in the
// history and notify/webhook names a server on 127.0.0.1 that accepts every
// connection and never answers. The run's own duration (its summary line in
// the log file) must not grow: the notices are the delivery worker's, never
// the run's. The whole process is measured too (wall, user+sys CPU of the
// child); it includes the one-off command's bounded wait of at most 2 s for
// its notices at exit.
//
//   bench_notice_stall [rounds] [pause-scale]      (defaults 5 and 0.05)
//
// Last line: "run_s_without A run_s_with B ratio R process_s_without C
// process_s_with D" (medians over the rounds).

#include "demosite/demo_site.h"
#include "history/history_store.h"
#include "history/notice_queue.h"
#include "logs/log_file.h"
#include "storage/list_stores.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace vantuo;

constexpr int kAccounts = 5;
constexpr int kPendingNotices = 10;

// Accepts every connection and never answers.
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 64);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      std::vector<int> held;
      while (!stop_) {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection >= 0) held.push_back(connection);
      }
      for (const int connection : held) ::close(connection);
    });
  }
  ~SilentServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/hook").arg(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Figures {
  double runSeconds = -1;
  double processSeconds = -1;
};

double SummarySeconds(const QString& folder) {
  QFile log(QDir(folder).filePath(QStringLiteral("logs/") + LogFile::FileName(QDate::currentDate())));
  if (!log.open(QIODevice::ReadOnly)) return -1;
  static const QRegularExpression summary(QStringLiteral("run\\| parking run finished: .*, (\\d+\\.\\d) s"));
  const QRegularExpressionMatch match = summary.match(QString::fromUtf8(log.readAll()));
  return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

Figures OneRound(bool stalled, const QString& pauseScale) {
  demo::DemoSite site(demo::DemoOptions{.seed = 9, .accountCount = kAccounts});
  if (!site.Start()) return {};
  QTemporaryDir folder;
  AccountList accounts;
  for (const demo::DemoAccount& account : site.Accounts()) accounts.Append(account.email, account.password);
  AccountStore(StorageLocation{folder.path(), kDefaultTeaDelta}).Save(accounts);
  QStringList arguments{QStringLiteral("--data-dir"), folder.path(), QStringLiteral("--site"), site.root(),
                        QStringLiteral("--pause-scale"), pauseScale};
  std::unique_ptr<SilentServer> silent;
  if (stalled) {
    silent = std::make_unique<SilentServer>();
    arguments << QStringLiteral("--set") << QStringLiteral("notify/webhook=") + silent->url();
    HistoryStore store(folder.path());
    const auto connection = store.Connect(HistoryConnection::Mode::CreateIfMissing);
    if (!connection) return {};
    NoticeQueue queue(connection->db());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < kPendingNotices; ++i) {
      queue.Add(QStringLiteral("generic"),
                {NoticeEvent::LoginFailures, QStringLiteral("a%1@x.cn").arg(i), RunKind::Parking, now,
                 QStringLiteral("连续3次登录失败")},
                now);
    }
  }
  arguments << QStringLiteral("parking") << QStringLiteral("--options") << QStringLiteral("1");
  QElapsedTimer wall;
  wall.start();
  QProcess cli;
  cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  cli.start(QStringLiteral(VANTUO_CLI_PROGRAM), arguments);
  cli.waitForFinished(300000);
  return {SummarySeconds(folder.path()), wall.elapsed() / 1000.0};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const QString pauseScale = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("0.05");
  std::vector<double> runWithout, runWith, processWithout, processWith;
  for (int round = 0; round < rounds; ++round) {
    const Figures without = OneRound(false, pauseScale);
    const Figures with = OneRound(true, pauseScale);
    std::printf("round %d: run %.1f s / %.1f s, process %.2f s / %.2f s\n", round + 1, without.runSeconds,
                with.runSeconds, without.processSeconds, with.processSeconds);
    runWithout.push_back(without.runSeconds);
    runWith.push_back(with.runSeconds);
    processWithout.push_back(without.processSeconds);
    processWith.push_back(with.processSeconds);
  }
  const double a = Median(runWithout);
  const double b = Median(runWith);
  std::printf("run_s_without %.1f run_s_with %.1f ratio %.2f process_s_without %.2f process_s_with %.2f\n", a, b,
              a > 0 ? b / a : -1.0, Median(processWithout), Median(processWith));
  return 0;
}
