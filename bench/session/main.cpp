// Sequential GETs of a 30 KB page from the demo site on loopback: through
// SiteSession::Get and through a bare libcurl easy handle with the same
// options, interleaved in small blocks whose order rotates, so that load on
// the machine falls on both alike. A third contender, the bare handle followed
// by the UTF-8 decoding that Get performs to return text, shows how much of
// the difference is the decoding rather than the client.
//
//   bench_session [requests]      (default 2000)
//
// The whole process (client and server threads) runs on one CPU: otherwise
// whether a connection's server thread happens to share the client's CPU
// changes its round trip by a factor of three for a whole run.
//
// Prints each contender's total, and its block time at the 10th percentile:
// on a shared machine other processes take the CPU for whole stretches of a
// run, and the fast blocks show what each client costs when it is let run.
// Last line: "ratio R", SiteSession::Get's 10th-percentile block time divided
// by the bare handle's.

#include "demosite/demo_site.h"
#include "session/site_session.h"

#include <QString>

#include <curl/curl.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kDefaultRequests = 2000;
constexpr int kBlock = 5;
constexpr int kWarmUpRequests = 50;
constexpr size_t kPageBytes = 30 * 1024;
constexpr long kConnectTimeoutMs = 15000;
constexpr long kReadTimeoutSeconds = 60;

using Clock = std::chrono::steady_clock;

// Markup and links in ASCII with Chinese labels, as the game pages are.
std::string MakePage() {
  std::string page = "<html><head><meta charset=\"utf-8\"><title>万拓网</title></head><body><table>\n";
  for (int row = 0; page.size() < kPageBytes; ++row) {
    page += "<tr><td class=\"lot\">停车位 " + std::to_string(row) +
            "</td><td><a href=\"/parking/park.php?fid=" + std::to_string(100000 + row) +
            "&amp;car=7\">park</a></td></tr>\n";
  }
  page.resize(kPageBytes - 22, ' ');
  page += "</table></body></html>";
  return page;
}

double NonAsciiShare(const std::string& page) {
  const auto nonAscii = std::count_if(page.begin(), page.end(), [](char c) { return (c & 0x80) != 0; });
  return static_cast<double>(nonAscii) / static_cast<double>(page.size());
}

size_t AppendToString(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// The bare handle: the options a SiteSession client sets, nothing more.
class BareClient {
 public:
  explicit BareClient(std::string url) : url_(std::move(url)), easy_(curl_easy_init()) {
    CURL* easy = easy_.get();
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kReadTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendToString);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body_);
  }

  // The body's size, 0 when the request failed.
  size_t Get() {
    body_.clear();
    curl_easy_setopt(easy_.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy_.get(), CURLOPT_URL, url_.c_str());
    long status = 0;
    if (curl_easy_perform(easy_.get()) != CURLE_OK) return 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    return status == 200 ? body_.size() : 0;
  }
  const std::string& body() const { return body_; }

 private:
  std::string url_;
  std::string body_;
  std::unique_ptr<CURL, EasyCleanup> easy_;
};

struct Contender {
  const char* name;
  std::function<size_t()> request;
  std::vector<Clock::duration> blocks{};
};

bool Run(Contender& contender, int count) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (contender.request() == 0) return false;
  }
  contender.blocks.push_back(Clock::now() - start);
  return true;
}

Clock::duration Total(const Contender& contender) {
  Clock::duration total{};
  for (const Clock::duration block : contender.blocks) total += block;
  return total;
}

Clock::duration TenthPercentile(const Contender& contender) {
  std::vector<Clock::duration> sorted = contender.blocks;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 10];
}

// Keeps this thread, and every thread it starts from now on, on the first CPU
// it may use.
void StayOnOneCpu() {
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    return;
  }
#endif
}

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::atoi(argv[1]) : kDefaultRequests;
  if (requests < kBlock) {
    std::fprintf(stderr, "usage: bench_session [requests >= %d]\n", kBlock);
    return 2;
  }
  StayOnOneCpu();
  const std::string page = MakePage();
  vantuo::demo::DemoSite site;
  const QString pageText = QString::fromStdString(page);
  site.Handle(QStringLiteral("GET"), QStringLiteral("/page"),
              [pageText](const vantuo::demo::Call&) { return vantuo::demo::Reply::Page(pageText); });
  if (!site.Start()) {
    std::fprintf(stderr, "the demo site could not start\n");
    return 1;
  }
  const QString root = site.root();

  vantuo::ClientSettings settings;
  settings.siteRoot = root;
  settings.connectTimeoutMs = static_cast<int>(kConnectTimeoutMs);
  settings.readTimeoutMs = static_cast<int>(kReadTimeoutSeconds * 1000);
  vantuo::SiteSession session(settings);
  BareClient bare((root + QStringLiteral("/page")).toStdString());
  BareClient bareDecoding((root + QStringLiteral("/page")).toStdString());

  std::array<Contender, 3> contenders{
      Contender{"SiteSession::Get",
                [&] {
                  const std::optional<QString> text = session.Get(QStringLiteral("/page"));
                  return text ? static_cast<size_t>(text->size()) : 0;
                }},
      Contender{"bare easy handle", [&] { return bare.Get(); }},
      Contender{"bare + UTF-8 decode",
                [&] {
                  if (bareDecoding.Get() == 0) return size_t{0};
                  return static_cast<size_t>(QString::fromUtf8(bareDecoding.body()).size());
                }},
  };
  for (Contender& contender : contenders) {
    if (!Run(contender, kWarmUpRequests)) {
      std::fprintf(stderr, "a warm-up request of %s failed\n", contender.name);
      return 1;
    }
    contender.blocks.clear();
  }

  const int blocks = requests / kBlock;
  for (Contender& contender : contenders) contender.blocks.reserve(static_cast<size_t>(blocks));
  for (int block = 0; block < blocks; ++block) {
    for (size_t i = 0; i < contenders.size(); ++i) {
      Contender& contender = contenders[(block + i) % contenders.size()];
      if (!Run(contender, kBlock)) {
        std::fprintf(stderr, "a request of %s failed\n", contender.name);
        return 1;
      }
    }
  }

  const int measured = blocks * kBlock;
  std::printf("%d GETs each of a %zu-byte page (%.0f%% non-ASCII bytes), in blocks of %d\n", measured, page.size(),
              100.0 * NonAsciiShare(page), kBlock);
  for (const Contender& contender : contenders) {
    std::printf("%-20s total %8.1f ms  10th percentile %6.1f us/request\n", contender.name, Milliseconds(Total(contender)),
                1000.0 * Milliseconds(TenthPercentile(contender)) / kBlock);
  }
  const double ours = Milliseconds(TenthPercentile(contenders[0]));
  std::printf("ratio of totals %.2f\n", Milliseconds(Total(contenders[0])) / Milliseconds(Total(contenders[1])));
  std::printf("ratio to bare + decode %.2f\n", ours / Milliseconds(TenthPercentile(contenders[2])));
  std::printf("ratio %.2f\n", ours / Milliseconds(TenthPercentile(contenders[1])));
  return 0;
}
