// Ink use from the dot count records at the end of a job: the 136-byte form
// carries the totals in 1/100 cc; the older 64- and 128-byte forms carry raw
// dot counts that are weighed here.
#pragma once

#include <cstdint>
#include <span>

namespace ympreader {

// The job settings the older forms depend on.
struct DotCountInputs {
    int yResolution = 1200;
    int whiteDotMode = 1;
    int colourDotMode = 1;
    int passCharacter = 0;
    int passIndex = 0;  // driver settings byte 15
    int gainIndex = 0;
    std::uint16_t gainValue = 0;
};

struct InkUse {
    std::uint32_t white = 0;
    std::uint32_t colour = 0;
    bool unknownChannel = false;  // a record named a channel the form has no place for
};

// `payload` is 64, 128 or 136 bytes long.
InkUse InkUseFromDotCount(std::span<const std::uint8_t> payload, const DotCountInputs& in);

}  // namespace ympreader
