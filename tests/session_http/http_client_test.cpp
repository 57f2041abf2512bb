/*
 * Checks how SiteSession behaves over real connections: decoding of replies, broken and stalled
 * replies, time-outs, redirects, reuse of connections and unusable site roots. TestSite answers
 * through proper HTTP handlers and records requests, while ScriptedServer sends fixed bytes and
 * then closes, resets or stalls. A request that fails gives an empty optional, and the tests also
 * look at elapsed time, client ports or recorded requests to see how the result came about.
 */
#include "games/parking/parking_module.h"
#include "session/site_session.h"

#include "scripted_server.h"
#include "test_site.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace vantuo {
namespace {

using testing::ScriptedServer;
using testing::PrintTo;
using testing::TestSite;

// Short enough that the cases which wait for it to run out stay quick, yet long enough to be told
// apart from an immediate failure.
constexpr int kShortReadTimeoutMs = 300;
// A bound on requests that must fail fast: well above the short read time-out,
// well below curl's own whole-second checks piling up.
constexpr qint64 kFailsWithinMs = 2500;

// Starts from the usual test settings and changes only the two time-outs, so the other settings
// are the same as in tests that use ForSite directly.
ClientSettings ShortTimeouts(const QString& root) {
  ClientSettings settings = testing::ForSite(root);
  settings.connectTimeoutMs = 2000;
  settings.readTimeoutMs = kShortReadTimeoutMs;
  return settings;
}

struct CharsetCase {
  const char* name;
  std::string contentType;  // empty: no Content-Type header at all
  std::string bytes;
  // Declared follows the charset of the Content-Type header. Utf8 ignores that header.
  BodyDecoding decoding;
  QString text;
};

class BodyCharset : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(BodyCharset, DecodesTheBodyAsDeclaredOrAsAsked) {
  const CharsetCase& param = GetParam();
  TestSite site([&param](TestSite&, httplib::Server& server) {
    server.Get("/page", [&param](const httplib::Request&, httplib::Response& response) {
      if (!param.contentType.empty()) response.set_header("Content-Type", param.contentType);
      // The body is assigned directly because set_content would also set a Content-Type, and one
      // case needs a reply without it.
      response.body = param.bytes;
    });
  });
  SiteSession session(testing::ForSite(site.Root()));

  // Comparing with the optional covers both points at once: a failed request has no value and is
  // unequal to any text.
  EXPECT_EQ(session.Get(QStringLiteral("/page"), param.decoding), param.text);
}

const std::string kUtf8Name = "万拓网";
// The same three characters as above, two bytes each in GBK instead of three in UTF-8.
const std::string kGbkName = "\xCD\xF2\xCD\xD8\xCD\xF8";

// Without a charset, or with an unknown one, the body is read as UTF-8. A declared gb2312 is read
// as a wider set, since the second byte 0x66 lies outside GB2312 itself. Invalid bytes don't fail
// the request but become U+FFFD. In "\x81\x20ok\xFF" the byte 0x81 is replaced alone, and the
// space after it survives.
INSTANTIATE_TEST_SUITE_P(
    Replies, BodyCharset,
    ::testing::Values(
        CharsetCase{"Utf8Declared", "text/html; charset=utf-8", kUtf8Name, BodyDecoding::Declared,
                    QStringLiteral("万拓网")},
        CharsetCase{"NothingDeclared", "text/html", kUtf8Name, BodyDecoding::Declared, QStringLiteral("万拓网")},
        CharsetCase{"NoContentType", "", kUtf8Name, BodyDecoding::Declared, QStringLiteral("万拓网")},
        CharsetCase{"Gbk", "text/html; charset=gbk", kGbkName, BodyDecoding::Declared, QStringLiteral("万拓网")},
        CharsetCase{"GbkQuotedUpperCase", "text/html;Charset=\"GBK\"", kGbkName, BodyDecoding::Declared,
                    QStringLiteral("万拓网")},
        CharsetCase{"Gb2312HoldingAGbkOnlyCharacter", "text/html; charset=gb2312", kGbkName + "\xC8\x66",
                    BodyDecoding::Declared, QStringLiteral("万拓网萬")},
        CharsetCase{"Gb18030FourByteCharacter", "text/html; charset=gb18030", kGbkName + "\x95\x32\x82\x36",
                    BodyDecoding::Declared, QStringLiteral("万拓网𠀀")},
        CharsetCase{"Utf8AskedWhateverIsDeclared", "text/html; charset=gbk", kUtf8Name, BodyDecoding::Utf8,
                    QStringLiteral("万拓网")},
        CharsetCase{"InvalidGbkBytes", "text/html; charset=gbk", "\x81\x20ok\xFF", BodyDecoding::Declared,
                    QStringLiteral("\uFFFD ok\uFFFD")},
        CharsetCase{"InvalidUtf8Bytes", "text/html; charset=utf-8", "a\xFF" "b", BodyDecoding::Declared,
                    QStringLiteral("a\uFFFDb")},
        CharsetCase{"UnknownCharsetReadAsUtf8", "text/html; charset=x-unknown", kUtf8Name, BodyDecoding::Declared,
                    QStringLiteral("万拓网")}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

struct BrokenReplyCase {
  const char* name;
  // Sent as they are, header lines included. When empty, the ending happens before any reply.
  std::string bytes;
  ScriptedServer::Ending ending;
};

class BrokenReply : public ::testing::TestWithParam<BrokenReplyCase> {};

TEST_P(BrokenReply, FailsTheRequestWithoutHanging) {
  ScriptedServer server(GetParam().bytes, GetParam().ending);
  SiteSession session(ShortTimeouts(server.Root()));
  QElapsedTimer elapsed;
  elapsed.start();

  EXPECT_FALSE(session.Get(QStringLiteral("/page")));
  // The POST goes through the same session right after the failed GET, so both methods are
  // covered, as is a session whose last request broke off.
  EXPECT_FALSE(session.PostForm(QStringLiteral("/form"), {QStringLiteral("a=1")}));

  // Two requests ran, so the limit is doubled: 2 x 2500 = 5000 ms.
  EXPECT_LT(elapsed.elapsed(), 2 * kFailsWithinMs);
  // Shows that the failures came from the reply and not from a server that was never reached.
  EXPECT_GE(server.RequestCount(), 1);
}

// Announces 100 bytes. With "short" after it only 5 arrive, so the client knows that 95 are
// outstanding and can't take the body for complete.
const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenReply,
    ::testing::Values(BrokenReplyCase{"TruncatedBody", kHead + "short", ScriptedServer::Ending::Close},
                      BrokenReplyCase{"ClosedWithoutReply", "", ScriptedServer::Ending::Close},
                      BrokenReplyCase{"ResetBeforeReply", "", ScriptedServer::Ending::Reset},
                      BrokenReplyCase{"ResetInTheBody", kHead + "short", ScriptedServer::Ending::Reset},
                      BrokenReplyCase{"StallBeforeReply", "", ScriptedServer::Ending::Stall},
                      BrokenReplyCase{"StallInTheBody", kHead + "short", ScriptedServer::Ending::Stall},
                      BrokenReplyCase{"NotHttp", "hello there\r\n\r\n", ScriptedServer::Ending::Close}),
    [](const ::testing::TestParamInfo<BrokenReplyCase>& info) { return std::string(info.param.name); });

TEST(ReadTimeOut, EndsAStalledRequestSoonAfterTheTimeOut) {
  TestSite site([](TestSite& self, httplib::Server& server) {
    server.Get("/stall", [&self](const httplib::Request&, httplib::Response& response) {
      // Holds the handler until the site is closed, so the reply can't arrive while the client is
      // still waiting.
      self.StallUntilClosed();
      response.set_content("late", "text/plain");
    });
  });
  SiteSession session(ShortTimeouts(site.Root()));
  QElapsedTimer elapsed;
  elapsed.start();

  EXPECT_FALSE(session.Get(QStringLiteral("/stall")));
  // The lower bound proves that the request waited for the time-out and didn't fail for some
  // quicker reason. The upper bound shows that it ended soon afterwards.
  EXPECT_GE(elapsed.elapsed(), kShortReadTimeoutMs);
  EXPECT_LT(elapsed.elapsed(), kFailsWithinMs);
}

TEST(ReadTimeOut, CountsFromTheLastDataNotFromTheStart) {
  constexpr int kChunks = 6;
  // Half the time-out, 150 ms. Six chunks have five gaps, 750 ms in all, so the whole reply takes
  // longer than 300 ms though no single gap does. A limit on the total time would fail this
  // request.
  constexpr auto kGap = std::chrono::milliseconds(kShortReadTimeoutMs / 2);
  TestSite site([&](TestSite&, httplib::Server& server) {
    server.Get("/trickle", [&](const httplib::Request&, httplib::Response& response) {
      // The provider is called again and again for one reply, so the count is kept in the lambda
      // itself, which must be mutable for that.
      response.set_chunked_content_provider("text/plain", [&, sent = 0](size_t, httplib::DataSink& sink) mutable {
        if (sent == kChunks) {
          sink.done();
          return true;
        }
        // The first chunk goes out at once. Sleeping only before the later ones gives one gap
        // fewer than there are chunks.
        if (sent > 0) std::this_thread::sleep_for(kGap);
        ++sent;
        sink.write("x", 1);
        return true;
      });
    });
  });
  SiteSession session(ShortTimeouts(site.Root()));

  EXPECT_EQ(session.Get(QStringLiteral("/trickle")), QString(kChunks, QLatin1Char('x')));
}

struct FailingPageCase {
  const char* name;
  std::string path;
};

class FailingPage : public ::testing::TestWithParam<FailingPageCase> {};

TEST_P(FailingPage, FailsAndTheSessionGoesOn) {
  TestSite site([](TestSite&, httplib::Server& server) {
    // Redirects to itself without end, so the client passes only if it gives up following at some
    // point. /a and /b do the same in a circle of two.
    server.Get("/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
    server.Get("/a", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/b"); });
    server.Get("/b", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/a"); });
    // The error page has a readable body, yet the request must fail because of its status.
    server.Get("/error", [](const httplib::Request&, httplib::Response& response) {
      response.status = 500;
      response.set_content("<html>server error</html>", "text/html");
    });
    server.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("fine", "text/plain");
    });
  });
  SiteSession session(ShortTimeouts(site.Root()));

  EXPECT_FALSE(session.Get(QString::fromStdString(GetParam().path)));
  // The same session is used again, so a failure must leave nothing behind that spoils the next
  // request.
  EXPECT_EQ(session.Get(QStringLiteral("/ok")), QStringLiteral("fine"));
  // The final address belongs to this request and not to the failed one before it.
  EXPECT_EQ(session.FinalAddress(), site.Root() + QStringLiteral("/ok"));
}

// "/missing" has no handler, so the server answers it with 404.
INSTANTIATE_TEST_SUITE_P(Pages, FailingPage,
                         ::testing::Values(FailingPageCase{"RedirectToItself", "/loop"},
                                           FailingPageCase{"RedirectCycle", "/a"},
                                           FailingPageCase{"ServerError", "/error"},
                                           FailingPageCase{"NotFound", "/missing"}),
                         [](const ::testing::TestParamInfo<FailingPageCase>& info) {
                           return std::string(info.param.name);
                         });

// Requests of one session go over one connection while the site keeps it.
TEST(Connections, ASessionKeepsItsConnectionBetweenRequests) {
  // Handlers run on the server's threads, so the list needs a lock. Both are declared before the
  // site and therefore outlive the handlers that refer to them.
  std::mutex mutex;
  std::vector<int> clientPorts;  // the client's end of the connection of each request
  TestSite site([&](TestSite&, httplib::Server& server) {
    const auto answer = [&](const httplib::Request& request, httplib::Response& response) {
      {
        const std::lock_guard lock(mutex);
        // Each TCP connection from the client has its own local port while it is open, so equal
        // ports mean that the connection was used again.
        clientPorts.push_back(request.remote_port);
      }
      response.set_content("fine", "text/plain");
    };
    server.Get("/page", answer);
    server.Post("/form", answer);
  });
  SiteSession session(testing::ForSite(site.Root()));

  EXPECT_EQ(session.Get(QStringLiteral("/page")), QStringLiteral("fine"));
  // A POST between two GETs shows that a change of method doesn't cost the connection either.
  EXPECT_EQ(session.PostForm(QStringLiteral("/form"), {QStringLiteral("a=1")}), QStringLiteral("fine"));
  EXPECT_EQ(session.Get(QStringLiteral("/page")), QStringLiteral("fine"));
  const std::lock_guard lock(mutex);
  // Must stop the test on a wrong count, because the lines below read three entries.
  ASSERT_EQ(clientPorts.size(), 3u);
  EXPECT_EQ(clientPorts[1], clientPorts[0]);
  EXPECT_EQ(clientPorts[2], clientPorts[0]);
}

// A server that closes each connection after its reply, without saying so in
// the reply: every request still gets its answer, over a connection opened anew.
TEST(Connections, AConnectionTheServerClosedIsOpenedAnew) {
  // The length is given and there is no "Connection: close", so the client has reason to expect
  // that it can use the connection again.
  ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok",
                        ScriptedServer::Ending::Close);
  SiteSession session(ShortTimeouts(server.Root()));

  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(session.Get(QStringLiteral("/page")), QStringLiteral("ok")) << i;
    EXPECT_EQ(session.PostForm(QStringLiteral("/form"), {QStringLiteral("a=1")}), QStringLiteral("ok")) << i;
  }
  // 3 rounds x 2 requests = 6. An exact count also shows that no request reached the server a
  // second time while the connection was being opened anew.
  EXPECT_EQ(server.RequestCount(), 6);
}

TEST(Redirects, PostAnsweredByFoundGoesOnAsGetAndTheFinalAddressIsRemembered) {
  TestSite site([](TestSite&, httplib::Server& server) {
    // set_redirect answers with 302 by default. /next has only a GET handler, so following with
    // another POST would end in an error.
    server.Post("/form", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/next"); });
    server.Get("/next", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/done?x=1");
    });
    server.Get("/done", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("done", "text/plain");
    });
  });
  SiteSession session(testing::ForSite(site.Root()));

  EXPECT_EQ(session.PostForm(QStringLiteral("/form"), {QStringLiteral("a=1")}), QStringLiteral("done"));
  // The address after the last of the two redirects, with its query.
  EXPECT_EQ(session.FinalAddress(), site.Root() + QStringLiteral("/done?x=1"));
  EXPECT_EQ(site.RequestsTo("GET", "/next").size(), 1u);
  EXPECT_EQ(site.RequestsTo("GET", "/done").size(), 1u);
}

struct SiteRootCase {
  const char* name;
  QString root;  // "%1" stands for the test site's port
  bool usable;
};

class SiteRootShape : public ::testing::TestWithParam<SiteRootCase> {};

TEST_P(SiteRootShape, AnUnusableRootSendsNothingAndEveryOperationFails) {
  TestSite site([](TestSite&, httplib::Server& server) {
    const auto titled = [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<title>万拓网</title>", "text/html; charset=utf-8");
    };
    // Answers any path with a page that carries the site title. With an unusable root, failures
    // therefore can't be blamed on the page, and a request that did get out would be recorded.
    server.Get(".*", titled);
    server.Post(".*", titled);
  });
  // The port is filled in only where the placeholder exists, since QString::arg logs a warning
  // when there is nothing to replace.
  const QString root = GetParam().root.contains(QLatin1String("%1")) ? GetParam().root.arg(site.port())
                                                                      : GetParam().root;
  ASSERT_EQ(IsUsableSiteRoot(root), GetParam().usable);
  // Usable roots are checked for their shape only, so the https row needs no server behind it.
  if (GetParam().usable) return;

  SiteSession session(testing::ForSite(root));
  EXPECT_FALSE(session.Login(QStringLiteral("user@example.com"), QStringLiteral("secret")));
  EXPECT_FALSE(session.Get(QStringLiteral("/")));
  EXPECT_FALSE(session.PostForm(QStringLiteral("/login/login.php"), {QStringLiteral("a=1")}));
  // Gives no result to check. That it did nothing is seen from the empty request list at the end.
  session.EnterApp(ParkingApp());
  EXPECT_FALSE(session.Logout());
  // Asked after all the operations, so none of them may have created a client along the way.
  EXPECT_FALSE(session.HasClient());
  EXPECT_FALSE(CheckSiteReachable(testing::ForSite(root)));
  EXPECT_TRUE(site.Requests().empty());
}

// A usable root is http or https with a host and perhaps a port, and nothing behind that. Even a
// final slash is refused: paths begin with "/" and follow the root directly, so "/ok" would turn
// into "//ok".
INSTANTIATE_TEST_SUITE_P(
    Roots, SiteRootShape,
    ::testing::Values(SiteRootCase{"Plain", QStringLiteral("http://127.0.0.1:%1"), true},
                      SiteRootCase{"Https", QStringLiteral("https://localhost"), true},
                      SiteRootCase{"Empty", QString(), false},
                      SiteRootCase{"NoScheme", QStringLiteral("127.0.0.1:%1"), false},
                      SiteRootCase{"OtherScheme", QStringLiteral("ftp://127.0.0.1:%1"), false},
                      SiteRootCase{"NoHost", QStringLiteral("http://"), false},
                      SiteRootCase{"TrailingSlash", QStringLiteral("http://127.0.0.1:%1/"), false},
                      SiteRootCase{"Path", QStringLiteral("http://127.0.0.1:%1/site"), false},
                      SiteRootCase{"Query", QStringLiteral("http://127.0.0.1:%1?a=1"), false},
                      SiteRootCase{"Fragment", QStringLiteral("http://127.0.0.1:%1#top"), false}),
    [](const ::testing::TestParamInfo<SiteRootCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantuo
