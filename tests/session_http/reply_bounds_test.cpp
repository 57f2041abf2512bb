// What a site that never stops cannot do: keep a request alive by trickling,
// or grow the process with an endless reply.

#include "session/http_client.h"
#include "session/site_session.h"

#include "test_site.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vantuo {
namespace {

using testing::PrintTo;
using testing::TestSite;

// One byte every 500 ms for as long as the client listens: the silence clock
// never runs out.
void ServeTrickle(httplib::Server& server) {
  server.Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
    // The server calls this again and again until it returns false. The write fails once the
    // client has closed the connection, which ends the loop and frees the server's thread.
    response.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return sink.write("x", 1);
    });
  });
  server.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("fine", "text/plain");
  });
}

TEST(RequestTimeOut, EndsATrickleWithinTheRequestTimeOutAndTheSessionGoesOn) {
  TestSite site([](TestSite&, httplib::Server& server) { ServeTrickle(server); });
  ClientSettings settings = testing::ForSite(site.Root());
  settings.requestTimeoutMs = 2000;
  HttpClient client(settings);
  QElapsedTimer elapsed;
  elapsed.start();

  const HttpReply& reply = client.Get((site.Root() + QStringLiteral("/trickle")).toUtf8());

  EXPECT_EQ(reply.failure, HttpFailure::TimedOut);
  // The lower bound shows that the full 2000 ms were granted and the upper one that the arriving
  // bytes, one each 500 ms, did not extend them.
  EXPECT_GE(elapsed.elapsed(), 2000);
  EXPECT_LT(elapsed.elapsed(), 3000);
  // The same client is used again, so a timed-out transfer must not spoil the next request.
  EXPECT_TRUE(client.Get((site.Root() + QStringLiteral("/ok")).toUtf8()).ok());
}

TEST(ClientBounds, DefaultToTwoMinutesAndFourMebibytes) {
  const ClientSettings defaults;
  EXPECT_EQ(defaults.requestTimeoutMs, 120000);
  EXPECT_EQ(defaults.maxReplyBytes, 4 * 1024 * 1024);
}

struct SizeCase {
  const char* name;
  bool announced;      // Content-Length given, else chunked
  qint64 bodyBytes;    // -1: endless
  HttpFailure failure;
};

class ReplySizeCap : public ::testing::TestWithParam<SizeCase> {};

// Small enough for quick tests: 262144 bytes, or 64 of the 4096-byte pieces the chunked replies
// are sent in.
constexpr qint64 kCap = 256 * 1024;

TEST_P(ReplySizeCap, AReplyPastTheCapFailsAndIsNotReadOn) {
  const SizeCase param = GetParam();
  TestSite site([param](TestSite&, httplib::Server& server) {
    server.Get("/big", [param](const httplib::Request&, httplib::Response& response) {
      if (param.announced) {
        response.set_content(std::string(static_cast<size_t>(param.bodyBytes), 'b'), "text/plain");
        return;
      }
      response.set_chunked_content_provider("text/plain", [param](size_t offset, httplib::DataSink& sink) {
        // The offset is the number of body bytes already sent. At the cap, 64 full pieces leave 0
        // and the reply ends; at one byte past it, a last piece of 1 byte follows. A negative size
        // never runs down, so it yields 4096 each time.
        const qint64 left = param.bodyBytes < 0 ? 4096 : std::min<qint64>(4096, param.bodyBytes - qint64(offset));
        if (left <= 0) {
          // Marks the chunked body as complete. Without it the client would go on waiting for the
          // rest of a reply that is within the cap.
          sink.done();
          return true;
        }
        return sink.write(std::string(static_cast<size_t>(left), 'b').data(), static_cast<size_t>(left));
      });
    });
    server.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("fine", "text/plain");
    });
  });
  ClientSettings settings = testing::ForSite(site.Root());
  settings.maxReplyBytes = kCap;
  HttpClient client(settings);
  QElapsedTimer elapsed;
  elapsed.start();

  const HttpReply& reply = client.Get((site.Root() + QStringLiteral("/big")).toUtf8());

  EXPECT_EQ(reply.failure, param.failure);
  // A reply that fails has an empty body, not the part that was read before the cap was passed.
  EXPECT_EQ(reply.body.size(), param.failure == HttpFailure::None ? param.bodyBytes : 0);
  EXPECT_LT(elapsed.elapsed(), 5000);  // an endless reply is cut, not waited out
  // Shows that the client still works after a cut reply and that nothing of the old body gets into
  // the new one.
  EXPECT_EQ(client.Get((site.Root() + QStringLiteral("/ok")).toUtf8()).body, QByteArray("fine"));
}

// Both ways of sending are tried at the cap and one byte past it, so the limit itself is still
// allowed whether or not the length is known beforehand.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplySizeCap,
    ::testing::Values(SizeCase{"AnnouncedAtTheCap", true, kCap, HttpFailure::None},
                      SizeCase{"AnnouncedPastTheCap", true, kCap + 1, HttpFailure::TooLarge},
                      SizeCase{"ChunkedAtTheCap", false, kCap, HttpFailure::None},
                      SizeCase{"ChunkedPastTheCap", false, kCap + 1, HttpFailure::TooLarge},
                      SizeCase{"ChunkedEndless", false, -1, HttpFailure::TooLarge}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(ReplySizeCap, ASessionReportsATooLargeReplyAsAFailedRequest) {
  TestSite site([](TestSite&, httplib::Server& server) {
    server.Get("/big", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(2048, 'b'), "text/plain");
    });
  });
  ClientSettings settings = testing::ForSite(site.Root());
  // One byte less than the 2048 the site sends, the smallest excess there can be.
  settings.maxReplyBytes = 2047;
  SiteSession session(settings);
  EXPECT_FALSE(session.Get(QStringLiteral("/big")));
  // The address is kept even though the request failed.
  EXPECT_EQ(session.FinalAddress(), site.Root() + QStringLiteral("/big"));
}

}  // namespace
}  // namespace vantuo
