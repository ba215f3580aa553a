// Result codes of the plane encoders. Stream and command codes come from the
// job-language writer (writer/error_codes.h).
#pragma once

#include <cstdint>

namespace rasterprep::encoder_error {

inline constexpr std::int32_t kMissing = -241;     // no encoder, or no fluid plane in this one
inline constexpr std::int32_t kAlloc = -242;       // the encoder's buffers
inline constexpr std::int32_t kLineTooLarge = -243; // a line the encoder cannot hold or describe
inline constexpr std::int32_t kInkCurveOpen = -244;
inline constexpr std::int32_t kInkCurveRow = -245;  // no row with the id, or an id outside 0-3
inline constexpr std::int32_t kPlaneType = -409;    // a plane type outside 0-9

}  // namespace rasterprep::encoder_error
