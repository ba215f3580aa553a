// Bands: the pipeline order, blank bands, buffer growth, failures, and the
// RGBA forms.
#include "kit/test_files.h"
#include "page_fixture.h"

namespace rasterprep::testing {
namespace {

// Stage names the transfer test filters the log by, so its comparison sees only the six pipeline
// steps and no lineSet or encoder entries.
const std::initializer_list<std::string_view> kPipeline = {
    "transfer.ReadMask", "preview.Accumulate", "engine.SeparateBand", "engine.CutWhiteBand",
    "engine.MakeBlockData", "engine.OutputBand"};

TEST_F(PageTest, BandRunsThePipelineInOrder) {
    const YMHandle handle = OpenPage();
    // Clearing after OpenPage leaves only this band's calls in the log, which the exact
    // comparisons below depend on.
    stages.ClearLog();
    // An 8-line band at row 40. The trailing 1 shows up as alt=1 in OutputBand and EncodeLine. The
    // first band makes three line sets: two of 8 lines by 100 samples (the band width), and one of
    // 16 lines by 26 samples. The 16 is 8 lines times slotFactor 2 at y mode 0, and MakeBlockData
    // reports it as set=16.
    EXPECT_EQ(Band(handle, 40, 8, false, 1), 0);
    EXPECT_EQ(stages.Log(""),
              (std::vector<std::string>{
                  "lineSet lines=8 samples=100 planes=4 wide=1",
                  "lineSet lines=8 samples=100 planes=4 wide=1",
                  "lineSet lines=16 samples=26 planes=4 wide=0",
                  "preview.Accumulate top=40 lines=8 rgb=128.128.128 mask=null special=null",
                  "engine.SeparateBand top=40 lines=8 rgb=128.128.128 mask=null special=null set=8 whiteCurve=0",
                  "engine.CutWhiteBand lines=8 set=8",
                  "engine.MakeBlockData lines=8 set=16 yMode=0",
                  "engine.OutputBand lines=8 slotFactor=2 alt=1 encoders=1",
                  "encoder[0].EncodeLine blank=0 alt=1"}));
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(PageTest, RasterLinesPerTwoBandLinesFollowTheLineResolution) {
    struct Case {
        std::int32_t yMode, slotFactor;
    };
    // Each line resolution gives its own slotFactor: y mode 0 gives 2, y mode 4 gives 3 and y mode
    // 3 gives 4.
    for (const Case c : {Case{0, 2}, Case{4, 3}, Case{3, 4}}) {
        SCOPED_TRACE(c.yMode);
        stages.ClearLog();
        // The y mode is set before OpenPage because the page works on the copy of the records it
        // takes when it opens.
        records.print.resolution.yMode = c.yMode;
        const YMHandle handle = OpenPage();
        EXPECT_EQ(Band(handle, 0, 4), 0);
        EXPECT_EQ(stages.Log("engine.OutputBand"),
                  std::vector<std::string>{"engine.OutputBand lines=4 slotFactor=" +
                                           std::to_string(c.slotFactor) + " alt=0 encoders=1"});
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

TEST_F(PageTest, BlankBandReachesThePipelineButNotThePreview) {
    const YMHandle handle = OpenPage();
    stages.ClearLog();
    // A blank band carries no colour: SeparateBand gets rgb=null and the band is still output, but
    // the preview is skipped.
    EXPECT_EQ(Band(handle, 0, 8, true), 0);
    EXPECT_EQ(stages.Count("preview.Accumulate"), 0u);
    EXPECT_EQ(stages.Log("engine.SeparateBand"),
              std::vector<std::string>{
                  "engine.SeparateBand top=0 lines=8 rgb=null mask=null special=null set=8 whiteCurve=0"});
    EXPECT_EQ(stages.Count("engine.OutputBand"), 1u);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(PageTest, BandBuffersGrowOnlyForATallerBand) {
    const YMHandle handle = OpenPage();
    stages.ClearLog();
    // The first, 64-line band makes all three line sets. The 32-line band then fits inside them
    // and makes none.
    EXPECT_EQ(Band(handle, 0, 64), 0);
    EXPECT_EQ(stages.Count("lineSet"), 3u);
    EXPECT_EQ(Band(handle, 64, 32), 0);
    EXPECT_EQ(stages.Count("lineSet"), 3u);
    // The shorter band runs on the buffers made for 64 lines.
    EXPECT_EQ(stages.Log("engine.SeparateBand")[1],
              "engine.SeparateBand top=64 lines=32 rgb=128.128.128 mask=null special=null set=64 whiteCurve=0");
    // 96 lines exceed the 64 held, so all three sets are made again. The last one is 96 ×
    // slotFactor 2 = 192 lines.
    EXPECT_EQ(Band(handle, 96, 96), 0);
    EXPECT_EQ(stages.Count("lineSet"), 6u);
    EXPECT_EQ(stages.Log("lineSet").back(), "lineSet lines=192 samples=26 planes=4 wide=0");
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(PageTest, FailedBandMarksThePageButLaterBandsStillRun) {
    // CutWhiteBand fails on the first band, so MakeBlockData is never reached. The second band
    // returns 0, so the injected failure hit only once, and its OutputBand is the only one.
    stages.Fail("engine.CutWhiteBand", -228);
    const YMHandle handle = OpenPage();
    EXPECT_EQ(Band(handle, 0, 8), -228);
    EXPECT_EQ(stages.Count("engine.MakeBlockData"), 0u);
    EXPECT_EQ(Band(handle, 8, 8), 0);
    EXPECT_EQ(stages.Count("engine.OutputBand"), 1u);
    stages.ClearLog();
    // Once a band has failed, YMEndPage calls no stage and close writes no end command. The spool
    // keeps only the header, the graphics start and the one good band's line data.
    EXPECT_EQ(YMEndPage(handle, 0), 0);
    EXPECT_TRUE(stages.log().empty());
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    EXPECT_EQ(stages.Count("writer.WriteEndCommand"), 0u);
    EXPECT_EQ(SpoolTokens(host.spool()), (std::vector<std::string>{"header", "gstart", "linedata"}));
}

TEST_F(PageTest, EachStageFailureIsReturnedAndStopsTheBand) {
    const char* steps[] = {"preview.Accumulate", "engine.SeparateBand", "engine.CutWhiteBand",
                           "engine.MakeBlockData", "engine.OutputBand"};
    for (std::size_t s = 0; s < std::size(steps); ++s) {
        SCOPED_TRACE(steps[s]);
        kit::StandIns local;
        local.Fail(steps[s], -100 - static_cast<std::int32_t>(s));
        const YMHandle handle = OpenPage();
        EXPECT_EQ(Band(handle, 0, 4), -100 - static_cast<std::int32_t>(s));
        // No step after the failing one may have run.
        for (std::size_t later = s + 1; later < std::size(steps); ++later) {
            EXPECT_EQ(local.Count(steps[later]), 0u) << steps[later];
        }
        EXPECT_TRUE(Record(handle).pageFailed);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

TEST_F(PageTest, BadBandArgumentsFailTheBandAndThePage) {
    struct Case {
        const char* name;
        bool nullHeader;
        std::int32_t width, height;
    };
    const Case cases[] = {{"null header", true, kWidth, 8},
                          {"narrower", false, kWidth - 1, 8},
                          {"wider", false, kWidth + 1, 8},
                          {"height 0", false, kWidth, 0},
                          {"negative height", false, kWidth, -8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const YMHandle handle = OpenPage();
        stages.ClearLog();
        const BITMAPINFOHEADER header = Header(c.width, c.height);
        // The rows hold 8 lines of three-byte pixels at kWidth, enough for a valid header, so only
        // the header decides the outcome.
        std::vector<std::uint8_t> rows(kWidth * 3 * 8, 0);
        // Every bad header or null header gives -22 before any stage is called.
        EXPECT_EQ(YMImgProcess(handle, rows.data(), c.nullHeader ? nullptr : &header, 0, 0, 0), -22);
        EXPECT_TRUE(stages.log().empty());
        // The page counts as failed, so YMEndPage returns 0 without draining the choke.
        EXPECT_EQ(YMEndPage(handle, 0), 0);
        EXPECT_EQ(stages.Count("engine.DrainChoke"), 0u);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

TEST_F(PageTest, BandBuffersThatCannotBeMadeFailWithMinus28) {
    const YMHandle handle = OpenPage();
    // Only the 16-line set is made to fail, and lineSet's -1 comes back from the band as -28.
    stages.Fail("lineSet lines=16", -1);
    EXPECT_EQ(Band(handle, 0, 16), -28);
    EXPECT_TRUE(Record(handle).pageFailed);
    // A band height of 0 shows that no buffers are kept after the failure, so the next band has to
    // make them.
    EXPECT_EQ(Record(handle).band.height(), 0);
    // The next band makes the buffers afresh.
    EXPECT_EQ(Band(handle, 16, 8), 0);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(PageTest, TransferMaskIsReadForEveryBandAndHandedOn) {
    kit::WriteTransferFile(machine.Scratch("t.ymtr"), kWidth);
    // Transfer mode 2 with a path makes the page read a mask from that file for each band.
    records.print.transferMode = 2;
    kit::SetText(records.print.transferPath, machine.Scratch("t.ymtr").string());
    const YMHandle handle = OpenPage();
    stages.ClearLog();
    EXPECT_EQ(Band(handle, 24, 8), 0);
    EXPECT_EQ(stages.Ops(kPipeline),
              (std::vector<std::string>{"transfer.ReadMask", "preview.Accumulate",
                                        "engine.SeparateBand", "engine.CutWhiteBand",
                                        "engine.MakeBlockData", "engine.OutputBand"}));
    // ReadMask is asked for exactly the band's rows: width 100, top 24, 8 lines.
    EXPECT_EQ(stages.Log("transfer.ReadMask"),
              std::vector<std::string>{"transfer.ReadMask width=100 top=24 lines=8"});
    // The mask value read, 255 here, is passed to both the engine and the preview.
    EXPECT_NE(stages.Log("engine.SeparateBand")[0].find("mask=255"), std::string::npos);
    EXPECT_NE(stages.Log("preview.Accumulate")[0].find("mask=255"), std::string::npos);

    // A read failure returns its own code and stops the band before the engine, so SeparateBand
    // still counts only the first band.
    stages.Fail("transfer.ReadMask", -855);
    EXPECT_EQ(Band(handle, 32, 8), -855);
    EXPECT_EQ(stages.Count("engine.SeparateBand"), 1u);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

// ---- RGBA forms ---------------------------------------------------------

TEST_F(PageTest, RgbaSplitsColourFromAlpha) {
    const YMHandle handle = OpenPage();
    stages.ClearLog();
    std::vector<std::uint8_t> rows;
    // Two rows of kWidth RGBA pixels, each one 10, 20, 30 with alpha 200.
    for (int p = 0; p < kWidth * 2; ++p) rows.insert(rows.end(), {10, 20, 30, 200});
    const BITMAPINFOHEADER header = Header(kWidth, 2);
    EXPECT_EQ(YMImgProcess_RGBA(handle, rows.data(), &header, 0, 0, 0), 0);
    // The first three bytes become rgb and the fourth becomes the mask.
    EXPECT_EQ(stages.Log("preview.Accumulate"),
              std::vector<std::string>{"preview.Accumulate top=0 lines=2 rgb=10.20.30 mask=200 special=null"});
    EXPECT_EQ(stages.Log("engine.SeparateBand"),
              std::vector<std::string>{
                  "engine.SeparateBand top=0 lines=2 rgb=10.20.30 mask=200 special=null set=2 whiteCurve=0"});
    // No transfer step in the RGBA forms.
    EXPECT_EQ(stages.Count("transfer."), 0u);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(PageTest, RgbaNullRowsGiveAZeroBandThatIsNotBlank) {
    const YMHandle handle = OpenPage();
    stages.ClearLog();
    const BITMAPINFOHEADER header = Header(kWidth, 2);
    // Null rows with a valid header give a band of zeros (rgb 0.0.0, mask 0). Unlike a blank band,
    // it still goes through the preview.
    EXPECT_EQ(YMImgProcess_RGBA(handle, nullptr, &header, 0, 0, 0), 0);
    EXPECT_NE(stages.Log("engine.SeparateBand")[0].find("rgb=0.0.0 mask=0 "), std::string::npos);
    EXPECT_EQ(stages.Count("preview.Accumulate"), 1u);
    // The zero band is printed as a band with rows.
    EXPECT_EQ(stages.Log("encoder[0].EncodeLine"),
              std::vector<std::string>{"encoder[0].EncodeLine blank=0 alt=0"});
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(PageTest, SpecialFormHandsOnTheSpecialPlaneWithALargerHalftonedSet) {
    struct Case {
        std::int32_t yMode, records;
    };
    // The set is 2 × slotFactor × 5 lines: 20, 30 and 40 for y modes 0, 4 and 3. That is twice
    // what a plain band of the same height uses.
    for (const Case c : {Case{0, 2 * 2 * 5}, Case{4, 2 * 3 * 5}, Case{3, 2 * 4 * 5}}) {
        SCOPED_TRACE(c.yMode);
        stages.ClearLog();
        records.print.resolution.yMode = c.yMode;
        const YMHandle handle = OpenPage();
        // Four bytes per pixel filled with 7 and two special bytes per pixel filled with 9. The
        // alpha byte gives mask=7, and the special plane reads 9.9.
        std::vector<std::uint8_t> rows(kWidth * 5 * 4, 7);
        std::vector<std::uint8_t> special(kWidth * 5 * 2, 9);
        const BITMAPINFOHEADER header = Header(kWidth, 5);
        EXPECT_EQ(YMImgProcess_RGBA_SP(handle, rows.data(), special.data(), &header, 0, 0, 0), 0);
        EXPECT_EQ(stages.Log("engine.MakeBlockData"),
                  std::vector<std::string>{"engine.MakeBlockData lines=5 set=" +
                                           std::to_string(c.records) + " yMode=" +
                                           std::to_string(c.yMode)});
        EXPECT_NE(stages.Log("engine.SeparateBand")[0].find("mask=7 special=9.9"), std::string::npos);
        EXPECT_NE(stages.Log("preview.Accumulate")[0].find("mask=7 special=9.9"), std::string::npos);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

TEST_F(PageTest, SpecialFormAfterAPlainBandOfTheSameHeightGetsItsBuffers) {
    const YMHandle handle = OpenPage();
    EXPECT_EQ(Band(handle, 0, 5), 0);
    std::vector<std::uint8_t> rows(kWidth * 5 * 4, 7);
    std::vector<std::uint8_t> special(kWidth * 5 * 2, 9);
    const BITMAPINFOHEADER header = Header(kWidth, 5);
    // The plain 5-line band before this one sized its set for 5 × 2 = 10. The special band of the
    // same height still gets a set of its own size, shown as set=20.
    EXPECT_EQ(YMImgProcess_RGBA_SP(handle, rows.data(), special.data(), &header, 5, 0, 0), 0);
    EXPECT_EQ(stages.Log("engine.MakeBlockData").back(), "engine.MakeBlockData lines=5 set=20 yMode=0");
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

}  // namespace
}  // namespace rasterprep::testing
