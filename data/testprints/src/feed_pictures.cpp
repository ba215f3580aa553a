// The platen-rolling examples: the 21 bands of a feeding pattern as one feed
// direction prints them, the band of the right feed value smooth.
#include <algorithm>
#include <cstdlib>

#include "drawing.h"

namespace testprint::draw {

namespace {

constexpr Rgb kGround = {255, 255, 255};
constexpr Rgb kLabel = {48, 48, 48};
constexpr Rgb kBand = {70, 70, 150};
constexpr Rgb kGap = {255, 255, 255};
constexpr Rgb kOverlap = {0, 0, 0};
constexpr Rgb kMark = {210, 40, 40};

constexpr int kTop = 5;
constexpr int kPitch = 9;       // one band and the blank below it
constexpr int kBandHeight = 7;  // printed in passes of three rows
constexpr int kLabelRight = 24;
constexpr int kBandLeft = 30;
constexpr int kBandWidth = 84;

// `from` moved t/255 of the way to `to`.
Rgb Towards(Rgb from, Rgb to, int t) {
    const auto mix = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(a + (static_cast<int>(b) - static_cast<int>(a)) * t / 255);
    };
    return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

}  // namespace

// 120 x 200. The band of value v is printed in passes three rows tall; its
// distance d = v - smoothest from the right value leaves a line on every
// pass boundary (rows 2 and 5 of the band): a light gap for a positive d
// (the platen moved too far), a dark overlap for a negative one, each step
// of d 28/255 of the way from the ink to white or black, at most 224/255.
// The band at `smoothest` is one flat tone.
Image FeedBands(int smoothest, bool mark) {
    Image image(120, 200, kGround);
    for (int row = 0; row < 21; ++row) {
        const int value = 10 - row;
        const int y = kTop + row * kPitch;
        const std::string label = SignedLabel(value);
        DrawText(image, kLabelRight - TextWidth(label, 1), y, label, 1, kLabel);
        image.Fill(kBandLeft, y, kBandWidth, kBandHeight, kBand);
        const int d = value - smoothest;
        if (d != 0) {
            const Rgb line = Towards(kBand, d > 0 ? kGap : kOverlap, std::min(28 * std::abs(d), 224));
            for (int boundary : {2, 5}) image.Fill(kBandLeft, y + boundary, kBandWidth, 1, line);
        }
        if (mark && d == 0) image.Frame(kBandLeft - 2, y - 2, kBandWidth + 4, kBandHeight + 4, 1, kMark);
    }
    return image;
}

}  // namespace testprint::draw
