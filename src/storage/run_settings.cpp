#include "storage/run_settings.h"

#include "platform/text_markers.h"

#include <algorithm>
#include <exception>

namespace vantuo {
namespace {

const QString kParkingSection = QStringLiteral("<autocar:");
const QString kHouseSection = QStringLiteral("<autohouse:");
const QString kSectionEnd = QStringLiteral(">");

QChar Flag(bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); }

bool IsOneAt(const QString& body, qsizetype index) { return index < body.size() && body[index] == QLatin1Char('1'); }

QString SectionOf(const QString& text, const QString& tag) {
  return text.contains(tag) ? ExtractBetween(text, tag, kSectionEnd) : QString();
}

}  // namespace

QString SectionBody(const CycleSettings& cycle) {
  QString body;
  for (const bool on : cycle.options) body += Flag(on);
  while (body.size() < kOptionFlagCount) body += QLatin1Char('0');
  // The padding above fixes this flag at index 20: seven options with the first ticked, the cycle
  // on and "6" give "1", 19 zeros, "1", "6".
  body += Flag(cycle.loop);
  return body + cycle.loopText;
}

void ApplySectionBody(const QString& body, CycleSettings& cycle) {
  for (qsizetype i = 0; i < cycle.options.size(); ++i) cycle.options[i] = IsOneAt(body, i);
  cycle.loop = IsOneAt(body, kOptionFlagCount);
  // A body of 21 characters or fewer leaves the hours text empty.
  cycle.loopText = body.mid(kOptionFlagCount + 1);
}

int LoopHours(const QString& loopText, const CycleHours& range) {
  bool isNumber = false;
  const int hours = loopText.trimmed().toInt(&isNumber);
  return isNumber ? std::clamp(hours, 1, range.most) : range.initial;
}

StorageResult SaveRunSettings(const StorageLocation& location, const RunSettings& settings) {
  if (settings.parking.options.size() > kOptionFlagCount || settings.house.options.size() > kOptionFlagCount) {
    return StorageResult::Failed;
  }
  try {
    const QString text = kParkingSection + SectionBody(settings.parking) + kSectionEnd + kHouseSection +
                         SectionBody(settings.house) + kSectionEnd;
    return WriteContainerFile(location.PathOf(kRunSettingsFileName), kRunSettingsLayout, location.delta, text);
  } catch (const std::exception&) {
    return StorageResult::Failed;
  }
}

StorageResult LoadRunSettings(const StorageLocation& location, RunSettings& settings) {
  try {
    const ContainerText read =
        ReadContainerFile(location.PathOf(kRunSettingsFileName), kRunSettingsLayout, location.delta);
    if (read.status != StorageResult::Done) return read.status;
    const QString parking = SectionOf(read.text, kParkingSection);
    if (parking.isEmpty()) return StorageResult::Failed;
    ApplySectionBody(parking, settings.parking);
    const QString house = SectionOf(read.text, kHouseSection);
    if (house.isEmpty()) return StorageResult::Failed;
    ApplySectionBody(house, settings.house);
    return StorageResult::Done;
  } catch (const std::exception&) {
    return StorageResult::Failed;
  }
}

}  // namespace vantuo
