// One GET of a 64 MiB reply from a server in this process that streams it
// without holding it, with the default reply cap (4 MiB): once announced with
// its length and once chunked, of unknown length. The request must fail and
// the whole process stay small.
//
//   bench_reply_cap [--no-cap]     (--no-cap: the cap off, for comparison)
//
// Last line: "peak_rss_mb M", the process's peak resident size
// (getrusage ru_maxrss) after both requests.

#include "session/site_session.h"

#include <httplib.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr size_t kReplyBytes = 64u << 20;
constexpr size_t kPiece = 64u << 10;

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void ServeBigReplies(httplib::Server& server) {
  static const std::string piece(kPiece, 'b');
  server.Get("/announced", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(kReplyBytes, "text/html",
                                  [](size_t offset, size_t length, httplib::DataSink& sink) {
                                    return sink.write(piece.data(), std::min(length, std::min(kPiece, kReplyBytes - offset)));
                                  });
  });
  server.Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/html", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= kReplyBytes) {
        sink.done();
        return true;
      }
      return sink.write(piece.data(), std::min(kPiece, kReplyBytes - offset));
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  const bool capped = !(argc > 1 && std::strcmp(argv[1], "--no-cap") == 0);
  httplib::Server server;
  ServeBigReplies(server);
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  vantuo::ClientSettings settings;
  settings.siteRoot = QStringLiteral("http://127.0.0.1:%1").arg(port);
  if (!capped) settings.maxReplyBytes = 0;
  std::printf("start: peak RSS %.1f MB, reply %zu MiB, cap %s\n", PeakRssMb(), kReplyBytes >> 20,
              capped ? "4 MiB" : "off");
  int failed = 0;
  for (const char* path : {"/announced", "/chunked"}) {
    vantuo::SiteSession session(settings);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<QString> page = session.Get(QString::fromLatin1(path));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!page) ++failed;
    std::printf("%s: %s after %.2f s, %lld characters; peak RSS %.1f MB\n", path, page ? "read" : "failed", seconds,
                page ? static_cast<long long>(page->size()) : 0LL, PeakRssMb());
  }
  server.stop();
  serving.join();
  std::printf("requests failed: %d of 2\n", failed);
  std::printf("peak_rss_mb %.1f\n", PeakRssMb());
  return capped && failed != 2 ? 1 : 0;
}
