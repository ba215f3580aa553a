// Result codes of the colour converter and the per-line colour pipeline.
#pragma once

#include <cstdint>

namespace rasterprep {

inline constexpr std::int32_t kErrConverterClose = -61;            // close given no converter
inline constexpr std::int32_t kErrConverterMissing = -65;          // no converter, or not made;
                                                                   // a line that does not fit it
inline constexpr std::int32_t kErrCloseNoCalibration = -100;       // close: calibration set missing
inline constexpr std::int32_t kErrCalibrationMissingWhite = -106;  // white pipeline, no set
inline constexpr std::int32_t kErrCloseNoInkLimit = -120;          // close: ink limit missing
inline constexpr std::int32_t kErrInkLimitMissing = -123;     // no ink-limit record, or not made
inline constexpr std::int32_t kErrInkLimitRange = -124;       // percent or curve value outside
inline constexpr std::int32_t kErrTransparentMissing = -544;  // no transparent-colour record,
                                                              // not made, or slice outside 0-3
inline constexpr std::int32_t kErrLutHandleMissing = -902;    // no lookup-table handle

}  // namespace rasterprep
