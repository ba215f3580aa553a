// The preview converters: one layer's 8-bit ink levels to 24-bit pixels
// (blue, green, red). Colour inks go through the colour table; white ink
// lightens the background. Four ways of composing colour and white, each in
// a set for resolution class 0 and a set for every other class.
#pragma once

#include <cstddef>
#include <cstdint>

#include "preview_tables.h"

namespace ympreader {

enum class PreviewClass { kZero, kOther };

// The arguments every converter takes. `extras` bit 0 folds the channel
// pair 6/7, bit 1 the pair 4/5; `white` may be null; `background` is
// 0x00BBGGRR.
struct PreviewArgs {
    std::uint8_t* out = nullptr;  // 3 x n bytes
    const std::uint8_t* colour = nullptr;
    int channels = 4;
    int extras = 0;
    const std::uint8_t* white = nullptr;
    std::size_t n = 0;
    int whiteOnly = 0;
    std::uint32_t background = 0;
};

struct InkLevels {
    int c = 0, m = 0, y = 0, k = 0;
};

// The colour levels of one pixel with the extra inks folded into cyan,
// magenta and yellow (pixels of 6 or 8 channels only).
InkLevels FoldExtraInks(const PreviewTables& t, const std::uint8_t* pixel, int channels, int extras);

// One background channel x lightened by w (0..255).
inline int Lighten(int x, int w) { return x + w * (255 - x) / 255; }

void ConvertPreviewNoWhite(const PreviewTables& t, PreviewClass cls, const PreviewArgs& a);
void ConvertPreviewOverlay(const PreviewTables& t, PreviewClass cls, const PreviewArgs& a);
void ConvertPreviewUnder(const PreviewTables& t, PreviewClass cls, const PreviewArgs& a);
void ConvertPreviewUnderAlt(const PreviewTables& t, PreviewClass cls, const PreviewArgs& a);

}  // namespace ympreader
