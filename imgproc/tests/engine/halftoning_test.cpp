// Halftoning and line ordering: raster lines per band line, one thread per
// plane pair, and which failure the band reports.
#include <algorithm>
#include <set>

#include "engine/engine_fixture.h"

namespace rasterprep::testing {
namespace {

// The distinct plane ranges of the halftone calls, as "first-last".
std::set<std::string> Ranges(const std::vector<std::string>& calls) {
    // Each call reads like "ht 0-1 L=3". The text between the first and second space is the range,
    // so this one gives "0-1". The set keeps each range once, however many lines it halftoned.
    std::set<std::string> ranges;
    for (const std::string& call : calls) {
        const auto from = call.find(' ') + 1;
        ranges.insert(call.substr(from, call.find(' ', from) - from));
    }
    return ranges;
}

// Each case sets the vertical line mode and checks which page line each halftoned record carries.
// With yMode 0, each of the 5 lines gives one record. With yMode 4, odd lines give two, so 5 lines
// give 7 records. With yModes 3 and 2, every line gives two records.
TEST_F(EngineTest, RasterLinesFollowTheLineResolution) {
    struct Case {
        std::int32_t yMode, h;
        std::vector<std::int32_t> lines;  // page line of each halftoned record
    };
    const Case cases[] = {
        {0, 5, {0, 1, 2, 3, 4}},    {4, 5, {0, 1, 1, 2, 3, 3, 4}}, {4, 4, {0, 1, 1, 2, 3, 3}},
        {3, 3, {0, 0, 1, 1, 2, 2}}, {2, 2, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "yMode " << c.yMode << ", " << c.h << " lines");
        records.print.resolution.yMode = c.yMode;
        ASSERT_EQ(Build(), 0);
        stages.log.Clear();
        ASSERT_EQ(Band(0, c.h), 0);
        std::vector<std::int32_t> lines;
        for (std::size_t k = 0; k < c.lines.size(); ++k) {
            lines.push_back(PageLineOf8((*halftoned)[static_cast<std::int32_t>(k)], 0));
            // The second call on a line continues the range's state.
            EXPECT_EQ(std::size_t{(*halftoned)[static_cast<std::int32_t>(k)].lines8[0][1]}, k + 1);
        }
        EXPECT_EQ(lines, c.lines);
        // Both colour ranges halftone every record once, so each range's log has as many entries
        // as there are records.
        EXPECT_EQ(stages.log.Lines("ht 0-1").size(), c.lines.size());
        EXPECT_EQ(stages.log.Lines("ht 2-3").size(), c.lines.size());
    }
}

// Each case checks which ranges run on worker threads and which on the caller. Workers start in
// piece order and are joined in reverse, and the single white plane runs on the caller between the
// two. extraInk 3 on a colour-only page still gives only the two colour workers.
TEST_F(EngineTest, OneWorkerPerPlanePairAndWhiteOnTheCaller) {
    struct Case {
        std::int32_t inkSelect, extraInk;
        std::set<std::string> workers, caller;
        std::vector<std::string> threads;
    };
    const Case cases[] = {
        {0, 0, {"0-1", "2-3"}, {}, {"start 0", "start 1", "join 1", "join 0"}},
        {2, 0, {"0-1", "2-3"}, {"4-4"}, {"start 0", "start 1", "caller 3", "join 1", "join 0"}},
        {1, 0, {}, {"4-4"}, {"caller 3"}},
        {2,
         1,
         {"0-1", "2-3", "4-5"},
         {"6-6"},
         {"start 0", "start 1", "start 2", "caller 3", "join 2", "join 1", "join 0"}},
        {0, 3, {"0-1", "2-3"}, {}, {"start 0", "start 1", "join 1", "join 0"}},
    };
    ThreadLog threads;
    options.observer = &threads;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "inkSelect " << c.inkSelect << ", extraInk " << c.extraInk);
        if (c.inkSelect == 0) kit::SetColourOnly(records);
        if (c.inkSelect == 1) kit::SetWhiteOnly(records);
        if (c.inkSelect == 2) kit::SetColourWhite(records);
        records.job.extraInk = c.extraInk;
        ASSERT_EQ(Build(), 0);
        // Separating and choking by hand, then clearing both logs, leaves only MakeBlockData's
        // calls to compare.
        ASSERT_EQ(engine->SeparateBand(BandInput{(rows = BandRows(0, 4, kWidth)).data()}, 0, 4,
                                       *separated, 0),
                  0);
        ASSERT_EQ(engine->CutWhiteBand(*separated, *choked, 4), 0);
        stages.log.Clear();
        threads.events.clear();
        ASSERT_EQ(engine->MakeBlockData(*choked, *halftoned, 4, records.print.resolution), 0);
        EXPECT_EQ(Ranges(stages.log.OffCaller("ht")), c.workers);
        EXPECT_EQ(Ranges(stages.log.OnCaller("ht")), c.caller);
        EXPECT_EQ(threads.events, c.threads);
        // Every range wrote its planes of every record.
        for (std::int32_t k = 0; k < 4; ++k) {
            // The last plane of record k carries page line k, which shows the last range reached
            // all four records.
            EXPECT_EQ(PageLineOf8((*halftoned)[k], (*halftoned)[k].planes - 1), k);
        }
    }
}

// Each code is placed at the first plane of its range, and index 6 is the white range here. With
// (2,3) and (4,5) both failing, the lower range wins with -30. With (0,1) and white failing,
// white's -32 wins despite its higher plane.
TEST_F(EngineTest, HalftoningReportsTheWhitePassFirstThenPlaneOrder) {
    struct Case {
        const char* name;
        std::array<std::int32_t, 8> codes;  // by first plane
        std::int32_t expected;
    };
    std::array<std::int32_t, 8> both{}, whiteToo{}, specialOnly{};
    both[2] = -30;      // planes 2-3
    both[4] = -31;      // planes 4-5
    whiteToo[0] = -33;  // planes 0-1
    whiteToo[6] = -32;  // white
    specialOnly[4] = -31;
    const Case cases[] = {{"(2,3) and (4,5)", both, -30},
                          {"(0,1) and white", whiteToo, -32},
                          {"(4,5)", specialOnly, -31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::SetColourWhite(records);
        records.job.extraInk = 1;
        ASSERT_EQ(Build(), 0);
        stages.fail.rangeCode = c.codes;
        stages.log.Clear();
        EXPECT_EQ(Band(0, 4), c.expected);
        // A failing range stops at its first line; the others go on.
        for (const char* range : {"ht 0-1", "ht 2-3", "ht 4-5", "ht 6-6"}) {
            // range[3] is the digit after "ht ", the range's first plane; this works only for
            // single-digit planes.
            const std::int32_t first = range[3] - '0';
            EXPECT_EQ(stages.log.Lines(range).size(),
                      c.codes[static_cast<std::size_t>(first)] < 0 ? 1u : 4u)
                << range;
        }
        // Nothing reached the encoders.
        EXPECT_TRUE(trace.calls.empty());
        stages.fail.rangeCode = {};
    }
}

// refuse = 1 makes the second worker's start fail. Only the started worker is joined, the white
// piece never runs on the caller, and range 0-1 still halftones all four lines.
TEST_F(EngineTest, HalftoningThreadThatCannotStartGivesMinus47) {
    kit::SetColourWhite(records);
    ThreadLog threads;
    options.observer = &threads;
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(engine->SeparateBand(BandInput{(rows = BandRows(0, 4, kWidth)).data()}, 0, 4,
                                   *separated, 0),
              0);
    ASSERT_EQ(engine->CutWhiteBand(*separated, *choked, 4), 0);
    threads.events.clear();
    threads.refuse = 1;
    stages.log.Clear();
    EXPECT_EQ(engine->MakeBlockData(*choked, *halftoned, 4, records.print.resolution), -47);
    EXPECT_EQ(threads.events, (std::vector<std::string>{"start 0", "start 1", "join 0"}));
    EXPECT_TRUE(stages.log.OnCaller("ht").empty());
    EXPECT_EQ(stages.log.Lines("ht 0-1").size(), 4u);
}

}  // namespace
}  // namespace rasterprep::testing
