#include "generated_jobs.h"

#include <array>

#include "jobbuilder.h"

namespace ympreader::bench {
namespace {

using testing::Bytes;
using testing::JobBuilder;

// The colour records of a 4-channel job, then the extra channels of an
// 8-channel one (plane types 4 and 5, then the two fluid channels).
constexpr std::array<std::uint16_t, 8> kColourCodes = {0x57, 0x58, 0x59, 0x5A, 0xAB, 0xAC, 0x93, 0x94};
constexpr std::uint16_t kWhiteCode = 0x63;
constexpr std::uint8_t kDotModes = 1 | 1 << 2;  // colour and white dots of 2 bits

// Runs of 64 bytes whose value depends on the run, the line and the channel.
Bytes PatternLine(std::size_t bytes, int line, int channel) {
    Bytes data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        data[i] = static_cast<std::uint8_t>((i / 64) * 37 + static_cast<std::size_t>(line) * 3 +
                                            static_cast<std::size_t>(channel) * 51);
    }
    return data;
}

}  // namespace

std::vector<std::uint8_t> MakeJob(const GeneratedJob& job) {
    // One line of 2-bit dots at 1200 dpi across the platen: the reader's
    // line buffer.
    const std::size_t lineBytes = static_cast<std::size_t>((job.widthUnits + 7) / 8) * 4;
    const int lines = job.lines > 0 ? job.lines : job.heightUnits * 2;
    const int channels = (job.ink & 0x20) != 0 ? 8 : 4;

    JobBuilder b;
    b.Start(job.ink, static_cast<std::uint8_t>(job.blocks), static_cast<std::uint8_t>(job.blocks))
        .Platen(static_cast<std::uint16_t>(job.widthUnits), static_cast<std::uint16_t>(job.heightUnits))
        .Compress(1);
    const Bytes full = testing::PackBits(Bytes(lineBytes, 0xFF));
    for (int block = 0; block < job.blocks; ++block) {
        b.GraphicsStart({.colour = 1, .whiteMode = 1, .dotModes = kDotModes});
        for (int line = 0; line < lines; ++line) {
            if (!job.fullCoverage && line % 8 != 0) continue;
            b.LineFeed(static_cast<std::uint16_t>(line));
            for (int c = 0; c <= channels; ++c) {
                const std::uint16_t code = c < channels ? kColourCodes[static_cast<std::size_t>(c)] : kWhiteCode;
                if (job.fullCoverage) {
                    b.RasterEncoded(code, 0, full);
                } else {
                    b.RasterEncoded(code, 0, testing::PackBits(PatternLine(lineBytes, line, c)));
                }
            }
        }
        b.GraphicsEnd();
    }
    b.End();
    return b.Take();
}

}  // namespace ympreader::bench
