#pragma once

#include "session/client_settings.h"
#include "session/form_encoding.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantuo {

class Settings;

// An http or https address with a host and without a trailing "/"; anything else
// is refused before a request is sent.
bool IsUsableSiteRoot(const QString& siteRoot);

// How a reply body becomes text: by the charset the reply declares (UTF-8 when
// it declares none), or as UTF-8 whatever it declares.
enum class BodyDecoding { Declared, Utf8 };

// A game application as the site offers it: its entry page, the address its
// page links once installed, and the request that installs it. The games
// declare their own (see run/game_module.h); the session only enters them.
struct AppEntry {
  QString entryPath;  // path and query
  bool cacheBusted;   // the entry ends with MakeCacheBuster()
  QString installedMarker;
  QString installPath;
};

class HttpClient;
struct HttpReply;

// One run's session with the site. Login creates a fresh client (and cookie
// store) for each account; Logout ends it. Get and PostForm report a failed
// request (no connection, time-out, HTTP status 400 or above) as an empty
// optional; the other operations report failures only through their result.
// Get and PostForm without a client (a one-off use) create one first. With a
// site root that IsUsableSiteRoot refuses, no request is ever sent.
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
  // The same for a body built with FormBody (a form with a value the user typed).
  std::optional<QString> PostFormBody(const QString& path, const FormBody& body,
                                      BodyDecoding decoding = BodyDecoding::Declared);
  QString FinalAddress() const { return finalAddress_; }
  // Ends the session whatever the site answers; false without a session.
  bool Logout();
  void EnterApp(const AppEntry& app);

  bool HasClient() const { return client_ != nullptr; }
  // Requests sent over this session so far (a redirect followed is part of its request).
  qint64 RequestsSent() const { return requestsSent_; }
  const ClientSettings& settings() const { return settings_; }
  const QString& siteRoot() const { return settings_.siteRoot; }

 private:
  enum class Method { Get, Post };

  bool EnsureClient();
  // The reply (valid until the next request), or null when the request
  // failed; updates FinalAddress either way.
  const HttpReply* Send(Method method, const QString& pathAndQuery, const QByteArray& formBody);
  std::optional<QString> SendForText(Method method, const QString& pathAndQuery, const QByteArray& formBody,
                                     BodyDecoding decoding);

  ClientSettings settings_;
  bool usableRoot_;
  std::unique_ptr<HttpClient> client_;
  QString finalAddress_;
  qint64 requestsSent_ = 0;
};

// The site root (blanks trimmed) and the time and size bounds of every request
// as the settings give them; no proxy.
ClientSettings ReadClientSettings(const Settings& settings);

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
