// How the preview draws a pixel that carries special ink: the ink's own
// colour, scaled by the ink value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace rasterprep {

using PreviewRgb = std::array<std::int32_t, 3>;

// The colour of a pixel with extra-ink values e1 and e2 for extra-ink kind
// `extraInk`: colour 1 x e1 / 255 when e1 is not 0, else colour 2 x e2 / 255
// when e2 is not 0 (rounded down). Nothing when both are 0, or for a kind
// without extra-ink planes.
std::optional<PreviewRgb> ExtraInkColour(std::int32_t extraInk, std::uint8_t e1, std::uint8_t e2);

}  // namespace rasterprep
