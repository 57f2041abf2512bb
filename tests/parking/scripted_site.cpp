/*
 * Runs an httplib server on its own thread for the length of a test. The constructor binds a free
 * local port, starts listening and returns once the server accepts. Each GET or POST is split into
 * path and query, recorded, and answered by the test's handler. The destructor stops the server
 * and joins the thread.
 */
#include "parking/scripted_site.h"

#include <httplib.h>

#include <QMutex>
#include <QMutexLocker>

#include <chrono>
#include <thread>

namespace vantuo::testing {

struct ScriptedSite::Impl {
  Handler handler;
  httplib::Server server;
  int port = 0;
  std::thread thread;
  mutable QMutex lock;
  QVector<SeenRequest> requests;
};

ScriptedSite::ScriptedSite(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  // The lambdas capture the heap object, whose address stays the same, and the destructor joins
  // the thread before it is freed.
  Impl* impl = impl_.get();
  const auto serve = [impl](const httplib::Request& request, httplib::Response& response) {
    SeenRequest seen;
    seen.method = QString::fromStdString(request.method);
    const QString target = QString::fromStdString(request.target);
    const qsizetype question = target.indexOf(QLatin1Char('?'));
    seen.path = question < 0 ? target : target.left(question);
    seen.query = question < 0 ? QString() : target.mid(question + 1);
    seen.body = QString::fromStdString(request.body);
    ScriptedReply reply;
    {
      // One lock covers both the record and the handler call, which keeps handlers from
      // overlapping. A handler must therefore not call Requests() or RequestsTo(): QMutex is not
      // recursive and would deadlock.
      const QMutexLocker guard(&impl->lock);
      impl->requests.append(seen);
      reply = impl->handler(seen);
    }
    response.status = reply.status;
    if (!reply.location.isEmpty()) response.set_header("Location", reply.location.toStdString());
    response.set_content(reply.body.toStdString(), "text/html; charset=utf-8");
  };
  // Headers and body go out in two writes; without this each reply waits for
  // a delayed acknowledgement.
  impl->server.set_tcp_nodelay(true);
  impl->server.Get(".*", serve);
  impl->server.Post(".*", serve);
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) return;  // every request of the test then fails
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // stop() only reaches a server that is already accepting.
  while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedSite::~ScriptedSite() {
  // stop() makes listen_after_bind return, without which join would wait forever. After a failed
  // bind there is no thread to join.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

QString ScriptedSite::root() const { return QStringLiteral("http://127.0.0.1:%1").arg(impl_->port); }

QVector<SeenRequest> ScriptedSite::Requests() const {
  const QMutexLocker guard(&impl_->lock);
  return impl_->requests;
}

QVector<SeenRequest> ScriptedSite::RequestsTo(const QString& path) const {
  QVector<SeenRequest> matching;
  // Filters a copy, so the lock is not held during the loop.
  for (const SeenRequest& request : Requests()) {
    if (request.path == path) matching.append(request);
  }
  return matching;
}

std::optional<ScriptedReply> AnswerSessionRequest(const SeenRequest& request) {
  if (request.path == QLatin1String("/login/login.php")) return ScriptedReply{302, {}, QStringLiteral("/home/")};
  if (request.path == QLatin1String("/home/")) return ScriptedReply{200, QStringLiteral("home"), {}};
  if (request.path == QLatin1String("/login/logout.php")) return ScriptedReply{302, {}, QStringLiteral("/")};
  if (request.path == QLatin1String("/")) return ScriptedReply{200, QStringLiteral("front"), {}};
  return std::nullopt;
}

}  // namespace vantuo::testing
