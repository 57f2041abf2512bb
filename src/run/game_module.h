#pragma once

// What a game declares to the run frame: its application rows, its options,
// the stores it reads, and the steps and one-off jobs it plays. A game is one
// folder under src/games and one registration line (src/games/built_in_games).

#include "run/account_play.h"
#include "run/run_kind.h"
#include "session/site_session.h"
#include "storage/records.h"

#include <QString>
#include <QVector>

#include <functional>

namespace vantuo {

// An application the game lives in, as EnterApp needs it.
struct AppRow {
  QString id;  // "parking", "bite", ...
  AppEntry entry;
};

// One tick box of a run's option list: the window, the CLI, the saved run
// settings and the runs all read this row. Its position in the list comes
// from the registry (GameRegistry::Options).
struct OptionSpec {
  RunKind kind;
  QString name;  // "<game>.<option>", stable: the runs ask for it by name
  QString caption;
  bool tickedByDefault = false;
};

// A slot of a game's own in the turns of kind, played right after the slot
// named after (one of the kind's table or one a game registered earlier).
struct SlotSpec {
  RunKind kind;
  QString name;
  QString after;
};

// The enciphered lists a game reads (always as a copy taken under the store's lock).
enum class StoreKind { Accounts, SlaveWhitelist, BitePriority, BiteRest, BiteShield };

// A step of an account's turn. It is played when the account is logged in,
// in the slot order of its run kind, if wanted says so at that moment; its
// application is entered first when applications are added automatically.
// A step without play (a game not built into this program) is skipped, and
// nothing is entered for it.
struct StepSpec {
  RunKind kind;
  QString slot;  // a slot of the kind's table or of a SlotSpec
  QString app;  // id of an AppRow; empty: none
  std::function<bool(const RunOptions& options, const AccountPlay& play)> wanted;
  std::function<StepOutcome(AccountPlay& play)> play;
};

// Called before an account's turn (before its log-in) in the main pass of a
// run of kind.
struct TurnHook {
  RunKind kind;
  std::function<void(AccountPlay& play)> beforeTurn;
};

// Called when a run of kind begins (after the host's hook) and when it ends
// (before the host's hook), on every path.
struct RunHook {
  RunKind kind;
  std::function<void(RunContext& context)> began;
  std::function<void(RunContext& context)> ended;
};

// What a one-off job (selling, invitations, approvals) is started with.
struct JobRequest {
  ClientSettings client;
  AccountList accounts;      // the list as it was when the job was started
  QVector<bool> accountTicks;  // which of them take part (selling)
  QString email;             // the account of an invitation or approval
  QString password;
  QString message;           // the invitation text
};

struct JobSpec {
  RunKind kind;
  std::function<void(RunContext& context, const JobRequest& request)> run;
};

struct GameModule {
  QString id;
  QVector<AppRow> apps;
  QVector<OptionSpec> options;
  QVector<SlotSpec> turnSlots;
  QVector<StoreKind> stores;
  QVector<StepSpec> steps;
  QVector<TurnHook> turnHooks;
  QVector<RunHook> runHooks;
  QVector<JobSpec> jobs;
};

}  // namespace vantuo
