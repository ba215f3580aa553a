// The pass-through white choke, for pages without white or without choke
// radii: its window is one line, so every line is cut as it is pushed, and
// cutting leaves it as it is.
#pragma once

#include "stages/choke.h"

namespace rasterprep {

class CutWhiteNull final : public CutWhite {
public:
    void PushLine(const LineRecord*) override {}
    std::int32_t CutLine(LineRecord&) override { return 0; }
};

}  // namespace rasterprep
