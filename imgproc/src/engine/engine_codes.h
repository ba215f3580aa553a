// Result codes of the processing engine. The codes of its stages are the
// stages' own and pass through unchanged.
#pragma once

#include <cstdint>

namespace rasterprep::engine_error {

// Release of an engine already released.
inline constexpr std::int32_t kReleaseMissing = -40;
// A band stage without an engine, or without the parts of it the stage needs.
inline constexpr std::int32_t kBandMissing = -41;
// A line set of the engine (the window, the output line, the grey lines)
// cannot be made.
inline constexpr std::int32_t kWindowSet = -46;
// A worker thread of a band cannot be started.
inline constexpr std::int32_t kThreadStart = -47;
// Drain without an engine.
inline constexpr std::int32_t kDrainMissing = -52;
// The drain reaches a line it has no window, choke or halftone engine for.
inline constexpr std::int32_t kDrainLineMissing = -53;
// A slice finds no colour converter (or no lookup table to convert with).
inline constexpr std::int32_t kNoConverter = -69;

}  // namespace rasterprep::engine_error
