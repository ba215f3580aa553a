// PNG reduced by a whole factor: the rows of one block row are summed into
// per-column totals, then written as their rounded means.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "pngwrite/rgb_png.h"
#include "sample/writers.h"

namespace qzsample {
namespace {

struct Reduction {
    const SampleDesign* design;
    std::int32_t scale;
    std::int32_t outWidth, outHeight;
    std::vector<std::uint8_t>* row;   // one design row
    std::vector<std::uint32_t>* sum;  // per output column and channel
};

// Output row oy into `out`: the mean of design rows
// [oy * scale, min(h, (oy + 1) * scale)).
void ReduceRow(const Reduction& r, std::int32_t oy, std::uint8_t* out) {
    const std::int32_t w = r.design->width(), h = r.design->height();
    std::fill(r.sum->begin(), r.sum->end(), 0u);
    const std::int32_t y0 = oy * r.scale;
    const std::int32_t y1 = std::min(h, y0 + r.scale);
    for (std::int32_t y = y0; y < y1; ++y) {
        r.design->Row(y, r.row->data());
        for (std::int32_t x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) (*r.sum)[(x / r.scale) * 3 + c] += (*r.row)[x * 3 + c];
        }
    }
    for (std::int32_t ox = 0; ox < r.outWidth; ++ox) {
        const std::int32_t cols = std::min(w, (ox + 1) * r.scale) - ox * r.scale;
        const std::uint32_t count = static_cast<std::uint32_t>(cols) * static_cast<std::uint32_t>(y1 - y0);
        for (int c = 0; c < 3; ++c) {
            out[ox * 3 + c] = static_cast<std::uint8_t>(((*r.sum)[ox * 3 + c] + count / 2) / count);
        }
    }
}

}  // namespace

std::string WritePng(const SampleDesign& design, std::int32_t scale, std::FILE* out) {
    if (scale < 1) return "scale must be at least 1";
    const std::int32_t ow = (design.width() + scale - 1) / scale;
    const std::int32_t oh = (design.height() + scale - 1) / scale;
    // A block of scale x scale pixels of 255 must fit the 32-bit sums.
    if (static_cast<std::uint64_t>(scale) * static_cast<std::uint64_t>(scale) * 255u > 0xFFFFFFFFu) {
        return "scale too large";
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(design.width()) * 3);
    std::vector<std::uint32_t> sum(static_cast<std::size_t>(ow) * 3);
    const Reduction r{&design, scale, ow, oh, &row, &sum};

    const std::string error = pngwrite::WriteRgbPng(
        out, static_cast<std::uint32_t>(ow), static_cast<std::uint32_t>(oh),
        [&r](std::uint32_t oy, std::uint8_t* out) { ReduceRow(r, static_cast<std::int32_t>(oy), out); });
    if (!error.empty()) return error;
    if (std::fflush(out) != 0 || std::ferror(out)) return std::string("write failed: ") + std::strerror(errno);
    return {};
}

}  // namespace qzsample
