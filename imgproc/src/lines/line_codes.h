// Result codes of the line-set operations.
#pragma once

#include <cstdint>

namespace rasterprep::line_error {

inline constexpr std::int32_t kReleaseMissing = -221;     // release of a set that does not exist
inline constexpr std::int32_t kCopySourceMissing = -225;  // line copy from no record
inline constexpr std::int32_t kClearMissing = -226;       // clear of a set that does not exist
inline constexpr std::int32_t kCopyShape = -228;   // line copy between records of different shape
inline constexpr std::int32_t kRangeShape = -229;  // plane range that does not fit the target
inline constexpr std::int32_t kRangeSourceMissing = -230;  // plane range copy from no record

}  // namespace rasterprep::line_error
