/*
 * Wraps one zlib deflate stream that is set up once and reset before each line. Deflate finishes
 * the line with output space equal to the input length, so a line that does not shrink gives
 * nothing.
 */
#include "encoder/line_deflate.h"

#include <new>

namespace rasterprep {

namespace {

constexpr int kLevel = Z_DEFAULT_COMPRESSION;
constexpr int kMethod = Z_DEFLATED;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr int kStrategy = Z_DEFAULT_STRATEGY;

}  // namespace

LineDeflater::LineDeflater() {
    // Any failed set-up, not only lack of memory, is reported as std::bad_alloc.
    if (deflateInit2(&zs_, kLevel, kMethod, kWindowBits, kMemLevel, kStrategy) != Z_OK) {
        throw std::bad_alloc();
    }
}

LineDeflater::~LineDeflater() { deflateEnd(&zs_); }

std::optional<std::size_t> LineDeflater::Deflate(std::span<const std::uint8_t> in,
                                                 std::uint8_t* out) {
    if (deflateReset(&zs_) != Z_OK) return std::nullopt;
    // zlib's input pointer is not const, but deflate only reads through it.
    zs_.next_in = const_cast<Bytef*>(in.data());
    zs_.avail_in = static_cast<uInt>(in.size());
    zs_.next_out = out;
    zs_.avail_out = static_cast<uInt>(in.size());
    for (;;) {
        const int status = deflate(&zs_, Z_FINISH);
        // The compressed length is the space given minus the space left.
        if (status == Z_STREAM_END) return in.size() - zs_.avail_out;
        // Z_OK with space left means deflate needs another call; a zlib error or a full output
        // gives up.
        if (status != Z_OK || zs_.avail_out == 0) return std::nullopt;
    }
}

}  // namespace rasterprep
