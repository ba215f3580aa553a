#include "drawing.h"

#include <algorithm>

namespace testprint::draw {

void CentredText(Image& image, int x, int w, int y, std::string_view text, int scale, Rgb colour) {
    DrawText(image, x + (w - TextWidth(text, scale)) / 2, y, text, scale, colour);
}

void FiringBlock(Image& image, int x, int y, int w, int h, int bar, int period, int band, int shift,
                 Rgb colour) {
    for (int top = 0; top < h; top += band) {
        const int rows = top + band <= h ? band : h - top;
        const int moved = (top / band) % 2 == 1 ? shift : 0;
        for (int left = 0; left < w; left += period) {
            // Clipped to the block on both sides.
            const int from = std::max(left + moved, 0);
            const int to = std::min(left + moved + bar, w);
            if (from < to) image.Fill(x + from, y + top, to - from, rows, colour);
        }
    }
}

}  // namespace testprint::draw
