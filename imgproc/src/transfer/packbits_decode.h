// Decoding the PackBits data of a transfer mask line.
#pragma once

#include <cstdint>
#include <span>

namespace rasterprep::transfer {

// Decodes `in` into `out`. A control byte c, taken as signed: 0 to 127
// copies the next c + 1 bytes, -127 to -1 repeats the next byte 1 - c times,
// -128 repeats it 129 times. True only when the data fills `out` exactly;
// a run that would pass the end of `in` or of `out` fails. `in` and `out`
// must not overlap.
bool DecodePackBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

}  // namespace rasterprep::transfer
