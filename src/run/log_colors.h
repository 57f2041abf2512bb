#pragma once

#include <QtGlobal>

namespace vantuo {

// Log colours are 0x00BBGGRR values.
using LogColor = quint32;
inline constexpr LogColor kBlack = 0x000000;
inline constexpr LogColor kRed = 0x0000FF;   // 255
inline constexpr LogColor kBlue = 0xFF0000;  // 16711680

// The three log panes.
inline constexpr int kParkingPane = 0;
inline constexpr int kHousePane = 1;
inline constexpr int kHarvestPane = 2;

}  // namespace vantuo
