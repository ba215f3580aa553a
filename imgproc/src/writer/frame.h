// Framing of the job language: the sharp command header, whole fixed-size
// records, the start and end commands and the ink configuration byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "joblang/joblang.h"

namespace rasterprep {

using JobStamp = std::array<std::uint8_t, 4>;  // seconds since 1970, least significant first

// Writes "##", the code and the payload length to out[0..7].
void PutSharpHeader(std::uint8_t* out, joblang::Command code, std::uint32_t payloadLength);
std::array<std::uint8_t, joblang::kSharpHeaderSize> SharpHeader(joblang::Command code,
                                                                std::uint32_t payloadLength);

// A whole record: the header followed by a fixed-size payload.
template <std::size_t P>
std::array<std::uint8_t, joblang::kSharpHeaderSize + P> Framed(
    joblang::Command code, const std::array<std::uint8_t, P>& payload) {
    std::array<std::uint8_t, joblang::kSharpHeaderSize + P> record{};
    PutSharpHeader(record.data(), code, static_cast<std::uint32_t>(P));
    for (std::size_t i = 0; i < P; ++i) record[joblang::kSharpHeaderSize + i] = payload[i];
    return record;
}

// The low 32 bits of a time in seconds, least significant byte first.
JobStamp MakeJobStamp(std::int64_t seconds);

// Ink configuration byte of the start command. Normal form: the ink selection
// gives the planes (1 white 0x04, 2 both 0x14, 4 none 0x00, else colour
// 0x10), the extra ink kind adds its bits. Alternative form: by the extra ink
// kind alone.
std::uint8_t InkConfiguration(std::int32_t inkSelect, std::int32_t extraInk,
                              std::int32_t altStartFlags);

std::array<std::uint8_t, joblang::kStartCommandSize> BuildStartCommand(
    const JobStamp& stamp, std::uint8_t inkConfiguration, std::uint8_t blockCount,
    std::uint8_t layerCount, std::uint8_t outputTarget);

std::array<std::uint8_t, joblang::kEndCommandSize> BuildEndCommand(const JobStamp& stamp,
                                                                   std::uint16_t trailerSize);

}  // namespace rasterprep
