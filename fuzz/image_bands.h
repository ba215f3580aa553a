// What the host image readers' targets share: the input as an open file,
// and an opened image read band by band, its rows checked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hostcommon/image_reader.h"

namespace fuzzing {

// The bytes as a read-only stream, which the reader closes; null for none.
inline std::FILE* MemoryFile(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return nullptr;
    return ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

// Bands of a few lines up to the first failure, and no further than this
// many lines, so that an input of a few kilobytes stays cheap whatever
// height it claims. An opened image is within the readers' bounds; `alpha`
// says what every pixel's alpha must be (-1: any).
inline void ReadEveryBand(const hostcommon::OpenedImage& image, int alpha) {
    constexpr std::int32_t kBand = 7;
    constexpr std::int32_t kMaxLines = 4096;
    if (!image.reader) {
        if (image.error.empty()) std::abort();
        return;
    }
    const std::int32_t width = image.reader->width();
    const std::int32_t height = image.reader->height();
    if (width < 1 || static_cast<std::uint32_t>(width) > hostcommon::kMaxImageWidth || height < 1 ||
        static_cast<std::uint32_t>(height) > hostcommon::kMaxImageHeight) {
        std::abort();
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * kBand * 4);
    for (std::int32_t top = 0; top < height && top < kMaxLines; top += kBand) {
        const std::int32_t lines = std::min(kBand, height - top);
        if (!image.reader->ReadRows(rgba.data(), lines).empty()) return;
        if (alpha < 0) continue;
        for (std::size_t i = 3; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(lines) * 4; i += 4) {
            if (rgba[i] != alpha) std::abort();
        }
    }
}

}  // namespace fuzzing
