/*
 * Runs SiteSession's log-in and log-out against servers on this machine and checks both what the
 * session reports and which requests arrived. SiteWith turns a SiteBehaviour into routes, so a
 * case changes one detail of the site, runs the session and then reads the recorded requests. A
 * log-in succeeds when its redirects end at exactly the home address; another page there makes the
 * session post again, while an error status or a reset connection fails it at once. Each test
 * builds its own session, so no cookies carry over between tests.
 */
#include "session/site_session.h"

#include "scripted_server.h"
#include "test_site.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vantuo {
namespace {

using testing::ReceivedRequest;
using testing::ScriptedServer;
using testing::PrintTo;
using testing::TestSite;

const QString kEmail = QStringLiteral("user@example.com");
const QString kPassword = QStringLiteral("pa ss*万");
// The space goes out as %20 and not as a plus sign, the asterisk as %2A, and 万 as its three UTF-8
// bytes E4 B8 87.
const std::string kPasswordOnTheWire = "pa%20ss%2A%E4%B8%87";

// How the log-in and log-out pages of the test site behave.
struct SiteBehaviour {
  std::string password = "pa ss*万";  // as the site decodes it
  std::string homeLocation = "/home/";
  std::string logoutLocation = "/";
  int logoutStatus = 0;  // not 0: log-out answers with this status instead
};

// A site that hands a new session cookie to every right log-in and sends the
// browser on to its home page.
TestSite::Routes SiteWith(SiteBehaviour behaviour) {
  return [behaviour](TestSite&, httplib::Server& server) {
    // Shared because the handler outlives this call, and atomic because the server may answer on
    // several threads. It is raised before use, so the first right log-in gets sid=1 and the
    // second sid=2.
    auto sessions = std::make_shared<std::atomic<int>>(0);
    server.Post("/login/login.php", [behaviour, sessions](const httplib::Request& request, httplib::Response& response) {
      // The parameter arrives decoded, so it is compared with the plain password. A wrong one
      // still leads to a normal page, at /login/?error=1, so the address alone tells the failure.
      if (request.get_param_value("password") != behaviour.password) {
        response.set_redirect("/login/?error=1");
        return;
      }
      response.set_header("Set-Cookie", "sid=" + std::to_string(++*sessions) + "; Path=/");
      response.set_redirect(behaviour.homeLocation);
    });
    server.Post("/login/logout.php", [behaviour](const httplib::Request&, httplib::Response& response) {
      if (behaviour.logoutStatus != 0) {
        response.status = behaviour.logoutStatus;
        response.set_content("error", "text/plain");
        return;
      }
      response.set_redirect(behaviour.logoutLocation);
    });
    const auto page = [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html>page</html>", "text/html; charset=utf-8");
    };
    server.Get("/", page);
    server.Get("/home/", page);
    // Needs a route of its own: the one for /home/ does not match it, and the redirect would end
    // in a 404 instead of a page at the wrong address.
    server.Get("/home", page);
    server.Get("/login/", page);
    server.Get("/whoami", page);
  };
}

std::string ExpectedLoginBody() { return "email=user@example.com&password=" + kPasswordOnTheWire; }

TEST(Login, FirstPostReachingHomeMakesExactlyOnePost) {
  TestSite site(SiteWith({}));
  SiteSession session(testing::ForSite(site.Root()));

  ASSERT_TRUE(session.Login(kEmail, kPassword));

  const auto posts = site.RequestsTo("POST", "/login/login.php");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, ExpectedLoginBody());
  EXPECT_EQ(session.FinalAddress(), site.Root() + QStringLiteral("/home/"));
  EXPECT_TRUE(session.HasClient());
}

struct FailedLoginCase {
  const char* name;
  SiteBehaviour site;
  QString password;
};

class LoginNotReachingHome : public ::testing::TestWithParam<FailedLoginCase> {};

// Each of these sites answers without an error but ends at an address other than /home/, which
// makes Login send the same form three times in all before it gives up.
TEST_P(LoginNotReachingHome, FailsAfterExactlyThreePostsOfTheSameForm) {
  TestSite site(SiteWith(GetParam().site));
  SiteSession session(testing::ForSite(site.Root()));

  EXPECT_FALSE(session.Login(kEmail, GetParam().password));

  const auto posts = site.RequestsTo("POST", "/login/login.php");
  ASSERT_EQ(posts.size(), 3u);
  for (const ReceivedRequest& post : posts) EXPECT_EQ(post.body, posts[0].body);
}

// The three cases end at /login/?error=1, /home/?x=1 and /home, so neither an added query nor a
// missing slash passes for the home page.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginNotReachingHome,
    ::testing::Values(FailedLoginCase{"WrongPassword", {}, QStringLiteral("wrong")},
                      FailedLoginCase{"HomeWithAQuery", {.homeLocation = "/home/?x=1"}, kPassword},
                      FailedLoginCase{"HomeWithoutSlash", {.homeLocation = "/home"}, kPassword}),
    [](const ::testing::TestParamInfo<FailedLoginCase>& info) { return std::string(info.param.name); });

TEST(Login, FailsRightAfterAPostTheSiteAnswersWithAnError) {
  TestSite site([](TestSite&, httplib::Server& server) {
    server.Post("/login/login.php", [](const httplib::Request&, httplib::Response& response) {
      response.status = 500;
      response.set_content("down", "text/plain");
    });
  });
  SiteSession session(testing::ForSite(site.Root()));

  EXPECT_FALSE(session.Login(kEmail, kPassword));
  EXPECT_EQ(site.RequestsTo("POST", "/login/login.php").size(), 1u);
}

TEST(Login, FailsRightAfterAPostWhoseConnectionIsReset) {
  ScriptedServer server("", ScriptedServer::Ending::Reset);
  SiteSession session(testing::ForSite(server.Root()));

  EXPECT_FALSE(session.Login(kEmail, kPassword));
  // The server counts a request before it resets the connection, so the post is already counted
  // when Login returns.
  EXPECT_EQ(server.RequestCount(), 1);
}

TEST(Login, FailsWhenNobodyListens) {
  SiteSession session(testing::ForSite(testing::UnusedSiteRoot()));

  EXPECT_FALSE(session.Login(kEmail, kPassword));
}

TEST(Login, CookiesComeBackOnLaterRequestsAndANewLoginStartsWithoutThem) {
  TestSite site(SiteWith({}));
  SiteSession session(testing::ForSite(site.Root()));

  ASSERT_TRUE(session.Login(kEmail, kPassword));
  ASSERT_TRUE(session.Get(QStringLiteral("/whoami")));
  ASSERT_TRUE(session.Login(kEmail, kPassword));
  ASSERT_TRUE(session.Get(QStringLiteral("/whoami")));

  const auto logins = site.RequestsTo("POST", "/login/login.php");
  const auto homes = site.RequestsTo("GET", "/home/");
  const auto whoami = site.RequestsTo("GET", "/whoami");
  ASSERT_EQ(logins.size(), 2u);
  ASSERT_EQ(homes.size(), 2u);
  ASSERT_EQ(whoami.size(), 2u);
  EXPECT_FALSE(logins[0].HasHeader("Cookie"));
  // The cookie comes with the redirect that answers the post and must already be on the request
  // that follows it.
  EXPECT_EQ(homes[0].Header("Cookie"), "sid=1");
  EXPECT_EQ(whoami[0].Header("Cookie"), "sid=1");
  // The second log-in has to drop sid=1 before it posts, not merely replace it when sid=2 arrives.
  EXPECT_FALSE(logins[1].HasHeader("Cookie"));
  EXPECT_EQ(homes[1].Header("Cookie"), "sid=2");
  EXPECT_EQ(whoami[1].Header("Cookie"), "sid=2");
}

struct LogoutCase {
  const char* name;
  SiteBehaviour site;
  bool loggedOut;
};

class LogoutEnding : public ::testing::TestWithParam<LogoutCase> {};

TEST_P(LogoutEnding, SucceedsOnlyOnTheFrontPageAndAlwaysEndsTheSession) {
  TestSite site(SiteWith(GetParam().site));
  SiteSession session(testing::ForSite(site.Root()));
  ASSERT_TRUE(session.Login(kEmail, kPassword));

  EXPECT_EQ(session.Logout(), GetParam().loggedOut);

  // This holds for the failing cases too: the client is gone even when the site answered 500, and
  // the single post below shows that log-out is not retried.
  EXPECT_FALSE(session.HasClient());
  const auto logouts = site.RequestsTo("POST", "/login/logout.php");
  ASSERT_EQ(logouts.size(), 1u);
  EXPECT_EQ(logouts[0].body, "");
  EXPECT_EQ(logouts[0].Header("Cookie"), "sid=1");
}

// The front page counts with no query or with exactly ?url=%2Fhome%2F. The same parameter with
// another value, as in ?url=%2F, does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogoutEnding,
    ::testing::Values(LogoutCase{"FrontPage", {.logoutLocation = "/"}, true},
                      LogoutCase{"FrontPageWithHomeUrl", {.logoutLocation = "/?url=%2Fhome%2F"}, true},
                      LogoutCase{"HomePage", {.logoutLocation = "/home/"}, false},
                      LogoutCase{"FrontPageWithOtherQuery", {.logoutLocation = "/?url=%2F"}, false},
                      LogoutCase{"RequestFails", {.logoutStatus = 500}, false}),
    [](const ::testing::TestParamInfo<LogoutCase>& info) { return std::string(info.param.name); });

TEST(Logout, WithoutASessionSendsNothing) {
  TestSite site(SiteWith({}));
  SiteSession session(testing::ForSite(site.Root()));

  EXPECT_FALSE(session.Logout());
  EXPECT_TRUE(site.Requests().empty());
}

}  // namespace
}  // namespace vantuo
