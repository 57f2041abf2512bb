#include "house/house_test_host.h"

#include "games/house/house_state.h"
#include "support/recording_host.h"

#include <QMutexLocker>

namespace vantuo::testing {

void HouseTestHost::ArmCycle(RunKind kind) {
  if (kind != RunKind::House) {
    Hook(QStringLiteral("ArmParkingCycle"));
    return;
  }
  Hook(QStringLiteral("ArmHouseCycle"));
  if (!Options().Of(RunKind::House).loop) return;
  const ArmedCycle armed{cycle_.Synced(), cycle_.MinMinutesLived()};
  cycle_.MarkSynced();
  const QMutexLocker guard(&lock_);
  armed_ = armed;
}

void HouseTestHost::DeliverLog(const QString& text, int channel, LogColor color) {
  const QMutexLocker guard(&lock_);
  panes_[static_cast<size_t>(channel)].append({WithoutStamp(text), color});
}

void HouseTestHost::Hook(const QString& name) {
  const QMutexLocker guard(&lock_);
  hooks_.append(name);
}

QVector<HouseLine> HouseTestHost::HousePane() const {
  const QMutexLocker guard(&lock_);
  return panes_[kHousePane];
}

QStringList HouseTestHost::HouseTexts() const {
  QStringList texts;
  for (const HouseLine& line : HousePane()) texts << line.text;
  return texts;
}

int HouseTestHost::LinesOnOtherPanes() const {
  const QMutexLocker guard(&lock_);
  return static_cast<int>(panes_[kParkingPane].size() + panes_[kHarvestPane].size());
}

QStringList HouseTestHost::Hooks() const {
  const QMutexLocker guard(&lock_);
  return hooks_;
}

std::optional<ArmedCycle> HouseTestHost::Armed() const {
  const QMutexLocker guard(&lock_);
  return armed_;
}

}  // namespace vantuo::testing
