// The page-end drain: raster lines per held line, halftoning on the calling
// thread, the fluid rhythm and the codes.
#include "engine/engine_fixture.h"

namespace rasterprep::testing {
namespace {

TEST_F(EngineTest, DrainWritesRasterLinesByTheLineResolution) {
    struct Case {
        std::int32_t yMode;
        std::vector<std::int32_t> lines;
    };
    const Case cases[] = {
        {0, {4, 5, 6, 7}},
        {3, {4, 4, 5, 5, 6, 6, 7, 7}},
        {4, {4, 5, 5, 6, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yMode);
        kit::SetColourWhite(records);
        SetRadius(4);
        records.print.resolution.yMode = c.yMode;
        ASSERT_EQ(Build(), 0);
        ASSERT_EQ(Band(0, 8), 0);
        trace.calls.clear();
        ASSERT_EQ(Drain(), 0);
        EXPECT_EQ(trace.Lines(0), c.lines);
    }
}

TEST_F(EngineTest, DrainHalftonesEveryRangeOnTheCallingThread) {
    kit::SetColourWhite(records);
    records.job.extraInk = 1;
    SetRadius(1);
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Band(0, 3), 0);
    stages.log.Clear();
    trace.calls.clear();
    ASSERT_EQ(Drain(), 0);
    EXPECT_EQ(stages.log.OnCaller("split"),
              (std::vector<std::string>{"split 0-1 L=2", "split 2-3 L=2", "split 4-5 L=2",
                                        "split 6-6 L=2"}));
    EXPECT_TRUE(stages.log.OffCaller("").empty());
    EXPECT_EQ(stages.log.Lines("push"), (std::vector<std::string>{"push blank"}));
    EXPECT_EQ(stages.log.Lines("cut"), (std::vector<std::string>{"cut L=2"}));
    // The drained line is the full line: every plane of the output line.
    ASSERT_EQ(trace.calls.size(), 1u);
    const LineRecord& out = (*engine->OutputLine())[0];
    for (std::int32_t p = 0; p < out.planes; ++p) EXPECT_EQ(PageLineOf8(out, p), 2) << p;
}

TEST_F(EngineTest, DrainSendsTheFluidPlaneOnItsRhythm) {
    struct Case {
        const char* name;
        bool fine;
        std::int32_t yMode;
        std::vector<std::int32_t> fluid;  // held page line of every fluid call
    };
    const Case cases[] = {
        {"1200 dpi, 300-dpi fluid", false, 3, {6}},    // raster lines 0 of 0-3
        {"1200 dpi, 600-dpi fluid", true, 3, {6, 7}},  // raster lines 0 and 2
        {"900 dpi, 600-dpi fluid", true, 4, {6, 7}},   // raster lines 0 and 1 of 0-2
        {"600 dpi, 300-dpi fluid", false, 0, {6}},     // raster line 0 of 0-1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::SetColourWhite(records);
        kit::SetFluid(records, c.fine ? 3 : 1);
        SetRadius(2);
        records.print.resolution.yMode = c.yMode;
        ASSERT_EQ(Build(8, 2), 0);
        ASSERT_EQ(Band(0, 8), 0);
        trace.calls.clear();
        ASSERT_EQ(Drain(), 0);
        EXPECT_EQ(trace.Lines(1, true), c.fluid);
        EXPECT_TRUE(trace.Lines(1).empty());
        EXPECT_FALSE(trace.Lines(0).empty());
    }
}

TEST_F(EngineTest, WithoutBandLinesTheFluidBlockIsWrittenAsTheOthers) {
    kit::SetColourWhite(records);
    kit::SetFluid(records, 3);
    SetRadius(1);
    ASSERT_EQ(Build(8, 2), 0);
    ASSERT_EQ(Band(0, 2), 0);
    trace.calls.clear();
    ASSERT_EQ(engine->DrainChoke(PageOutput{encoderList, nullptr}, 0), 0);
    EXPECT_EQ(trace.Lines(0), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(trace.Lines(1), (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(trace.Lines(1, true).empty());
}

TEST_F(EngineTest, DrainStopsAtTheFirstFailure) {
    kit::SetColourWhite(records);
    SetRadius(3);
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Band(0, 6), 0);
    trace.calls.clear();
    encoders[0]->failCode = -440;
    EXPECT_EQ(Drain(), -440);
    // The first held line was halftoned, and its failure ended the drain.
    EXPECT_EQ(stages.log.Lines("split 0-1").size(), 1u);
}

TEST_F(EngineTest, DrainWithoutItsLineMachineryGivesMinus53) {
    // The set-up stopped at the halftone engine: the window size is known,
    // the window itself was never made.
    kit::SetColourWhite(records);
    SetRadius(2);
    stages.fail.halftoneMake = -141;
    EXPECT_EQ(Build(), -141);
    EXPECT_EQ(engine->windowSize(), 5);
    EXPECT_EQ(Drain(), -53);

    // Without a vertical radius there is nothing to drain.
    SetRadius(0);
    EXPECT_EQ(Build(), -141);
    EXPECT_EQ(Drain(), 0);
}

}  // namespace
}  // namespace rasterprep::testing
