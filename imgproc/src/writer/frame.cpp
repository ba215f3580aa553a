/*
 * Builds the fixed byte layouts of the job language: the eight-byte sharp header with a big-endian
 * code and payload length, the start and end escape commands that carry the job stamp, and the
 * start command's ink configuration byte. Each builder returns a value-initialised array, so any
 * byte not set explicitly is zero.
 */
#include "writer/frame.h"

#include <algorithm>

#include "writer/byte_order.h"

namespace rasterprep {

void PutSharpHeader(std::uint8_t* out, joblang::Command code, std::uint32_t payloadLength) {
    out[0] = joblang::kSharp;
    out[1] = joblang::kSharp;
    PutBe16(out + joblang::kSharpCodeOffset, joblang::CodeOf(code));
    PutBe32(out + joblang::kSharpLengthOffset, payloadLength);
}

std::array<std::uint8_t, joblang::kSharpHeaderSize> SharpHeader(joblang::Command code,
                                                                std::uint32_t payloadLength) {
    std::array<std::uint8_t, joblang::kSharpHeaderSize> header{};
    PutSharpHeader(header.data(), code, payloadLength);
    return header;
}

JobStamp MakeJobStamp(std::int64_t seconds) {
    JobStamp stamp{};
    // Going through uint64 keeps the low 32 bits of a negative time as two's complement; the stamp
    // holds those bits least significant byte first.
    PutLe32(stamp.data(), static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds)));
    return stamp;
}

std::uint8_t InkConfiguration(std::int32_t inkSelect, std::int32_t extraInk,
                              std::int32_t altStartFlags) {
    // The alternative form ignores inkSelect; an unknown extra ink kind gives 0x10.
    if (altStartFlags != 0) {
        switch (extraInk) {
        case 1: return 0x50;
        case 2: return 0x70;
        case 3: return 0x30;
        case 4: return 0x70;
        default: return 0x10;
        }
    }
    std::uint8_t base = joblang::kInkColour;
    switch (inkSelect) {
    case 1: base = joblang::kInkWhite; break;
    case 2: base = joblang::kInkColour | joblang::kInkWhite; break;
    // Selection 4 clears the plane bits; 0, 3 and any unlisted value keep colour.
    case 4: base = 0x00; break;
    default: break;
    }
    std::uint8_t extra = 0;
    switch (extraInk) {
    case 1: extra = 0x40; break;
    case 2: extra = 0x60; break;
    case 3: extra = 0x20; break;
    case 4: extra = 0x60; break;
    default: break;
    }
    // Example: inkSelect 2 with extraInk 3 gives 0x14 | 0x20 = 0x34.
    return static_cast<std::uint8_t>(base | extra);
}

std::array<std::uint8_t, joblang::kStartCommandSize> BuildStartCommand(
    const JobStamp& stamp, std::uint8_t inkConfiguration, std::uint8_t blockCount,
    std::uint8_t layerCount, std::uint8_t outputTarget) {
    std::array<std::uint8_t, joblang::kStartCommandSize> cmd{};
    std::copy(joblang::kEscapeIntroducer.begin(), joblang::kEscapeIntroducer.end(), cmd.begin());
    // The command byte follows the introducer directly, and the other fields sit at fixed offsets;
    // the gaps stay zero.
    cmd[joblang::kEscapeIntroducer.size()] = joblang::kStartCommandByte;
    cmd[joblang::kStartCodeOffset] = joblang::kStartCodePrint;
    cmd[joblang::kJobTypeOffset] = static_cast<std::uint8_t>(joblang::JobType::kPrint);
    std::copy(stamp.begin(), stamp.end(), cmd.begin() + joblang::kStartStampOffset);
    cmd[joblang::kInkConfigOffset] = inkConfiguration;
    cmd[joblang::kBlockCountOffset] = blockCount;
    cmd[joblang::kLayerCountOffset] = layerCount;
    cmd[joblang::kOutputTargetOffset] = outputTarget;
    return cmd;
}

std::array<std::uint8_t, joblang::kEndCommandSize> BuildEndCommand(const JobStamp& stamp,
                                                                   std::uint16_t trailerSize) {
    std::array<std::uint8_t, joblang::kEndCommandSize> cmd{};
    std::copy(joblang::kEscapeIntroducer.begin(), joblang::kEscapeIntroducer.end(), cmd.begin());
    cmd[joblang::kEscapeIntroducer.size()] = joblang::kEndCommandByte;
    std::copy(stamp.begin(), stamp.end(), cmd.begin() + joblang::kEndStampOffset);
    // The trailer size is stored big-endian, while the stamp stays little-endian.
    PutBe16(cmd.data() + joblang::kEndTrailerOffset, trailerSize);
    return cmd;
}

}  // namespace rasterprep
