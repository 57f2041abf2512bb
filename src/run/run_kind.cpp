/*
 * Maps run kinds and step slots to their stable names, panes, playing order and home game. The
 * lookups are switches over fixed values and keep no changing state, so any thread may call them.
 * A new kind or slot has to be entered in the switches here, and a new kind also in the list that
 * RunKindOfName searches.
 */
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

// Names must not be empty, because TurnTally reads an empty name as no unfinished step.
QString StepSlotName(StepSlot slot) {
  switch (slot) {
    case StepSlot::Park: return QStringLiteral("park");
    case StepSlot::Ticket: return QStringLiteral("ticket");
    case StepSlot::StartRaces: return QStringLiteral("start-races");
    case StepSlot::FriendTrading: return QStringLiteral("friend-trading");
    case StepSlot::Refuel: return QStringLiteral("refuel");
    case StepSlot::ParkingReport: return QStringLiteral("report");
    case StepSlot::MoveHouse: return QStringLiteral("move-house");
    case StepSlot::Work: return QStringLiteral("work");
    case StepSlot::Bite: return QStringLiteral("bite");
    case StepSlot::OwnGarden: return QStringLiteral("own-garden");
    case StepSlot::FriendGardens: return QStringLiteral("friend-gardens");
  }
  return {};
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

// The lists are static, so the returned reference stays valid after the call. ParkingReport is in
// neither list, and the one-off kinds get an empty one.
const QVector<StepSlot>& SlotOrder(RunKind kind) {
  static const QVector<StepSlot> parking = {StepSlot::Park, StepSlot::Ticket, StepSlot::StartRaces,
                                            StepSlot::FriendTrading, StepSlot::Refuel};
  static const QVector<StepSlot> house = {StepSlot::MoveHouse, StepSlot::Work, StepSlot::Bite, StepSlot::OwnGarden,
                                          StepSlot::FriendGardens};
  static const QVector<StepSlot> none;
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
