#pragma once

#include "storage/container.h"

#include <QString>
#include <QVector>

namespace vantuo {

// The saved options of the two automatic runs ("config.db"): for each tab the
// ticks of its option list, its cycle box and the text of its hours box. How
// many options a list holds is the games' to say (run/saved_options.h sizes
// the lists); a section always holds 20 flag characters.
inline constexpr int kOptionFlagCount = 20;     // flag characters per section

struct CycleSettings {
  QVector<bool> options;
  bool loop = true;
  QString loopText;
  friend bool operator==(const CycleSettings&, const CycleSettings&) = default;
};

// The range and first value of a cycle's hours box (seLoopTime,
// seHouseLoopTime); the window, the CLI and the saved settings read them here.
struct CycleHours {
  int initial;
  int most;  // the least is 1
};
inline constexpr CycleHours kParkingHours{6, 12};
inline constexpr CycleHours kHouseHours{1, 24};

// Initially as the main window's controls start, with option lists still to
// be sized: both cycles on, 6 hours of parking and 1 hour of house cycle.
struct RunSettings {
  CycleSettings parking{{}, true, QString::number(kParkingHours.initial)};
  CycleSettings house{{}, true, QString::number(kHouseHours.initial)};
  friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

inline const QString kRunSettingsFileName = QStringLiteral("config.db");

// A section body: one "1"/"0" per option, "0" up to 20 characters, the cycle
// box as "1"/"0", then the hours text.
QString SectionBody(const CycleSettings& cycle);

// Sets every option from its flag character, the cycle box from character 21
// and the hours text from character 22 on; a missing character is no "1".
void ApplySectionBody(const QString& body, CycleSettings& cycle);

// The hours a cycle's hours box shows for its saved text: a whole number kept
// within 1..most, else the box's initial value.
int LoopHours(const QString& loopText, const CycleHours& hours);

// StorageResult::Done or StorageResult::Failed (also for more than 20 options in a list).
StorageResult SaveRunSettings(const StorageLocation& location, const RunSettings& settings);

// StorageResult::Done, StorageResult::NoFile or StorageResult::Failed. Applies the parking section
// and then the house section; a missing or empty section fails the load there,
// keeping what was applied before it.
StorageResult LoadRunSettings(const StorageLocation& location, RunSettings& settings);

}  // namespace vantuo
