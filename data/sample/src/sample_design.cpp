// The sample design, pixel by pixel. Every quantity is an integer; gradients
// are a + (b - a) * t / span with truncating division, so the pixels are the
// same on every machine and compiler.
#include "sample/sample_design.h"

#include <algorithm>

namespace qzsample {
namespace {

// Colours of the picture.
constexpr int kSkyTop[3] = {10, 30, 120};        // deep blue
constexpr int kSkyBottom[3] = {170, 235, 255};   // light cyan
constexpr int kSunCentre[3] = {255, 250, 225};   // near-white
constexpr int kSunRim[3] = {250, 130, 20};       // orange
constexpr int kHillLeft[3] = {40, 150, 50};      // green
constexpr int kHillRight[3] = {130, 85, 35};     // brown
// Hills darken from 256/256 at their top edge to 80/256 at the bottom.
constexpr std::int64_t kShadeTop = 256, kShadeBottom = 80;

// The swatch patches, left to right.
constexpr int kPatches[][3] = {
    {0, 255, 255}, {255, 0, 255}, {255, 255, 0},  // C, M, Y
    {255, 0, 0},   {0, 255, 0},   {0, 0, 255},    // R, G, B
    {0, 0, 0},     {128, 128, 128},               // K, 50 % grey
    {254, 254, 254},                              // the marker
};
constexpr std::int64_t kPatchCount = sizeof kPatches / sizeof kPatches[0];
// Stroke widths in pixels, one stroke each.
constexpr std::int64_t kStrokeWidths[] = {1, 2, 4, 8};
constexpr std::int64_t kStrokeCount = 4;

int Lerp(int a, int b, std::int64_t t, std::int64_t span) {
    return a + static_cast<int>((b - a) * t / std::max<std::int64_t>(span, 1));
}

// floor(sqrt(v)), bit by bit.
std::uint64_t ISqrt(std::uint64_t v) {
    std::uint64_t root = 0;
    std::uint64_t bit = std::uint64_t{1} << 62;
    while (bit > v) bit >>= 2;
    while (bit != 0) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// A well-mixed 32-bit hash of the pixel position (multiply-xorshift rounds).
std::uint32_t Hash(std::int64_t x, std::int64_t y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u + static_cast<std::uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

SampleDesign::SampleDesign(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
    const std::int64_t w = width, h = height;
    left_ = w / 12;
    right_ = w - w / 12;
    top_ = h / 16;
    bottom_ = h - h / 16;
    const std::int64_t iw = right_ - left_, ih = bottom_ - top_;
    corner_ = std::min(iw, ih) / 8;

    hillLine_ = top_ + ih * 5 / 8;
    hillAmp_ = std::max<std::int64_t>(1, ih / 16);
    hillPeriod_ = std::max<std::int64_t>(4, iw / 3);

    sunX_ = left_ + iw * 3 / 4;
    sunY_ = top_ + ih / 4;
    sunR_ = std::max<std::int64_t>(1, w / 10);

    // The strip keeps clear of the rounded corners.
    const std::int64_t side = std::max(corner_, iw / 16);
    stripLeft_ = left_ + side;
    stripRight_ = std::max(stripLeft_, right_ - side);
    stripBottom_ = bottom_ - std::max<std::int64_t>(1, ih / 24);
    stripTop_ = stripBottom_ - std::max<std::int64_t>(1, ih / 14);
    rampLeft_ = stripLeft_ + (stripRight_ - stripLeft_) / 2;
}

bool SampleDesign::InsideDesign(std::int64_t x, std::int64_t y) const {
    if (x < left_ || x >= right_ || y < top_ || y >= bottom_) return false;
    // Distance to the nearest point of the rectangle shrunk by the corner
    // radius; inside when it is at most the radius.
    const std::int64_t cx = std::clamp(x, left_ + corner_, std::max(left_ + corner_, right_ - 1 - corner_));
    const std::int64_t cy = std::clamp(y, top_ + corner_, std::max(top_ + corner_, bottom_ - 1 - corner_));
    const std::int64_t dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= corner_ * corner_;
}

// A triangle wave: +amp at the start of each period, -amp half way.
std::int64_t SampleDesign::HillTop(std::int64_t x) const {
    const std::int64_t p = (x - left_) % hillPeriod_;
    const std::int64_t half = hillPeriod_ / 2;
    const std::int64_t t = p < half ? p : hillPeriod_ - p;  // 0..half
    return hillLine_ + hillAmp_ - 2 * hillAmp_ * t / half;
}

SampleDesign::Rgb SampleDesign::Picture(std::int64_t x, std::int64_t y) const {
    int c[3];
    const std::int64_t hillTop = HillTop(x);
    if (y >= hillTop) {
        const std::int64_t shade =
            kShadeTop - (kShadeTop - kShadeBottom) * (y - hillTop) / std::max<std::int64_t>(1, bottom_ - hillTop);
        for (int i = 0; i < 3; ++i) {
            c[i] = static_cast<int>(Lerp(kHillLeft[i], kHillRight[i], x - left_, right_ - 1 - left_) * shade / 256);
        }
    } else {
        const std::int64_t dx = x - sunX_, dy = y - sunY_;
        const std::uint64_t d2 = static_cast<std::uint64_t>(dx * dx + dy * dy);
        if (d2 <= static_cast<std::uint64_t>(sunR_ * sunR_)) {
            const auto d = static_cast<std::int64_t>(ISqrt(d2));
            for (int i = 0; i < 3; ++i) c[i] = Lerp(kSunCentre[i], kSunRim[i], d, sunR_);
        } else {
            for (int i = 0; i < 3; ++i) c[i] = Lerp(kSkyTop[i], kSkyBottom[i], y - top_, bottom_ - 1 - top_);
        }
    }
    // Grain: one byte of the hash per channel, mapped to -4..+4.
    const std::uint32_t h = Hash(x, y);
    for (int i = 0; i < 3; ++i) c[i] += static_cast<int>((h >> (8 * i)) & 0xFF) % 9 - 4;
    return {c[0], c[1], c[2]};
}

bool SampleDesign::Swatch(std::int64_t x, std::int64_t y, Rgb& c) const {
    if (y < stripTop_ || y >= stripBottom_ || x < stripLeft_ || x >= stripRight_) return false;
    if (x < rampLeft_) {
        const std::int64_t i = (x - stripLeft_) * kPatchCount / (rampLeft_ - stripLeft_);
        c = {kPatches[i][0], kPatches[i][1], kPatches[i][2]};
    } else {
        const int v = Lerp(0, 255, x - rampLeft_, stripRight_ - 1 - rampLeft_);
        c = {v, v, v};
    }
    return true;
}

bool SampleDesign::Stroke(std::int64_t x, std::int64_t y, Rgb& c) const {
    const std::int64_t iw = right_ - left_;
    // Black, across the sky: rows spread over the band above every hill top,
    // from 1/16 to 1/2 of the design's width (clear of the sun).
    const std::int64_t skyBand = hillLine_ - hillAmp_ - top_;
    if (x >= left_ + iw / 16 && x < left_ + iw / 2) {
        for (std::int64_t k = 0; k < kStrokeCount; ++k) {
            const std::int64_t y0 = top_ + skyBand * (k + 1) / (kStrokeCount + 1);
            if (y >= y0 && y < y0 + kStrokeWidths[k]) {
                c = {0, 0, 0};
                return true;
            }
        }
    }
    // Pure white, down across the hills: from below every hill top to just
    // above the swatch strip.
    if (y > hillLine_ + hillAmp_ && y < stripTop_ - 1) {
        for (std::int64_t k = 0; k < kStrokeCount; ++k) {
            const std::int64_t x0 = left_ + iw * (2 * k + 1) / (2 * kStrokeCount + 1);
            if (x >= x0 && x < x0 + kStrokeWidths[k]) {
                c = {255, 255, 255};
                return true;
            }
        }
    }
    return false;
}

void SampleDesign::Row(std::int32_t y, std::uint8_t* rgb) const {
    for (std::int64_t x = 0; x < width_; ++x, rgb += 3) {
        Rgb c{255, 255, 255};
        if (InsideDesign(x, y) && !Swatch(x, y, c) && !Stroke(x, y, c)) c = Picture(x, y);
        rgb[0] = Clamp(c.r);
        rgb[1] = Clamp(c.g);
        rgb[2] = Clamp(c.b);
    }
}

}  // namespace qzsample
