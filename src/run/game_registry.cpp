#include "run/game_registry.h"

#include <QHash>

#include <algorithm>

namespace vantuo {
namespace {

constexpr RunKind kCycleKinds[] = {RunKind::Parking, RunKind::House};

}  // namespace

const GameModule* GameRegistry::Module(const QString& id) const {
  for (const GameModule& module : modules_) {
    if (module.id == id) return &module;
  }
  return nullptr;
}

QVector<const OptionSpec*> GameRegistry::DeclaredOptions(RunKind kind) const {
  QVector<const OptionSpec*> declared;
  for (const GameModule& module : modules_) {
    for (const OptionSpec& option : module.options) {
      if (option.kind == kind) declared.append(&option);
    }
  }
  return declared;
}

QString GameRegistry::Fault() const {
  QSet<QString> names;
  for (const GameModule& module : modules_) {
    for (const OptionSpec& option : module.options) {
      if (names.contains(option.name)) return QStringLiteral("option declared twice: ") + option.name;
      names.insert(option.name);
    }
  }
  for (const RunKind kind : kCycleKinds) {
    for (const QString& name : TableOf(kind).options) {
      const QVector<const OptionSpec*> declared = DeclaredOptions(kind);
      const bool found = std::any_of(declared.begin(), declared.end(),
                                     [&name](const OptionSpec* option) { return option->name == name; });
      if (!found) return QStringLiteral("option of the %1 table without a game: ").arg(RunKindName(kind)) + name;
    }
    if (OptionCount(kind) > kOptionFlagCount) {
      return QStringLiteral("more than %1 %2 options, from: ").arg(kOptionFlagCount).arg(RunKindName(kind)) +
             Options(kind).at(kOptionFlagCount).name;
    }
  }
  for (const RunKind kind : kCycleKinds) {
    QStringList known = TableOf(kind).turnSlots + TableOf(kind).manualSlots;
    for (const GameModule& module : modules_) {
      for (const SlotSpec& slot : module.turnSlots) {
        if (slot.kind != kind) continue;
        if (known.contains(slot.name)) return QStringLiteral("slot declared twice: ") + slot.name;
        if (!known.contains(slot.after)) {
          return QStringLiteral("slot %1 placed after an unknown slot: ").arg(slot.name) + slot.after;
        }
        known.append(slot.name);
      }
    }
    for (const GameModule& module : modules_) {
      for (const StepSpec& step : module.steps) {
        if (step.kind == kind && !known.contains(step.slot)) {
          return QStringLiteral("step of %1 in an unknown slot: ").arg(module.id) + step.slot;
        }
      }
    }
  }
  return {};
}

QVector<OptionSpec> GameRegistry::Options(RunKind kind) const {
  const QVector<const OptionSpec*> declared = DeclaredOptions(kind);
  const QStringList& table = TableOf(kind).options;
  QVector<OptionSpec> options;
  for (const QString& name : table) {
    for (const OptionSpec* option : declared) {
      if (option->name == name) {
        options.append(*option);
        break;
      }
    }
  }
  for (const OptionSpec* option : declared) {
    if (!table.contains(option->name)) options.append(*option);
  }
  return options;
}

QStringList GameRegistry::OptionNames(RunKind kind) const {
  QStringList names;
  for (const OptionSpec& option : Options(kind)) names.append(option.name);
  return names;
}

QStringList GameRegistry::OptionCaptions(RunKind kind) const {
  QStringList captions;
  // Built from Options, as DefaultTicks is, so captions and ticks line up position by position.
  for (const OptionSpec& option : Options(kind)) captions.append(option.caption);
  return captions;
}

QVector<bool> GameRegistry::DefaultTicks(RunKind kind) const {
  QVector<bool> ticks;
  for (const OptionSpec& option : Options(kind)) ticks.append(option.tickedByDefault);
  return ticks;
}

std::optional<int> GameRegistry::OptionPosition(RunKind kind, const QString& name) const {
  const qsizetype position = OptionNames(kind).indexOf(name);
  if (position < 0) return std::nullopt;
  return static_cast<int>(position);
}

QSet<QString> GameRegistry::TickedNames(RunKind kind, const QVector<bool>& ticks) const {
  const QStringList names = OptionNames(kind);
  QSet<QString> ticked;
  for (qsizetype i = 0; i < names.size() && i < ticks.size(); ++i) {
    if (ticks.at(i)) ticked.insert(names.at(i));
  }
  return ticked;
}

QVector<bool> GameRegistry::TicksOf(RunKind kind, const QSet<QString>& ticked) const {
  QVector<bool> ticks;
  for (const QString& name : OptionNames(kind)) ticks.append(ticked.contains(name));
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

QStringList GameRegistry::SlotOrder(RunKind kind) const {
  QStringList order = TableOf(kind).turnSlots;
  // Each anchor remembers where the last slot placed after it stands, so two
  // games placing a slot after one anchor keep their registration order.
  QHash<QString, QString> lastAfter;
  for (const GameModule& module : modules_) {
    for (const SlotSpec& slot : module.turnSlots) {
      if (slot.kind != kind || order.contains(slot.name)) continue;
      const qsizetype anchor = order.indexOf(lastAfter.value(slot.after, slot.after));
      if (anchor < 0) continue;
      order.insert(anchor + 1, slot.name);
      lastAfter.insert(slot.after, slot.name);
    }
  }
  return order;
}

QVector<const StepSpec*> GameRegistry::StepsIn(RunKind kind, const QString& slot) const {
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
  for (const QString& slot : SlotOrder(kind)) steps += StepsIn(kind, slot);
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
