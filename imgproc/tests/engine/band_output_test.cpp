// Output of a band: slots, lead-in and blank slots, and the finishing-fluid
// cadence.
#include <algorithm>

#include "engine/engine_fixture.h"

namespace rasterprep::testing {
namespace {

// (slot, choked page line) of every fluid call, the slot counted by the
// calls of encoder 0 that came before it.
std::vector<std::pair<std::int32_t, std::int32_t>> FluidSlots(const EncoderTrace& trace) {
    std::vector<std::pair<std::int32_t, std::int32_t>> slots;
    std::int32_t slot = 0;
    for (const EncoderCall& call : trace.calls) {
        if (call.fluid)
            slots.emplace_back(slot, call.pageLine);
        else if (call.encoder == 0)
            ++slot;
    }
    return slots;
}

TEST_F(EngineTest, BandHasOneSlotPerRasterLine) {
    struct Case {
        std::int32_t yMode, h, slots;
    };
    for (const Case c :
         {Case{0, 4, 4}, Case{4, 4, 6}, Case{4, 5, 7}, Case{3, 4, 8}, Case{1, 3, 6}}) {
        SCOPED_TRACE(::testing::Message() << "yMode " << c.yMode << ", " << c.h << " lines");
        records.print.resolution.yMode = c.yMode;
        trace.calls.clear();
        ASSERT_EQ(Build(8, 2), 0);
        ASSERT_EQ(Band(0, c.h), 0);
        EXPECT_EQ(encoders[0]->lineNumber, c.slots);
        EXPECT_EQ(encoders[1]->lineNumber, c.slots);
        // Slot k carries the halftoned record k.
        std::vector<std::int32_t> expected;
        for (std::int32_t k = 0; k < c.slots; ++k)
            expected.push_back(PageLineOf8((*halftoned)[k], 0));
        EXPECT_EQ(trace.Lines(0), expected);
        EXPECT_EQ(trace.Lines(1), expected);
    }
}

TEST_F(EngineTest, LeadInSlotsReachNoEncoderAndBlankSlotsOnlyCount) {
    kit::SetColourWhite(records);
    SetRadius(2);
    records.print.resolution.yMode = 3;
    ASSERT_EQ(Build(8, 2), 0);
    ASSERT_EQ(Band(0, 4), 0);
    // Two lead-in lines are four lead-in slots: only lines 0 and 1 go out.
    EXPECT_EQ(encoders[0]->lineNumber, 4);
    EXPECT_EQ(encoders[1]->lineNumber, 4);
    EXPECT_EQ(trace.Lines(0), (std::vector<std::int32_t>{0, 0, 1, 1}));

    trace.calls.clear();
    ASSERT_EQ(Band(4, 3, true), 0);
    // Lines 2 and 3 come out; the three blank lines of this band are
    // still in the window but the first of them has reached the output.
    EXPECT_EQ(trace.Lines(0), (std::vector<std::int32_t>{2, 2, 3, 3}));
    EXPECT_EQ(encoders[0]->lineNumber, 10);
    std::int32_t blank = 0;
    for (const EncoderCall& call : trace.calls) blank += call.blank ? 1 : 0;
    EXPECT_EQ(blank, 4);  // 2 slots x 2 encoders
}

TEST_F(EngineTest, FluidCadenceFollowsTheLineResolution) {
    struct Case {
        const char* name;
        std::int32_t yMode;
        bool fine;  // 600-dpi fluid: white and an amount above 2
        std::vector<std::pair<std::int32_t, std::int32_t>> slots;
    };
    const Case cases[] = {
        {"1200 dpi, 300-dpi fluid", 3, false, {{0, 0}, {4, 2}}},
        {"1200 dpi, 600-dpi fluid", 3, true, {{0, 0}, {2, 1}, {4, 2}, {6, 3}}},
        {"900 dpi, 600-dpi fluid", 4, true, {{0, 0}, {1, 0}, {3, 2}, {4, 2}}},
        {"900 dpi, 300-dpi fluid", 4, false, {{0, 0}, {3, 2}}},
        {"600 dpi, 600-dpi fluid", 0, true, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"600 dpi, 300-dpi fluid", 0, false, {{0, 0}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fine)
            kit::SetColourWhite(records);
        else
            kit::SetColourOnly(records);
        kit::SetFluid(records, c.fine ? 3 : 2);
        records.print.resolution.yMode = c.yMode;
        trace.calls.clear();
        ASSERT_EQ(Build(8, 2), 0);
        ASSERT_EQ(Band(0, 4), 0);
        EXPECT_EQ(FluidSlots(trace), c.slots);
        // The fluid block gets no output line; it counts only its own lines.
        EXPECT_TRUE(trace.Lines(1).empty());
        EXPECT_EQ(encoders[1]->lineNumber, static_cast<std::int32_t>(c.slots.size()));
    }
}

// A page cut into bands of any height gives the encoders the calls of the
// page in one band, drain included: the raster lines of each line, the fluid
// slots and the fluid lines. At 900 dpi with 600-dpi fluid the first slot of
// a band that starts on an odd line takes its fluid from the line before.
TEST_F(EngineTest, BandHeightsGiveTheCallsOfTheWholePage) {
    constexpr std::int32_t kLines = 15;
    kit::SetColourWhite(records);
    SetRadius(2);
    for (const std::int32_t yMode : {4, 3, 0}) {
        for (const std::int32_t amount : {3, 2}) {
            SCOPED_TRACE(::testing::Message() << "yMode " << yMode << ", fluid amount " << amount);
            records.print.resolution.yMode = yMode;
            kit::SetFluid(records, amount);
            const auto runPage = [this](std::int32_t bandHeight) {
                trace.calls.clear();
                EXPECT_EQ(Build(kLines, 2), 0);
                for (std::int32_t top = 0; top < kLines; top += bandHeight) {
                    EXPECT_EQ(Band(top, std::min(bandHeight, kLines - top)), 0);
                }
                EXPECT_EQ(Drain(), 0);
                return trace.calls;
            };
            const std::vector<EncoderCall> wholePage = runPage(kLines);
            ASSERT_FALSE(FluidSlots(trace).empty());
            for (const std::int32_t bandHeight : {1, 2, 3, 4, 5, 7}) {
                SCOPED_TRACE(::testing::Message() << "bands of " << bandHeight);
                EXPECT_TRUE(runPage(bandHeight) == wholePage);
            }
        }
    }
}

TEST_F(EngineTest, MissingOrFailingEncoderStopsTheBand) {
    ASSERT_EQ(Build(8, 2), 0);
    encoders[1]->failCode = -410;
    EXPECT_EQ(Band(0, 4), -410);
    EXPECT_EQ(encoders[0]->lineNumber, 1);  // the failing line stops the band

    encoderList[1] = nullptr;
    EXPECT_EQ(Band(4, 2), -241);
}

}  // namespace
}  // namespace rasterprep::testing
