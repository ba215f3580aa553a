// Colour separation: the four slices and their threads, blank bands, the
// grey of white-only pages, and failures.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/engine_fixture.h"

namespace rasterprep::testing {
namespace {

std::int32_t SliceOf(const std::string& line) { return line[std::strlen("convert s=")] - '0'; }

TEST_F(EngineTest, SlicesTakeQuartersOfTheBand) {
    struct Case {
        std::int32_t h;
        std::array<std::int32_t, 4> perSlice;
    };
    const Case cases[] = {{1, {0, 0, 0, 1}}, {2, {0, 1, 0, 1}}, {3, {0, 1, 1, 1}},
                          {4, {1, 1, 1, 1}}, {5, {1, 1, 1, 2}}, {8, {2, 2, 2, 2}}};
    ThreadLog threads;
    options.observer = &threads;
    ASSERT_EQ(Build(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        stages.log.Clear();
        threads.events.clear();
        rows = BandRows(0, c.h, kWidth);
        ASSERT_EQ(
            engine->SeparateBand(BandInput{rows.data(), nullptr, nullptr}, 0, c.h, *separated, 0),
            0);

        std::array<std::int32_t, 4> perSlice{};
        std::map<std::int32_t, std::int32_t> sliceOfLine;
        for (const std::string& line : stages.log.Lines("convert")) {
            const std::int32_t slice = SliceOf(line);
            ++perSlice[static_cast<std::size_t>(slice)];
            sliceOfLine[std::stoi(line.substr(line.find("L=") + 2))] = slice;
        }
        EXPECT_EQ(perSlice, c.perSlice);
        // Slices hold consecutive lines in slice order.
        EXPECT_TRUE(std::is_sorted(sliceOfLine.begin(), sliceOfLine.end(),
                                   [](auto a, auto b) { return a.second < b.second; }));
        // Slice 0 runs on the calling thread, the others never do.
        for (const std::string& line : stages.log.OnCaller("convert")) EXPECT_EQ(SliceOf(line), 0);
        for (const std::string& line : stages.log.OffCaller("convert")) EXPECT_NE(SliceOf(line), 0);
        EXPECT_EQ(threads.events,
                  (std::vector<std::string>{"start 3", "start 2", "start 1", "caller 0", "join 1",
                                            "join 2", "join 3"}));
    }
}

TEST_F(EngineTest, EachLineIsRegisteredUnderItsSliceBeforeItIsConverted) {
    ASSERT_EQ(Build(), 0);
    rows = BandRows(0, 8, kWidth);
    ASSERT_EQ(engine->SeparateBand(BandInput{rows.data(), nullptr, nullptr}, 0, 8, *separated, 0),
              0);
    const std::vector<std::string> log = stages.log.Lines();
    for (std::int32_t line = 0; line < 8; ++line) {
        const std::string slice = std::to_string(line / 2);
        const std::string registered = "register s=" + slice + " L=" + std::to_string(line);
        const std::string converted = "convert s=" + slice + " L=" + std::to_string(line);
        const auto r = std::find(log.begin(), log.end(), registered);
        const auto c = std::find(log.begin(), log.end(), converted);
        ASSERT_NE(r, log.end()) << registered;
        ASSERT_NE(c, log.end()) << converted;
        EXPECT_LT(r, c);
        EXPECT_EQ((*separated)[line].blank, 0);
        EXPECT_EQ(PageLineOf16((*separated)[line]), line);
    }
}

TEST_F(EngineTest, BlankBandMarksEveryRecordAndConvertsNothing) {
    ASSERT_EQ(Build(6), 0);
    ASSERT_EQ(engine->SeparateBand(BandInput{}, 0, 4, *separated, 0), 0);
    for (std::int32_t i = 0; i < separated->size(); ++i) EXPECT_EQ((*separated)[i].blank, 1);
    EXPECT_TRUE(stages.log.Lines().empty());

    // The next band with rows clears the flags of its own lines.
    ASSERT_EQ(Band(4, 3), 0);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ((*separated)[i].blank, 0);
}

TEST_F(EngineTest, WhiteOnlyPagesSeparateTheGreyWithoutTouchingTheRows) {
    kit::SetWhiteOnly(records);
    ASSERT_EQ(Build(), 0);

    struct Case {
        std::array<std::uint8_t, 3> rgb;
        std::uint8_t grey;
    };
    const Case cases[] = {{{255, 0, 0}, 76},     {{0, 255, 0}, 153},     {{0, 0, 255}, 25},
                          {{200, 100, 50}, 125}, {{255, 255, 255}, 255}, {{0, 0, 0}, 0}};
    constexpr std::int32_t kLines = 5;

    // The rows in memory that cannot be written.
    const std::size_t bytes = static_cast<std::size_t>(kLines) * kWidth * 3;
    void* page = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    auto* rgb = static_cast<std::uint8_t*>(page);
    for (std::size_t p = 0; p < bytes / 3; ++p) {
        std::memcpy(rgb + 3 * p, cases[p % std::size(cases)].rgb.data(), 3);
    }
    const std::vector<std::uint8_t> before(rgb, rgb + bytes);
    ASSERT_EQ(mprotect(page, bytes, PROT_READ), 0);

    EXPECT_EQ(engine->SeparateBand(BandInput{rgb, nullptr, nullptr}, 0, kLines, *separated, 0), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), rgb));
    // The converter saw the grey: plane 0 holds R and G, plane 1 holds B.
    for (std::int32_t line = 0; line < kLines; ++line) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const std::uint8_t grey =
                cases[static_cast<std::size_t>(line * kWidth + x) % std::size(cases)].grey;
            const LineRecord& r = (*separated)[line];
            EXPECT_EQ(r.lines16[0][x], grey << 8 | grey);
            EXPECT_EQ(r.lines16[1][x] >> 8, grey);
        }
    }
    // The transparent colour was given the line before it turned grey.
    EXPECT_EQ(stages.log.Lines("register s=0"), (std::vector<std::string>{"register s=0 L=255"}));
    munmap(page, bytes);
}

TEST_F(EngineTest, LinesComeFromTheirRowsMaskAndSpecialPlane) {
    records.job.extraInk = 1;
    ASSERT_EQ(Build(), 0);
    rows = BandRows(0, 4, kWidth);
    std::vector<std::uint8_t> mask(4 * kWidth), special(4 * 2 * kWidth);
    for (std::int32_t i = 0; i < 4; ++i) {
        mask[static_cast<std::size_t>(i * kWidth)] = static_cast<std::uint8_t>(10 + i);
        special[static_cast<std::size_t>(i * 2 * kWidth)] = static_cast<std::uint8_t>(20 + i);
    }
    ASSERT_EQ(engine->SeparateBand(BandInput{rows.data(), mask.data(), special.data()}, 0, 4,
                                   *separated, 0),
              0);
    std::vector<std::string> inputs = stages.log.Lines("inputs");
    std::sort(inputs.begin(), inputs.end());
    EXPECT_EQ(inputs, (std::vector<std::string>{"inputs L=0 m=10 sp=20", "inputs L=1 m=11 sp=21",
                                                "inputs L=2 m=12 sp=22", "inputs L=3 m=13 sp=23"}));
}

TEST_F(EngineTest, FirstFailingSliceInSliceOrderFailsTheBand) {
    ASSERT_EQ(Build(), 0);
    stages.fail.slice = 2;
    stages.fail.sliceCode = -123;
    EXPECT_EQ(Band(0, 8), -123);
    // The other slices still ran.
    EXPECT_EQ(stages.log.Lines("convert s=1").size(), 2u);
    EXPECT_EQ(stages.log.Lines("convert s=3").size(), 2u);
    // Slice 2 stopped at its first line.
    EXPECT_EQ(stages.log.Lines("convert s=2"), (std::vector<std::string>{"convert s=2 L=4"}));
}

TEST_F(EngineTest, SliceWithoutConverterGivesMinus69) {
    // An engine whose set-up stopped at its converter.
    ScopedStages noConverter([] {
        StageTable t;
        t.colourConverter = [](const ColourConverterConfig&, std::int32_t& error) {
            error = -61;
            return std::unique_ptr<ColourConverter>();
        };
        return t;
    }());
    EXPECT_EQ(Build(), -61);
    EXPECT_EQ(Band(0, 4), -69);
    // A blank band needs no converter.
    EXPECT_EQ(engine->SeparateBand(BandInput{}, 0, 4, *separated, 0), 0);
}

TEST_F(EngineTest, StagesOfAReleasedEngineGiveMinus41AndMinus52) {
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(engine->Release(), 0);
    rows = BandRows(0, 2, kWidth);
    EXPECT_EQ(engine->SeparateBand(BandInput{rows.data(), nullptr, nullptr}, 0, 2, *separated, 0),
              -41);
    EXPECT_EQ(engine->CutWhiteBand(*separated, *choked, 2), -41);
    EXPECT_EQ(engine->MakeBlockData(*choked, *halftoned, 2, records.print.resolution), -41);
    EXPECT_EQ(engine->OutputBand(Output(), *halftoned, *choked, 2, 2, 0), -41);
    EXPECT_EQ(engine->DrainChoke(Output(), 0), -52);
    EXPECT_EQ(engine->Release(), -40);
}

TEST_F(EngineTest, ThreadThatCannotStartGivesMinus47) {
    ThreadLog threads;
    threads.refuse = 2;
    options.observer = &threads;
    ASSERT_EQ(Build(), 0);
    rows = BandRows(0, 8, kWidth);
    EXPECT_EQ(engine->SeparateBand(BandInput{rows.data(), nullptr, nullptr}, 0, 8, *separated, 0),
              -47);
    // Slice 3 was started and joined; slice 1 never started, slice 0 never ran.
    EXPECT_EQ(threads.events, (std::vector<std::string>{"start 3", "start 2", "join 3"}));
    EXPECT_TRUE(stages.log.Lines("convert s=0").empty());
    EXPECT_TRUE(stages.log.Lines("convert s=1").empty());
}

}  // namespace
}  // namespace rasterprep::testing
