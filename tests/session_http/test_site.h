#pragma once

#include "session/client_settings.h"

#include <httplib.h>

#include <QString>

#include <condition_variable>
#include <functional>
#include <ostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantuo::testing {

// What the site received, as it arrived.
struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;
  std::string body;
  httplib::Headers headers;

  bool HasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string Header(const std::string& name) const;
};

// An HTTP server on 127.0.0.1 (a free port) for one test, with the routes the
// test gives it. Every request is recorded, whatever route answered it.
class TestSite {
 public:
  using Routes = std::function<void(TestSite& site, httplib::Server& server)>;

  explicit TestSite(const Routes& routes = {});
  ~TestSite();
  TestSite(const TestSite&) = delete;
  TestSite& operator=(const TestSite&) = delete;

  int port() const { return port_; }
  QString Root() const;  // "http://127.0.0.1:PORT"

  std::vector<ReceivedRequest> Requests() const;
  std::vector<ReceivedRequest> RequestsTo(const std::string& method, const std::string& path) const;

  // For a handler that must not answer: returns once the site is being
  // destroyed (or after a bound, so that nothing waits forever).
  void StallUntilClosed();

 private:
  void Record(const httplib::Request& request);

  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable closing_;
  bool closed_ = false;
  std::vector<ReceivedRequest> requests_;
};

// The site root as the client addressed it ("http://" and the Host header).
std::string RootOf(const httplib::Request& request);

// A port on 127.0.0.1 that nothing listens on (at the moment of asking).
int UnusedLoopbackPort();
// A site root on that port: nobody answers there.
QString UnusedSiteRoot();

// Shows a table row by its name in test listings (bring it in with
// "using testing::PrintTo;" next to the row type).
template <typename Row>
  requires requires(const Row& row) { std::string_view(row.name); }
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// The default client settings for the site at root.
inline ClientSettings ForSite(const QString& root) {
  ClientSettings settings;
  settings.siteRoot = root;
  return settings;
}

}  // namespace vantuo::testing
