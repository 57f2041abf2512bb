#pragma once

// The kinds of run the front ends start, and what is fixed for each kind: its
// pane, the application entered at the start of every account turn, and its
// table: the built-in options in window order and the step slots in turn
// order. Both orders are the site's and the stored files', and they
// interleave games, so they live here and not in the order games register.

#include <QString>
#include <QStringList>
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
// Channel of the pane a kind's account turns log to.
int PaneOf(RunKind kind);
// True for the two repeating cycles, which arm their next run.
bool IsCycle(RunKind kind);

// What is fixed for the turns of a kind. A slot is a place in an account's
// turn that games fill with steps, named in lower case ("park",
// "move-house"); an option is named "<game>.<option>" ("parking.ticket").
struct RunKindTable {
  // The built-in options in window order: the stored and typed digit order.
  // A game's options that are not named here follow them, in registration order.
  QStringList options;
  // The slots of an automatic turn, in the order they are played; a game may
  // add its own after a named one.
  QStringList turnSlots;
  // Slots played only when asked for by name (a manual run's actions).
  QStringList manualSlots;
};
const RunKindTable& TableOf(RunKind kind);
// Id of the game whose application every turn of the kind enters first;
// empty when none.
QString HomeGameOf(RunKind kind);

}  // namespace vantuo
