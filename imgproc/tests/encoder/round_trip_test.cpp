// A page of colour, special inks and white through one encoder, read back
// the way the print-file reader reads it: every plane line given to the
// encoder comes back at its LF line.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "encoder/plane_types.h"
#include "encoder_harness.h"

namespace rasterprep::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sparse lines with blank ends, runs and noise; some planes empty.
void FillRandom(const LineRecord& line, std::int32_t channel, std::size_t bytes, std::mt19937& rng) {
    std::uint8_t* p = line.lines8[channel];
    if (rng() % 4 == 0) return;
    const std::size_t lead = rng() % (bytes / 2);
    const std::size_t trail = rng() % (bytes / 3);
    for (std::size_t i = lead; i + trail < bytes; ++i) {
        const std::uint32_t r = rng() % 10;
        p[i] = r < 4 ? 0 : r < 7 ? 0xFF : static_cast<std::uint8_t>(rng());
        if (rng() % 3 == 0 && i > lead) p[i] = p[i - 1];  // stretches that pack
    }
}

struct PageCase {
    std::int32_t halftoneType;
    std::int32_t compression;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << "halftone type " << c.halftoneType << ", compression " << c.compression;
}

class RoundTrip : public EncoderHarness, public ::testing::WithParamInterface<PageCase> {};

TEST_P(RoundTrip, EveryPlaneLineComesBackAtItsLine) {
    const auto [halftoneType, compression] = GetParam();
    constexpr std::int32_t kWidth = 300;
    constexpr std::int32_t kPlanes = 7, kChannels = 6, kLines = 60;
    // x mode 3 doubles every pixel across; 2-bit types double again.
    const std::int32_t lineBytes = (kWidth + 7) / 8 * 2 * (halftoneType == 5 ? 2 : 1);

    auto config = Config(kColourWhiteBlock, halftoneType, lineBytes);
    config.compression = compression;
    auto encoder = Make(config);
    auto set = Lines(kPlanes, kChannels, lineBytes, kLines);

    std::mt19937 rng(static_cast<std::uint32_t>(halftoneType * 10 + compression));
    for (std::int32_t l = 0; l < kLines; ++l) {
        const LineRecord& line = (*set)[l];
        if (l % 9 == 4) (*set)[l].blank = 1;
        for (std::int32_t c = 0; c < kPlanes; ++c) {
            FillRandom(line, c, static_cast<std::size_t>(ChannelBytes(c, kChannels, lineBytes, halftoneType)), rng);
        }
    }
    // Keep what the encoder is given; it may not alter it (no masks here).
    std::vector<std::vector<Bytes>> given(kLines, std::vector<Bytes>(kPlanes));
    for (std::int32_t l = 0; l < kLines; ++l) {
        for (std::int32_t c = 0; c < kPlanes; ++c) {
            const auto bytes = static_cast<std::size_t>(ChannelBytes(c, kChannels, lineBytes, halftoneType));
            given[l][c].assign((*set)[l].lines8[c], (*set)[l].lines8[c] + bytes);
        }
        ASSERT_EQ(encoder->EncodeLine((*set)[l], 0), 0);
    }

    const std::map<std::uint16_t, std::int32_t> channelOfCode = {
        {0x57, 0}, {0x58, 1}, {0x59, 2}, {0x5A, 3}, {0xAB, 4}, {0xAC, 5}, {0x63, 6}};
    std::vector<std::vector<Bytes>> decoded(kLines, std::vector<Bytes>(kPlanes));
    int mode = compression == 0 ? 0 : compression;  // as the graphics start left it
    std::int32_t current = -1;
    int packedLines = 0;
    for (const JobRecord& r : Records()) {
        if (r.code == 0x56) {
            current = Be16(r.payload.data());
            continue;
        }
        if (r.code == 0x0B) {
            mode = r.payload[0];
            continue;
        }
        ASSERT_TRUE(channelOfCode.count(r.code)) << std::hex << r.code;
        ASSERT_GE(current, 0);
        const std::int32_t c = channelOfCode.at(r.code);
        const std::int32_t planeType = c;  // colour types equal channels; white is type 6 at 6
        const auto bytes = given[current][c].size();
        ASSERT_TRUE(decoded[current][c].empty()) << "line " << current << " plane " << c << " twice";
        decoded[current][c] = DecodeRaster(r.payload, mode,
                                           DotsPerByte(planeType, halftoneType) == 4, bytes);
        packedLines += mode != 0;
    }
    for (std::int32_t l = 0; l < kLines; ++l) {
        for (std::int32_t c = 0; c < kPlanes; ++c) {
            const Bytes& want = given[l][c];
            const bool ink = (*set)[l].blank == 0 &&
                             std::any_of(want.begin(), want.end(), [](std::uint8_t v) { return v != 0; });
            if (ink) {
                EXPECT_EQ(decoded[l][c], want) << "line " << l << " plane " << c;
            } else {
                EXPECT_TRUE(decoded[l][c].empty()) << "line " << l << " plane " << c;
            }
        }
    }
    if (compression != 0) {
        EXPECT_GT(packedLines, 0);
    }
    EXPECT_EQ(Ym(encoder).lineNumber(), kLines);
}

INSTANTIATE_TEST_SUITE_P(Pages, RoundTrip,
                         ::testing::Values(PageCase{6, 0}, PageCase{6, 1}, PageCase{6, 2},
                                           PageCase{5, 0}, PageCase{5, 1}, PageCase{5, 2}),
                         [](const auto& info) {
                             return "Halftone" + std::to_string(info.param.halftoneType) +
                                    "Compression" + std::to_string(info.param.compression);
                         });

}  // namespace
}  // namespace rasterprep::testing
