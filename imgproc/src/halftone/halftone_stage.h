// The halftone engine as the processing engine's halftone stage.
#pragma once

#include <cstdint>
#include <memory>

#include "stages/halftone.h"

namespace rasterprep {

// A halftone engine for `config`, or null with `error` set to
// kErrHalftoneCreate.
std::unique_ptr<HalftoneEngine> MakeHalftoneEngine(const HalftoneConfig& config,
                                                   std::int32_t& error);

}  // namespace rasterprep
