// The gamma file: one exponent per colour balance value -5..+5, by which the
// calibration bends each ink curve.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rasterprep {

inline constexpr std::string_view kGammaFileName = "QZK8n.ymcb";
inline constexpr int kGammaLines = 11;

// Line k holds the exponent of the balance value k - 5.
using GammaTable = std::array<double, kGammaLines>;

// Reads the gamma file at `path`. Each of the eleven lines is read with room
// for 31 characters (a longer line continues as the next line); its exponent
// is the number after the first comma. One character after the end of the
// exponent a second number may follow; when nothing but blanks follows, the
// exponent stands in for it. Both must have a magnitude from 0.1 to 10, and
// the exponent must be positive.
// 0; kErrCalibrationOpen when the file cannot be opened; kErrCalibrationContent
// for a missing line, a line without a comma or a value out of range.
std::int32_t ReadGammaFile(std::string_view path, GammaTable& out);

// The gamma line of a balance value; values beyond -5..+5 take the nearest.
int GammaLineOfBalance(int balance);

}  // namespace rasterprep
