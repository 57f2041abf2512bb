// An automatic parking run ("停车" and "贴条" ticked) over 30 demo accounts at
// pause scale 0, against the demo site in this process: wall time, requests
// sent, and the client's CPU time per request, home-page reads apart.
//
//   bench_parking_run [runs]      (default 3; each run on a fresh demo site)
//
// Client CPU is the CPU time of the run's own thread (user + system,
// CLOCK_THREAD_CPUTIME_ID), not the process's: the demo site serves from
// threads of this same process. Work the client hands to other threads (the
// script watchdog's thread, if any) is not in it.
//
// How the CPU is split by request: the client reaches the site through a
// loopback relay in this process that passes the bytes on unchanged. When the
// first bytes of a request arrive at the relay, the client has sent the request
// and waits for the reply, so its thread CPU clock (read from the relay's
// thread through pthread_getcpuclockid) stands still; the relay notes the
// reading. The CPU between the notes of two consecutive requests belongs to
// the first: receiving and handling its reply (for a home page: decoding, the
// token script, the JSON) and preparing the next request. The CPU before the
// first request and after the last note are added to the first and the last.
// Nothing is sampled or estimated; the parts add up to the run's total.
//
// A home-page read is a GET of "/app/app.php?aid=1040&..." by one of the
// parking readers; the application entry right after a log-in fetches the
// same page only to see whether the game is installed, runs no script, and
// counts with the other requests.
//
// The figures of each run are printed; the last line gives the medians over
// the runs: "home_read_cpu_ms H other_cpu_ms O".

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demosite/demo_site.h"
#include "games/parking/parking_module.h"
#include "run/game_run.h"
#include "platform/settings.h"
#include "run/clock.h"
#include "run/run_context.h"
#include "run/run_host.h"

namespace {

using vantuo::AccountList;
using vantuo::ClientSettings;
using vantuo::LogColor;
using vantuo::ParkingState;
using vantuo::RunContext;
using vantuo::RunHost;
using vantuo::RunMode;
using vantuo::RunOptions;
using vantuo::Settings;
using vantuo::SystemClock;
namespace demo = vantuo::demo;

constexpr int kAccounts = 30;
constexpr quint32 kSeed = 2024;
constexpr int kDefaultRuns = 3;

qint64 CpuNanoseconds(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double LoadAverage() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// A socket, closed when it goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() { Reset(); }
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

sockaddr_in Loopback(quint16 port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// One request as the relay saw it arrive.
struct Arrival {
  std::string requestLine;
  qint64 clientCpuNs = 0;
};

// Passes loopback connections on to the demo site byte for byte and notes the
// client thread's CPU clock as the first bytes of each connection arrive (the
// demo site closes every connection after one reply, so a connection is a
// request).
class CpuStampingRelay {
 public:
  explicit CpuStampingRelay(quint16 sitePort) : sitePort_(sitePort) {}
  ~CpuStampingRelay() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  CpuStampingRelay(const CpuStampingRelay&) = delete;
  CpuStampingRelay& operator=(const CpuStampingRelay&) = delete;

  bool Start() {
    listener_ = Socket(::socket(AF_INET, SOCK_STREAM, 0));
    if (!listener_.valid()) return false;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(listener_.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_.fd(), SOMAXCONN) != 0 ||
        ::getsockname(listener_.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return false;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Loop(); });
    return true;
  }

  quint16 port() const { return port_; }
  // The clock of the thread whose CPU is noted; called on that thread.
  void WatchThisThread() {
    clockid_t clock{};
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
      clock_.store(clock);
      watching_.store(true);
    }
  }
  std::vector<Arrival> Arrivals() const {
    const std::lock_guard lock(mutex_);
    return arrivals_;
  }

 private:
  struct Connection {
    Socket client;
    Socket site;
    bool seen = false;  // its first bytes arrived
  };

  void Loop() {
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<pollfd> polled;
    while (!stop_.load()) {
      polled.assign(1, pollfd{listener_.fd(), POLLIN, 0});
      for (const auto& connection : connections) {
        polled.push_back({connection->client.fd(), POLLIN, 0});
        polled.push_back({connection->site.fd(), POLLIN, 0});
      }
      if (::poll(polled.data(), polled.size(), 20) <= 0) continue;
      std::vector<bool> closed(connections.size(), false);
      for (size_t k = 0; k < connections.size(); ++k) {
        Connection& connection = *connections[k];
        const short fromClient = polled[1 + 2 * k].revents;
        const short fromSite = polled[2 + 2 * k].revents;
        if (fromClient != 0 && !Pass(connection, connection.client.fd(), connection.site.fd(), true)) closed[k] = true;
        if (!closed[k] && fromSite != 0 && !Pass(connection, connection.site.fd(), connection.client.fd(), false)) {
          closed[k] = true;
        }
      }
      for (size_t k = connections.size(); k-- > 0;) {
        if (closed[k]) connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(k));
      }
      if (polled[0].revents & POLLIN) {
        if (auto connection = Accept()) connections.push_back(std::move(connection));
      }
    }
  }

  std::unique_ptr<Connection> Accept() {
    auto connection = std::make_unique<Connection>();
    connection->client = Socket(::accept(listener_.fd(), nullptr, nullptr));
    if (!connection->client.valid()) return nullptr;
    connection->site = Socket(::socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in site = Loopback(sitePort_);
    if (!connection->site.valid() ||
        ::connect(connection->site.fd(), reinterpret_cast<const sockaddr*>(&site), sizeof site) != 0) {
      return nullptr;
    }
    const int on = 1;
    setsockopt(connection->client.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(connection->site.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return connection;
  }

  // Moves what one side has to the other; false once the connection is over.
  bool Pass(Connection& connection, int from, int to, bool fromClient) {
    char buffer[64 * 1024];
    const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    if (fromClient && !connection.seen) {
      connection.seen = true;
      Note(std::string(buffer, static_cast<size_t>(got)));
    }
    return WriteAll(to, buffer, static_cast<size_t>(got));
  }

  void Note(const std::string& firstBytes) {
    const qint64 cpu = watching_.load() ? CpuNanoseconds(clock_.load()) : 0;
    const std::lock_guard lock(mutex_);
    arrivals_.push_back({firstBytes.substr(0, firstBytes.find("\r\n")), cpu});
  }

  const quint16 sitePort_;
  quint16 port_ = 0;
  Socket listener_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> watching_{false};
  std::atomic<clockid_t> clock_{};
  mutable std::mutex mutex_;
  std::vector<Arrival> arrivals_;
  std::thread thread_;
};

// Shows nothing; counts what a run writes.
class CountingHost final : public RunHost {
 public:
  void RemoveLastLogLine() override {}
  void RemoveRecentLogLines(const QString&) override {}
  void RunBegan(vantuo::RunKind) override {}
  void ArmCycle(vantuo::RunKind) override {}
  void RunEnded(vantuo::RunKind) override {}

  int lines() const { return lines_.load(); }
  int moves() const { return moves_.load(); }
  int tickets() const { return tickets_.load(); }
  int redLines() const { return red_.load(); }

 protected:
  void DeliverLog(const QString& text, int, LogColor color) override {
    ++lines_;
    if (text.contains(QStringLiteral("->"))) ++moves_;
    if (text.contains(QStringLiteral("号车位:"))) ++tickets_;
    if (color == vantuo::kRed) ++red_;
  }

 private:
  std::atomic<int> lines_{0}, moves_{0}, tickets_{0}, red_{0};
};

struct RunFigures {
  double wallMs = 0;
  qint64 requests = 0;
  qint64 homeReads = 0;
  double totalCpuMs = 0;
  double homeCpuMs = 0;   // per home-page read
  double otherCpuMs = 0;  // per other request
  int moves = 0, tickets = 0, lines = 0, redLines = 0;
  qint64 lotReads = 0, parkRequests = 0, ticketRequests = 0;
};

bool IsHomeRead(const std::string& requestLine, const std::string& previous) {
  return requestLine.rfind("GET /app/app.php?aid=1040&", 0) == 0 && previous.rfind("GET /home/ ", 0) != 0;
}

std::optional<RunFigures> OneRun() {
  demo::DemoSite site(demo::DemoOptions{kSeed, kAccounts, "utf-8"});
  if (!site.Start()) return std::nullopt;
  CpuStampingRelay relay(site.port());
  if (!relay.Start()) return std::nullopt;
  const QString root = QStringLiteral("http://127.0.0.1:%1").arg(relay.port());
  // Links and redirects of the site then lead through the relay as well.
  site.WithWorld([&root](demo::World& world) { world.SetRoot(root); });

  AccountList accounts;
  for (const demo::DemoAccount& account : site.Accounts()) accounts.Append(account.email, account.password);
  RunOptions options;
  options.runMode = RunMode::Automatic;
  options.parkingAccounts = QVector<bool>(kAccounts, true);
  options.parkingOptions = QVector<bool>(vantuo::parking_options::kCount, false);
  options.parkingOptions[vantuo::parking_options::kPark] = true;
  options.parkingOptions[vantuo::parking_options::kTicket] = true;

  CountingHost host;
  host.SetOptions(options);
  SystemClock clock;
  const Settings settings;
  RunContext context(host, clock, settings, 0.0);
  vantuo::GameRegistry games;
  games.Register(vantuo::ParkingModule());
  const ClientSettings client{root, 15000, 60000, {}};

  qint64 cpuStart = 0;
  qint64 cpuEnd = 0;
  const auto wallStart = std::chrono::steady_clock::now();
  std::thread run([&] {
    relay.WatchThisThread();
    cpuStart = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
    vantuo::RunCycle(vantuo::RunKind::Parking, context, client, games, accounts);
    cpuEnd = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
  });
  run.join();
  const auto wallEnd = std::chrono::steady_clock::now();

  const std::vector<Arrival> arrivals = relay.Arrivals();
  RunFigures figures;
  figures.wallMs = std::chrono::duration<double, std::milli>(wallEnd - wallStart).count();
  figures.requests = static_cast<qint64>(site.Requests().size());
  figures.totalCpuMs = static_cast<double>(cpuEnd - cpuStart) / 1e6;
  qint64 homeNs = 0;
  qint64 otherNs = 0;
  for (size_t k = 0; k < arrivals.size(); ++k) {
    const qint64 from = k == 0 ? cpuStart : arrivals[k].clientCpuNs;
    const qint64 to = k + 1 < arrivals.size() ? arrivals[k + 1].clientCpuNs : cpuEnd;
    const bool home = IsHomeRead(arrivals[k].requestLine, k == 0 ? std::string() : arrivals[k - 1].requestLine);
    (home ? homeNs : otherNs) += to - from;
    figures.homeReads += home ? 1 : 0;
  }
  if (arrivals.empty()) otherNs = cpuEnd - cpuStart;
  const qint64 others = static_cast<qint64>(arrivals.size()) - figures.homeReads;
  figures.homeCpuMs =
      figures.homeReads > 0 ? static_cast<double>(homeNs) / 1e6 / static_cast<double>(figures.homeReads) : 0;
  figures.otherCpuMs = others > 0 ? static_cast<double>(otherNs) / 1e6 / static_cast<double>(others) : 0;
  for (const Arrival& arrival : arrivals) {
    const std::string& line = arrival.requestLine;
    figures.lotReads += line.rfind("GET /parking/user.php", 0) == 0 || line.rfind("GET /parking/neighbor.php", 0) == 0;
    figures.parkRequests += line.rfind("POST /parking/park.php", 0) == 0;
    figures.ticketRequests += line.rfind("POST /parking/post.php", 0) == 0;
  }
  figures.moves = host.moves();
  figures.tickets = host.tickets();
  figures.lines = host.lines();
  figures.redLines = host.redLines();
  if (static_cast<qint64>(arrivals.size()) != figures.requests) {
    std::fprintf(stderr, "the relay saw %zu requests, the site %lld\n", arrivals.size(),
                 static_cast<long long>(figures.requests));
  }
  return figures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  std::printf("automatic parking run (park + ticket), %d demo accounts, pause scale 0; load average %.2f\n", kAccounts,
              LoadAverage());
  std::vector<double> home;
  std::vector<double> other;
  for (int i = 0; i < runs; ++i) {
    const std::optional<RunFigures> figures = OneRun();
    if (!figures) {
      std::fprintf(stderr, "could not start the demo site or the relay\n");
      return 1;
    }
    const RunFigures& f = *figures;
    const qint64 otherRequests = f.requests - f.homeReads;
    std::printf(
        "run %d: wall %.0f ms, %lld requests (%lld home-page reads, %lld other), client CPU %.1f ms = %.3f ms per "
        "request; home read %.3f ms, other %.3f ms\n"
        "       %lld friend lots, %lld park and %lld ticket requests; %d lines, %d moves, %d tickets, %d red\n",
        i + 1, f.wallMs, static_cast<long long>(f.requests), static_cast<long long>(f.homeReads),
        static_cast<long long>(otherRequests), f.totalCpuMs,
        f.requests > 0 ? f.totalCpuMs / static_cast<double>(f.requests) : 0.0, f.homeCpuMs, f.otherCpuMs,
        static_cast<long long>(f.lotReads), static_cast<long long>(f.parkRequests),
        static_cast<long long>(f.ticketRequests), f.lines, f.moves, f.tickets, f.redLines);
    home.push_back(f.homeCpuMs);
    other.push_back(f.otherCpuMs);
  }
  std::printf("load average %.2f\n", LoadAverage());
  std::printf("home_read_cpu_ms %.3f other_cpu_ms %.3f\n", Median(home), Median(other));
  return 0;
}
