// The print-time estimate of a job, from the settings that decide the number
// and speed of the passes.
#pragma once

#include <cstdint>

namespace ympreader {

struct PrintTimeInputs {
    std::uint8_t passCharacter = 0;
    std::uint8_t passCount = 0;      // driver settings byte 14
    std::uint8_t whiteLayers = 0;    // driver settings2 byte 18, 0 when not set
    std::uint8_t inkConfiguration = 0;
    std::uint8_t multiplePass = 0;
    std::uint8_t twice = 0;          // driver settings byte 10
};

// The estimate in hundredths.
int PrintTimeHundredths(const PrintTimeInputs& in);

}  // namespace ympreader
