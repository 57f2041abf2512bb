/*
 * Wires the scripted game, its site, the session and the play object together, and reads house
 * form data back out of the requests the site recorded.
 */
#include "house/house_harness.h"

namespace vantuo::testing {

// Initialisation follows declaration order: site_ answers through game_, and client() needs the
// root of site_ before session_ is built. The lambda holds this, so the harness must stay at its
// address.
HouseHarness::HouseHarness(ScriptedHouseGame game)
    : game_(std::move(game)),
      site_([this](const SeenRequest& request) { return game_.Answer(request); }),
      session_(client()),
      play_{session_, context, state, cycle} {}

bool HouseHarness::LogIn(const QString& email) { return session_.Login(email, QStringLiteral("pw-secret")); }

QList<QUrlQuery> HouseHarness::FormsTo(const QString& path) const {
  QList<QUrlQuery> forms;
  for (const SeenRequest& request : RequestsTo(path)) forms.append(QUrlQuery(request.body));
  return forms;
}

QStringList HouseHarness::StayTargets() const {
  QStringList targets;
  for (const QUrlQuery& form : FormsTo(QStringLiteral("/house/stayhouse.php"))) {
    targets << form.queryItemValue(QStringLiteral("fuid"));
  }
  return targets;
}

bool IsHousePageRead(const SeenRequest& request) {
  // Only the start of the query is compared, so any value after t= matches.
  return request.method == QLatin1String("GET") && request.path == QLatin1String("/app/app.php") &&
         request.query.startsWith(QLatin1String("aid=1062&t="));
}

}  // namespace vantuo::testing
