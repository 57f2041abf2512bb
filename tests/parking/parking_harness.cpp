#include "parking/parking_harness.h"
#include "support/test_client.h"

namespace vantuo::testing {

// The closing "&" is part of the match: "aid=1040&t=7" counts as a home read, a bare "aid=1040"
// does not.
bool IsHomeRead(const SeenRequest& request) {
  return request.method == QLatin1String("GET") && request.path == QLatin1String("/app/app.php") &&
         request.query.startsWith(QLatin1String("aid=1040&"));
}

ScriptedReply ScriptedGame::Answer(const SeenRequest& request) {
  const QUrlQuery form(request.body);
  if (request.path == QLatin1String("/login/login.php")) {
    const QString email = form.queryItemValue(QStringLiteral("email"));
    // A refusal returns before loggedIn changes, so later home reads still follow the previous
    // account.
    if (refusedLogins.contains(email)) return {302, {}, QStringLiteral("/login/?failed")};
    loggedIn = email;
  }
  if (request.path == QLatin1String("/login/")) return {200, QStringLiteral("login"), {}};
  // An accepted log-in also falls through to here for its reply.
  if (const std::optional<ScriptedReply> session = AnswerSessionRequest(request)) return *session;
  if (IsHomeRead(request)) {
    const QStringList& pages = pagesOf.contains(loggedIn) ? pagesOf[loggedIn] : homePages;
    int& reads = pagesOf.contains(loggedIn) ? readsOf[loggedIn] : homeReads;
    if (pages.isEmpty()) return {404, {}, {}};
    // With two pages, reads 0, 1 and 2 give pages 0, 1 and 1. An empty list has to be answered
    // before this, since size() - 1 would be -1.
    const QString page = pages.at(std::min<qsizetype>(reads, pages.size() - 1));
    ++reads;
    return {200, page, {}};
  }
  if (request.path == QLatin1String("/parking/user.php") || request.path == QLatin1String("/parking/neighbor.php")) {
    const QString puid = QUrlQuery(request.query).queryItemValue(QStringLiteral("puid"));
    if (!lots.contains(puid)) return {404, {}, {}};
    return {200, lots.value(puid), {}};
  }
  if (request.path == QLatin1String("/parking/park.php")) return {200, ErrnoReply(parkErrno(form)), {}};
  if (request.path == QLatin1String("/parking/post.php")) return {200, ErrnoReply(ticketErrno(form)), {}};
  if (request.path == QLatin1String("/counter.php")) {
    if (onCounterHit) onCounterHit();
    return {200, QStringLiteral("1"), {}};
  }
  return {404, {}, {}};
}

ParkingHarness::ParkingHarness(ScriptedGame game)
    : game_(std::move(game)),
      site_([this](const SeenRequest& request) { return game_.Answer(request); }),
      session_(TestClient(site_.root())),
      play_{session_, context, state} {
  context.SetPauseObserver([this](int ms) { pauses.push_back(ms); });
}

int ParkingHarness::HomeReads() const {
  int reads = 0;
  for (const SeenRequest& request : Requests()) reads += IsHomeRead(request) ? 1 : 0;
  return reads;
}

QList<QUrlQuery> ParkingHarness::FormsTo(const QString& path) const {
  QList<QUrlQuery> forms;
  for (const SeenRequest& request : RequestsTo(path)) forms.append(QUrlQuery(request.body));
  return forms;
}

QStringList Lines(const RecordingHost& host) { return host.Texts(kParkingPane); }

}  // namespace vantuo::testing
