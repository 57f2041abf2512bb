// Token scripts that try to hang, exhaust or overflow the program, served on a
// game home page over HTTP: each read ends within the time bound with an empty
// token (or the right one), the process stays small, and the next read on the
// thread is right; and a page that replaces built-ins changes no later token.
#include "demosite/token_script.h"
#include "platform/settings.h"
#include "session/page_script.h"
#include "session/site_session.h"

#include "test_site.h"

#include <sys/resource.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vantuo {
namespace {

using testing::ForSite;
using testing::PrintTo;
using testing::TestSite;

const QString kEndMarker = QStringLiteral("function _bodyonload()");
constexpr int kTimeoutMs = 2000;
constexpr qint64 kReadBoundMs = 3000;

// A parking home page around a token script, the way the site lays it out.
QString HomePageWith(const QString& tokenScript) {
  return QStringLiteral("<html><head><script type=\"text/javascript\">\nvar g_verify = \"v1\";\n") + tokenScript +
         kEndMarker + QStringLiteral(" {\n}\nv_userdata = {\"user\":{\"uid\":\"7\"}};\n</script></head></html>");
}

// The home page the site serves, replaced by the test between reads.
class ServedPage {
 public:
  void Set(const QString& page) {
    const std::lock_guard lock(mutex_);
    body_ = page.toStdString();
  }
  std::string Get() const {
    const std::lock_guard lock(mutex_);
    return body_;
  }

 private:
  mutable std::mutex mutex_;
  std::string body_;
};

TestSite::Routes ServingHomePage(const ServedPage& page) {
  return [&page](TestSite&, httplib::Server& server) {
    server.Get("/app/app.php", [&page](const httplib::Request&, httplib::Response& response) {
      response.set_content(page.Get(), "text/html; charset=utf-8");
    });
  };
}

struct TimedRead {
  AccToken acc;
  qint64 elapsedMs = 0;
};

// One read of the home page: the request and the token script.
TimedRead ReadHomePage(SiteSession& session, const ScriptBounds& bounds) {
  QElapsedTimer timer;
  timer.start();
  const std::optional<QString> page = session.Get(QStringLiteral("/app/app.php?aid=1040&t=1"));
  TimedRead read;
  if (page) read.acc = ComputeAccToken(*page, kEndMarker, bounds);
  read.elapsedMs = timer.elapsed();
  return read;
}

// AddressSanitizer keeps freed memory in quarantine (256 MB) and adds its
// shadow: the process's memory says nothing about the program's under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsTheProgramsOwn = false;
#else
constexpr bool kMemoryIsTheProgramsOwn = true;
#endif

qint64 PeakRssMb(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss / 1024;
}

Settings WithScriptTimeout(int timeoutMs) {
  Settings settings;
  settings.Set(keys::kScriptTimeoutMs, QString::number(timeoutMs));
  return settings;
}

QString Repeated(const char* piece, int times) {
  QString text;
  for (int i = 0; i < times; ++i) text += QString::fromUtf8(piece);
  return text;
}

struct HostileCase {
  std::string name;
  QString script;      // the token script served in place of the real one
  QString rightToken;  // what it computes when the engine can within its bounds; empty: nothing
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileTokenScript : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTokenScript, YieldsAnEmptyOrTheRightTokenWithinTheBoundAndTheNextReadIsRight) {
  ServedPage page;
  const TestSite site(ServingHomePage(page));
  SiteSession session(ForSite(site.Root()));
  const ScriptBounds bounds = ScriptBoundsFrom(WithScriptTimeout(kTimeoutMs));

  // A run has read sound pages before: its engine is made.
  const demo::TokenScript earlier = demo::MakeTokenScript(10);
  page.Set(HomePageWith(earlier.script));
  ASSERT_EQ(ReadHomePage(session, bounds).acc.token, earlier.token);

  page.Set(HomePageWith(GetParam().script));
  const TimedRead hostile = ReadHomePage(session, bounds);
  EXPECT_TRUE(hostile.acc.found);
  if (!hostile.acc.token.isEmpty()) {
    EXPECT_EQ(hostile.acc.token, GetParam().rightToken);
  }
  EXPECT_LT(hostile.elapsedMs, kReadBoundMs);

  const demo::TokenScript real = demo::MakeTokenScript(11);
  page.Set(HomePageWith(real.script));
  const TimedRead next = ReadHomePage(session, bounds);
  EXPECT_TRUE(next.acc.found);
  EXPECT_EQ(next.acc.token, real.token);

  if (kMemoryIsTheProgramsOwn) {
    EXPECT_LT(PeakRssMb(RUSAGE_SELF), 200);
  }
}

std::vector<HostileCase> HostileCases() {
  const auto s = [](const char* utf8) { return QString::fromUtf8(utf8); };
  return {
      {"ResultWhoseTextNeverEnds", s("var  g = 1;\nfunction  acc(){ return { toString: function(){ while(true){} } }; }\n"), {}},
      {"RecursionThatCatchesItsOwnOverflow",
       s("var  g = 1;\nfunction  acc(){ try { return acc(); } catch (e) { return acc(); } }\n"), {}},
      {"StringDoubling", s("var  g = 'x';\nfunction  acc(){ var s = g; while (true) { s = s + s; s.charAt(s.length - 1); } }\n"), {}},
      {"HugeRepeat", s("var  g = 1;\nfunction  acc(){ return \"x\".repeat(1<<29); }\n"), {}},
      {"EndlessLoop", s("var  g = 1;\nfunction  acc(){ while(true){} }\n"), {}},
      {"EndlessLoopThatCatches", s("var  g = 1;\nfunction  acc(){ for (;;) { try { while(true){} } catch (e) {} } }\n"), {}},
      {"NativeSortOfAMillion",
       s("var  g = [];\nfor (var i = 0; i < 1000000; i++) g.push(i);\n"
         "function  acc(){ g.sort(); g.reverse(); g.sort(); g.reverse(); g.sort(); return 's'; }\n"),
       s("s")},
      // The built-ins' own loops over a length of 2^31 - 1 and more, each some minutes of C.
      {"SparseJoin", s("var  g = [];\ng.length = 4294967295;\nfunction  acc(){ return g.join('') + 'j'; }\n"), s("j")},
      {"IndexOfOnALongArrayLike",
       s("var  g = {length: 2147483647};\nfunction  acc(){ return '' + Array.prototype.indexOf.call(g, 1); }\n"),
       s("-1")},
      {"SparseForEach",
       s("var  g = [];\ng.length = 4294967295;\nfunction  acc(){ g.forEach(function () {}); return 'f'; }\n"), s("f")},
      {"SparseReverse", s("var  g = [];\ng.length = 4294967295;\nfunction  acc(){ g.reverse(); return 'r'; }\n"),
       s("r")},
      {"CatastrophicPattern", s("var  g = 'aaaaaaaaaaaaaaaaaaaaaaaaaa';\nfunction  acc(){ return /(a+)+b/.test(g) ? 'b' : 'n'; }\n"),
       s("n")},
      {"ManyDeclarations", s("var  g = 1;\n") + [] {
         QString lines;
         for (int i = 0; i < 120000; ++i) lines += QStringLiteral("var v%1 = %1;\n").arg(i);
         return lines;
       }() + s("function  acc(){ return '' + v119999; }\n"),
       s("119999")},
      {"LongSum", s("var  g = 1;\nfunction  acc(){ return 1") + Repeated("+1", 24999) + s("; }\n"), s("25000")},
      {"NestedElementReads", s("var  g = [[0]];\ng[0][0] = g;\nfunction  acc(){ return g") + Repeated("[0]", 30000) +
                                 s(" === g ? 'same' : 'other'; }\n"),
       s("same")},
      {"DeepParentheses", s("var  g = 1;\nfunction  acc(){ return ") + QString(20000, QLatin1Char('(')) + s("'p'") +
                              QString(20000, QLatin1Char(')')) + s("; }\n"),
       s("p")},
  };
}
INSTANTIATE_TEST_SUITE_P(Served, HostileTokenScript, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return info.param.name; });

// A page that replaces built-ins and sets globals changes neither the next
// page's token on the same session nor the first one of the next account.
TEST(PageScriptIsolation, APageThatReplacesBuiltInsChangesNoLaterToken) {
  ServedPage page;
  const TestSite site(ServingHomePage(page));
  const ScriptBounds bounds = ScriptBoundsFrom(WithScriptTimeout(kTimeoutMs));
  const demo::TokenScript real = demo::MakeTokenScript(12);
  SiteSession first(ForSite(site.Root()));
  page.Set(HomePageWith(real.script));
  ASSERT_EQ(ReadHomePage(first, bounds).acc.token, real.token);

  page.Set(HomePageWith(QStringLiteral(
      "var  g_x = 1;\nString.prototype.charCodeAt = function () { return 1; };\nMath.floor = function () { return 2; };\n"
      "Object.prototype.length = 3;\nvar g_verify = 'forged';\nfunction  acc(){ return 'poisoned'; }\n")));
  ASSERT_EQ(ReadHomePage(first, bounds).acc.token, QStringLiteral("poisoned"));

  page.Set(HomePageWith(real.script));
  EXPECT_EQ(ReadHomePage(first, bounds).acc.token, real.token);
  SiteSession nextAccount(ForSite(site.Root()));
  EXPECT_EQ(ReadHomePage(nextAccount, bounds).acc.token, real.token);
}

// The memory bound is the setting: a script that needs some 32 MB computes
// its token under the default bound and breaks a bound of 16 MB. (The time
// bound is generous: this is about memory.)
TEST(PageScriptMemoryBound, IsTheSetting) {
  ServedPage page;
  const TestSite site(ServingHomePage(page));
  SiteSession session(ForSite(site.Root()));
  page.Set(HomePageWith(QStringLiteral("var  g = 16 * 1024 * 1024;\nfunction  acc(){ return 'x'.repeat(g).length; }\n")));

  Settings settings = WithScriptTimeout(30000);
  EXPECT_EQ(ReadHomePage(session, ScriptBoundsFrom(settings)).acc.token, QStringLiteral("16777216"));
  settings.Set(keys::kScriptMaxMemoryMb, QStringLiteral("16"));
  EXPECT_EQ(ReadHomePage(session, ScriptBoundsFrom(settings)).acc.token, QString());
  if (kMemoryIsTheProgramsOwn) {
    EXPECT_LT(PeakRssMb(RUSAGE_SELF), 200);
  }
}

}  // namespace
}  // namespace vantuo
