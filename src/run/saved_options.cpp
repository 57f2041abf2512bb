#include "run/saved_options.h"

namespace vantuo {

RunSettings BlankRunSettings(const GameRegistry& games) {
  RunSettings settings;
  settings.parking.options = QVector<bool>(games.OptionCount(RunKind::Parking), false);
  settings.house.options = QVector<bool>(games.OptionCount(RunKind::House), false);
  return settings;
}

void TickDefaults(const GameRegistry& games, RunSettings& settings) {
  const auto tick = [&games](RunKind kind, CycleSettings& cycle) {
    const QVector<bool> defaults = games.DefaultTicks(kind);
    for (qsizetype i = 0; i < cycle.options.size() && i < defaults.size(); ++i) {
      if (defaults.at(i)) cycle.options[i] = true;
    }
  };
  tick(RunKind::Parking, settings.parking);
  tick(RunKind::House, settings.house);
}

}  // namespace vantuo
