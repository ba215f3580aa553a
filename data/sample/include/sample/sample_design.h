// The sample design: a colour-and-white picture of any size, made one row at
// a time with integer arithmetic only, so that every machine makes the same
// pixels and a page can be produced band by band without being held whole.
//
// Content (all 8-bit RGB):
//   - pure white (255, 255, 255) round the design;
//   - the design, a rounded rectangle inset by 1/12 of the width and 1/16 of
//     the height: a sky (deep blue at the top to light cyan), a sun (a disc of
//     radius width/10, near-white at its centre to orange at its rim) and
//     hills (green to brown from left to right, darker downwards, with a wavy
//     top edge from a triangle wave);
//   - photo grain of -4..+4 levels per channel, from a hash of (x, y), over
//     the picture of sky, sun and hills;
//   - a swatch strip near the bottom: cyan, magenta, yellow, red, green, blue,
//     black, 50 % grey, the marker (254, 254, 254), then a grey ramp 0-255;
//   - strokes 1, 2, 4 and 8 pixels wide: pure white down across the hills and
//     black across the sky.
// The swatches and the strokes are exact: no grain is added to them.
#pragma once

#include <cstdint>

namespace qzsample {

class SampleDesign {
public:
    // The largest side accepted; larger sizes could overflow the 64-bit
    // intermediates of the disc and gradient arithmetic.
    static constexpr std::int32_t kMaxSide = 1 << 20;

    // width and height in 1..kMaxSide (checked by the caller: see Valid).
    SampleDesign(std::int32_t width, std::int32_t height);

    static bool Valid(std::int64_t width, std::int64_t height) {
        return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
    }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    // Row y (0 = top) as width x 3 bytes red, green, blue.
    void Row(std::int32_t y, std::uint8_t* rgb) const;

private:
    struct Rgb {
        int r, g, b;
    };
    bool InsideDesign(std::int64_t x, std::int64_t y) const;
    std::int64_t HillTop(std::int64_t x) const;
    Rgb Picture(std::int64_t x, std::int64_t y) const;
    bool Swatch(std::int64_t x, std::int64_t y, Rgb& c) const;
    bool Stroke(std::int64_t x, std::int64_t y, Rgb& c) const;

    std::int32_t width_, height_;
    // The design rectangle [left, right) x [top, bottom) and its corner radius.
    std::int64_t left_, right_, top_, bottom_, corner_;
    // Hills: the mean top line, the wave's amplitude and period.
    std::int64_t hillLine_, hillAmp_, hillPeriod_;
    // Sun: centre and radius.
    std::int64_t sunX_, sunY_, sunR_;
    // Swatch strip [stripLeft, stripRight) x [stripTop, stripBottom); the
    // patches fill its left half, the ramp its right half.
    std::int64_t stripLeft_, stripRight_, stripTop_, stripBottom_, rampLeft_;
};

}  // namespace qzsample
