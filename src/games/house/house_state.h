#pragma once

#include "games/common/pane_logger.h"

#include "run/house_cycle_state.h"
#include "run/run_context.h"
#include "session/site_session.h"

#include <QString>
#include <QVector>

#include <optional>

namespace vantuo {

// A friend offered on the house page.
struct HouseFriend {
  QString uid;
  QString name;
  friend bool operator==(const HouseFriend&, const HouseFriend&) = default;
};

// The house status of the account being served, as its house page shows it.
// Each reading overwrites it; HouseVerify survives a page that carries none.
struct HouseStatus {
  QString HouseVerify;  // request token of the house game
  QString ownUid;       // HouseVerify up to its first "_"; empty without one
  QString ownName;
  QString cash;      // whole 元, as the page writes it
  QString hostUid;   // owner of the house lived in; ownUid at home, "0" nowhere
  QString hostName;  // empty when living nowhere
  QString stay;      // "2小时15分", "35分"...; "0" when living nowhere or unknown
  QVector<HouseFriend> friends;  // page order, no duplicates, never the own uid
};

// What the house run keeps from account to account and from run to run.
struct HouseState {
  HouseStatus houseStatus;
  // The house tried first when moving; empty for none. Set and cleared by the
  // house run.
  QString MainFirstUid;
};

// What the house actions of one account work with: the run's session (logged
// in as the account), the run's context, the house state and the cycle values
// shared with the window.
struct HousePlay {
  SiteSession& session;
  RunContext& context;
  HouseState& state;
  HouseCycleState& cycle;
  TurnTally* tally = nullptr;  // the turn's, for the run's history
};

// The names of the house game's options on the house run's list.
namespace house_options {
inline constexpr QLatin1String kMoveHouse{"house.move"};
inline constexpr QLatin1String kMainAccountFirst{"house.main-first"};
inline constexpr QLatin1String kWork{"house.work"};
}  // namespace house_options

// The hours of a stay text: the number before "小时"; 0 when it has no "小时";
// nothing when that part is not a number.
std::optional<qint64> StayHours(const QString& stay);

// The minutes of a stay text that holds both "小时" and "分": the number
// between them, 60 when that is not a number; nothing for other texts.
std::optional<int> StayMinutes(const QString& stay);

}  // namespace vantuo
