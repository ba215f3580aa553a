/*
 * Maps a pixel's two extra-ink values to a preview colour: kind 2 uses the fluorescent pair and
 * the other extra-ink kinds use the special pair, with the first non-zero ink value deciding the
 * colour and scaling it.
 */
#include "preview/extra_ink_colours.h"

#include "records/ink_kinds.h"

namespace rasterprep {

namespace {

// Kind 2: fluorescent pink and yellow.
constexpr PreviewRgb kFlColour1 = {255, 20, 147};
constexpr PreviewRgb kFlColour2 = {204, 255, 0};
// Kinds 1 and 4: the special colours.
constexpr PreviewRgb kSpecialColour1 = {233, 163, 38};
constexpr PreviewRgb kSpecialColour2 = {71, 126, 29};

// Scales each channel by e / 255, rounding down; for example, pink (255, 20, 147) at e = 128 gives
// (128, 10, 73).
PreviewRgb Scaled(const PreviewRgb& colour, std::int32_t e) {
    return {colour[0] * e / 255, colour[1] * e / 255, colour[2] * e / 255};
}

}  // namespace

std::optional<PreviewRgb> ExtraInkColour(std::int32_t extraInk, std::uint8_t e1, std::uint8_t e2) {
    if (!HasExtraChannels(extraInk)) return std::nullopt;
    const bool fl = extraInk == 2;
    if (e1 != 0) return Scaled(fl ? kFlColour1 : kSpecialColour1, e1);
    if (e2 != 0) return Scaled(fl ? kFlColour2 : kSpecialColour2, e2);
    return std::nullopt;
}

}  // namespace rasterprep
