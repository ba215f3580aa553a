// The BH13 engines (types 2, 3 and 5) behind the halftone engine: ranges run
// on their own threads give the bytes of a one-thread run, and BH13Switch
// writes two-bit codes on the colour ranges and one-bit dots on white.
#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bh13_kit.h"
#include "dataformats/dataformats.h"
#include "halftone/ym_halftone.h"
#include "halftone_kit.h"
#include "kit/test_machine.h"
#include "lines/line_set.h"

namespace rasterprep::bh13_test {
namespace {

constexpr std::int32_t kWidth = 123;
constexpr std::int32_t kBytes = (kWidth + 3) / 4;  // room for two-bit codes
constexpr std::int32_t kPlanes = 7;
constexpr std::int32_t kSplit = 4;
constexpr int kLines = 40;

using halftone_test::Range;
constexpr auto& kRanges = halftone_test::kLeadRanges;

// The two four-level tables of the reference set (the colour-only one and
// the one for jobs with a white block).
void WriteReferenceTables(const std::filesystem::path& dir) {
    const auto write = [&](const char* name, std::int32_t large, std::int32_t medium) {
        qzdata::BH13TableValues values;
        for (std::size_t s = 0; s < 6; ++s) values.slots[s] = {large, medium, 0, 1023, 682, 341, 0, 388};
        values.slots[6] = {0, 0, 0, 1023, 1023, 1023, 0, 388};
        values.shared = {128, 80, 3, 5};
        const qzdata::Bytes bytes = qzdata::BH13TableFileBytes(values);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("QZK8n_HR_CO.ymbh", 682, 341);
    write("QZK8n_HR_WCMYK.ymbh", 640, 320);
}

using halftone_test::EnginePtr;

EnginePtr OpenEngine(HalftoneType type, std::int32_t width, std::int32_t split) {
    return halftone_test::Open(halftone_test::EngineArgs{type, kPlanes, width, split, 0, 0});
}

// A page of kLines noisy input lines and as many output lines.
class Page : public halftone_test::BandPage {
public:
    Page()
        : BandPage(LineSetShape{kLines, kWidth, kPlanes, kPlanes, true}, kBytes,
                   [](std::int32_t width, std::int32_t seed) {
                       return Noise(width, static_cast<std::uint32_t>(seed));
                   }) {}
};

class BH13EngineThreadsTest : public ::testing::TestWithParam<HalftoneType> {
protected:
    void SetUp() override { WriteReferenceTables(machine_.driverDir()); }

    kit::TestMachine machine_;
};

TEST_P(BH13EngineThreadsTest, FourRangesOnFourThreadsMatchOneThread) {
    const EnginePtr solo = OpenEngine(GetParam(), kWidth, kSplit);
    ASSERT_TRUE(solo);
    Page soloPage;
    for (int i = 0; i < kLines; ++i) {
        for (const Range r : kRanges) ASSERT_EQ(soloPage.Halftone(solo.get(), i, r), 0);
    }

    const EnginePtr engine = OpenEngine(GetParam(), kWidth, kSplit);
    ASSERT_TRUE(engine);
    Page page;
    std::vector<std::thread> threads;
    std::vector<int> failures(std::size(kRanges), 0);
    for (std::size_t t = 0; t < std::size(kRanges); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) failures[t] += page.Halftone(engine.get(), i, kRanges[t]) != 0;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(std::size(kRanges), 0));
    EXPECT_EQ(page.Bytes(), soloPage.Bytes());
    // The noise page inks something on every plane.
    const auto bytes = page.Bytes();
    EXPECT_NE(std::count(bytes.begin(), bytes.end(), 0), static_cast<std::ptrdiff_t>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(ThreeTypes, BH13EngineThreadsTest,
                         ::testing::Values(From_BH13v2, From_BH13v4, BH13Switch),
                         [](const ::testing::TestParamInfo<HalftoneType>& info) {
                             switch (info.param) {
                                 case From_BH13v2: return std::string("BH13v2");
                                 case From_BH13v4: return std::string("BH13v4");
                                 default: return std::string("BH13Switch");
                             }
                         });

// One line of 16 dots on one channel through a BH13Switch engine equals the
// same line through a bare state of the engine's table with the four-level
// (two-bit codes, 4 bytes) or the two-level algorithm (one-bit dots, 2 bytes;
// the other two stay as they were).
TEST(BH13SwitchTest, RangesBeforeTheWhiteChannelsTakeTwoBitCodes) {
    kit::TestMachine machine;
    WriteReferenceTables(machine.driverDir());
    struct Case {
        std::int32_t split;
        int first;
        bool twoBits;
    };
    const Case cases[] = {
        {4, 0, true},  {4, 1, true},  {4, 2, true},  {4, 3, false},
        {4, 4, false}, {4, 6, false}, {0, 0, true},  {0, 3, true},
        {0, 4, true},  {0, 6, true},
    };
    const std::vector<std::uint16_t> levels = Noise(16, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "splitChannel " << c.split << ", first " << c.first);
        std::vector<std::uint8_t> bare[2];
        for (const Dots dots : {Dots::Two, Dots::Four}) {
            const StatePtr state(CreateBH13v4State(0, nullptr, 0, 0, 16, c.split));
            ASSERT_TRUE(state);
            Lines lines(kPlanes, 16, 4);
            lines.FillOut(0);
            lines.Set(c.first, levels);
            RunLine(state.get(), dots, lines, 16, c.first, c.first);
            bare[dots == Dots::Four ? 1 : 0] = lines.Out(c.first);
        }
        ASSERT_NE(bare[0], bare[1]);
        EXPECT_EQ(bare[0][2], 0);
        EXPECT_EQ(bare[0][3], 0);

        const EnginePtr engine = OpenEngine(BH13Switch, 16, c.split);
        ASSERT_TRUE(engine);
        LineSet in(LineSetShape{1, 16, kPlanes, kPlanes, true});
        LineSet out(LineSetShape{1, 4, kPlanes, kPlanes, false});
        std::copy(levels.begin(), levels.end(), in[0].lines16[c.first]);
        ASSERT_EQ(YMHalftoneLine(engine.get(), &in[0], &out[0], c.first, c.first), 0);
        const std::vector<std::uint8_t> written(out[0].lines8[c.first], out[0].lines8[c.first] + 4);
        EXPECT_EQ(written, bare[c.twoBits ? 1 : 0]);
    }
}

}  // namespace
}  // namespace rasterprep::bh13_test
