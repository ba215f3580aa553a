// The transfer file: the grey mask of one page as sharp records. Numbers are
// big-endian; every record is padded with zeros to a multiple of 4 bytes.
//
//   header       "##" 0x0000, length 8 | width BE16 | resolution code |
//                platen index | 4 zeros                              16 bytes
//   per line with ink, in line order:
//     LF record  "##" 0x0056, length 8 | line BE16 | 6 zeros          16 bytes
//     mask       "##" 0x0057, length 4 + n | left BE16 | right BE16 | n data
//
// left and right count the 255 bytes cut at either end of the line; the data
// is the span between them, PackBits when n < span, else raw. Lines without
// records, and every pixel outside a span, are 255.
#pragma once

#include <cstddef>
#include <cstdint>

#include "joblang/joblang.h"

namespace rasterprep::transfer {

inline constexpr std::uint16_t kHeaderCode = 0x0000;
inline constexpr std::uint16_t kLineFeedCode = joblang::CodeOf(joblang::Command::kLineFeed);
// Names a mask line here; the same number is a raster command in a job.
inline constexpr std::uint16_t kMaskCode = 0x0057;

// Every record begins with "##" and its code: the bytes the reader checks.
inline constexpr std::size_t kMagicSize = 4;

inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kHeaderPayload = 8;
inline constexpr std::size_t kWidthOffset = 8;        // BE16
inline constexpr std::size_t kResolutionOffset = 10;  // low 8 bits of the code given at open
inline constexpr std::size_t kPlatenOffset = 11;      // low 8 bits of the index given at open
static_assert(joblang::kSharpHeaderSize + kHeaderPayload == kHeaderSize);

inline constexpr std::size_t kLineFeedSize = joblang::kLineFeedRecordSize;
inline constexpr std::size_t kLineOffset = joblang::kSharpHeaderSize + joblang::kLfLine;  // BE16
static_assert(kLineFeedSize == 16);

inline constexpr std::size_t kMaskHeadSize = 12;
inline constexpr std::size_t kMaskPrefix = 4;    // left and right, counted in the length
inline constexpr std::size_t kLeftOffset = 8;    // BE16
inline constexpr std::size_t kRightOffset = 10;  // BE16
static_assert(joblang::kSharpHeaderSize + kMaskPrefix == kMaskHeadSize);

// The mask record's length must fit 16 bits: 4 + at most this many bytes.
inline constexpr std::int32_t kMaxWidth = 0xFFFF - static_cast<std::int32_t>(kMaskPrefix);

// Mask bytes: 255 keeps a pixel's ink, 0 removes it.
inline constexpr std::uint8_t kKeep = 255;

// True when `bytes` begins with "##" and `code`.
constexpr bool StartsWith(const std::uint8_t* bytes, std::uint16_t code) {
    return bytes[0] == joblang::kSharp && bytes[1] == joblang::kSharp &&
           bytes[2] == static_cast<std::uint8_t>(code >> 8) &&
           bytes[3] == static_cast<std::uint8_t>(code);
}

}  // namespace rasterprep::transfer
