#pragma once

// The kinds of run the front ends start, and what is fixed for each kind: its
// pane, the application entered at the start of every account turn, and the
// order of the step slots inside a turn. The order is the site's, and it
// interleaves games, so it lives here and not in the order games register.

#include <QString>
#include <QVector>

#include <optional>

namespace vantuo {

enum class RunKind {
  Parking,      // the parking cycle (TPostCarThread)
  House,        // the house cycle (THouseThread)
  Selling,      // one-off: sell every account's fruit store
  Invitations,  // one-off: invite friends of friends
  Approvals,    // one-off: accept waiting friend requests
};

// A place in an account's turn that a game fills with steps.
enum class StepSlot {
  // parking run
  Park,
  Ticket,
  StartRaces,
  FriendTrading,
  Refuel,
  ParkingReport,  // manual runs only
  // house run
  MoveHouse,
  Work,
  Bite,
  OwnGarden,
  FriendGardens,
};

// What a step tells the turn runner about the account.
enum class StepOutcome {
  Done,
  Unfinished,  // the account gets a second pass for this step at the end of the run
};

// Stable lower-case names ("parking", "house", "sell", "invite", "approve").
QString RunKindName(RunKind kind);
inline constexpr int kRunKindCount = 5;
// The kind of such a name; nothing for any other text.
std::optional<RunKind> RunKindOfName(const QString& name);
// Stable lower-case names of the slots ("park", "move-house", ...).
QString StepSlotName(StepSlot slot);
// Channel of the pane a kind's account turns log to.
int PaneOf(RunKind kind);
// True for the two repeating cycles, which arm their next run.
bool IsCycle(RunKind kind);
// The steps of an automatic turn, in the order they are played.
const QVector<StepSlot>& SlotOrder(RunKind kind);
// Id of the game whose application every turn of the kind enters first;
// empty when none.
QString HomeGameOf(RunKind kind);

}  // namespace vantuo
