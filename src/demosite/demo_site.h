#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "demosite/game_module.h"
#include "demosite/handler.h"
#include "demosite/world.h"

namespace vantuo::demo {

// One request as the site received it, in the request log.
struct DemoRequest {
  QString method;
  QString target;   // path and query as sent
  QByteArray body;  // form body as received
  QString user;     // e-mail of the session's account; empty without one
};

inline bool operator==(const DemoRequest& a, const DemoRequest& b) {
  return a.method == b.method && a.target == b.target && a.body == b.body && a.user == b.user;
}

// Failures the site produces on demand.
enum class Fault {
  ServerError,  // HTTP 500 with an error page
  DropSession,  // the session is forgotten before the request is handled
  Unreadable,   // 200 with a page that holds none of the markers clients look for
  CutShort,     // the reply announces its whole length, sends half the body and closes the connection
};

// A simulated 万拓网 on 127.0.0.1: log-in with a session cookie, log-out, the
// front and home pages, application entry and install, and whatever the game
// modules add. Every public call but AddModule and FindModule (which belong to
// setting the site up) is thread-safe; requests are served on the server's
// own threads, one at a time under one lock around the world.
class DemoSite {
 public:
  explicit DemoSite(DemoOptions options = {});
  ~DemoSite();  // stops the server
  DemoSite(const DemoSite&) = delete;
  DemoSite& operator=(const DemoSite&) = delete;

  // Listens on 127.0.0.1 (port 0: a free one) and serves on a thread of its
  // own. False when the port cannot be bound or the site already runs.
  bool Start(quint16 port = 0);
  // Stops serving and joins the server thread; a no-op when not running.
  void Stop();
  quint16 port() const;
  QString root() const;  // "http://127.0.0.1:PORT"

  QVector<DemoAccount> Accounts() const;
  QVector<DemoRequest> Requests() const;  // the latest 100000, in the order the site handled them
  void ClearRequests();

  // The demo clock (World::Now): the real clock until SetNow fixes it.
  qint64 Now() const;
  void SetNow(qint64 unixSeconds);
  void Advance(qint64 seconds);

  // The next count requests whose path begins with pathPrefix fail as kind.
  // Faults queue up in the order given; a request takes the first that matches.
  void FailNext(const QString& pathPrefix, int count, Fault kind);
  void DropAllSessions();

  // --- Extension point for game modules ---

  // Routes method ("GET", "POST", or "*" for any) and path to handler; a path
  // ending in "*" matches every path that begins with the text before it.
  // Exact paths win over prefixes, longer prefixes over shorter ones. A route
  // of the same method and path replaces the earlier one, core routes included.
  void Handle(const QString& method, const QString& path, Handler handler);
  // Offers an application (replacing one of the same aid). page draws
  // "/app/app.php?aid=N..." for an account that has it installed; without a
  // page the site shows one that links root() + app.indexPath.
  void RegisterApp(const DemoApp& app, Handler page = {});
  // A page of an application that another module may own: "/app/app.php?aid=
  // aid&url=url..." of an account that has the application installed is drawn
  // by page instead of the application's own page. RegisterApp of the same aid
  // later replaces the application with all its pages.
  void RegisterAppPage(int aid, const QString& url, Handler page);
  // Keeps module and calls its Install. Call before Start.
  GameModule& AddModule(std::unique_ptr<GameModule> module);
  template <class Module>
  Module* FindModule() const {
    for (const auto& module : modules_) {
      if (auto* found = dynamic_cast<Module*>(module.get())) return found;
    }
    return nullptr;
  }

  // Runs f(World&) under the site's lock and returns what it returns: the
  // way to read or set world and module state from outside a handler.
  template <class F>
  std::invoke_result_t<F, World&> WithWorld(F&& f) {
    using Result = std::invoke_result_t<F, World&>;
    if constexpr (std::is_void_v<Result>) {
      RunLocked([&f](World& world) { f(world); });
    } else {
      std::optional<Result> result;
      RunLocked([&f, &result](World& world) { result.emplace(f(world)); });
      return std::move(*result);
    }
  }

 private:
  void RunLocked(const std::function<void(World&)>& f);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<std::unique_ptr<GameModule>> modules_;
};

}  // namespace vantuo::demo
