#pragma once

#include "games/house/house_state.h"
#include "house/house_test_host.h"
#include "house/scripted_house.h"
#include "support/test_client.h"

#include <QUrlQuery>

namespace vantuo::testing {

// A site serving a scripted house game, a session on it, the house state, a
// freshly started cycle, and a context at pause scale 0 whose host is a
// HouseTestHost.
class HouseHarness {
 public:
  explicit HouseHarness(ScriptedHouseGame game);

  HousePlay& play() { return play_; }
  // Logs the harness's session in as email (the game then serves its pages).
  bool LogIn(const QString& email);
  QVector<SeenRequest> Requests() const { return site_.Requests(); }
  QVector<SeenRequest> RequestsTo(const QString& path) const { return site_.RequestsTo(path); }
  // The form of every request to path, in order.
  QList<QUrlQuery> FormsTo(const QString& path) const;
  // The fuid of every stay request, in order.
  QStringList StayTargets() const;
  QString root() const { return site_.root(); }
  ClientSettings client() const { return TestClient(site_.root()); }
  // Change it only between requests.
  ScriptedHouseGame& game() { return game_; }

  HouseCycleState cycle;
  HouseTestHost host{cycle};
  StillClock clock;
  Settings settings;
  RunContext context{host, clock, settings, 0.0};
  HouseState state;

 private:
  ScriptedHouseGame game_;
  ScriptedSite site_;
  SiteSession session_;
  HousePlay play_;
};

bool IsHousePageRead(const SeenRequest& request);

}  // namespace vantuo::testing
