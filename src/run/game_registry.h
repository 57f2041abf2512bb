#pragma once

// The games a front end plays, registered once, and the questions the run
// frame, the window and the CLI ask of them.

#include "run/game_module.h"

#include <optional>

namespace vantuo {

class GameRegistry {
 public:
  void Register(GameModule module) { modules_.append(std::move(module)); }
  const QVector<GameModule>& Modules() const { return modules_; }
  const GameModule* Module(const QString& id) const;

  // The option list of a run kind, by index.
  QVector<OptionSpec> Options(RunKind kind) const;
  QStringList OptionNames(RunKind kind) const;
  QStringList OptionCaptions(RunKind kind) const;
  // The position of a named option in its list; nothing for an unknown name.
  std::optional<int> OptionPosition(RunKind kind, const QString& name) const;
  QVector<bool> DefaultTicks(RunKind kind) const;

  std::optional<AppEntry> App(const QString& id) const;

  // The steps of an automatic turn: by the kind's slot order, then in the
  // order of registration within a slot.
  QVector<const StepSpec*> Steps(RunKind kind) const;
  QVector<const StepSpec*> StepsIn(RunKind kind, StepSlot slot) const;
  QVector<const TurnHook*> TurnHooks(RunKind kind) const;
  QVector<const RunHook*> RunHooks(RunKind kind) const;
  const JobSpec* Job(RunKind kind) const;

 private:
  QVector<GameModule> modules_;
};

}  // namespace vantuo
