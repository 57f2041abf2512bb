#pragma once

// The games a front end plays, registered once, and the questions the run
// frame, the window and the CLI ask of them: the option lists with their
// positions and counts, the slots of a turn and the steps in them.

#include "run/game_module.h"
#include "storage/run_settings.h"

#include <QSet>

#include <optional>

namespace vantuo {

class GameRegistry {
 public:
  void Register(GameModule module) { modules_.append(std::move(module)); }
  const QVector<GameModule>& Modules() const { return modules_; }
  const GameModule* Module(const QString& id) const;

  // The first thing wrong with the registered games, as a text that names
  // the option or slot; empty when they fit the kinds' tables. Wrong are: an
  // option name declared twice, an option of a table no game declares, more
  // than kOptionFlagCount options of a kind (the flags of a saved section), a slot declared twice or
  // placed after an unknown one, a step in an unknown slot.
  QString Fault() const;

  // The option list of a run kind in window order, which is the order of the
  // stored flags and the typed digits: the table's options, then the others
  // in the order of registration.
  QVector<OptionSpec> Options(RunKind kind) const;
  int OptionCount(RunKind kind) const { return static_cast<int>(Options(kind).size()); }
  QStringList OptionNames(RunKind kind) const;
  QStringList OptionCaptions(RunKind kind) const;
  // The one default of each list: what the games declare.
  QVector<bool> DefaultTicks(RunKind kind) const;
  // The position of a named option in its list; nothing for an unknown name.
  std::optional<int> OptionPosition(RunKind kind, const QString& name) const;
  // Ticks by position (a list box, a digit string, a stored section) as the
  // names of the ticked options, and back (one tick per option).
  QSet<QString> TickedNames(RunKind kind, const QVector<bool>& ticks) const;
  QVector<bool> TicksOf(RunKind kind, const QSet<QString>& ticked) const;

  std::optional<AppEntry> App(const QString& id) const;

  // The slots of an automatic turn in play order: the table's, each game's
  // own right after the slot it names (after those placed there before it).
  QStringList SlotOrder(RunKind kind) const;
  // The steps of an automatic turn: by slot order, then in the order of
  // registration within a slot.
  QVector<const StepSpec*> Steps(RunKind kind) const;
  QVector<const StepSpec*> StepsIn(RunKind kind, const QString& slot) const;
  QVector<const TurnHook*> TurnHooks(RunKind kind) const;
  QVector<const RunHook*> RunHooks(RunKind kind) const;
  const JobSpec* Job(RunKind kind) const;

 private:
  QVector<const OptionSpec*> DeclaredOptions(RunKind kind) const;

  QVector<GameModule> modules_;
};

}  // namespace vantuo
