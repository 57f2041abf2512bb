#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace vantuo::testing {

// One request as the scripted site received it.
struct SeenRequest {
  QString method;
  QString path;   // without the query
  QString query;  // as sent, without "?"
  QString body;   // form body as sent
};

struct ScriptedReply {
  int status = 200;
  QString body;
  QString location;  // a redirect target (path) with status 302
};

// A tiny HTTP server on 127.0.0.1 that answers every request with what the
// test's handler says and remembers the requests in order. The handler runs on
// the server's threads, one request at a time.
class ScriptedSite {
 public:
  using Handler = std::function<ScriptedReply(const SeenRequest&)>;

  explicit ScriptedSite(Handler handler);
  ~ScriptedSite();
  ScriptedSite(const ScriptedSite&) = delete;
  ScriptedSite& operator=(const ScriptedSite&) = delete;

  QString root() const;  // "http://127.0.0.1:PORT"
  QVector<SeenRequest> Requests() const;
  // The requests whose path is path, in order.
  QVector<SeenRequest> RequestsTo(const QString& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Answers the log-in and log-out of the site as SiteSession expects them:
// log-in lands on "/home/", log-out on "/". Nothing for other paths.
std::optional<ScriptedReply> AnswerSessionRequest(const SeenRequest& request);

}  // namespace vantuo::testing
