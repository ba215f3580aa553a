// Raw input: the raw file printed at open instead of bands, through the
// production engine's raw-line call over stand-in stages.
#include "engine/ym_engine.h"
#include "imgproc/rasterprep_codes.h"
#include "kit/test_files.h"
#include "lifecycle/raw_input.h"
#include "page_fixture.h"

namespace rasterprep::testing {
namespace {

class RawInputTest : public PageTest {
protected:
    RawInputTest() { UseProductionEngine(stages); }

    static void UseProductionEngine(kit::StandIns& standIns) {
        // The lambda sets only the engine factory in the stage table, so the other stages remain
        // as they were.
        standIns.Edit([](StageTable& t) {
            t.engine = [] { return std::unique_ptr<Engine>(std::make_unique<YMEngine>()); };
        });
    }

    // A raw page: colour only, 4 planes, so a file line is 4 x width bytes.
    void UseRawFile(std::int32_t fileLines, std::int32_t rawWidth, std::int32_t lineCount) {
        const auto path = machine.Scratch("page.raw");
        // The file holds fileLines lines of rawWidth pixels at 4 x rawWidth bytes each; lineCount,
        // set below, is how many lines the page asks for and may differ from fileLines.
        kit::WriteRawFile(path, fileLines, rawWidth, 4 * rawWidth);
        records.print.rawInput = 1;
        records.print.rawWidth = rawWidth;
        records.print.rawLineCount = lineCount;
        kit::SetText(records.print.rawPath, path.string());
    }

    // Formats the four bytes kit::RawPixel gives for a file pixel as dotted decimals, the way the
    // halftone log prints them.
    static std::string Pixel(std::int32_t line, std::int32_t pixel) {
        const auto b = kit::RawPixel(line, pixel);
        return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) +
               "." + std::to_string(b[3]);
    }
};

TEST_F(RawInputTest, PrintsTheWholePageAtOpen) {
    UseRawFile(5, 60, 3);
    records.job.altStartFlags = 1;
    const YMHandle handle = OpenPage();
    // Halftone and encoder run for all kRawPageLines lines, though only three are asked for; just
    // those three are encoded as non-blank with alt=1.
    EXPECT_EQ(stages.Count("halftone.Line first=0 last=3"), static_cast<std::size_t>(kRawPageLines));
    EXPECT_EQ(stages.Count("encoder[0].EncodeLine"), static_cast<std::size_t>(kRawPageLines));
    EXPECT_EQ(stages.Count("encoder[0].EncodeLine blank=0 alt=1"), 3u);
    EXPECT_EQ(stages.Log("halftone.ConvertRawLine"),
              (std::vector<std::string>{
                  "halftone.ConvertRawLine pixels=60 width=100 offset=20 first=" + Pixel(0, 0) +
                      " last=" + Pixel(0, 59),
                  "halftone.ConvertRawLine pixels=60 width=100 offset=20 first=" + Pixel(1, 0) +
                      " last=" + Pixel(1, 59),
                  "halftone.ConvertRawLine pixels=60 width=100 offset=20 first=" + Pixel(2, 0) +
                      " last=" + Pixel(2, 59)}));
    // The raw lines come after the headers.
    EXPECT_EQ(stages.Ops({"writer.WriteJobHeader", "halftone.ConvertRawLine"}).front(),
              "writer.WriteJobHeader");

    // The bands that follow reach no stage.
    stages.ClearLog();
    // Once the raw page is printed, bands and blank RGBA bands still return 0 but log nothing.
    EXPECT_EQ(Band(handle, 0, 8), 0);
    const BITMAPINFOHEADER header = Header(kWidth, 2);
    EXPECT_EQ(YMImgProcess_RGBA(handle, nullptr, &header, 8, 0, 0), 0);
    EXPECT_TRUE(stages.log().empty());
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(RawInputTest, RawLineIsCentredOrCroppedOnTheEngineLine) {
    struct Case {
        std::int32_t rawWidth, xMode, pixels, engineWidth, offset, firstPixel;
    };
    // Narrow lines are centred, rounding down: (200 - 60) / 2 = 70 at x mode 3 and (100 - 61) / 2
    // = 19; wider lines are cropped to the engine width starting at (140 - 100) / 2 = 20, and 141
    // also starts at 20.
    const Case cases[] = {
        {60, 0, 60, 100, 20, 0},
        {60, 3, 60, 200, 70, 0},
        {61, 0, 61, 100, 19, 0},
        {100, 0, 100, 100, 0, 0},
        {140, 0, 100, 100, 0, 20},   // file pixels 20-119
        {141, 0, 100, 100, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rawWidth << " x " << c.xMode);
        stages.ClearLog();
        UseRawFile(1, c.rawWidth, 1);
        records.print.resolution.xMode = c.xMode;
        const YMHandle handle = OpenPage();
        EXPECT_EQ(stages.Log("halftone.ConvertRawLine"),
                  std::vector<std::string>{
                      "halftone.ConvertRawLine pixels=" + std::to_string(c.pixels) +
                      " width=" + std::to_string(c.engineWidth) + " offset=" + std::to_string(c.offset) +
                      " first=" + Pixel(0, c.firstPixel) + " last=" + Pixel(0, c.firstPixel + c.pixels - 1)});
        // The engine's window line is that wide.
        EXPECT_EQ(stages.Count("lineSet lines=1 samples=" + std::to_string(c.engineWidth) +
                               " planes=4 wide=1"),
                  1u);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

TEST_F(RawInputTest, ShortFileLeavesTheRestOfTheLineWhite) {
    // One and a half lines of 10 pixels, three lines asked for.
    const auto path = machine.Scratch("short.raw");
    kit::WriteRawFile(path, 2, 10, 40);
    std::filesystem::resize_file(path, 60);
    records.print.rawInput = 1;
    records.print.rawWidth = 10;
    records.print.rawLineCount = 3;
    kit::SetText(records.print.rawPath, path.string());
    const YMHandle handle = OpenPage();
    const auto lines = stages.Log("halftone.ConvertRawLine");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("first=" + Pixel(1, 0) + " last=255.255.255.255"), std::string::npos);
    EXPECT_NE(lines[2].find("first=255.255.255.255 last=255.255.255.255"), std::string::npos);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(RawInputTest, NothingToPrintStillConsumesThePage) {
    struct Case {
        const char* name;
        std::int32_t rawWidth;
        bool missingFile;
    };
    // A zero or negative raw width, or a file that does not exist, still opens: the halftone stage
    // is made but never called, and a later band reaches no converter.
    const Case cases[] = {{"raw width 0", 0, false}, {"raw width -3", -3, false},
                          {"missing file", 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stages.ClearLog();
        UseRawFile(2, 60, 2);
        records.print.rawWidth = c.rawWidth;
        if (c.missingFile) kit::SetText(records.print.rawPath, machine.Scratch("none.raw").string());
        const YMHandle handle = OpenPage();
        EXPECT_EQ(stages.Count("halftone."), 1u);   // made, never called
        EXPECT_EQ(Band(handle, 0, 8), 0);
        EXPECT_EQ(stages.Count("converter.ConvertLine"), 0u);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

TEST_F(RawInputTest, PageWithoutGraphicsBlockWritesNoRawLine) {
    UseRawFile(2, 60, 2);
    kit::SetWhiteOnly(records);
    // White only with no white blocks leaves no graphics block, so neither halftone nor encoder
    // logs anything.
    records.job.whiteBlocks = 0;
    records.print.outputTarget = 1;
    const YMHandle handle = OpenPage();
    EXPECT_EQ(stages.Count("halftone.Line"), 0u);
    EXPECT_EQ(stages.Count("encoder"), 0u);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(RawInputTest, EmptyRawPathGivesAnOrdinaryBandPage) {
    kit::StandIns local;  // the stand-in engine, which logs its calls
    UseRawFile(2, 60, 2);
    // An empty path turns raw input off even with rawInput set; the engine is then set up 100 wide
    // at x mode 3, where a raw page's engine line is 200 wide, and the band is separated as usual.
    records.print.rawPath[0] = '\0';
    records.print.resolution.xMode = 3;
    const YMHandle handle = OpenPage();
    EXPECT_EQ(local.Count("engine.RawLine"), 0u);
    EXPECT_NE(local.Log("engine.SetUp")[0].find("engineWidth=100"), std::string::npos);
    EXPECT_EQ(Band(handle, 0, 4), 0);
    EXPECT_EQ(local.Count("engine.SeparateBand"), 1u);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(RawInputTest, FailuresEndTheOpen) {
    struct Case {
        const char* fail;
        std::int32_t occurrence;
    };
    // Each case fails the stage at the given call; the open returns -1 with -142 in error, and the
    // call count stops at that occurrence, so no later call reaches that stage.
    for (const Case c : {Case{"halftone.ConvertRawLine", 2}, Case{"halftone.Line", 5},
                         Case{"encoder[0].EncodeLine", 28800}}) {
        SCOPED_TRACE(c.fail);
        kit::StandIns local;
        UseProductionEngine(local);
        UseRawFile(3, 60, 3);
        local.Fail(c.fail, -142, c.occurrence);
        EXPECT_EQ(Open(), -1);
        EXPECT_EQ(error, -142);
        EXPECT_EQ(local.Count(c.fail), static_cast<std::size_t>(c.occurrence));
    }
}

// The page hands the engine every line of the file, then blank lines, with
// the raw width and the start flags; the engine's failure ends the open.
TEST_F(RawInputTest, EngineTakesEachFileLineThenBlankLines) {
    kit::StandIns local;  // the stand-in engine, which logs its calls
    UseRawFile(3, 60, 2);
    records.job.altStartFlags = 1;
    const YMHandle handle = OpenPage();
    const auto lines = local.Log("engine.RawLine");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRawPageLines));
    EXPECT_EQ(lines[0], "engine.RawLine width=60 alt=1 first=" + Pixel(0, 0));
    EXPECT_EQ(lines[1], "engine.RawLine width=60 alt=1 first=" + Pixel(1, 0));
    EXPECT_EQ(lines[2], "engine.RawLine width=60 alt=1 first=null");
    EXPECT_EQ(lines.back(), "engine.RawLine width=60 alt=1 first=null");
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);

    local.ClearLog();
    // Failing the second raw line with kErrRawNoConverter ends the open with that code after
    // exactly two calls.
    local.Fail("engine.RawLine", kErrRawNoConverter, 2);
    EXPECT_EQ(Open(), -1);
    EXPECT_EQ(error, kErrRawNoConverter);
    EXPECT_EQ(local.Count("engine.RawLine"), 2u);
}

TEST_F(RawInputTest, RecordWithoutEngineIsMinus44) {
    UseRawFile(2, 60, 2);
    ProcessRecord record;
    record.print = records.print;
    record.job = records.job;
    record.planeCount = 4;
    record.blockCount = 1;
    std::int32_t code = 0;
    // The record gets a plane count, one block and an encoder but no engine, so RunRawInput
    // returns kErrRawNoEngine and still marks the raw pass done.
    record.encoders[0].object = Stages().planeEncoder(PlaneEncoderConfig{}, code);
    EXPECT_EQ(RunRawInput(record), kErrRawNoEngine);
    EXPECT_TRUE(record.rawDone);
}

}  // namespace
}  // namespace rasterprep::testing
