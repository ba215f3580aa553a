// Helpers of the transfer tests: grey rows, and the records of a written
// transfer file taken apart.
#pragma once

#include <cstdint>
#include <vector>

#include "imgproc/rasterprep.h"

namespace rasterprep::testing {

// RGB rows (3 bytes a pixel, no padding) whose grey is `grey`: (v, v, v).
inline std::vector<std::uint8_t> GreyRows(const std::vector<std::vector<std::uint8_t>>& grey) {
    std::vector<std::uint8_t> rows;
    for (const auto& line : grey) {
        for (std::uint8_t v : line) rows.insert(rows.end(), {v, v, v});
    }
    return rows;
}

inline BITMAPINFOHEADER BandHeader(std::int32_t width, std::int32_t height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    return h;
}

// One LF and mask record pair of a transfer file.
struct MaskLine {
    std::uint32_t line = 0;
    std::uint32_t length = 0;  // the mask record's length field
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const MaskLine&) const = default;
};

inline std::uint32_t Be(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// The records after the 16-byte header, checked for their codes and their
// padding; an empty list when `file` holds anything else.
inline std::vector<MaskLine> MaskLines(const std::vector<std::uint8_t>& file) {
    std::vector<MaskLine> lines;
    std::size_t at = 16;
    while (at < file.size()) {
        if (at + 28 > file.size() || Be(file, at, 4) != 0x23230056 || Be(file, at + 4, 4) != 8 ||
            Be(file, at + 16, 4) != 0x23230057) {
            return {};
        }
        MaskLine m;
        m.line = Be(file, at + 8, 2);
        m.length = Be(file, at + 20, 4);
        m.left = Be(file, at + 24, 2);
        m.right = Be(file, at + 26, 2);
        const std::size_t n = m.length - 4;
        at += 28;
        if (at + n > file.size()) return {};
        m.data.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += (n + 3) / 4 * 4;
        lines.push_back(m);
    }
    return at == file.size() ? lines : std::vector<MaskLine>{};
}

}  // namespace rasterprep::testing
