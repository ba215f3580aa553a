// The calibration set: per-ink tone curves that carry the separation's 12-bit
// ink amounts (0 to 4080) to the 16-bit ink scale (65280 = full ink), and the
// white curve of jobs that print white.
#pragma once

#include <array>
#include <cstdint>

namespace rasterprep {

inline constexpr int kCalibrationSlots = 8;
inline constexpr int kCalibrationEntries = 4081;  // one per 12-bit ink value 0..4080
inline constexpr int kCalibrationWhiteSlot = 6;
inline constexpr int kCalibrationMaxInks = 6;     // black, yellow, cyan, magenta, extra 1, 2
inline constexpr std::uint16_t kFullInk12 = 4080;

struct YMCalibration {
    // Slots 0 to channels-1: the ink curves in plane order; slot 6: the white
    // curve when the job prints white; the others unused.
    std::array<std::array<std::uint16_t, kCalibrationEntries>, kCalibrationSlots> slots{};
    std::int32_t channels = 0;
};

// The value an open returns on failure (all bits set).
YMCalibration* InvalidCalibration();
// Neither null nor the failure value.
bool IsUsableCalibration(const YMCalibration* set);

// Reads the calibration file at `path` (zero-ended within 260 bytes, as the
// print record's path fields hold it) and the gamma file of the driver
// directory into a new set for `n` ink channels (1 to 6).
//   balance:     colour balance values in slot order (black, yellow, cyan,
//                magenta, extra 1, extra 2); values outside -5..+5 use the
//                nearest gamma line.
//   white:       non-zero for a job that prints white (version-10 file with
//                five white curves); whiteLevel 0..40 blends them;
//   whiteFloor:  the lowest white entry, applied unless codeIs1 or noFloor.
// Returns the set with *error 0, or InvalidCalibration() with *error one of
// kErrCalibrationOpen, kErrCalibrationHeader, kErrCalibrationContent,
// kErrCalibrationAlloc (also for n outside 1..6). Nothing is left allocated
// on failure. `error` may be null.
YMCalibration* OpenYMCalibration(const char* path, int n, const int balance[6], int white,
                                 int whiteLevel, std::uint16_t whiteFloor, int codeIs1,
                                 int noFloor, int* error);

// Frees a set made by OpenYMCalibration; null and the failure value are
// ignored.
void FreeYMCalibration(YMCalibration* set);

// For every channel c below the set's channel count and i in 0..count-1,
// replaces lines[c][start + i] = v by slot c's entry v; values above 4080
// read entry 4080. Lines at and above the channel count are not touched.
// 0, or kErrCalibrationMissing when the set is null or the failure value, or
// lines are missing or start is negative.
std::int32_t YMApplyCalibration(const YMCalibration* set, std::uint16_t* const lines[], int count,
                                int start);

}  // namespace rasterprep
