/*
 * Writes the halftone table as text: each slot's integers comma-joined on a line of its own, in
 * slot order, then the shared values as the last line.
 */
#include <string>

#include "file_bytes.h"

namespace qzdata {

namespace {

// Joins the N integers with commas and no spaces: {128, 80, 3, 5} gives "128,80,3,5".
template <std::size_t N>
std::string CommaLine(const std::array<std::int32_t, N>& values) {
    std::string line;
    for (std::size_t i = 0; i < N; ++i) {
        if (i != 0) line += ',';
        line += std::to_string(values[i]);
    }
    return line;
}

}  // namespace

Bytes BH13TableFileBytes(const BH13TableValues& values, LineEnd end) {
    Bytes out;
    for (const BH13SlotLine& slot : values.slots) AppendLine(out, CommaLine(slot), end);
    AppendLine(out, CommaLine(values.shared), end);
    return out;
}

}  // namespace qzdata
