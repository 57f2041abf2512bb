// The demo site's server: its routes, sessions, request log and faults, and
// the connections it keeps.
#include "demosite/demo_site.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <atomic>
#include <charconv>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "demosite/pages.h"
#include "platform/codepage.h"

namespace vantuo::demo {
namespace {

constexpr QLatin1String kSessionCookie("wt_sid");
constexpr QLatin1String kAnyMethod("*");
constexpr char kAnyPathPattern[] = "[\\s\\S]*";
constexpr char kLoopback[] = "127.0.0.1";

// The request log keeps the latest requests only, so that a demo site left
// running does not grow without end.
constexpr size_t kRequestLogLimit = 100000;

struct Route {
  QString method;
  QString path;  // without the trailing "*" of a prefix route
  bool prefix = false;
  Handler handler;
};

struct RegisteredApp {
  DemoApp app;
  Handler page;
};

struct PendingFault {
  QString pathPrefix;
  int remaining = 0;
  Fault kind = Fault::ServerError;
};

QString NewSessionId() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

QByteArray SessionCookieHeader(const QString& sessionId) {
  return QByteArray(kSessionCookie.data(), kSessionCookie.size()) + '=' + sessionId.toLatin1() + "; Path=/; HttpOnly";
}

QByteArray ExpiredSessionCookieHeader() {
  return QByteArray(kSessionCookie.data(), kSessionCookie.size()) + "=; Path=/; Max-Age=0; HttpOnly";
}

bool IsGbk(const QByteArray& charset) { return charset.trimmed().toLower() == "gbk"; }

QByteArray Encode(const QString& text, bool gbk) { return gbk ? EncodeCp936(text) : text.toUtf8(); }

std::string ToStd(const QByteArray& bytes) { return std::string(bytes.constData(), static_cast<size_t>(bytes.size())); }

QByteArray FromStd(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

Reply ErrorReply(int status, const QString& page) {
  Reply reply = Reply::Page(page);
  reply.status = status;
  return reply;
}

// How well a route fits: exact paths before prefixes, longer prefixes before
// shorter ones, a named method before "*". Negative when it does not fit.
qsizetype RouteFit(const Route& route, const QString& method, const QString& path) {
  const bool namedMethod = route.method == method;
  if (!namedMethod && route.method != kAnyMethod) return -1;
  qsizetype fit = 0;
  if (route.prefix) {
    if (!path.startsWith(route.path)) return -1;
    fit = 2 * route.path.size();
  } else {
    if (path != route.path) return -1;
    fit = 2 * (path.size() + 1) + (qsizetype(1) << 30);
  }
  return fit + (namedMethod ? 1 : 0);
}

// Enough threads that clients working at once (a run and the workers it
// starts) are served at once, also while replies are held back on purpose and
// while their kept-alive connections wait for the next request (each open
// connection holds a thread).
constexpr size_t kServerThreads = 32;
// Connections are kept alive between requests, as web servers do, within
// bounds of their kind: so many requests each, closed after so long idle.
constexpr size_t kKeepAliveRequests = 100;
constexpr time_t kKeepAliveIdleSeconds = 5;

// httplib listens with a backlog of 5: beyond that, clients that connect at
// the same moment lose their SYN and retry only a second later. Once bound,
// the listening socket gets the system's full backlog.
class LoopbackServer final : public httplib::Server {
 public:
  void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

// The listening socket may reuse a port in TIME_WAIT but never share a port
// with another listener. Replies go out without Nagle's delay: httplib writes
// headers and body separately, which would otherwise cost ~40 ms each.
void ConfigureConnections(httplib::Server& server) {
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(kKeepAliveRequests);
  server.set_keep_alive_timeout(kKeepAliveIdleSeconds);
  server.set_socket_options([](socket_t socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
}

// True for a connected TCP socket whose own end is 127.0.0.1:port, i.e. one
// the server on port accepted (a client's own end never has that port).
bool IsServerSideConnection(int socket, quint16 port) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
      ntohs(local.sin_port) != port || local.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
    return false;
  }
  sockaddr_in peer{};
  length = sizeof peer;
  return ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

// Ends the reading side of every connection the server on port holds, once it
// no longer accepts: an idle kept-alive connection then ends at once instead
// of after its idle time-out (which Stop would wait for), while a reply being
// written still goes out whole. httplib gives no handle on its connections,
// so they are found among this process's descriptors; each is examined and
// shut through a copy of its own, so that a descriptor closed and reused
// meanwhile is never touched.
void EndServerConnections(quint16 port) {
  std::error_code error;
  for (auto entry = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() || fd < 0) continue;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) continue;
    if (IsServerSideConnection(copy, port)) ::shutdown(copy, SHUT_RD);
    ::close(copy);
  }
}

}  // namespace

struct DemoSite::Impl {
  explicit Impl(const DemoOptions& options) : world(options), gbk(IsGbk(options.charset)) {}

  // Guards everything below up to the server; requests are handled under it.
  mutable std::mutex mutex;
  World world;
  const bool gbk;
  std::vector<Route> routes;
  QMap<int, RegisteredApp> apps;
  QMap<QPair<int, QString>, Handler> appPages;  // by aid and the "url" of the query
  QHash<QString, QString> sessions;  // session id to uid
  std::deque<DemoRequest> requests;
  std::deque<PendingFault> faults;
  quint16 port = 0;

  // Start and Stop; never taken by a request.
  std::mutex lifecycle;
  std::unique_ptr<LoopbackServer> server;
  std::thread thread;

  void Serve(const httplib::Request& request, httplib::Response& response);
  Reply Dispatch(const RequestView& request, DemoAccount* account);
  std::optional<Fault> TakeFault(const QString& path);
  DemoAccount* AccountOfSession(const QString& sessionId);
  void Log(const RequestView& request, const DemoAccount* account);
  void Write(const Reply& reply, httplib::Response& response, bool cutShort) const;  // outside the lock
  void AddRoute(const QString& method, const QString& path, Handler handler);
  void AddCoreRoutes();

  Reply Login(const Call& call);
  Reply Logout(const Call& call);
  Reply Home(const Call& call) const;
  Reply AppPage(const Call& call) const;
  Reply Install(const Call& call) const;
  const RegisteredApp* FindApp(const RequestView& request) const;
};

void DemoSite::Impl::Serve(const httplib::Request& request, httplib::Response& response) {
  Reply reply;
  bool cutShort = false;
  try {
    const RequestView view = RequestView::Parse(FromStd(request.method), FromStd(request.target), FromStd(request.body),
                                                FromStd(request.get_header_value("Cookie")));
    const std::lock_guard lock(mutex);
    const std::optional<Fault> fault = TakeFault(view.path);
    const QString sessionId = view.Cookie(QString(kSessionCookie));
    if (fault == Fault::DropSession) sessions.remove(sessionId);
    cutShort = fault == Fault::CutShort;
    DemoAccount* account = AccountOfSession(sessionId);
    Log(view, account);
    if (fault == Fault::ServerError) {
      reply = ErrorReply(500, ServerErrorPage());
    } else if (fault == Fault::Unreadable) {
      reply = Reply::Page(UnreadablePage());
    } else {
      reply = Dispatch(view, account);
    }
    if (reply.location.startsWith(QLatin1Char('/'))) reply.location.prepend(world.root());
  } catch (...) {
    reply = ErrorReply(500, ServerErrorPage());
  }
  if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
  Write(reply, response, cutShort);
}

Reply DemoSite::Impl::Dispatch(const RequestView& request, DemoAccount* account) {
  const QString method = request.method == QLatin1String("HEAD") ? QStringLiteral("GET") : request.method;
  const Route* best = nullptr;
  qsizetype bestFit = -1;
  for (const Route& route : routes) {
    const qsizetype fit = RouteFit(route, method, request.path);
    if (fit > bestFit) {
      best = &route;
      bestFit = fit;
    }
  }
  if (!best) return ErrorReply(404, NotFoundPage());
  try {
    return best->handler(Call{request, account, world});
  } catch (...) {
    return ErrorReply(500, ServerErrorPage());  // a module's fault ends this request only
  }
}

std::optional<Fault> DemoSite::Impl::TakeFault(const QString& path) {
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (!path.startsWith(it->pathPrefix)) continue;
    const Fault kind = it->kind;
    if (--it->remaining <= 0) faults.erase(it);
    return kind;
  }
  return std::nullopt;
}

DemoAccount* DemoSite::Impl::AccountOfSession(const QString& sessionId) {
  if (sessionId.isEmpty()) return nullptr;
  const auto found = sessions.constFind(sessionId);
  return found == sessions.cend() ? nullptr : world.FindByUid(*found);
}

void DemoSite::Impl::Log(const RequestView& request, const DemoAccount* account) {
  if (requests.size() >= kRequestLogLimit) requests.pop_front();
  requests.push_back({request.method, request.target, request.body, account ? account->email : QString()});
}

void DemoSite::Impl::Write(const Reply& reply, httplib::Response& response, bool cutShort) const {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(ToStd(name), ToStd(value));
  if (!reply.location.isEmpty()) response.set_header("Location", ToStd(reply.location.toUtf8()));
  const QByteArray contentType = reply.contentType + "; charset=" + (gbk ? "gbk" : "utf-8");
  const QByteArray body = Encode(reply.body, gbk && !reply.utf8Body);
  if (!cutShort) {
    response.set_content(body.constData(), static_cast<size_t>(body.size()), contentType.constData());
    return;
  }
  // A provider that gives up halfway makes the server close the connection.
  const auto half = std::make_shared<const std::string>(ToStd(body.first(body.size() / 2)));
  response.set_content_provider(static_cast<size_t>(body.size()), contentType.constData(),
                                [half](size_t offset, size_t, httplib::DataSink& sink) {
                                  if (offset < half->size()) sink.write(half->data() + offset, half->size() - offset);
                                  return false;
                                });
}

void DemoSite::Impl::AddRoute(const QString& method, const QString& path, Handler handler) {
  Route route{method, path, path.endsWith(QLatin1Char('*')), std::move(handler)};
  if (route.prefix) route.path.chop(1);
  for (Route& existing : routes) {
    if (existing.method == route.method && existing.path == route.path && existing.prefix == route.prefix) {
      existing = std::move(route);
      return;
    }
  }
  routes.push_back(std::move(route));
}

void DemoSite::Impl::AddCoreRoutes() {
  AddRoute(QString(kAnyMethod), QStringLiteral("/"), [](const Call&) { return Reply::Page(FrontPage()); });
  AddRoute(QString(kAnyMethod), QStringLiteral("/login/"), [](const Call& call) {
    return Reply::Page(LoginPage(call.request.Query(QStringLiteral("error")) == QLatin1String("1")));
  });
  AddRoute(QStringLiteral("POST"), QStringLiteral("/login/login.php"),
           [this](const Call& call) { return Login(call); });
  AddRoute(QStringLiteral("GET"), QStringLiteral("/login/login.php"),
           [](const Call&) { return Reply::Redirect(QStringLiteral("/login/")); });
  AddRoute(QString(kAnyMethod), QStringLiteral("/login/logout.php"), [this](const Call& call) { return Logout(call); });
  AddRoute(QString(kAnyMethod), QStringLiteral("/home/"), [this](const Call& call) { return Home(call); });
  AddRoute(QString(kAnyMethod), QStringLiteral("/app/app.php"), [this](const Call& call) { return AppPage(call); });
  AddRoute(QString(kAnyMethod), QStringLiteral("/app/install.php"), [this](const Call& call) { return Install(call); });
}

Reply DemoSite::Impl::Login(const Call& call) {
  const DemoAccount* account = call.world.FindByEmail(call.request.Form(QStringLiteral("email")));
  if (!account || account->password != call.request.Form(QStringLiteral("password"))) {
    return Reply::Redirect(QStringLiteral("/login/?error=1"));
  }
  // A new log-in always starts a new session; the one the client came with ends.
  sessions.remove(call.request.Cookie(QString(kSessionCookie)));
  const QString sessionId = NewSessionId();
  sessions.insert(sessionId, account->uid);
  Reply reply = Reply::Redirect(QStringLiteral("/home/"));
  reply.headers.append({"Set-Cookie", SessionCookieHeader(sessionId)});
  return reply;
}

Reply DemoSite::Impl::Logout(const Call& call) {
  sessions.remove(call.request.Cookie(QString(kSessionCookie)));
  Reply reply = Reply::Redirect(QStringLiteral("/"));
  reply.headers.append({"Set-Cookie", ExpiredSessionCookieHeader()});
  return reply;
}

Reply DemoSite::Impl::Home(const Call& call) const {
  if (!call.account) return Reply::Redirect(QStringLiteral("/"));
  QVector<DemoApp> installed;
  for (const RegisteredApp& registered : apps) {
    if (call.account->installedApps.contains(registered.app.aid)) installed.append(registered.app);
  }
  return Reply::Page(HomePage(*call.account, installed));
}

const RegisteredApp* DemoSite::Impl::FindApp(const RequestView& request) const {
  bool ok = false;
  const int aid = request.Query(QStringLiteral("aid")).toInt(&ok);
  if (!ok) return nullptr;
  const auto found = apps.constFind(aid);
  return found == apps.cend() ? nullptr : &*found;
}

Reply DemoSite::Impl::AppPage(const Call& call) const {
  if (!call.account) return Reply::Redirect(QStringLiteral("/"));
  const RegisteredApp* registered = FindApp(call.request);
  if (!registered) return Reply::Page(UnknownAppPage());
  if (!call.account->installedApps.contains(registered->app.aid)) return Reply::Page(InstallPage(registered->app));
  if (call.request.HasQuery(QStringLiteral("url"))) {
    const auto page = appPages.constFind({registered->app.aid, call.request.Query(QStringLiteral("url"))});
    if (page != appPages.cend()) return (*page)(call);
  }
  if (registered->page) return registered->page(call);
  return Reply::Page(InstalledAppPage(call.world.root(), registered->app));
}

Reply DemoSite::Impl::Install(const Call& call) const {
  if (!call.account) return Reply::Redirect(QStringLiteral("/"));
  const RegisteredApp* registered = FindApp(call.request);
  if (!registered) return Reply::Page(UnknownAppPage());
  if (call.request.Query(QStringLiteral("isinstall")) != QLatin1String("1")) {
    return Reply::Page(InstallPage(registered->app));
  }
  call.account->installedApps.insert(registered->app.aid);
  return Reply::Redirect(QStringLiteral("/app/app.php?aid=%1").arg(registered->app.aid));
}

DemoSite::DemoSite(DemoOptions options) : impl_(std::make_unique<Impl>(options)) {
  impl_->AddCoreRoutes();
  for (const DemoApp& app : StandardApps()) impl_->apps.insert(app.aid, {app, {}});
  AddGameModules(*this);
}

DemoSite::~DemoSite() { Stop(); }

bool DemoSite::Start(quint16 port) {
  const std::lock_guard lifecycle(impl_->lifecycle);
  if (impl_->server) return false;
  auto server = std::make_unique<LoopbackServer>();
  Impl* impl = impl_.get();
  const auto serve = [impl](const httplib::Request& request, httplib::Response& response) {
    impl->Serve(request, response);
  };
  server->Get(kAnyPathPattern, serve);
  server->Post(kAnyPathPattern, serve);
  ConfigureConnections(*server);
  int bound = -1;
  if (port == 0) {
    bound = server->bind_to_any_port(kLoopback);
  } else if (server->bind_to_port(kLoopback, port)) {
    bound = port;
  }
  if (bound <= 0) return false;
  server->WidenBacklog();
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->port = static_cast<quint16>(bound);
    impl_->world.SetRoot(QStringLiteral("http://%1:%2").arg(QLatin1String(kLoopback)).arg(bound));
  }
  auto finished = std::make_shared<std::atomic_bool>(false);
  httplib::Server* serving = server.get();
  impl_->thread = std::thread([serving, finished] {
    serving->listen_after_bind();
    *finished = true;
  });
  // stop() only reaches a server that already listens, so Start returns once
  // it does (or once listening failed).
  while (!serving->is_running() && !*finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (*finished) {
    impl_->thread.join();
    return false;
  }
  impl_->server = std::move(server);
  return true;
}

void DemoSite::Stop() {
  const std::lock_guard lifecycle(impl_->lifecycle);
  if (!impl_->server) return;
  impl_->server->stop();
  EndServerConnections(port());
  impl_->thread.join();
  impl_->server.reset();
}

quint16 DemoSite::port() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->port;
}

QString DemoSite::root() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->world.root();
}

QVector<DemoAccount> DemoSite::Accounts() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->world.accounts();
}

QVector<DemoRequest> DemoSite::Requests() const {
  const std::lock_guard lock(impl_->mutex);
  return QVector<DemoRequest>(impl_->requests.begin(), impl_->requests.end());
}

void DemoSite::ClearRequests() {
  const std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

qint64 DemoSite::Now() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->world.Now();
}

void DemoSite::SetNow(qint64 unixSeconds) {
  const std::lock_guard lock(impl_->mutex);
  impl_->world.SetNow(unixSeconds);
}

void DemoSite::Advance(qint64 seconds) {
  const std::lock_guard lock(impl_->mutex);
  impl_->world.Advance(seconds);
}

void DemoSite::FailNext(const QString& pathPrefix, int count, Fault kind) {
  if (count <= 0) return;
  const std::lock_guard lock(impl_->mutex);
  impl_->faults.push_back({pathPrefix, count, kind});
}

void DemoSite::DropAllSessions() {
  const std::lock_guard lock(impl_->mutex);
  impl_->sessions.clear();
}

void DemoSite::Handle(const QString& method, const QString& path, Handler handler) {
  const std::lock_guard lock(impl_->mutex);
  impl_->AddRoute(method, path, std::move(handler));
}

void DemoSite::RegisterApp(const DemoApp& app, Handler page) {
  const std::lock_guard lock(impl_->mutex);
  impl_->apps.insert(app.aid, {app, std::move(page)});
  for (auto it = impl_->appPages.begin(); it != impl_->appPages.end();) {
    it = it.key().first == app.aid ? impl_->appPages.erase(it) : std::next(it);
  }
}

void DemoSite::RegisterAppPage(int aid, const QString& url, Handler page) {
  const std::lock_guard lock(impl_->mutex);
  impl_->appPages.insert({aid, url}, std::move(page));
}

GameModule& DemoSite::AddModule(std::unique_ptr<GameModule> module) {
  GameModule& added = *module;
  modules_.push_back(std::move(module));
  added.Install(*this);
  return added;
}

void DemoSite::RunLocked(const std::function<void(World&)>& f) {
  const std::lock_guard lock(impl_->mutex);
  f(impl_->world);
}

}  // namespace vantuo::demo
