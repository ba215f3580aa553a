// Walks the PackBits data of a transfer mask record without expanding it.
#pragma once

#include <cstdint>
#include <span>

namespace jobdump {

struct PackBitsScan {
    // Bytes that the complete runs decode to.
    std::uint64_t decoded = 0;
    // False when the data ends inside a run: a literal run with fewer bytes
    // than its control byte asks for, or a repeat run without its byte.
    bool complete = true;
    // The first and the last decoded byte, when `decoded` > 0.
    std::uint8_t first = 0;
    std::uint8_t last = 0;
};

// Control byte c, taken as signed: 0 to 127 copies the next c + 1 bytes,
// -127 to -1 repeats the next byte 1 - c times, -128 repeats it 129 times.
PackBitsScan ScanPackBits(std::span<const std::uint8_t> data);

}  // namespace jobdump
