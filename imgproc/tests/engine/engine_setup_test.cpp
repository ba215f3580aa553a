// Engine set-up and release on the kit's stand-ins: the order of the
// stages, the choke window, and the codes.
#include <gtest/gtest.h>

#include "engine/ym_engine.h"
#include "imgproc/rasterprep_codes.h"
#include "kit/record_presets.h"
#include "kit/stand_ins.h"
#include "lifecycle/plane_layout.h"
#include "stages/stage_table.h"

namespace rasterprep::testing {
namespace {

class EngineSetUpTest : public ::testing::Test {
protected:
    std::int32_t SetUp(YMEngine& engine, bool whiteOnly = false) {
        setUp.print = &records.print;
        setUp.job = &records.job;
        setUp.planes = PlaneCount(records.job.extraInk, records.print.white.whiteUsed);
        setUp.channels = ChannelCount(records.job.extraInk);
        setUp.bandWidth = 10;
        setUp.engineWidth = 10;
        setUp.planeLineBytes = 2;
        setUp.whiteOnly = whiteOnly;
        return engine.SetUp(setUp);
    }

    kit::StandIns stages;
    kit::Records records = kit::HostPreset();
    EngineSetUp setUp;
};

TEST_F(EngineSetUpTest, BuildsTheStagesInOrder) {
    kit::SetColourWhite(records);
    records.print.white.chokeX = 2;
    records.print.white.chokeY = 2;
    YMEngine engine;
    ASSERT_EQ(SetUp(engine), 0);
    EXPECT_EQ(stages.log(), (std::vector<std::string>{
                                "converter.make channels=4 whiteOnly=0",
                                "halftone.make type=6",
                                "lineSet lines=5 samples=10 planes=5 wide=1",
                                "lineSet lines=1 samples=2 planes=5 wide=0",
                                "lookup.make planes=5",
                                "choke.make samples=10",
                            }));
    ASSERT_NE(engine.WorkingLine(), nullptr);
    EXPECT_EQ(engine.WorkingLine()->samples, 10);
    ASSERT_NE(engine.OutputLine(), nullptr);
    EXPECT_EQ(engine.OutputLine()->size(), 1);
    EXPECT_EQ(engine.EngineWidth(), 10);
    EXPECT_NE(engine.Converter(), nullptr);
    EXPECT_NE(engine.Halftone(), nullptr);
    EXPECT_EQ(engine.drainCount(), -1);

    stages.ClearLog();
    EXPECT_EQ(engine.Release(), 0);
    EXPECT_EQ(stages.log(), (std::vector<std::string>{"halftone.Release", "converter.Release",
                                                      "lookup.Release"}));
    EXPECT_EQ(engine.Release(), -40);
}

// A raw line needs the halftone engine and the engine's lines: an engine
// never set up, or released, has none.
TEST_F(EngineSetUpTest, RawLineWithoutStagesIsMinus44) {
    std::int32_t code = 0;
    const auto encoder = Stages().planeEncoder(PlaneEncoderConfig{}, code);
    ASSERT_NE(encoder, nullptr);
    const std::uint8_t pixel[4] = {};
    YMEngine engine;
    EXPECT_EQ(engine.RawLine(pixel, 1, *encoder, 0), kErrRawNoEngine);
    ASSERT_EQ(SetUp(engine), 0);
    EXPECT_EQ(engine.Release(), 0);
    EXPECT_EQ(engine.RawLine(pixel, 1, *encoder, 0), kErrRawNoEngine);
    EXPECT_EQ(stages.Count("encoder[0].EncodeLine"), 0u);
}

TEST_F(EngineSetUpTest, WindowFollowsTheLargerVerticalRadius) {
    struct Case {
        std::int32_t white, chokeX, chokeY, antiblurX, antiblurY;
        std::int32_t window, readStart;
        bool impl;
    };
    const Case cases[] = {
        {0, 2, 2, 0, 0, 1, -1, false},        {1, 0, 0, 0, 0, 1, -1, false},
        {1, 3, 0, 0, 0, 1, -1, true},         {1, 2, 2, 0, 0, 5, -3, true},
        {1, 2, 2, 100, 100, 201, -101, true}, {1, 0, 1, 0, 3, 7, -4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.white << " " << c.chokeX << "/" << c.chokeY << " "
                                          << c.antiblurX << "/" << c.antiblurY);
        if (c.white != 0)
            kit::SetColourWhite(records);
        else
            kit::SetColourOnly(records);
        records.print.white.chokeX = c.chokeX;
        records.print.white.chokeY = c.chokeY;
        records.print.white.antiblurX = c.antiblurX;
        records.print.white.antiblurY = c.antiblurY;
        stages.ClearLog();
        YMEngine engine;
        ASSERT_EQ(SetUp(engine), 0);
        EXPECT_EQ(engine.windowSize(), c.window);
        EXPECT_EQ(engine.readIndex(), c.readStart);
        EXPECT_EQ(engine.writeIndex(), 0);
        EXPECT_EQ(stages.Count("choke.make"), c.impl ? 1u : 0u);
        EXPECT_EQ(engine.Release(), 0);
    }
}

TEST_F(EngineSetUpTest, FirstFailureEndsTheSetUp) {
    kit::SetColourWhite(records);
    records.print.white.chokeY = 1;
    struct Case {
        const char* failing;
        std::int32_t code;      // what the stand-in answers
        std::int32_t expected;  // what the set-up reports
        std::size_t calls;      // stage calls made, the failing one included
    };
    const Case cases[] = {
        {"converter.make", -61, -61, 1}, {"halftone.make", -141, -141, 2},
        {"lineSet lines=3", -1, -46, 3},  // the window
        {"lineSet lines=1", -1, -46, 4},  // the output line
        {"lookup.make", -501, -501, 5},  {"choke.make", -28, -28, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        kit::StandIns local;
        local.Fail(c.failing, c.code);
        YMEngine engine;
        EXPECT_EQ(SetUp(engine), c.expected);
        EXPECT_EQ(local.log().size(), c.calls);
        // What was made is freed; the release still answers.
        EXPECT_EQ(engine.Release(), 0);
    }
}

TEST_F(EngineSetUpTest, WindowThatCannotBeAllocatedGivesMinus46) {
    kit::SetColourWhite(records);
    records.print.white.chokeY = 1;
    stages.Throw("lineSet lines=3");
    YMEngine engine;
    EXPECT_EQ(SetUp(engine), -46);
}

TEST_F(EngineSetUpTest, MissingStageGivesMinus49) {
    stages.Edit([](StageTable& t) { t.halftone = nullptr; });
    YMEngine engine;
    EXPECT_EQ(SetUp(engine), kErrStageMissing);
}

TEST_F(EngineSetUpTest, ReleaseReportsTheHalftoneEngineThenTheConverter) {
    struct Case {
        std::int32_t halftone, converter, expected;
    };
    for (const Case c : {Case{-149, -902, -149}, Case{0, -902, -902}, Case{0, 0, 0}}) {
        kit::StandIns local;
        local.Fail("halftone.Release", c.halftone);
        local.Fail("converter.Release", c.converter);
        local.Fail("lookup.Release", -503);  // not part of the result
        YMEngine engine;
        ASSERT_EQ(SetUp(engine), 0);
        EXPECT_EQ(engine.Release(), c.expected);
    }
}

TEST_F(EngineSetUpTest, ConverterHearsOfWhiteOnlyPages) {
    kit::SetWhiteOnly(records);
    YMEngine engine;
    ASSERT_EQ(SetUp(engine, true), 0);
    EXPECT_EQ(stages.Log("converter.make"),
              (std::vector<std::string>{"converter.make channels=4 whiteOnly=1"}));
    EXPECT_EQ(engine.Release(), 0);
}

}  // namespace
}  // namespace rasterprep::testing
