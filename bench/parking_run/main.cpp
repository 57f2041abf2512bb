// An automatic parking run ("停车" and "贴条" ticked) over 30 demo accounts at
// pause scale 0, against the demo site: wall time, requests sent, and the
// client's CPU per account turn and per request, home-page reads apart.
//
//   bench_parking_run [runs]      (default 3; each run on a fresh demo site)
//
// The client runs as a program of its own, the way vantuo-cli and the window
// do: this program serves the demo site and starts itself again ("--client")
// once; the client then does the runs one after the other, as the program does
// its runs through a day. For each run it reads the site's port and the
// accounts on its standard input and writes its figures on its standard
// output. The client's figures so hold every thread of its process (page
// scripts run there, on the run thread's script engine) and any process it
// starts, and nothing of the site's. Whatever the first run starts (the run
// thread's script engine, libraries' lazy set-up) it pays for: the figures of
// the first run are printed apart, and the medians are over the runs after it.
//
// Two measures of the client's CPU (user + system):
// - process: the client process, every thread but the relay's (below), and
//   its children (none today): the process CPU clock of the client and
//   of each running child, and getrusage(RUSAGE_CHILDREN) for children already
//   reaped;
// - thread: the CPU of the run's own thread (CLOCK_THREAD_CPUTIME_ID), the
//   only measure this benchmark gave before; work the client hands to other
//   threads or processes is not in it.
//
// How the CPU is split by request: the client reaches the site through a
// loopback relay, a thread of the client process that passes the bytes on
// unchanged. When the first bytes of a request arrive at the relay (the first
// bytes of a connection, or the first the client sends after a reply on a
// kept-alive one), the client has sent the request and waits for the reply, so
// its clocks stand still; the relay notes both readings. The CPU between the notes of two consecutive
// requests belongs to the first: receiving and handling its reply (for a home
// page: decoding, the token script, the JSON) and preparing the next request.
// The CPU before the first request and after the last note are added to the
// first and the last. Nothing is sampled or estimated; the parts add up to the
// run's total.
//
// A home-page read is a GET of "/app/app.php?aid=1040&..." by one of the
// parking readers; the application entry right after a log-in fetches the
// same page only to see whether the game is installed, runs no script, and
// counts with the other requests.
//
// The figures of each run are printed, then the first run's by process CPU;
// the last line gives the medians over the runs after the first (over the
// first alone when there is one run), by process CPU:
// "process_cpu_ms_per_account P home_read_cpu_ms H other_cpu_ms O".

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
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
constexpr int kClientBoundMs = 10 * 60 * 1000;

qint64 CpuNanoseconds(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

qint64 ThreadCpuNanoseconds(pthread_t thread) {
  clockid_t clock{};
  return pthread_getcpuclockid(thread, &clock) == 0 ? CpuNanoseconds(clock) : 0;
}

qint64 Nanoseconds(const timeval& time) {
  return static_cast<qint64>(time.tv_sec) * 1'000'000'000 + static_cast<qint64>(time.tv_usec) * 1000;
}

// The CPU of this process's children: those running (the process CPU clock of
// each pid that a thread of this process started) and those reaped.
qint64 ChildrenCpuNanoseconds() {
  qint64 total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    pid_t pid = 0;
    while (children >> pid) {
      clockid_t clock{};
      if (clock_getcpuclockid(pid, &clock) == 0) total += CpuNanoseconds(clock);
    }
  }
  rusage reaped{};
  if (getrusage(RUSAGE_CHILDREN, &reaped) == 0) total += Nanoseconds(reaped.ru_utime) + Nanoseconds(reaped.ru_stime);
  return total;
}

// The client's CPU: this process without the relay's thread, with its children.
qint64 ClientProcessCpuNanoseconds(qint64 relayCpuNs) {
  return CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - relayCpuNs + ChildrenCpuNanoseconds();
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

// One request as the relay saw it arrive, with the client's clocks then.
struct Arrival {
  std::string requestLine;
  qint64 threadCpuNs = 0;
  qint64 processCpuNs = 0;
};

// Passes loopback connections on to the demo site byte for byte and notes the
// client's CPU clocks as the first bytes of each request arrive. The client
// sends a request only once the reply to the one before has come (no
// pipelining), so a request begins with the first bytes of a connection or
// with the first bytes from the client after bytes from the site.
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
  // The clock of the run's thread; called on that thread.
  void WatchThisThread() {
    clockid_t clock{};
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
      clock_.store(clock);
      watching_.store(true);
    }
  }
  // The relay thread's own CPU so far, which the client's figures leave out.
  qint64 OwnCpuNs() { return ThreadCpuNanoseconds(thread_.native_handle()); }
  std::vector<Arrival> Arrivals() const {
    const std::lock_guard lock(mutex_);
    return arrivals_;
  }

 private:
  struct Connection {
    Socket client;
    Socket site;
    bool requestBegun = false;  // bytes of a request came and no reply bytes since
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
    if (fromClient && !connection.requestBegun) Note(std::string(buffer, static_cast<size_t>(got)));
    connection.requestBegun = fromClient;
    return WriteAll(to, buffer, static_cast<size_t>(got));
  }

  void Note(const std::string& firstBytes) {
    if (!watching_.load()) return;
    const qint64 thread = CpuNanoseconds(clock_.load());
    const qint64 process = ClientProcessCpuNanoseconds(CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID));
    const std::lock_guard lock(mutex_);
    arrivals_.push_back({firstBytes.substr(0, firstBytes.find("\r\n")), thread, process});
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

// One measure of the client's CPU over a run, in nanoseconds.
struct CpuSplit {
  qint64 total = 0;
  qint64 home = 0;  // over all home-page reads
  qint64 other = 0;
};

struct RunFigures {
  double wallMs = 0;
  qint64 requests = 0;  // as the relay saw them
  qint64 homeReads = 0;
  CpuSplit thread;
  CpuSplit process;
  qint64 childrenNs = 0;  // of the process figure: child processes, start-up and end included
  int moves = 0, tickets = 0, lines = 0, redLines = 0;
  qint64 lotReads = 0, parkRequests = 0, ticketRequests = 0;
};

bool IsHomeRead(const std::string& requestLine, const std::string& previous) {
  return requestLine.rfind("GET /app/app.php?aid=1040&", 0) == 0 && previous.rfind("GET /home/ ", 0) != 0;
}

// Splits one clock's run between the requests: clock picks the reading.
template <typename Reading>
CpuSplit Split(const std::vector<Arrival>& arrivals, qint64 start, qint64 end, Reading clock) {
  CpuSplit split;
  split.total = end - start;
  for (size_t k = 0; k < arrivals.size(); ++k) {
    const qint64 from = k == 0 ? start : clock(arrivals[k]);
    const qint64 to = k + 1 < arrivals.size() ? clock(arrivals[k + 1]) : end;
    const bool home = IsHomeRead(arrivals[k].requestLine, k == 0 ? std::string() : arrivals[k - 1].requestLine);
    (home ? split.home : split.other) += to - from;
  }
  if (arrivals.empty()) split.other = split.total;
  return split;
}

// The accounts of one run, up to the line "end".
AccountList ReadAccounts(std::istream& input) {
  AccountList accounts;
  std::string line;
  while (std::getline(input, line) && line != "end") {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    accounts.Append(QString::fromStdString(line.substr(0, tab)), QString::fromStdString(line.substr(tab + 1)));
  }
  return accounts;
}

// One run of the client process: the relay, then the run once the accounts
// are in; prints the run's figures. False when the relay cannot start.
bool ClientRun(quint16 sitePort) {
  CpuStampingRelay relay(sitePort);
  if (!relay.Start()) return false;
  std::printf("relay %u\n", static_cast<unsigned>(relay.port()));
  std::fflush(stdout);
  const AccountList accounts = ReadAccounts(std::cin);
  const QString root = QStringLiteral("http://127.0.0.1:%1").arg(relay.port());

  RunOptions options;
  options.runMode = RunMode::Automatic;
  options.Of(vantuo::RunKind::Parking).accounts = QVector<bool>(kAccounts, true);
  options.Of(vantuo::RunKind::Parking).ticked = {vantuo::parking_options::kPark, vantuo::parking_options::kTicket};

  CountingHost host;
  host.SetOptions(options);
  SystemClock clock;
  const Settings settings;
  RunContext context(host, clock, settings, 0.0);
  vantuo::GameRegistry games;
  games.Register(vantuo::ParkingModule());
  ClientSettings client;  // the program's own bounds
  client.siteRoot = root;

  qint64 threadStart = 0, threadEnd = 0, processStart = 0;
  const qint64 childrenStartNs = ChildrenCpuNanoseconds();
  const auto wallStart = std::chrono::steady_clock::now();
  std::thread run([&] {
    relay.WatchThisThread();
    processStart = ClientProcessCpuNanoseconds(relay.OwnCpuNs());
    threadStart = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
    vantuo::RunCycle(vantuo::RunKind::Parking, context, client, games, accounts);
    threadEnd = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
  });
  run.join();
  const qint64 processEnd = ClientProcessCpuNanoseconds(relay.OwnCpuNs());
  const qint64 childrenNs = ChildrenCpuNanoseconds() - childrenStartNs;
  const auto wallEnd = std::chrono::steady_clock::now();

  const std::vector<Arrival> arrivals = relay.Arrivals();
  RunFigures f;
  f.wallMs = std::chrono::duration<double, std::milli>(wallEnd - wallStart).count();
  f.requests = static_cast<qint64>(arrivals.size());
  for (size_t k = 0; k < arrivals.size(); ++k) {
    f.homeReads += IsHomeRead(arrivals[k].requestLine, k == 0 ? std::string() : arrivals[k - 1].requestLine);
    const std::string& line = arrivals[k].requestLine;
    f.lotReads += line.rfind("GET /parking/user.php", 0) == 0 || line.rfind("GET /parking/neighbor.php", 0) == 0;
    f.parkRequests += line.rfind("POST /parking/park.php", 0) == 0;
    f.ticketRequests += line.rfind("POST /parking/post.php", 0) == 0;
  }
  f.thread = Split(arrivals, threadStart, threadEnd, [](const Arrival& a) { return a.threadCpuNs; });
  f.process = Split(arrivals, processStart, processEnd, [](const Arrival& a) { return a.processCpuNs; });
  f.childrenNs = childrenNs;
  f.moves = host.moves();
  f.tickets = host.tickets();
  f.lines = host.lines();
  f.redLines = host.redLines();
  std::printf("figures %.3f %lld %lld %lld %lld %lld %lld %lld %lld %lld %d %d %d %d %lld %lld %lld\n", f.wallMs,
              static_cast<long long>(f.requests), static_cast<long long>(f.homeReads),
              static_cast<long long>(f.thread.total), static_cast<long long>(f.thread.home),
              static_cast<long long>(f.thread.other), static_cast<long long>(f.process.total),
              static_cast<long long>(f.process.home), static_cast<long long>(f.process.other),
              static_cast<long long>(f.childrenNs), f.moves, f.tickets,
              f.lines, f.redLines, static_cast<long long>(f.lotReads), static_cast<long long>(f.parkRequests),
              static_cast<long long>(f.ticketRequests));
  std::fflush(stdout);
  return true;
}

// The client process: a run for each "site PORT" line, until the input ends.
int ClientMain() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.rfind("site ", 0) != 0) return 1;
    if (!ClientRun(static_cast<quint16>(std::atoi(line.c_str() + 5)))) return 1;
  }
  return 0;
}

std::optional<RunFigures> ParseFigures(const QByteArray& line) {
  RunFigures f;
  long long n[12] = {};
  const int read = std::sscanf(line.constData(),
                               "figures %lf %lld %lld %lld %lld %lld %lld %lld %lld %lld %d %d %d %d %lld %lld %lld",
                               &f.wallMs, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[11], &f.moves,
                               &f.tickets, &f.lines, &f.redLines, &n[8], &n[9], &n[10]);
  if (read != 17) return std::nullopt;
  f.requests = n[0];
  f.homeReads = n[1];
  f.thread = {n[2], n[3], n[4]};
  f.process = {n[5], n[6], n[7]};
  f.lotReads = n[8];
  f.parkRequests = n[9];
  f.ticketRequests = n[10];
  f.childrenNs = n[11];
  return f;
}

// The client process, started once; it does every run.
class ClientProcess {
 public:
  bool Start(const QString& self) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(self, {QStringLiteral("--client")});
    return process_.waitForStarted();
  }

  // Closes its input and waits for it to end; true when it ended well.
  bool Finish() {
    process_.closeWriteChannel();
    return process_.waitForFinished(kClientBoundMs) && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0;
  }

  // One run: a fresh demo site here, the run in the client process.
  std::optional<RunFigures> Run() {
    demo::DemoSite site(demo::DemoOptions{kSeed, kAccounts, "utf-8"});
    if (!site.Start()) return std::nullopt;
    process_.write("site " + QByteArray::number(site.port()) + '\n');
    const QByteArray relayLine = ReadLine();
    if (!relayLine.startsWith("relay ")) return std::nullopt;
    // Links and redirects of the site then lead through the relay as well.
    const QString root = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(relayLine.mid(6));
    site.WithWorld([&root](demo::World& world) { world.SetRoot(root); });
    QByteArray accounts;
    for (const demo::DemoAccount& account : site.Accounts()) {
      accounts += account.email.toUtf8() + '\t' + account.password.toUtf8() + '\n';
    }
    process_.write(accounts + "end\n");
    const std::optional<RunFigures> figures = ParseFigures(ReadLine());
    if (figures && figures->requests != static_cast<qint64>(site.Requests().size())) {
      std::fprintf(stderr, "the relay saw %lld requests, the site %lld\n", static_cast<long long>(figures->requests),
                   static_cast<long long>(site.Requests().size()));
    }
    return figures;
  }

 private:
  QByteArray ReadLine() {
    while (!process_.canReadLine() && process_.waitForReadyRead(kClientBoundMs)) {
    }
    return process_.readLine().trimmed();
  }

  QProcess process_;
};

double Ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }
double PerItem(qint64 ns, qint64 count) { return count > 0 ? Ms(ns) / static_cast<double>(count) : 0.0; }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PrintRun(int index, const RunFigures& f) {
  const qint64 others = f.requests - f.homeReads;
  std::printf(
      "run %d: wall %.0f ms, %lld requests (%lld home-page reads, %lld other); %lld friend lots, %lld park and %lld "
      "ticket requests; %d lines, %d moves, %d tickets, %d red\n",
      index, f.wallMs, static_cast<long long>(f.requests), static_cast<long long>(f.homeReads),
      static_cast<long long>(others), static_cast<long long>(f.lotReads), static_cast<long long>(f.parkRequests),
      static_cast<long long>(f.ticketRequests), f.lines, f.moves, f.tickets, f.redLines);
  std::printf(
      "       process CPU %.1f ms = %.3f ms per account, %.3f ms per request; home read %.3f ms, other %.3f ms; "
      "child processes %.1f ms of it\n",
      Ms(f.process.total), PerItem(f.process.total, kAccounts), PerItem(f.process.total, f.requests),
      PerItem(f.process.home, f.homeReads), PerItem(f.process.other, others), Ms(f.childrenNs));
  std::printf("       thread CPU  %.1f ms = %.3f ms per account, %.3f ms per request; home read %.3f ms, other %.3f ms\n",
              Ms(f.thread.total), PerItem(f.thread.total, kAccounts), PerItem(f.thread.total, f.requests),
              PerItem(f.thread.home, f.homeReads), PerItem(f.thread.other, others));
}

// A run's three figures by process CPU: per account, per home-page read, per
// other request.
struct Headline {
  double perAccount = 0, home = 0, other = 0;
};

Headline HeadlineOf(const RunFigures& f) {
  return {PerItem(f.process.total, kAccounts), PerItem(f.process.home, f.homeReads),
          PerItem(f.process.other, f.requests - f.homeReads)};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 2 && std::string(argv[1]) == "--client") return ClientMain();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  std::printf("automatic parking run (park + ticket), %d demo accounts, pause scale 0; load average %.2f\n", kAccounts,
              LoadAverage());
  ClientProcess client;
  if (!client.Start(QCoreApplication::applicationFilePath())) {
    std::fprintf(stderr, "could not start the client\n");
    return 1;
  }
  std::vector<Headline> headlines;
  for (int i = 0; i < runs; ++i) {
    const std::optional<RunFigures> figures = client.Run();
    if (!figures) {
      std::fprintf(stderr, "could not start the demo site, or the client failed\n");
      return 1;
    }
    PrintRun(i + 1, *figures);
    headlines.push_back(HeadlineOf(*figures));
  }
  if (!client.Finish()) {
    std::fprintf(stderr, "the client failed\n");
    return 1;
  }
  const Headline& first = headlines.front();
  std::printf("first run: process_cpu_ms_per_account %.3f home_read_cpu_ms %.3f "
              "other_cpu_ms %.3f\n",
              first.perAccount, first.home, first.other);
  std::vector<double> perAccount, home, other;
  for (size_t i = headlines.size() > 1 ? 1 : 0; i < headlines.size(); ++i) {
    perAccount.push_back(headlines[i].perAccount);
    home.push_back(headlines[i].home);
    other.push_back(headlines[i].other);
  }
  std::printf("load average %.2f\n", LoadAverage());
  std::printf("process_cpu_ms_per_account %.3f home_read_cpu_ms %.3f other_cpu_ms %.3f\n", Median(perAccount),
              Median(home), Median(other));
  return 0;
}
