/*
 * Formats the gamma lines and joins them, one per line, into the gamma file.
 */
#include <cstdlib>

#include "file_bytes.h"

namespace qzdata {

// Writes hundredths as a signed two-place decimal, twice, after the balance: GammaLine(-5, 75)
// gives "-5,0.75,0.75", and hundredths -5 gives "-0.05".
std::string GammaLine(int balance, int hundredths) {
    // Built from integers, so the text never depends on a locale.
    const int magnitude = std::abs(hundredths);
    // The digits come from the magnitude and the sign is added separately, so a negative input
    // never produces a negative remainder digit.
    const int fraction = magnitude % 100;
    const std::string value = std::string(hundredths < 0 ? "-" : "") +
                              std::to_string(magnitude / 100) + "." +
                              static_cast<char>('0' + fraction / 10) +
                              static_cast<char>('0' + fraction % 10);
    return std::to_string(balance) + "," + value + "," + value;
}

Bytes GammaFileBytes(std::span<const std::string> lines, LineEnd end) {
    Bytes out;
    for (const std::string& line : lines) AppendLine(out, line, end);
    return out;
}

}  // namespace qzdata
