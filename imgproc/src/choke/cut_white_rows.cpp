#include "choke/cut_white_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace rasterprep {

CutWhiteRows::CutWhiteRows(std::int32_t width, std::int32_t maxRx, std::int32_t maxRy) {
    const std::int64_t rx = std::max(maxRx, 0);
    const std::int64_t ry = std::max(maxRy, 0);
    const std::int64_t w = std::max(width, 0);
    const std::int64_t left = std::max<std::int64_t>(rx, 1);
    const std::int64_t size = 2 * ry + 1;
    // Pixel 0 at `left`, the last pixel followed by rx margin bytes.
    const std::int64_t stride = (left + w + rx + 3) / 4 * 4;
    if (size > INT32_MAX || stride >= INT32_MAX || size * (stride + 1) > (std::int64_t{1} << 31)) {
        throw std::bad_alloc();
    }
    size_ = static_cast<std::int32_t>(size);
    stride_ = static_cast<std::int32_t>(stride);
    left_ = static_cast<std::int32_t>(left);

    const auto rows = static_cast<std::size_t>(size_);
    codes_.assign(rows * static_cast<std::size_t>(stride_), cut_code::kNoWhite);
    ring_.resize(rows);
    for (std::int32_t i = 0; i < size_; ++i) ring_[static_cast<std::size_t>(i)] = i;
    noWhite_.resize(rows * (static_cast<std::size_t>(stride_) + 1));
    colour_.assign(noWhite_.size(), 0);
    // Rows of zeros: every byte is a code 0.
    for (std::int32_t r = 0; r < size_; ++r) {
        std::int32_t* counts = noWhite_.data() + CountOffset(r);
        for (std::int32_t i = 0; i <= stride_; ++i) counts[i] = i;
    }
}

std::uint8_t* CutWhiteRows::Turn() {
    for (std::int32_t& row : ring_) row = row + 1 == size_ ? 0 : row + 1;
    std::uint8_t* codes = Codes(ring_.back());
    std::memset(codes, cut_code::kNoWhite, static_cast<std::size_t>(stride_));
    return codes;
}

void CutWhiteRows::CountNewest() {
    const std::int32_t row = ring_.back();
    const std::uint8_t* codes = Codes(row);
    std::int32_t* noWhite = noWhite_.data() + CountOffset(row);
    std::int32_t* colour = colour_.data() + CountOffset(row);
    std::int32_t zeros = 0;
    std::int32_t coloured = 0;
    noWhite[0] = 0;
    colour[0] = 0;
    for (std::int32_t i = 0; i < stride_; ++i) {
        zeros += codes[i] == cut_code::kNoWhite ? 1 : 0;
        coloured += (codes[i] & cut_code::kColourBit) != 0 ? 1 : 0;
        noWhite[i + 1] = zeros;
        colour[i + 1] = coloured;
    }
}

}  // namespace rasterprep
