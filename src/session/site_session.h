#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantuo {

// The proxy every client created from now on goes through. Written once at
// start-up (DiscoverProxy) and read-only afterwards.
struct ProxySettings {
  bool proxyEnabled = false;
  QString proxyHost;
  int proxyPort = 80;
};

// What every client for the site is created with.
struct ClientSettings {
  QString siteRoot;  // "http://host[:port]", no trailing "/"
  int connectTimeoutMs = 15000;
  int readTimeoutMs = 60000;  // no data for this long ends a request
  ProxySettings proxy;
};

// An http or https address with a host and without a trailing "/"; anything else
// is refused before a request is sent.
bool IsUsableSiteRoot(const QString& siteRoot);

// The site's own form encoding: in each line only the text after the first "="
// is escaped, and only space, control characters, "*#%<> []" and characters
// above U+20AC, as "%XX" bytes of their UTF-8. Lines are joined with "&".
QByteArray EncodeFormLine(const QString& line);
QByteArray EncodeForm(const QStringList& lines);

// How a reply body becomes text: by the charset the reply declares (UTF-8 when
// it declares none), or as UTF-8 whatever it declares.
enum class BodyDecoding { Declared, Utf8 };

// A game application as the site offers it: its entry page, the address its
// page links once installed, and the request that installs it.
struct AppEntry {
  QString entryPath;  // path and query
  bool cacheBusted;   // the entry ends with MakeCacheBuster()
  QString installedMarker;
  QString installPath;
};

namespace apps {
extern const AppEntry kParking;
extern const AppEntry kFriendTrading;
}  // namespace apps

class HttpClient;

// One run's session with the site. Login creates a fresh client (and cookie
// store) for each account; Logout ends it. Get and PostForm report a failed
// request (no connection, time-out, HTTP status 400 or above) as an empty
// optional; the other operations report failures only through their result.
// A session belongs to the thread of its run.
class SiteSession {
 public:
  explicit SiteSession(ClientSettings settings);
  ~SiteSession();
  SiteSession(const SiteSession&) = delete;
  SiteSession& operator=(const SiteSession&) = delete;

  bool Login(const QString& email, const QString& password);
  std::optional<QString> Get(const QString& pathAndQuery, BodyDecoding decoding = BodyDecoding::Declared);
  std::optional<QString> PostForm(const QString& path, const QStringList& form,
                                  BodyDecoding decoding = BodyDecoding::Declared);
  QString FinalAddress() const { return finalAddress_; }
  bool Logout();
  void EnterApp(const AppEntry& app);

  bool HasClient() const { return client_ != nullptr; }
  const ClientSettings& settings() const { return settings_; }
  const QString& siteRoot() const { return settings_.siteRoot; }

 private:
  void StartClient();

  ClientSettings settings_;
  std::unique_ptr<HttpClient> client_;
  QString finalAddress_;
};

// The start-up check: the front page, through a one-off client, carries the
// site's title.
bool CheckSiteReachable(const ClientSettings& settings);

// Looks a host name up (IPv4) and writes its first address dotted; empty on
// failure. An empty name asks for this computer's own address.
QString ResolveHostAddress(const QString& name);

// "ProxyServer" and "ProxyEnable" turned into proxy settings; resolve looks up a
// host without a dot.
ProxySettings ParseProxyServer(const QString& proxyServer, std::optional<quint32> proxyEnable,
                               QString (*resolve)(const QString&) = &ResolveHostAddress);

// The system's proxy (see platform/system_proxy.h) as proxy settings.
ProxySettings DiscoverProxy();

}  // namespace vantuo
