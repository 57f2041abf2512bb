/*
 * Runs a SiteSession against a local HTTP server to check two decisions: whether entering an app
 * also sends its install request, and whether a front page counts as the site. Each case tells the
 * server's handler which page to give. The code under test then makes its requests, and the result
 * is judged from the requests the server recorded or from the returned flag.
 */
#include "games/parking/parking_module.h"
#include "games/trading/trading_module.h"
#include "session/site_session.h"

#include "test_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace vantuo {
namespace {

using testing::RootOf;
using testing::PrintTo;
using testing::TestSite;

// What the application's entry page links to.
enum class EntryPage {
  InstalledMarker,     // SiteRoot + the installed marker
  RelativeMarker,      // the marker without SiteRoot
  OwnAddress,          // the address just requested, cache buster included
  // For an app with a cache buster this differs from the requested address only by the missing
  // "t=" number, and that is enough for it not to count.
  AddressWithoutBuster,
  OtherAppMarker,
  Fails,               // the entry request itself fails
};

// The link is built while the request is answered, because the server's root and the cache buster
// in the address are known only then.
std::string EntryPageBody(const AppEntry& app, EntryPage kind, const httplib::Request& request) {
  const std::string root = RootOf(request);
  std::string link;
  switch (kind) {
    case EntryPage::InstalledMarker: link = root + app.installedMarker.toStdString(); break;
    case EntryPage::RelativeMarker: link = app.installedMarker.toStdString(); break;
    case EntryPage::OwnAddress: link = root + request.target; break;
    case EntryPage::AddressWithoutBuster: link = root + app.entryPath.toStdString(); break;
    case EntryPage::OtherAppMarker: link = root + "/~bite/index.php"; break;
    // The link stays empty. The failure itself comes from the status 500 that the handler sets.
    case EntryPage::Fails: break;
  }
  return "<html><a href=\"" + link + "\">go</a></html>";
}

// "t=" and a number of one or two digits.
bool IsCacheBuster(const std::string& text) {
  // The min keeps substr within the text: for "" or "t" it gives no digits instead of throwing.
  // "t=7" leaves "7" and passes, "t=100" leaves three digits and fails.
  const std::string digits = text.substr(std::min<size_t>(2, text.size()));
  return text.starts_with("t=") && !digits.empty() && digits.size() <= 2 &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

struct EnterAppCase {
  const char* name;
  // Not owned: it points at the object that ParkingApp() or FriendTradingApp() returns by
  // reference.
  const AppEntry* app;
  EntryPage page;
  bool installs;
};

class EnterApp : public ::testing::TestWithParam<EnterAppCase> {};

TEST_P(EnterApp, InstallsOnlyWhenTheEntryPageShowsNeitherTheAppNorItsOwnAddress) {
  // The server's handlers capture this reference, so it has to stay valid as long as the site
  // runs. Googletest keeps the parameter for the whole test.
  const EnterAppCase& param = GetParam();
  TestSite site([&param](TestSite&, httplib::Server& server) {
    server.Get("/app/app.php", [&param](const httplib::Request& request, httplib::Response& response) {
      if (param.page == EntryPage::Fails) response.status = 500;
      response.set_content(EntryPageBody(*param.app, param.page, request), "text/html");
    });
    server.Get("/app/install.php", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("installed", "text/html");
    });
  });
  SiteSession session(testing::ForSite(site.Root()));

  // The call reports no result here, so its effect is read from the recorded requests.
  session.EnterApp(*param.app);

  const auto entries = site.RequestsTo("GET", "/app/app.php");
  // Exactly one entry request is expected in every case, so the entry page isn't loaded again
  // after an install. The check also protects entries[0] below.
  ASSERT_EQ(entries.size(), 1u);
  if (param.app->cacheBusted) {
    const std::string prefix = param.app->entryPath.toStdString();
    // This must stop the test on a mismatch, since the substr below needs a target at least as
    // long as the prefix. The buster follows entryPath directly, with nothing in between.
    ASSERT_EQ(entries[0].target.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(IsCacheBuster(entries[0].target.substr(prefix.size()))) << entries[0].target;
  } else {
    EXPECT_EQ(entries[0].target, param.app->entryPath.toStdString());
  }
  const auto installs = site.RequestsTo("GET", "/app/install.php");
  ASSERT_EQ(installs.size(), param.installs ? 1u : 0u);
  if (param.installs) {
    EXPECT_EQ(installs[0].target, param.app->installPath.toStdString());
  }
}

// Links count only as full addresses: the marker without the site root still leads to an install,
// and so does the parking entry address without its buster. A failed entry request leads to none,
// since its page says nothing about the app. The generator gives each case its own name in the
// test output.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnterApp,
    ::testing::Values(EnterAppCase{"ParkingInstalled", &ParkingApp(), EntryPage::InstalledMarker, false},
                      EnterAppCase{"ParkingShowsItsEntry", &ParkingApp(), EntryPage::OwnAddress, false},
                      EnterAppCase{"ParkingEntryWithoutBuster", &ParkingApp(), EntryPage::AddressWithoutBuster, true},
                      EnterAppCase{"ParkingRelativeMarker", &ParkingApp(), EntryPage::RelativeMarker, true},
                      EnterAppCase{"ParkingOtherApp", &ParkingApp(), EntryPage::OtherAppMarker, true},
                      EnterAppCase{"ParkingEntryFails", &ParkingApp(), EntryPage::Fails, false},
                      EnterAppCase{"TradingInstalled", &FriendTradingApp(), EntryPage::InstalledMarker, false},
                      EnterAppCase{"TradingShowsItsEntry", &FriendTradingApp(), EntryPage::OwnAddress, false},
                      EnterAppCase{"TradingOtherApp", &FriendTradingApp(), EntryPage::OtherAppMarker, true}),
    [](const ::testing::TestParamInfo<EnterAppCase>& info) { return std::string(info.param.name); });

struct FrontPageCase {
  const char* name;
  int status;
  std::string contentType;
  std::string body;
  bool reachable;
};

// Shares its name with a plain TEST further down. Googletest registers this one under the prefix
// "Pages/", so the two suites stay apart.
class SiteCheck : public ::testing::TestWithParam<FrontPageCase> {};

TEST_P(SiteCheck, AcceptsOnlyAFrontPageWithTheSiteTitle) {
  const FrontPageCase& param = GetParam();
  TestSite site([&param](TestSite&, httplib::Server& server) {
    server.Get("/", [&param](const httplib::Request&, httplib::Response& response) {
      response.status = param.status;
      response.set_content(param.body, param.contentType.c_str());
    });
  });

  EXPECT_EQ(CheckSiteReachable(testing::ForSite(site.Root())), param.reachable);
  // One request settles the answer, also for the 503 page, which isn't asked for again.
  EXPECT_EQ(site.RequestsTo("GET", "/").size(), 1u);
}

// The GBK row has the same three characters in other bytes, so it passes only if the declared
// charset is used. "万拓" lacks the last character of the title and fails. The 503 row shows that
// the right title doesn't make up for an error status.
INSTANTIATE_TEST_SUITE_P(
    Pages, SiteCheck,
    ::testing::Values(
        FrontPageCase{"Utf8Title", 200, "text/html; charset=utf-8", "<html><title>万拓网</title></html>", true},
        FrontPageCase{"GbkTitle", 200, "text/html; charset=gbk", "<title>\xCD\xF2\xCD\xD8\xCD\xF8</title>", true},
        FrontPageCase{"OtherTitle", 200, "text/html", "<html><title>万拓</title></html>", false},
        FrontPageCase{"ErrorPageWithTitle", 503, "text/html", "<title>万拓网</title>", false}),
    [](const ::testing::TestParamInfo<FrontPageCase>& info) { return std::string(info.param.name); });

// With no listener the connection itself fails, and that has to come back as false like any wrong
// page.
TEST(SiteCheck, FailsWhenNobodyListens) {
  EXPECT_FALSE(CheckSiteReachable(
      testing::ForSite(testing::UnusedSiteRoot())));
}

}  // namespace
}  // namespace vantuo
