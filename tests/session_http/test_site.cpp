/*
 * Runs an HTTP server on a loopback port in a thread of its own and keeps a copy of the requests
 * it answers. The constructor adds the routes, binds, then returns once the server is running; the
 * destructor frees stalled handlers before it stops the server and joins the thread. Handlers and
 * the test share requests_ and closed_, both guarded by mutex_.
 */
#include "test_site.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace vantuo::testing {
namespace {

constexpr auto kLongestStall = std::chrono::seconds(20);

}  // namespace

std::string ReceivedRequest::Header(const std::string& name) const {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

TestSite::TestSite(const Routes& routes) {
  server_.set_keep_alive_max_count(100000);
  server_.set_tcp_nodelay(true);
  // Recorded before the reply goes out, so a test that has its reply finds
  // the request listed.
  server_.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) { Record(request); });
  if (routes) routes(*this, server_);
  port_ = server_.bind_to_any_port("127.0.0.1");
  // Without a port no thread is started, which is why the destructor asks joinable() first.
  if (port_ <= 0) return;
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestSite::~TestSite() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  // Stalled handlers must wake before the join, because the listening thread waits for its workers
  // to finish.
  closing_.notify_all();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

QString TestSite::Root() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

std::vector<ReceivedRequest> TestSite::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<ReceivedRequest> TestSite::RequestsTo(const std::string& method, const std::string& path) const {
  std::vector<ReceivedRequest> matching;
  // Requests() returns a copy, so the loop runs without holding mutex_.
  for (const ReceivedRequest& request : Requests()) {
    if (request.method == method && request.path == path) matching.push_back(request);
  }
  return matching;
}

void TestSite::StallUntilClosed() {
  std::unique_lock lock(mutex_);
  // The predicate also covers a handler that arrives after closed_ was set: it returns at once.
  closing_.wait_for(lock, kLongestStall, [this] { return closed_; });
}

void TestSite::Record(const httplib::Request& request) {
  const std::lock_guard lock(mutex_);
  requests_.push_back({request.method, request.target, request.path, request.body, request.headers});
}

std::string RootOf(const httplib::Request& request) { return "http://" + request.get_header_value("Host"); }

int UnusedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

QString UnusedSiteRoot() { return QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort()); }

}  // namespace vantuo::testing
