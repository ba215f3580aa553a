// The production colour converter behind the stage interface.
#pragma once

#include <cstdint>
#include <memory>

#include "stages/colour_converter.h"

namespace rasterprep {

// Opens the converter for the engine: its print record, colour channel count
// and band width; a white-only engine makes the converter keep its own copy
// of each slice's line, taken before the line turns grey. Null with `error`
// set on failure.
std::unique_ptr<ColourConverter> MakeProductionColourConverter(const ColourConverterConfig& config,
                                                               std::int32_t& error);

}  // namespace rasterprep
