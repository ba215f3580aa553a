// Control ids of the main page (101) and its procedure panel (102).
#pragma once

#include <cstdint>

#include "maintenance/context/page_ids.h"

namespace servicetool {

// Page 101.
inline constexpr int kPrinterList = 1042;  // sorted drop-down list: queue names, kind flags as item data
inline constexpr int kSearchButton = 1043;
inline constexpr int kPanelFrame = 1044;  // where the panel goes
inline constexpr int kPowerText = 1056;
inline constexpr int kSelectPrinterText = 1057;
inline constexpr int kSelectItemText = 1058;

// Panel 102: one option button per procedure, each with a description below.
inline constexpr int kOptionHeadReplacement = 1045;
inline constexpr int kOptionIpAddress = 1046;
inline constexpr int kOptionLog = 1047;
inline constexpr int kOptionClock = 1048;
inline constexpr int kOptionCirculation = 1049;
inline constexpr int kOptionSameColor = 1050;
inline constexpr int kOptionFiring = 1051;
inline constexpr int kOptionAlignment = 1052;
inline constexpr int kOptionColor = 1053;
inline constexpr int kOptionPlatenRolling = 1054;
inline constexpr int kOptionHumidification = 1055;
// Descriptions 1059 + i carry strings 281 + i, i = 0 to 10.
inline constexpr int kFirstDescription = 1059;
inline constexpr int kDescriptionCount = 11;
inline constexpr int kIpAddressDescription = 1061;

}  // namespace servicetool
