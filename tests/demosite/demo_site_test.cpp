/*
 * These tests drive a running demo site over real HTTP on the loopback address, while the tests'
 * own thread also calls the site object directly to read accounts and the request log, set the
 * clock or plant faults. The DemoSiteTest fixture starts a fresh site per test, so sessions,
 * installed applications and logged requests do not leak between tests. State on the client's side
 * is just the cookie held by SiteClient, which is why several tests save a cookie and present it
 * again later. The last part adds a game module of its own, which has to be registered before its
 * routes are asked for, and checks routing, per-account state and error handling through it.
 */
#include "demosite/demo_site.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHash>
#include <stdexcept>
#include <thread>

#include "platform/codepage.h"
#include "site_client.h"

namespace vantuo::demo {
namespace {

using testing::SiteClient;
using testing::SiteReply;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }
QByteArray B(const QString& text) { return text.toUtf8(); }
// Decodes as UTF-8, so it suits the sites started with "utf-8"; the GBK test works on the raw
// bytes and DecodeCharset instead.
QString Text(const SiteReply& reply) { return QString::fromUtf8(reply.body); }

// GoogleTest builds a new fixture object for each test, so each one gets its own site and its own
// set of sessions.
class DemoSiteTest : public ::testing::Test {
 protected:
  // The port and root are read after Start, because the root address contains the port. A failed
  // ASSERT here also keeps the test body from running on a site that is not up.
  void SetUp() override {
    ASSERT_TRUE(site_.Start());
    root_ = site_.root();
    accounts_ = site_.Accounts();
    ASSERT_EQ(accounts_.size(), 4);
  }

  QByteArray At(const char* path) const { return B(root_ + QLatin1String(path)); }
  // The client is returned with its session cookie inside. The check is an EXPECT because ASSERT
  // macros return void and cannot be used in a function that returns a value; after a failed
  // log-in the test therefore goes on without a session.
  SiteClient LoggedIn(int account) const {
    SiteClient client(site_.port());
    EXPECT_TRUE(client.LogIn(B(accounts_[account].email), B(accounts_[account].password)));
    return client;
  }

  // Seed 11 and four accounts. Tests pick accounts by index, and the size check in SetUp keeps
  // indexes 0 to 3 valid.
  DemoSite site_{DemoOptions{11, 4, "utf-8"}};
  QString root_;
  // A copy taken in SetUp. Tests that look at applications installed later ask site_.Accounts()
  // again, since this copy does not follow the change.
  QVector<DemoAccount> accounts_;
};

TEST_F(DemoSiteTest, RootIsLoopbackWithThePort) {
  EXPECT_NE(site_.port(), 0);
  EXPECT_EQ(root_, QStringLiteral("http://127.0.0.1:%1").arg(site_.port()));
}

TEST_F(DemoSiteTest, FrontPage) {
  SiteClient client(site_.port());
  // The second target carries a query with the escaped path of the home page; a visitor without a
  // session still gets the front page for it.
  for (const char* target : {"/", "/?url=%2Fhome%2F"}) {
    const SiteReply reply = client.Get(target);
    EXPECT_EQ(reply.status, 200) << target;
    EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
    EXPECT_TRUE(Text(reply).contains(S("<title>万拓网</title>"))) << target;
  }
}

// Form bodies are built by hand because the treatment of "+" is the point here. For a password
// like "ab+cd" the three variants sent are "ab+cd", "ab%2Bcd" and "ab%20cd". The first two must
// log in and the last must not, unlike in the usual form encoding, where a bare "+" means a space.
TEST_F(DemoSiteTest, LogIn) {
  const QByteArray email = B(accounts_[0].email);
  const QByteArray password = B(accounts_[0].password);
  QByteArray escapedPlus = password;
  escapedPlus.replace('+', "%2B");
  QByteArray plusAsSpace = password;
  plusAsSpace.replace('+', "%20");
  struct Case {
    const char* what;
    QByteArray body;
    bool succeeds;
  };
  const Case cases[] = {
      {"right password, \"+\" unescaped", "email=" + email + "&password=" + password, true},
      {"right password, \"+\" escaped", "email=" + email + "&password=" + escapedPlus, true},
      {"e-mail in capitals", "email=" + email.toUpper() + "&password=" + password, true},
      {"\"+\" is no space", "email=" + email + "&password=" + plusAsSpace, false},
      {"wrong password", "email=" + email + "&password=" + B(accounts_[1].password), false},
      {"unknown e-mail", "email=nobody@vantuo.demo&password=" + password, false},
      {"empty password", "email=" + email + "&password=", false},
      {"empty form", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new client per case, so that a cookie won by a successful case cannot make a later,
    // failing one look logged in.
    SiteClient client(site_.port());
    const SiteReply reply = client.Post("/login/login.php", c.body);
    // Success and failure are both redirects; the Location header tells them apart.
    EXPECT_EQ(reply.status, 302);
    // Asked for before the branch because both outcomes check it. The client already sends
    // whatever cookie the log-in reply set, so this shows whether a session really exists.
    const SiteReply home = client.Get("/home/");
    if (c.succeeds) {
      EXPECT_EQ(reply.location, At("/home/"));
      EXPECT_TRUE(reply.setCookie.startsWith("wt_sid=")) << reply.setCookie.constData();
      EXPECT_TRUE(reply.setCookie.contains("; Path=/"));
      EXPECT_TRUE(reply.setCookie.contains("; HttpOnly"));
      EXPECT_EQ(home.status, 200);
      EXPECT_TRUE(Text(home).contains(accounts_[0].name));
    } else {
      EXPECT_EQ(reply.location, At("/login/?error=1"));
      EXPECT_TRUE(reply.setCookie.isEmpty());
      EXPECT_EQ(home.status, 302);
      EXPECT_EQ(home.location, At("/"));
    }
  }
}

TEST_F(DemoSiteTest, TheLogInErrorPageSaysSo) {
  SiteClient client(site_.port());
  EXPECT_TRUE(Text(client.Get("/login/?error=1")).contains(S("密码不正确")));
  // The same page without error=1 must stay free of the message, so the query alone brings it up.
  EXPECT_FALSE(Text(client.Get("/login/")).contains(S("密码不正确")));
}

// One account may hold several sessions at once: the second log-in gets a different cookie and
// leaves the first one working.
TEST_F(DemoSiteTest, EveryLogInStartsANewSession) {
  SiteClient first = LoggedIn(0);
  SiteClient second = LoggedIn(0);
  EXPECT_NE(first.cookie(), second.cookie());
  EXPECT_EQ(first.Get("/home/").status, 200);
  // Logging in again on the same client ends the session it came with.
  const QByteArray before = second.cookie();
  // The client still sends its old cookie with this log-in request, and that is how the site knows
  // which session to end.
  ASSERT_TRUE(second.LogIn(B(accounts_[2].email), B(accounts_[2].password)));
  // A separate client is needed to present the old cookie, since the second one has replaced it
  // with the cookie of its new session.
  SiteClient stale(site_.port());
  stale.SetCookie(before);
  EXPECT_EQ(stale.Get("/home/").status, 302);
  EXPECT_TRUE(Text(second.Get("/home/")).contains(accounts_[2].name));
}

TEST_F(DemoSiteTest, LogOutEndsTheSession) {
  for (const bool post : {false, true}) {
    SCOPED_TRACE(post ? "POST" : "GET");
    SiteClient client = LoggedIn(0);
    // Saved before logging out, because SiteClient forgets its cookie as soon as a reply carries
    // Max-Age=0.
    const QByteArray cookie = client.cookie();
    const SiteReply reply = post ? client.Post("/login/logout.php", "") : client.Get("/login/logout.php");
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.location, At("/"));
    EXPECT_TRUE(reply.setCookie.contains("Max-Age=0"));
    // The old cookie no longer opens the home page.
    client.SetCookie(cookie);
    // With the old cookie put back by hand, the redirect shows that the site itself ended the
    // session and did not merely tell the client to drop its cookie.
    const SiteReply home = client.Get("/home/");
    EXPECT_EQ(home.status, 302);
    EXPECT_EQ(home.location, At("/"));
  }
}

TEST_F(DemoSiteTest, AppPageOrInstallPage) {
  struct Case {
    int account;  // 0 has every application, 1 none
    const char* entry;
    const char* marker;
    // Selects which set of checks applies: the application's own page or the offer to install it.
    bool installed;
  };
  const Case cases[] = {
      {0, "/app/app.php?aid=1040&t=7", "/!parking/index.php", true},
      {0, "/app/app.php?aid=1028", "/~slave/index.php", true},
      {1, "/app/app.php?aid=1040&t=7", "/!parking/index.php", false},
      {1, "/app/app.php?aid=1028", "/~slave/index.php", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry + std::string(" account ") + std::to_string(c.account));
    SiteClient client = LoggedIn(c.account);
    const SiteReply reply = client.Get(c.entry);
    EXPECT_EQ(reply.status, 200);
    const QString page = Text(reply);
    // The installed page must hold the marker as an absolute address. The install page must not
    // hold the marker in any form, nor a link back to the entry address, so a reader looking for
    // either cannot take it for the application's page.
    if (c.installed) {
      EXPECT_TRUE(page.contains(root_ + QLatin1String(c.marker)));
    } else {
      EXPECT_FALSE(page.contains(QLatin1String(c.marker)));
      EXPECT_FALSE(page.contains(root_ + QLatin1String(c.entry)));
      EXPECT_TRUE(page.contains(QLatin1String("isinstall=1")));
    }
  }
}

TEST_F(DemoSiteTest, AppPagesWantASession) {
  SiteClient client(site_.port());
  for (const char* target : {"/app/app.php?aid=1040&t=1", "/app/install.php?aid=1040&isinstall=1", "/home/"}) {
    const SiteReply reply = client.Get(target);
    EXPECT_EQ(reply.status, 302) << target;
    EXPECT_EQ(reply.location, At("/")) << target;
  }
  // The install request above came without a session, and account 1, which starts with no
  // applications, still lacks this one.
  EXPECT_FALSE(site_.Accounts()[1].installedApps.contains(apps::kParking));
}

TEST_F(DemoSiteTest, InstallThenTheAppPage) {
  SiteClient client = LoggedIn(1);
  // Without isinstall=1 the site only offers the installation.
  EXPECT_FALSE(Text(client.Get("/app/install.php?aid=1040")).contains(S("/!parking/index.php")));
  // The page that offers the installation must not install anything by being opened.
  EXPECT_TRUE(site_.Accounts()[1].installedApps.isEmpty());

  const SiteReply install = client.Get("/app/install.php?aid=1040&isinstall=1");
  EXPECT_EQ(install.status, 302);
  EXPECT_EQ(install.location, At("/app/app.php?aid=1040"));
  EXPECT_TRUE(Text(client.Get("/app/app.php?aid=1040&t=3")).contains(root_ + S("/!parking/index.php")));
  // Comparing the whole set, not just looking for one member, shows that nothing besides the
  // requested application was added. The check after it confirms the same from the page of
  // application 1028.
  EXPECT_EQ(site_.Accounts()[1].installedApps, QSet<int>{apps::kParking});
  EXPECT_FALSE(Text(client.Get("/app/app.php?aid=1028")).contains(S("/~slave/index.php")));
}

TEST_F(DemoSiteTest, UnknownApplicationsAndPaths) {
  SiteClient client = LoggedIn(0);
  // An unknown number, a missing aid and an aid that is no number are all answered with status 200
  // and a message in the page. Status 404 is what a path without a route gets.
  for (const char* target : {"/app/app.php?aid=9999", "/app/app.php", "/app/install.php?aid=x&isinstall=1"}) {
    const SiteReply reply = client.Get(target);
    EXPECT_EQ(reply.status, 200) << target;
    EXPECT_TRUE(Text(reply).contains(S("该应用不存在"))) << target;
  }
  EXPECT_EQ(client.Get("/no/such/page.php").status, 404);
}

TEST_F(DemoSiteTest, RequestLogRecordsEveryRequestInOrder) {
  // The expected list is compared as a whole, so the log has to start empty.
  site_.ClearRequests();
  const DemoAccount& account = accounts_[0];
  const QByteArray logIn = "email=" + B(account.email) + "&password=" + B(account.password);
  SiteClient client(site_.port());
  client.Post("/login/login.php", logIn);
  client.Get("/home/");
  client.Get("/app/app.php?aid=1040&t=42");
  client.Post("/login/logout.php", "");
  client.Get("/?url=%2Fhome%2F");
  // The last field is the account whose session the request arrived with. The log-in has none, as
  // its cookie is handed out only in the reply, while the log-out still has one, as the session
  // ends while it is handled. Targets keep their query and bodies stay as sent, without decoding.
  const QVector<DemoRequest> expected{
      {S("POST"), S("/login/login.php"), logIn, QString()},
      {S("GET"), S("/home/"), {}, account.email},
      {S("GET"), S("/app/app.php?aid=1040&t=42"), {}, account.email},
      {S("POST"), S("/login/logout.php"), {}, account.email},
      {S("GET"), S("/?url=%2Fhome%2F"), {}, QString()},
  };
  EXPECT_EQ(site_.Requests(), expected);
  site_.ClearRequests();
  EXPECT_TRUE(site_.Requests().isEmpty());
}

TEST_F(DemoSiteTest, ServerErrorForTheNextRequestsOnAPath) {
  SiteClient client = LoggedIn(0);
  // Two faults are planted for this path. The query does not matter, so "/home/" and "/home/?x=1"
  // use them up, while the request for "/" in between uses none and the third request for the home
  // page is answered normally.
  site_.FailNext(S("/home/"), 2, Fault::ServerError);
  EXPECT_EQ(client.Get("/home/").status, 500);
  EXPECT_EQ(client.Get("/").status, 200);  // other paths are untouched
  EXPECT_EQ(client.Get("/home/?x=1").status, 500);
  const SiteReply third = client.Get("/home/");
  EXPECT_EQ(third.status, 200);
  EXPECT_TRUE(Text(third).contains(accounts_[0].name));
}

TEST_F(DemoSiteTest, FaultsQueueInOrder) {
  SiteClient client(site_.port());
  // Faults on one path are used up in the order they were planted: first a 500, then an unreadable
  // page, then the normal front page again.
  site_.FailNext(S("/"), 1, Fault::ServerError);
  site_.FailNext(S("/"), 1, Fault::Unreadable);
  EXPECT_EQ(client.Get("/").status, 500);
  const SiteReply unreadable = client.Get("/");
  // Status 200 with useless content: a caller that looks at the status alone would take this reply
  // for a good one.
  EXPECT_EQ(unreadable.status, 200);
  const QString page = Text(unreadable);
  // Pieces of text found in the site's pages and scripts. Should the unreadable page contain one
  // of them, a parser could still recognise it as a real page.
  for (const char* marker : {"<title>万拓网</title>", "var  g", "function  acc()", "v_userdata", "g_verify",
                             "/!parking/index.php", "/~slave/index.php", "/home/"}) {
    EXPECT_FALSE(page.contains(S(marker))) << marker;
  }
  EXPECT_TRUE(Text(client.Get("/")).contains(S("<title>万拓网</title>")));
}

TEST_F(DemoSiteTest, DropSessionLogsTheUserOut) {
  SiteClient client = LoggedIn(0);
  // Clears away the log-in request, so that the log below holds just the two requests that follow.
  site_.ClearRequests();
  // The path given here also catches longer ones beneath it, such as "/app/app.php".
  site_.FailNext(S("/app/"), 1, Fault::DropSession);
  const SiteReply app = client.Get("/app/app.php?aid=1040&t=1");
  EXPECT_EQ(app.status, 302);
  EXPECT_EQ(app.location, At("/"));
  EXPECT_EQ(client.Get("/home/").status, 302);  // forgotten for good
  const QVector<DemoRequest> log = site_.Requests();
  ASSERT_EQ(log.size(), 2);
  // The request is logged without a user although it carried a valid cookie, so the session is
  // already gone when the user is looked up.
  EXPECT_EQ(log[0].user, QString());
  // Logging in again works as ever.
  EXPECT_TRUE(client.LogIn(B(accounts_[0].email), B(accounts_[0].password)));
  EXPECT_EQ(client.Get("/home/").status, 200);
}

TEST_F(DemoSiteTest, DropAllSessions) {
  SiteClient first = LoggedIn(0);
  SiteClient second = LoggedIn(2);
  site_.DropAllSessions();
  EXPECT_EQ(first.Get("/home/").status, 302);
  EXPECT_EQ(second.Get("/home/").status, 302);
}

// The time set through the site is the one modules see in the world: 1700000000 + 125 = 1700000125
// from both sides.
TEST_F(DemoSiteTest, ClockIsTheWorldsClock) {
  site_.SetNow(1700000000);
  site_.Advance(125);
  EXPECT_EQ(site_.Now(), 1700000125);
  EXPECT_EQ(site_.WithWorld([](World& world) { return world.Now(); }), 1700000125);
}

TEST_F(DemoSiteTest, ServesManyClientsAtOnce) {
  site_.ClearRequests();
  constexpr int kClients = 8;
  constexpr int kRequestsEach = 20;
  // One slot per thread. Each thread writes its own element and the main thread reads them after
  // the joins, so no lock is needed.
  std::vector<int> failures(kClients, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([this, i, &failures] {
      // Even-numbered clients keep their connection open and odd-numbered ones do not, so both
      // kinds are served side by side.
      SiteClient client(site_.port(), /*keepAlive=*/i % 2 == 0);
      // at(): the non-const [] would detach the list, shared with the site, from
      // every thread at once.
      const DemoAccount& account = accounts_.at(i % 4);
      if (!client.LogIn(B(account.email), B(account.password))) ++failures[i];
      for (int k = 0; k < kRequestsEach; ++k) {
        const SiteReply reply = client.Get("/home/");
        if (reply.status != 200 || !Text(reply).contains(account.name)) ++failures[i];
      }
    });
  }
  // Joining comes before the results and the log are read, and before the locals that the threads
  // hold by reference go away.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kClients, 0));
  const QVector<DemoRequest> log = site_.Requests();
  // One log-in and 20 home pages per client: 8 * 21 = 168.
  EXPECT_EQ(log.size(), kClients * (kRequestsEach + 1));
  QHash<QString, int> perUser;
  for (const DemoRequest& request : log) ++perUser[request.user];
  // Eight clients over four accounts make two per account, so 2 * 20 = 40 requests each. The eight
  // log-ins are logged under the empty user and do not count here.
  for (int a = 0; a < 4; ++a) EXPECT_EQ(perUser.value(accounts_[a].email), 2 * kRequestsEach) << a;
}

TEST_F(DemoSiteTest, StopReturnsPromptlyWithAnIdleConnectionOpen) {
  // Keep-alive leaves the connection open after the reply, so Stop meets a client that is
  // connected but sends nothing.
  SiteClient idle(site_.port(), /*keepAlive=*/true);
  ASSERT_EQ(idle.Get("/").status, 200);
  QElapsedTimer timer;
  timer.start();
  site_.Stop();
  EXPECT_LT(timer.elapsed(), 1500);
  // Status 0 is how SiteClient reports a request that got no reply at all.
  EXPECT_EQ(SiteClient(site_.port()).Get("/").status, 0);
}

TEST_F(DemoSiteTest, StartTwiceAndRestart) {
  // Start on a running site is refused and leaves it running, which the next check relies on for
  // its taken port.
  EXPECT_FALSE(site_.Start());
  DemoSite other;
  EXPECT_FALSE(other.Start(site_.port()));  // the port is taken
  // Stopping twice in a row must do no harm, and the site must be able to start again afterwards.
  site_.Stop();
  site_.Stop();
  ASSERT_TRUE(site_.Start());
  EXPECT_EQ(SiteClient(site_.port()).Get("/").status, 200);
}

TEST(DemoSiteGbk, ServesGbkThatDecodesBack) {
  DemoSite site(DemoOptions{11, 2, "gbk"});
  ASSERT_TRUE(site.Start());
  const DemoAccount account = site.Accounts()[0];
  SiteClient client(site.port());
  const SiteReply front = client.Get("/");
  EXPECT_EQ(front.contentType, "text/html; charset=gbk");
  // Compares raw bytes: the page must hold the title in its GBK encoding and, in the next check,
  // not in UTF-8. Decoding alone would not show which bytes were sent under the charset in the
  // header.
  EXPECT_TRUE(front.body.contains(EncodeCp936(S("<title>万拓网</title>"))));
  EXPECT_FALSE(front.body.contains(S("万拓网").toUtf8()));
  EXPECT_TRUE(DecodeCharset(front.body, "gbk").contains(S("<title>万拓网</title>")));

  ASSERT_TRUE(client.LogIn(B(account.email), B(account.password)));
  const SiteReply home = client.Get("/home/");
  EXPECT_EQ(home.contentType, "text/html; charset=gbk");
  EXPECT_TRUE(DecodeCharset(home.body, "gbk").contains(account.name));
}

TEST(DemoSiteSeeds, TwoSitesFromOneSeedShareTheirAccounts) {
  DemoSite a(DemoOptions{5, 3, "utf-8"});
  DemoSite b(DemoOptions{5, 3, "utf-8"});
  DemoSite c(DemoOptions{6, 3, "utf-8"});
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  // Flattens the accounts into "email:password" strings, so that one comparison covers their order
  // and both fields.
  const auto passwords = [](const DemoSite& site) {
    QStringList list;
    for (const DemoAccount& account : site.Accounts()) list << account.email + QLatin1Char(':') + account.password;
    return list;
  };
  EXPECT_EQ(passwords(a), passwords(b));
  EXPECT_NE(passwords(a), passwords(c));
  // The account of one site logs into the other.
  const DemoAccount account = a.Accounts()[2];
  // Equal seeds make the credentials interchangeable although the sites run on different ports
  // with separate sessions.
  EXPECT_TRUE(SiteClient(b.port()).LogIn(B(account.email), B(account.password)));
}

// --- The extension point, as a game module uses it ---

class CounterModule final : public GameModule {
 public:
  // The handlers hold a pointer to this module, so it must live as long as the routes can be
  // called; passing it to AddModule as a unique_ptr hands its ownership over.
  void Install(DemoSite& site) override {
    site.Handle(S("POST"), S("/counter/add.php"), [this](const Call& call) {
      // The account pointer is null when the request came without a session.
      if (!call.account) {
        Reply refused = Reply::Json(S("{\"errno\":1}"));
        refused.status = 403;
        return refused;
      }
      // A missing uid starts at zero in the hash, so the first call for an account answers 1.
      const int count = ++counts_[call.account->uid];
      // Both values go into a single arg call, so a "%1" inside the posted word is not itself
      // taken for a placeholder.
      return Reply::Json(QStringLiteral("{\"errno\":0,\"count\":%1,\"word\":\"%2\"}")
                             .arg(QString::number(count), call.request.Form(S("word"))));
    });
    // This page reads call.account without a check and so depends on being drawn only for a
    // logged-in account.
    site.RegisterApp({apps::kParking, S("抢车位"), S("/!parking/index.php")}, [](const Call& call) {
      return Reply::Page(QStringLiteral("<p>parking of %1 at %2 for url=%3</p>")
                             .arg(call.account->uid, QString::number(call.world.Now()), call.request.Query(S("url"))));
    });
    // The trailing "*" makes this a prefix route. The exact route that overlaps it is registered
    // afterwards, and its match must win.
    site.Handle(S("GET"), S("/!bite/index.php*"),
                [](const Call& call) { return Reply::Page(S("bite ") + call.request.path); });
    site.Handle(S("GET"), S("/!bite/index.php&t=1"), [](const Call&) { return Reply::Page(S("exact")); });
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // returning void.
    site.Handle(S("*"), S("/counter/boom.php"), [](const Call&) -> Reply { throw std::runtime_error("boom"); });
  }

  // value() gives 0 for an unknown uid without adding an entry, which keeps this method const.
  int CountOf(const QString& uid) const { return counts_.value(uid); }

 private:
  QHash<QString, int> counts_;  // per account, by uid
};

class DemoSiteExtension : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module is added before Start, so its routes exist when the first request arrives. The
    // cast holds because AddModule returns a reference to the module just passed in; the pointer
    // kept here does not own it.
    module_ = static_cast<CounterModule*>(&site_.AddModule(std::make_unique<CounterModule>()));
    ASSERT_TRUE(site_.Start());
    accounts_ = site_.Accounts();
  }

  DemoSite site_{DemoOptions{3, 3, "utf-8"}};
  CounterModule* module_ = nullptr;
  QVector<DemoAccount> accounts_;
};

TEST_F(DemoSiteExtension, AModuleKeepsStatePerAccount) {
  SiteClient first(site_.port());
  SiteClient second(site_.port());
  ASSERT_TRUE(first.LogIn(B(accounts_[0].email), B(accounts_[0].password)));
  ASSERT_TRUE(second.LogIn(B(accounts_[1].email), B(accounts_[1].password)));
  EXPECT_EQ(first.Post("/counter/add.php", "word=a+b").body, "{\"errno\":0,\"count\":1,\"word\":\"a+b\"}");
  // The escapes decode to "车 x", and the count of 2 shows that the state lasted from the previous
  // request.
  EXPECT_EQ(first.Post("/counter/add.php", "word=%E8%BD%A6%20x").body,
            S("{\"errno\":0,\"count\":2,\"word\":\"车 x\"}").toUtf8());
  EXPECT_EQ(second.Post("/counter/add.php", "").body, "{\"errno\":0,\"count\":1,\"word\":\"\"}");
  const SiteReply anonymous = SiteClient(site_.port()).Post("/counter/add.php", "");
  EXPECT_EQ(anonymous.status, 403);
  EXPECT_EQ(anonymous.contentType, "application/json; charset=utf-8");

  EXPECT_EQ(site_.FindModule<CounterModule>(), module_);
  const QString uid = accounts_[0].uid;
  // The count is 2, from the first client's own posts: neither the other account's post nor the
  // refused anonymous one adds to it.
  EXPECT_EQ(site_.WithWorld([this, &uid](World&) { return module_->CountOf(uid); }), 2);
}

TEST_F(DemoSiteExtension, AModuleDrawsItsInstalledAppPage) {
  // A fixed clock makes the page text predictable to the second.
  site_.SetNow(1700000000);
  SiteClient installed(site_.port());
  ASSERT_TRUE(installed.LogIn(B(accounts_[0].email), B(accounts_[0].password)));
  EXPECT_EQ(Text(installed.Get("/app/app.php?aid=1040&url=match.php&t=5")),
            QStringLiteral("<p>parking of %1 at 1700000000 for url=match.php</p>").arg(accounts_[0].uid));
  SiteClient notInstalled(site_.port());
  ASSERT_TRUE(notInstalled.LogIn(B(accounts_[1].email), B(accounts_[1].password)));
  EXPECT_FALSE(Text(notInstalled.Get("/app/app.php?aid=1040&t=5")).contains(S("parking of")));
}

TEST_F(DemoSiteExtension, ExactPathsWinOverPrefixes) {
  SiteClient client(site_.port());
  // There is no "?" in this target, so "&t=7" belongs to the path and the prefix route has to
  // cover it.
  EXPECT_EQ(Text(client.Get("/!bite/index.php&t=7")), S("bite /!bite/index.php&t=7"));
  EXPECT_EQ(Text(client.Get("/!bite/index.php&t=1")), S("exact"));
  EXPECT_EQ(client.Post("/!bite/index.php&t=7", "").status, 404);  // the route is for GET only
}

TEST_F(DemoSiteExtension, AThrowingHandlerGivesAServerErrorAndTheSiteGoesOn) {
  SiteClient client(site_.port());
  EXPECT_EQ(client.Get("/counter/boom.php").status, 500);
  EXPECT_EQ(client.Get("/").status, 200);
}

TEST_F(DemoSiteExtension, ARouteReplacesACoreRoute) {
  // The route is added while the site is already running and takes the place of the front page the
  // site brings itself.
  site_.Handle(S("*"), S("/"), [](const Call&) { return Reply::Page(S("replaced")); });
  EXPECT_EQ(Text(SiteClient(site_.port()).Get("/")), S("replaced"));
}

}  // namespace
}  // namespace vantuo::demo
