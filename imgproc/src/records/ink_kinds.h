// What the ink selection and the extra-ink kind of the job record mean for
// the planes, colour files and page-end records. Every stage asks here rather
// than comparing the raw values itself.
#pragma once

#include <cstdint>

namespace rasterprep {

// Kinds 1, 2 and 4 add two special-ink channels: 6 colour channels, not 4.
constexpr bool HasExtraChannels(std::int32_t extraInk) {
    return extraInk == 1 || extraInk == 2 || extraInk == 4;
}

// Kinds 1 and 4 print special colours.
constexpr bool HasSpecialColors(std::int32_t extraInk) {
    return extraInk == 1 || extraInk == 4;
}

// Kinds 3 and 4 add a finishing-fluid graphics block.
constexpr bool HasFinishingFluid(std::int32_t extraInk) {
    return extraInk == 3 || extraInk == 4;
}

// Kind 2 alone selects the FL colour files.
constexpr bool SelectsFlColorFiles(std::int32_t extraInk) {
    return extraInk == 2;
}

// Ink selections 1 (white only) and 4 print no colour planes.
constexpr bool HasColorPlanes(std::int32_t inkSelect) {
    return inkSelect != 1 && inkSelect != 4;
}

}  // namespace rasterprep
