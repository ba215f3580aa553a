// Result codes of the AutoSetting step and the calibration reader.
#pragma once

#include <cstdint>

namespace rasterprep {

inline constexpr std::int32_t kErrCalibrationMissing = -101;    // YMApplyCalibration given no set
inline constexpr std::int32_t kErrCalibrationOpen = -102;       // calibration or gamma file
inline constexpr std::int32_t kErrCalibrationHeader = -103;     // text, version, 16, length
inline constexpr std::int32_t kErrCalibrationContent = -104;    // short block, bad gamma file
inline constexpr std::int32_t kErrCalibrationAlloc = -105;      // set not made
inline constexpr std::int32_t kErrAutoSettingFile = -521;       // text, version or length
inline constexpr std::int32_t kErrAutoSettingOpen = -522;       // cannot be opened; path too long

}  // namespace rasterprep
