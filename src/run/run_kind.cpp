#include "run/run_kind.h"

#include "run/log_colors.h"

namespace vantuo {

QString RunKindName(RunKind kind) {
  switch (kind) {
    case RunKind::Parking: return QStringLiteral("parking");
    case RunKind::House: return QStringLiteral("house");
    case RunKind::Selling: return QStringLiteral("sell");
    case RunKind::Invitations: return QStringLiteral("invite");
    case RunKind::Approvals: return QStringLiteral("approve");
  }
  return {};
}

// Compares against RunKindName itself, so the two directions cannot disagree. The match is exact:
// "Parking" and an empty text both give nothing.
std::optional<RunKind> RunKindOfName(const QString& name) {
  for (const RunKind kind :
       {RunKind::Parking, RunKind::House, RunKind::Selling, RunKind::Invitations, RunKind::Approvals}) {
    if (RunKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

int PaneOf(RunKind kind) {
  switch (kind) {
    case RunKind::House:
    case RunKind::Selling:
      return kHousePane;
    case RunKind::Parking:
    case RunKind::Invitations:
    case RunKind::Approvals:
      return kParkingPane;
  }
  return kParkingPane;
}

bool IsCycle(RunKind kind) { return kind == RunKind::Parking || kind == RunKind::House; }

const RunKindTable& TableOf(RunKind kind) {
  static const RunKindTable parking{
      {QStringLiteral("parking.park"), QStringLiteral("parking.ticket"), QStringLiteral("parking.protect-main"),
       QStringLiteral("team.refuel"), QStringLiteral("team.start-races"), QStringLiteral("trading.friend-trading"),
       QStringLiteral("trading.whitelist-only")},
      {QStringLiteral("park"), QStringLiteral("ticket"), QStringLiteral("start-races"),
       QStringLiteral("friend-trading"), QStringLiteral("refuel")},
      {QStringLiteral("report")}};
  static const RunKindTable house{
      {QStringLiteral("house.move"), QStringLiteral("house.main-first"), QStringLiteral("house.work"),
       QStringLiteral("garden.harvest"), QStringLiteral("garden.harvest-main-only"), QStringLiteral("garden.sow"),
       QStringLiteral("garden.steal"), QStringLiteral("garden.steal-high-price-only"),
       QStringLiteral("garden.steal-main-only"), QStringLiteral("garden.help"), QStringLiteral("garden.help-main-only"),
       QStringLiteral("bite.bite"), QStringLiteral("bite.shield"), QStringLiteral("bite.whitelist-only")},
      {QStringLiteral("move-house"), QStringLiteral("work"), QStringLiteral("bite"), QStringLiteral("own-garden"),
       QStringLiteral("friend-gardens")},
      {}};
  static const RunKindTable none;
  switch (kind) {
    case RunKind::Parking: return parking;
    case RunKind::House: return house;
    default: return none;
  }
}

QString HomeGameOf(RunKind kind) {
  switch (kind) {
    case RunKind::Parking: return QStringLiteral("parking");
    case RunKind::House: return QStringLiteral("house");
    default: return {};
  }
}

}  // namespace vantuo
