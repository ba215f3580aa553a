// PackBits run-length encoding of one raster line, as the printer and the
// transfer file read it: a header byte n of 0-127 is followed by n + 1
// literal bytes, a header of -127 to -1 by one byte repeated 1 - n times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace rasterprep {

// Encodes `in` into `out` and returns the packed length, or nothing when the
// packed form would not fit: the encoder gives up once its output reaches
// in.size() bytes, and never writes more than in.size() + 1 bytes, so `out`
// must hold at least that many.
//
// The choices below decide which lines are sent compressed, so they are part
// of the job format and must not be "improved":
//   - three equal bytes start a repeat; a repeat longer than 127 goes out in
//     records of 127 (header 0x82), its rest r as one record with header
//     1 - r, so a rest of one byte becomes a one-byte literal (header 0);
//   - literal runs hold up to 128 bytes while scanning; the last one or two
//     bytes, which the scan never reaches, join the open literal run unless
//     that would make it longer than 127 bytes.
std::optional<std::size_t> PackBits(std::span<const std::uint8_t> in, std::uint8_t* out);

// Room PackBits needs for an input of `inBytes`.
constexpr std::size_t PackBitsRoom(std::size_t inBytes) { return inBytes + 1; }

}  // namespace rasterprep
