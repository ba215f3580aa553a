/*
 * Decides for each line whether it goes packed or raw. The constructor sizes one shared buffer and
 * makes a deflater only for modes other than raw and PackBits; Compress fills that buffer and
 * returns a view of it, or nothing for raw.
 */
#include "encoder/line_compressor.h"

#include "encoder/packbits.h"

namespace rasterprep {

namespace {

constexpr std::int32_t kRaw = 0;
constexpr std::int32_t kPackBits = 1;

}  // namespace

LineCompressor::LineCompressor(std::int32_t compression, std::int32_t limit, std::size_t lineBytes)
    : compression_(compression), limit_(limit), packBuffer_(PackBitsRoom(lineBytes)) {
    if (compression_ != kRaw && compression_ != kPackBits) {
        deflater_ = std::make_unique<LineDeflater>();
    }
}

std::optional<std::span<const std::uint8_t>> LineCompressor::Compress(
    std::span<const std::uint8_t> data) {
    // Lines longer than the room made at construction always go raw.
    if (compression_ == kRaw || data.size() + 1 > packBuffer_.size()) return std::nullopt;
    std::optional<std::size_t> packed;
    if (compression_ == kPackBits) {
        packed = PackBits(data, packBuffer_.data());
        const auto length = static_cast<std::int64_t>(data.size());
        // With 64-bit math: 100 bytes at limit 80 give a bound of 80, so 78 packed bytes (79) pass
        // and 79 (80) fail.
        if (packed && static_cast<std::int64_t>(*packed) + 1 >= length * limit_ / 100) {
            packed.reset();
        }
    } else {
        packed = deflater_->Deflate(data, packBuffer_.data());
    }
    if (!packed) return std::nullopt;
    return std::span<const std::uint8_t>(packBuffer_.data(), *packed);
}

}  // namespace rasterprep
