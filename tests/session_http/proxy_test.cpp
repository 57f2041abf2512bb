/*
 * Checks how proxy settings are found, read and used. The first tests send real requests through a
 * TinyProxy to an echo site and look at both ends, the requests the site received and the proxy's
 * log, to tell a proxied request from a direct one. The others need no site: they turn a proxy
 * server text, a host name, a URL or the environment into the host, port and enabled flag that the
 * session takes as ProxySettings.
 */
#include "platform/system_proxy.h"
#include "session/site_session.h"

#include "test_site.h"
#include "tiny_proxy.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using testing::PrintTo;
using testing::TestSite;
using testing::TinyProxy;

TestSite::Routes EchoSite() {
  return [](TestSite&, httplib::Server& server) {
    const auto echo = [](const httplib::Request&, httplib::Response& response) {
      response.set_content("echo", "text/plain");
    };
    server.Get("/echo", echo);
    server.Post("/echo", echo);
  };
}

ClientSettings ThroughProxy(const QString& root, bool enabled, int proxyPort) {
  ClientSettings settings = testing::ForSite(root);
  settings.proxy = ProxySettings{enabled, QStringLiteral("127.0.0.1"), proxyPort};
  return settings;
}

class ProxyUse : public ::testing::TestWithParam<bool> {};

TEST_P(ProxyUse, RequestsPassThroughTheProxyOnlyWhenItIsEnabled) {
  const bool enabled = GetParam();
  TinyProxy proxy;
  // Without a running proxy neither case could prove anything, so the test is skipped rather than
  // failed.
  if (!proxy.problem().isEmpty()) GTEST_SKIP() << proxy.problem().toStdString();
  TestSite site(EchoSite());
  SiteSession session(ThroughProxy(site.Root(), enabled, proxy.port()));

  EXPECT_EQ(session.Get(QStringLiteral("/echo?a=1")), QStringLiteral("echo"));
  // The value is percent-encoded on the way out while the equals sign stays, so the site receives
  // b=%E4%B8%87.
  EXPECT_EQ(session.PostForm(QStringLiteral("/echo"), {QStringLiteral("b=万")}), QStringLiteral("echo"));
  EXPECT_EQ(session.FinalAddress(), site.Root() + QStringLiteral("/echo"));

  const auto requests = site.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/echo?a=1");
  EXPECT_EQ(requests[1].body, "b=%E4%B8%87");
  for (const auto& request : requests) {
    // The proxy names itself in the Via header of what it forwards. Comparing with the flag checks
    // both directions: the mark must be there when the proxy is enabled and must be missing when
    // it is disabled.
    EXPECT_EQ(request.Header("Via").find("tinyproxy") != std::string::npos, enabled) << request.Header("Via");
  }
  // A client asks a proxy for the whole URL instead of the bare path, so this text in the log
  // shows that the request was addressed to the proxy.
  EXPECT_EQ(proxy.Log().contains(QStringLiteral("GET http://127.0.0.1:%1/echo?a=1").arg(site.port())), enabled)
      << proxy.Log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, ProxyUse, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Enabled" : "Disabled");
                         });

// The site is up and would answer a direct request, so its empty request list proves that the
// session did not fall back to going around the dead proxy.
TEST(ProxyUse, AnEnabledProxyThatIsNotThereFailsInsteadOfGoingDirect) {
  TestSite site(EchoSite());
  SiteSession session(ThroughProxy(site.Root(), true, testing::UnusedLoopbackPort()));

  EXPECT_FALSE(session.Get(QStringLiteral("/echo")));
  EXPECT_TRUE(site.Requests().empty());
}

// Stands in for the name lookup: this computer is 127.0.0.2, "proxyhost" is
// 127.0.0.3, every other name is unknown.
QString FakeResolve(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("127.0.0.2");
  if (name == QLatin1String("proxyhost")) return QStringLiteral("127.0.0.3");
  return {};
}

struct ProxyServerCase {
  const char* name;
  QString proxyServer;
  // No value means the setting is missing, which is a case apart from 0, though both leave the
  // proxy disabled.
  std::optional<quint32> proxyEnable;
  QString host;
  int port;
  bool enabled;
};

class ProxyServerValue : public ::testing::TestWithParam<ProxyServerCase> {};

TEST_P(ProxyServerValue, BecomesTheProxySettings) {
  const ProxyServerCase& param = GetParam();
  // The fake lookup keeps the expected addresses independent of the machine and its network.
  const ProxySettings proxy = ParseProxyServer(param.proxyServer, param.proxyEnable, &FakeResolve);
  EXPECT_EQ(proxy.proxyHost, param.host);
  EXPECT_EQ(proxy.proxyPort, param.port);
  EXPECT_EQ(proxy.proxyEnabled, param.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ProxyServerValue,
    ::testing::Values(
        ProxyServerCase{"HostAndPortEnabled", QStringLiteral("10.0.0.1:3128"), 1, QStringLiteral("10.0.0.1"), 3128,
                        true},
        ProxyServerCase{"PortNotANumber", QStringLiteral("10.0.0.1:abc"), 1, QStringLiteral("10.0.0.1"), 8080, true},
        ProxyServerCase{"PortWithASign", QStringLiteral("10.0.0.1:+80"), 1, QStringLiteral("10.0.0.1"), 8080, true},
        ProxyServerCase{"EnableMissing", QStringLiteral("10.0.0.1:3128"), std::nullopt, QStringLiteral("10.0.0.1"),
                        3128, false},
        ProxyServerCase{"EnableZero", QStringLiteral("10.0.0.1:3128"), 0, QStringLiteral("10.0.0.1"), 3128, false},
        ProxyServerCase{"EnableAnyNonZero", QStringLiteral("10.0.0.1:3128"), 7, QStringLiteral("10.0.0.1"), 3128,
                        true},
        ProxyServerCase{"NameWithoutDotLookedUp", QStringLiteral("proxyhost:3128"), 1, QStringLiteral("127.0.0.3"),
                        3128, true},
        ProxyServerCase{"FailedLookupGivesNoHost", QStringLiteral("nosuchhost:3128"), 1, QString(), 3128, true},
        ProxyServerCase{"NoColonEmptyHostPartAndWholeTextAsPort", QStringLiteral("3128"), 1,
                        QStringLiteral("127.0.0.2"), 3128, true},
        ProxyServerCase{"NoColonNoNumber", QStringLiteral("proxyhost"), 1, QStringLiteral("127.0.0.2"), 8080, true},
        ProxyServerCase{"NothingSet", QString(), std::nullopt, QStringLiteral("127.0.0.2"), 8080, false},
        ProxyServerCase{"SeveralProtocolsNotTakenApart", QStringLiteral("http=10.0.0.1:3128;https=10.0.0.1:3129"), 1,
                        QStringLiteral("http=10.0.0.1"), 8080, true}),
    [](const ::testing::TestParamInfo<ProxyServerCase>& info) { return std::string(info.param.name); });

// Leaves out the resolver argument, so the default lookup runs and localhost must come back as an
// IPv4 address.
TEST(ProxyServerValue, NameWithoutDotIsLookedUpForReal) {
  const ProxySettings proxy = ParseProxyServer(QStringLiteral("localhost:3128"), 1);
  EXPECT_EQ(proxy.proxyHost, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(proxy.proxyPort, 3128);
}

struct LookupCase {
  const char* name;
  QString hostName;
  QString address;
};

class HostLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(HostLookup, GivesTheFirstIpv4AddressDotted) {
  EXPECT_EQ(ResolveHostAddress(GetParam().hostName), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Names, HostLookup,
                         ::testing::Values(LookupCase{"Localhost", QStringLiteral("localhost"),
                                                      QStringLiteral("127.0.0.1")},
                                           LookupCase{"DottedAddress", QStringLiteral("127.0.0.1"),
                                                      QStringLiteral("127.0.0.1")}),
                         [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(HostLookup, EmptyNameGivesThisComputersAddress) {
  const QString own = ResolveHostAddress(QString());
  EXPECT_FALSE(own.isEmpty());
  // The address differs from machine to machine, so it is checked against a lookup of the
  // machine's own name instead of a fixed value.
  EXPECT_EQ(own, ResolveHostAddress(QSysInfo::machineHostName()));
}

struct ProxyUrlCase {
  const char* name;
  QString url;
  QString text;
};

class ProxyUrl : public ::testing::TestWithParam<ProxyUrlCase> {};

TEST_P(ProxyUrl, BecomesHostColonPort) { EXPECT_EQ(ProxyServerTextFromUrl(GetParam().url), GetParam().text); }

// A URL loses its scheme and its closing slash, text that is already host and port passes
// unchanged, and empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Urls, ProxyUrl,
    ::testing::Values(ProxyUrlCase{"Url", QStringLiteral("http://127.0.0.1:3128/"), QStringLiteral("127.0.0.1:3128")},
                      ProxyUrlCase{"HostAndPort", QStringLiteral("host:8080"), QStringLiteral("host:8080")},
                      ProxyUrlCase{"Empty", QString(), QString()}),
    [](const ::testing::TestParamInfo<ProxyUrlCase>& info) { return std::string(info.param.name); });

#ifndef Q_OS_WIN
// Restores the proxy variables of the environment when the test ends.
class ProxyEnvironment {
 public:
  ProxyEnvironment() : lower_(qgetenv("http_proxy")), upper_(qgetenv("HTTP_PROXY")) {}
  ~ProxyEnvironment() {
    Restore("http_proxy", lower_);
    Restore("HTTP_PROXY", upper_);
  }
  ProxyEnvironment(const ProxyEnvironment&) = delete;
  ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

 private:
  static void Restore(const char* name, const QByteArray& value) {
    // A null value means the variable was not set before. Putting it back would leave an empty
    // variable behind, so it is removed instead.
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  QByteArray lower_;
  QByteArray upper_;
};

TEST(DiscoverProxy, TakesTheProxyFromTheEnvironment) {
  // Has to come before the changes below, since it saves the variables as they are at this moment.
  const ProxyEnvironment restore;
  // With the upper-case variable gone, the proxy found can only come from the lower-case one, and
  // removing that one later leaves neither set.
  qunsetenv("HTTP_PROXY");
  qputenv("http_proxy", "http://127.0.0.1:3128/");
  const ProxySettings set = DiscoverProxy();
  EXPECT_TRUE(set.proxyEnabled);
  EXPECT_EQ(set.proxyHost, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(set.proxyPort, 3128);

  qunsetenv("http_proxy");
  EXPECT_FALSE(DiscoverProxy().proxyEnabled);
}
#endif

}  // namespace
}  // namespace vantuo
