// Seam: the white choke, which narrows the white plane at the edges of the
// design over a window of lines.
#pragma once

#include <cstdint>

#include "imgproc/rasterprep.h"
#include "lines/line_set.h"

namespace rasterprep {

struct ChokeConfig {
    YMWhiteParam white{};
    std::int32_t samples = 0;   // samples per window line
    std::int32_t planes = 0;
    std::int32_t channels = 0;
};

class CutWhite {
public:
    virtual ~CutWhite() = default;

    // Pushes the next line of the page into the window; null for a blank line.
    virtual void PushLine(const LineRecord* line) = 0;

    // Chokes a window line in place.
    virtual std::int32_t CutLine(LineRecord& line) = 0;
};

using Choke = CutWhite;

}  // namespace rasterprep
