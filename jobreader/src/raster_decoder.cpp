/*
 * Decodes one raster command's data bytes into a line buffer from a given index, as raw bytes,
 * PackBits or one zlib stream, and reports the line index after the last byte written. Each
 * decoder pulls its input through StreamBuffer and returns a parse error instead of writing past
 * the line; raw and zlib errors report the start index as the end.
 */
#include "raster_decoder.h"

#include <zlib.h>

#include <cstring>

namespace ympreader {
namespace {

DecodeResult DecodeRaw(StreamBuffer& in, std::uint64_t count, std::size_t first,
                       std::span<std::uint8_t> line) {
    // Tested in this order so that neither subtraction can wrap.
    if (first > line.size() || count > line.size() - first) return {kOverflowRaw, first};
    const std::size_t n = static_cast<std::size_t>(count);
    if (!in.ReadStreamBytes(line.subspan(first, n))) return {kIncompleteRaw, first};
    return {std::nullopt, first + n};
}

DecodeResult DecodePackBits(StreamBuffer& in, std::uint64_t count, std::size_t first,
                            std::span<std::uint8_t> line) {
    std::size_t pos = first;
    const std::size_t limit = line.size();
    std::uint64_t left = count;
    while (left > 0) {
        std::uint8_t c = 0;
        if (!in.ReadByte(c)) return {kIncompleteCompress, pos};
        // A control of 0x80 or more repeats the next byte 257 - c times and uses 2 of the count
        // (0xFE gives 3 copies, 0x80 gives 129); a lower one copies c + 1 literal bytes and uses c
        // + 2 of the count.
        if (c >= 0x80) {
            // A repeat control as the last byte ends the record.
            if (left < 2) break;
            std::uint8_t v = 0;
            if (!in.ReadByte(v)) return {kIncompleteRepeat, pos};
            const std::size_t repeat = 257u - c;
            if (pos > limit || repeat > limit - pos) return {kOverflowRepeat, pos};
            std::memset(line.data() + pos, v, repeat);
            pos += repeat;
            left -= 2;
        } else {
            const std::size_t literal = std::size_t{c} + 1;
            if (pos > limit || literal > limit - pos) return {kOverflowLiteral, pos};
            if (!in.ReadStreamBytes(line.subspan(pos, literal))) return {kIncompleteLiteral, pos};
            pos += literal;
            // Subtracting no more than is left keeps the unsigned count from wrapping when a
            // literal runs past it.
            left -= left < literal + 1 ? left : literal + 1;
        }
    }
    return {std::nullopt, pos};
}

// One zlib stream, inflated into the line. Bytes after the stream's end are
// passed over; a stream that makes more than the line holds overflows.
DecodeResult DecodeDeflate(StreamBuffer& in, std::uint64_t count, std::size_t first,
                           std::span<std::uint8_t> line) {
    if (first > line.size()) return {kOverflowLiteral, first};
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {kIncompleteCompress, first};
    z.next_out = line.data() + first;
    z.avail_out = static_cast<uInt>(line.size() - first);
    std::uint64_t left = count;
    std::uint8_t probe = 0;  // takes output past a full line, which then overflows
    bool full = false;
    std::optional<ParseError> error;
    for (;;) {
        // The first time the line fills, output moves to the one-byte probe; filling that too
        // means the stream holds more than the line.
        if (z.avail_out == 0) {
            if (full) {
                error = kOverflowLiteral;
                break;
            }
            full = true;
            z.next_out = &probe;
            z.avail_out = 1;
        }
        // Input is taken only after zlib has used all of the last piece, since that piece points
        // into the stream's block, which the next Take may refill.
        if (z.avail_in == 0) {
            const std::span<const std::uint8_t> piece =
                left == 0 ? std::span<const std::uint8_t>{}
                          : in.Take(left < kStreamBlockSize ? static_cast<std::size_t>(left)
                                                            : kStreamBlockSize);
            if (piece.empty()) {
                error = kIncompleteCompress;
                break;
            }
            left -= piece.size();
            z.next_in = const_cast<Bytef*>(piece.data());
            z.avail_in = static_cast<uInt>(piece.size());
        }
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            // Ending with the probe still empty means the stream filled the line exactly.
            if (full && z.avail_out == 0) error = kOverflowLiteral;
            break;
        }
        // Z_BUF_ERROR only means no progress with the buffers at hand; the next turn of the loop
        // supplies input or the probe.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            error = kIncompleteCompress;
            break;
        }
    }
    const std::size_t end = full ? line.size() : line.size() - z.avail_out;
    inflateEnd(&z);
    if (error) return {error, first};
    if (left > 0 && !in.Skip(left)) return {kIncompleteCompress, end};
    return {std::nullopt, end};
}

}  // namespace

DecodeResult DecodeRaster(StreamBuffer& in, std::uint64_t count, int mode, std::size_t first,
                          std::span<std::uint8_t> line) {
    switch (mode) {
    case 0: return DecodeRaw(in, count, first, line);
    case 1: return DecodePackBits(in, count, first, line);
    case 2: return DecodeDeflate(in, count, first, line);
    default:
        if (!in.Skip(count)) return {kIncompleteUnknown, first};
        return {std::nullopt, first};
    }
}

}  // namespace ympreader
