// Drawing pieces shared by the job patterns and the pictures.
#pragma once

#include "testprint/testprint_patterns.h"

namespace testprint::draw {

// Text centred on the column x .. x + w.
void CentredText(Image& image, int x, int w, int y, std::string_view text, int scale, Rgb colour);

// A firing block: vertical bars `bar` wide at `period`, in bands of `band`
// rows; every second band is moved right by `shift` pixels, so that 0 gives
// straight bars and a larger shift a rougher block.
void FiringBlock(Image& image, int x, int y, int w, int h, int bar, int period, int band, int shift,
                 Rgb colour);

// The row of nine numbered firing blocks, block n moved by shift(n).
template <typename Shift>
void FiringRow(Image& image, int x, int y, int blockW, int gap, int blockH, int labelScale, int bar,
               int period, int band, Shift shift, Rgb colour) {
    for (int n = 1; n <= 9; ++n) {
        const int left = x + (n - 1) * (blockW + gap);
        CentredText(image, left, blockW, y, std::to_string(n), labelScale, colour);
        FiringBlock(image, left, y + (kGlyphHeight + 3) * labelScale, blockW, blockH, bar, period, band,
                    shift(n), colour);
    }
}

// 120 x 200: the 21 bands +10 (top) ... -10 of a feeding pattern, the band
// of `smoothest` flat, the others lined by their distance from it; `mark`
// frames the flat one.
Image FeedBands(int smoothest, bool mark);

}  // namespace testprint::draw
