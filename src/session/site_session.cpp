#include "session/site_session.h"

#include "platform/settings.h"
#include "platform/system_proxy.h"
#include "session/http_client.h"
#include "session/scraping.h"

#include <QUrl>

#include <algorithm>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vantuo {
namespace {

constexpr int kLoginAttempts = 3;
constexpr int kFallbackProxyPort = 8080;

QString LoginPath() { return QStringLiteral("/login/login.php"); }
QString LogoutPath() { return QStringLiteral("/login/logout.php"); }

#ifdef _WIN32
// The socket library, started for the length of one lookup.
class SocketLibrary {
 public:
  // data_ is declared before started_ and so is zeroed before WSAStartup fills it. Only a
  // successful start is matched by a WSACleanup.
  SocketLibrary() : started_(WSAStartup(MAKEWORD(2, 0), &data_) == 0) {}
  ~SocketLibrary() {
    if (started_) WSACleanup();
  }
  // A copy would call WSACleanup a second time for one start.
  SocketLibrary(const SocketLibrary&) = delete;
  SocketLibrary& operator=(const SocketLibrary&) = delete;
  bool started() const { return started_; }

 private:
  WSADATA data_{};
  bool started_;
};
#endif

struct AddrInfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

QByteArray OwnHostName() {
  char name[256] = {};
  // The last byte is kept out of the size given, so the name stays terminated even when it is cut
  // short.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return QByteArray(name);
}

QString FirstIpv4Address(const QByteArray& hostName) {
  if (hostName.isEmpty()) return {};
  addrinfo hints{};
  // Asking for IPv4 alone makes the cast to sockaddr_in below fit, and naming one socket type
  // avoids the same address once per type.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(hostName.constData(), nullptr, &hints, &found) != 0 || !found) return {};
  const std::unique_ptr<addrinfo, AddrInfoFree> answer(found);
  if (answer->ai_family != AF_INET || !answer->ai_addr) return {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(answer->ai_addr);
  // The address is held in network byte order, so its bytes read from left to right in dotted
  // order whatever the machine's own byte order.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address->sin_addr);
  return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// A whole decimal number: digits only, small enough for an int.
std::optional<int> WholeDecimalNumber(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  // toInt alone would also accept a sign or surrounding blanks, such as "+80". It still has to
  // reject digits beyond the range of int, such as 2147483648.
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

bool IsUsableSiteRoot(const QString& siteRoot) {
  // Paths begin with "/" and are appended to the root as they are, so a root ending in "/" would
  // double it.
  if (siteRoot.isEmpty() || siteRoot.endsWith(QLatin1Char('/'))) return false;
  const QUrl url(siteRoot, QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  return !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

// The check reads settings_, not the moved-from parameter, which relies on settings_ being
// declared before usableRoot_.
SiteSession::SiteSession(ClientSettings settings)
    : settings_(std::move(settings)), usableRoot_(IsUsableSiteRoot(settings_.siteRoot)) {}

// Defined here because the header only declares HttpClient, and unique_ptr needs the complete type
// to delete it.
SiteSession::~SiteSession() = default;

bool SiteSession::EnsureClient() {
  if (!usableRoot_) return false;
  if (!client_) client_ = std::make_unique<HttpClient>(settings_);
  return true;
}

const HttpReply* SiteSession::Send(Method method, const QString& pathAndQuery, const QByteArray& formBody) {
  if (!EnsureClient()) return nullptr;
  const QByteArray url = (settings_.siteRoot + pathAndQuery).toUtf8();
  ++requestsSent_;
  const HttpReply& reply = method == Method::Get ? client_->Get(url) : client_->Post(url, formBody);
  finalAddress_ = reply.effectiveUrl;
  return reply.ok() ? &reply : nullptr;
}

std::optional<QString> SiteSession::SendForText(Method method, const QString& pathAndQuery,
                                                const QByteArray& formBody, BodyDecoding decoding) {
  const HttpReply* reply = Send(method, pathAndQuery, formBody);
  if (!reply) return std::nullopt;
  QString text = decoding == BodyDecoding::Utf8 ? QString::fromUtf8(reply->body) : DecodeBody(reply->body, reply->charset);
  client_->ReleaseBody();
  return text;
}

bool SiteSession::Login(const QString& email, const QString& password) {
  client_.reset();
  if (!EnsureClient()) return false;
  const QByteArray form = EncodeForm({QStringLiteral("email=") + email, QStringLiteral("password=") + password});
  const QString home = settings_.siteRoot + QStringLiteral("/home/");
  for (int attempt = 0; attempt < kLoginAttempts; ++attempt) {
    if (!Send(Method::Post, LoginPath(), form)) return false;
    if (finalAddress_ == home) return true;
  }
  return false;
}

std::optional<QString> SiteSession::Get(const QString& pathAndQuery, BodyDecoding decoding) {
  return SendForText(Method::Get, pathAndQuery, {}, decoding);
}

std::optional<QString> SiteSession::PostForm(const QString& path, const QStringList& form, BodyDecoding decoding) {
  return SendForText(Method::Post, path, EncodeForm(form), decoding);
}

std::optional<QString> SiteSession::PostFormBody(const QString& path, const FormBody& body, BodyDecoding decoding) {
  return SendForText(Method::Post, path, body.bytes(), decoding);
}

bool SiteSession::Logout() {
  // Without this test Send would create a client merely to log out.
  if (!client_) return false;
  const bool sent = Send(Method::Post, LogoutPath(), {}) != nullptr;
  const QString reached = finalAddress_;
  client_.reset();
  if (!sent) return false;
  const QString& root = settings_.siteRoot;
  // Both landings count as logged out: the bare front page, and the front page carrying "/home/"
  // percent-encoded as its url parameter.
  return reached == root + QStringLiteral("/?url=%2Fhome%2F") || reached == root + QStringLiteral("/");
}

void SiteSession::EnterApp(const AppEntry& app) {
  // Built once and reused in the search below, because a second MakeCacheBuster call could give an
  // address other than the one requested.
  const QString entry = app.cacheBusted ? app.entryPath + MakeCacheBuster() : app.entryPath;
  const std::optional<QString> page = Get(entry);
  if (!page) return;
  const QString& root = settings_.siteRoot;
  // Either link on the page is enough to skip the install request. A page that could not be
  // fetched also skips it, and the install's own result is not reported.
  if (page->contains(root + entry) || page->contains(root + app.installedMarker)) return;
  Get(app.installPath);
}

ClientSettings ReadClientSettings(const Settings& settings) {
  ClientSettings client;
  client.siteRoot = settings.Text(keys::kSiteRoot).trimmed();
  client.requestTimeoutMs = settings.Number(keys::kRequestTimeoutMs);
  // The whole request bounds its connection: a longer connect time-out would never be reached.
  client.connectTimeoutMs = std::min(settings.Number(keys::kConnectTimeoutMs), client.requestTimeoutMs);
  client.maxReplyBytes = settings.Number(keys::kMaxReplyBytes);
  return client;
}

bool CheckSiteReachable(const ClientSettings& settings) {
  SiteSession oneOff(settings);
  const std::optional<QString> frontPage = oneOff.Get(QStringLiteral("/"));
  return frontPage && frontPage->contains(QStringLiteral("<title>万拓网</title>"));
}

QString ResolveHostAddress(const QString& name) {
#ifdef _WIN32
  // Has to outlive the return expression below, since both gethostname and getaddrinfo need the
  // library started.
  const SocketLibrary socketLibrary;
  if (!socketLibrary.started()) return {};
#endif
  return FirstIpv4Address(name.isEmpty() ? OwnHostName() : name.toUtf8());
}

ProxySettings ParseProxyServer(const QString& proxyServer, std::optional<quint32> proxyEnable,
                               QString (*resolve)(const QString&)) {
  if (!resolve) resolve = &ResolveHostAddress;
  ProxySettings proxy;
  const qsizetype colon = proxyServer.indexOf(QLatin1Char(':'));
  const QString hostPart = colon < 0 ? QString() : proxyServer.first(colon);
  proxy.proxyHost = hostPart.contains(QLatin1Char('.')) ? hostPart : resolve(hostPart);
  // "cache:3128" gives host "cache", which is looked up, and port 3128. A bare "3128" has no
  // colon, so it is all port and the empty host is passed to resolve, which by default gives this
  // computer's address. A port text that is not a whole number becomes 8080.
  const QString portText = colon < 0 ? proxyServer : proxyServer.sliced(colon + 1);
  proxy.proxyPort = WholeDecimalNumber(portText).value_or(kFallbackProxyPort);
  proxy.proxyEnabled = proxyEnable.has_value() && *proxyEnable != 0;
  return proxy;
}

ProxySettings DiscoverProxy() {
  const SystemProxyValues values = ReadSystemProxyValues();
  return ParseProxyServer(values.proxyServer, values.proxyEnable);
}

}  // namespace vantuo
