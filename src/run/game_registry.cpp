#include "run/game_registry.h"

#include <algorithm>

namespace vantuo {

const GameModule* GameRegistry::Module(const QString& id) const {
  for (const GameModule& module : modules_) {
    if (module.id == id) return &module;
  }
  return nullptr;
}

QVector<OptionSpec> GameRegistry::Options(RunKind kind) const {
  QVector<OptionSpec> options;
  for (const GameModule& module : modules_) {
    for (const OptionSpec& option : module.options) {
      if (option.kind == kind) options.append(option);
    }
  }
  std::stable_sort(options.begin(), options.end(),
                   [](const OptionSpec& a, const OptionSpec& b) { return a.index < b.index; });
  return options;
}

QStringList GameRegistry::OptionNames(RunKind kind) const {
  QStringList names;
  for (const OptionSpec& option : Options(kind)) names.append(option.name);
  return names;
}

std::optional<int> GameRegistry::OptionPosition(RunKind kind, const QString& name) const {
  const qsizetype position = OptionNames(kind).indexOf(name);
  if (position < 0) return std::nullopt;
  return static_cast<int>(position);
}

QStringList GameRegistry::OptionCaptions(RunKind kind) const {
  QStringList captions;
  for (const OptionSpec& option : Options(kind)) captions.append(option.caption);
  return captions;
}

QVector<bool> GameRegistry::DefaultTicks(RunKind kind) const {
  QVector<bool> ticks;
  for (const OptionSpec& option : Options(kind)) ticks.append(option.tickedByDefault);
  return ticks;
}

std::optional<AppEntry> GameRegistry::App(const QString& id) const {
  for (const GameModule& module : modules_) {
    for (const AppRow& row : module.apps) {
      if (row.id == id) return row.entry;
    }
  }
  return std::nullopt;
}

QVector<const StepSpec*> GameRegistry::StepsIn(RunKind kind, StepSlot slot) const {
  QVector<const StepSpec*> steps;
  for (const GameModule& module : modules_) {
    for (const StepSpec& step : module.steps) {
      if (step.kind == kind && step.slot == slot) steps.append(&step);
    }
  }
  return steps;
}

QVector<const StepSpec*> GameRegistry::Steps(RunKind kind) const {
  QVector<const StepSpec*> steps;
  for (const StepSlot slot : SlotOrder(kind)) steps += StepsIn(kind, slot);
  return steps;
}

QVector<const TurnHook*> GameRegistry::TurnHooks(RunKind kind) const {
  QVector<const TurnHook*> hooks;
  for (const GameModule& module : modules_) {
    for (const TurnHook& hook : module.turnHooks) {
      if (hook.kind == kind) hooks.append(&hook);
    }
  }
  return hooks;
}

QVector<const RunHook*> GameRegistry::RunHooks(RunKind kind) const {
  QVector<const RunHook*> hooks;
  for (const GameModule& module : modules_) {
    for (const RunHook& hook : module.runHooks) {
      if (hook.kind == kind) hooks.append(&hook);
    }
  }
  return hooks;
}

const JobSpec* GameRegistry::Job(RunKind kind) const {
  for (const GameModule& module : modules_) {
    for (const JobSpec& job : module.jobs) {
      if (job.kind == kind) return &job;
    }
  }
  return nullptr;
}

}  // namespace vantuo
