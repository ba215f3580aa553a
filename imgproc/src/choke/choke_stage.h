// The production white choke behind the stage table.
#pragma once

#include <cstdint>
#include <memory>

#include "stages/choke.h"

namespace rasterprep {

// A CutWhiteImpl for the config's white settings and samples per line; null
// with `error` at 0 (out of memory) when its window cannot be held.
std::unique_ptr<CutWhite> MakeProductionChoke(const ChokeConfig& config, std::int32_t& error);

}  // namespace rasterprep
