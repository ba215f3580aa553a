// Opening a page: argument checks, failing opens, the set-up order, the
// copies of the records and the AutoSetting step.
#include <cstring>
#include <functional>
#include <ostream>

#include "imgproc/rasterprep_codes.h"
#include "kit/test_files.h"
#include "page_fixture.h"
#include "stages/stage_table.h"

namespace rasterprep::testing {
namespace {

using Setup = std::function<void(kit::Records&, kit::StandIns&, const kit::TestMachine&)>;

struct FailingOpen {
    const char* name;
    Setup setup;
    std::int32_t code;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const FailingOpen& c, std::ostream* os) { *os << c.name; }

// Mode 2 makes the open read the file at transferPath. The cases below point it at missing, short,
// mis-headed or good files.
void UseTransferFile(kit::Records& r, const std::filesystem::path& path) {
    r.print.transferMode = 2;
    kit::SetText(r.print.transferPath, path.string());
}

// White-only records with zero white blocks. Whether the open fails depends on the target: 0 and 2
// give -25, while target 1 opens with the header alone.
void WhiteOnlyWithoutBlocks(kit::Records& r, std::int32_t target) {
    kit::SetWhiteOnly(r);
    r.job.whiteBlocks = 0;
    r.print.outputTarget = target;
}

// Opens refused for their inputs. A missing transfer file gives -851. Files of 10 or 15 bytes,
// both shorter than the 16-byte header, give -852, as does one that begins with the LF record code
// instead of a header.
const FailingOpen kFailingOpens[] = {
    {"no print mode",
     [](kit::Records& r, kit::StandIns&, const kit::TestMachine&) {
         kit::SetColourWhite(r);
         // No print mode exists for a maxWhite of 801, so the open fails with -26.
         r.print.white.maxWhite = 801;
     },
     -26},
    {"no block at target 0",
     [](kit::Records& r, kit::StandIns&, const kit::TestMachine&) { WhiteOnlyWithoutBlocks(r, 0); },
     -25},
    {"no block at target 2",
     [](kit::Records& r, kit::StandIns&, const kit::TestMachine&) { WhiteOnlyWithoutBlocks(r, 2); },
     -25},
    {"missing transfer file",
     [](kit::Records& r, kit::StandIns&, const kit::TestMachine& m) {
         UseTransferFile(r, m.Scratch("missing.ymtr"));
     },
     -851},
    {"10-byte transfer file",
     [](kit::Records& r, kit::StandIns&, const kit::TestMachine& m) {
         kit::WriteShortTransferFile(m.Scratch("short.ymtr"), 10);
         UseTransferFile(r, m.Scratch("short.ymtr"));
     },
     -852},
    {"15-byte transfer file",
     [](kit::Records& r, kit::StandIns&, const kit::TestMachine& m) {
         kit::WriteShortTransferFile(m.Scratch("short.ymtr"), 15);
         UseTransferFile(r, m.Scratch("short.ymtr"));
     },
     -852},
    {"transfer file beginning ## 00 56",
     [](kit::Records& r, kit::StandIns&, const kit::TestMachine& m) {
         kit::WriteWrongMagicTransferFile(m.Scratch("lf.ymtr"), 100);
         UseTransferFile(r, m.Scratch("lf.ymtr"));
     },
     -852},
    {"AutoSetting file",
     [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("autoSetting", -521); },
     -521},
    {"halftone type 7",
     [](kit::Records& r, kit::StandIns&, const kit::TestMachine&) {
         // AutoSetting is turned off so the caller's halftone type is checked instead of replaced.
         // Both 7 and -1 are refused with -141.
         r.print.autoSetting = 0;
         r.print.halftoneType = 7;
     },
     -141},
    {"halftone type -1",
     [](kit::Records& r, kit::StandIns&, const kit::TestMachine&) {
         r.print.autoSetting = 0;
         r.print.halftoneType = -1;
     },
     -141},
};

// A failure injected at each step of the set-up in turn ends the open with
// that step's code (an engine or writer that cannot be made at all: -28).
const FailingOpen kSetUpSteps[] = {
    {"engine made", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("engine.make", -1); }, -28},
    {"engine set-up", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("engine.SetUp", -61); }, -61},
    {"converter", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("converter.make", -124); }, -124},
    {"halftone", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("halftone.make", -141); }, -141},
    {"window", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("lineSet", -1); }, -46},
    {"lookup table", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("lookup.make", -501); }, -501},
    {"choke", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("choke.make", -551); }, -551},
    {"writer", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("writer.make", -1); }, -28},
    {"stream 0", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("writer.MakeStream stream=0", -416); }, -416},
    {"second stream",
     [](kit::Records& r, kit::StandIns& s, const kit::TestMachine&) {
         // Target 1 adds a header-only stream, so the default records reach a second MakeStream
         // call for this failure to hit.
         r.print.outputTarget = 1;
         s.Fail("writer.MakeStream stream=1", -417);
     },
     -417},
    {"encoder curve file", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("encoder.make", -244); }, -244},
    {"encoder curve row", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("encoder.make", -245); }, -245},
    {"preview", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("preview.make", -3); }, -3},
    {"job header", [](kit::Records&, kit::StandIns& s, const kit::TestMachine&) { s.Fail("writer.WriteJobHeader", -415); }, -415},
    {"transfer reader",
     [](kit::Records& r, kit::StandIns& s, const kit::TestMachine& m) {
         // The transfer reader is made only when a transfer file is in use, so a valid file is
         // written first.
         kit::WriteTransferFile(m.Scratch("t.ymtr"), kWidth);
         UseTransferFile(r, m.Scratch("t.ymtr"));
         s.Fail("transfer.make", -855);
     },
     -855},
};

// Both tables of failing opens run through this one parameterised PageTest.
class FailingOpenTest : public PageTest, public ::testing::WithParamInterface<FailingOpen> {};

TEST_P(FailingOpenTest, ReturnsMinusOneWithTheCode) {
    GetParam().setup(records, stages, machine);
    EXPECT_EQ(Open(), -1);
    EXPECT_EQ(error, GetParam().code);
}

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// of the label becomes '_'. For example, "10-byte transfer file" gives 10_byte_transfer_file. The
// cast to unsigned char keeps isalnum defined for bytes above 127.
std::string CaseName(const ::testing::TestParamInfo<FailingOpen>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

// The prefixes Open and SetUpStep keep the two tables apart in the test names.
INSTANTIATE_TEST_SUITE_P(Open, FailingOpenTest, ::testing::ValuesIn(kFailingOpens), CaseName);
INSTANTIATE_TEST_SUITE_P(SetUpStep, FailingOpenTest, ::testing::ValuesIn(kSetUpSteps), CaseName);

TEST_F(PageTest, OpenRefusesBadArgumentsAndChangesNothing) {
    struct Case {
        const char* name;
        bool nullJob, nullPrint, nullCallback;
        std::int32_t bandWidth;
    };
    const Case cases[] = {{"null job", true, false, false, kWidth},
                          {"null print", false, true, false, kWidth},
                          {"null callback", false, false, true, kWidth},
                          {"band width 0", false, false, false, 0},
                          {"band width -5", false, false, false, -5}};
    // Each case spoils just one argument. All of them give -1 and -22 without calling a stage or
    // the host.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t code = 0;
        const YMHandle handle = OpenYMImgProcessParam(
            c.nullJob ? nullptr : &records.job, c.nullPrint ? nullptr : &records.print, c.bandWidth,
            host.user(), c.nullCallback ? nullptr : host.callback(), &code);
        EXPECT_EQ(handle, -1);
        EXPECT_EQ(code, -22);
    }
    EXPECT_TRUE(stages.log().empty());
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(PageTest, OpenAcceptsANullErrorPointer) {
    // The error pointer is optional, both for a successful open and, below, for one refused for
    // band width 0.
    const YMHandle handle = OpenYMImgProcessParam(&records.job, &records.print, kWidth, host.user(),
                                                  host.callback(), nullptr);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    EXPECT_EQ(OpenYMImgProcessParam(&records.job, &records.print, 0, host.user(), host.callback(),
                                    nullptr),
              -1);
}

TEST_F(PageTest, NoBlockAtTargetOneOpensWithTheHeaderAlone) {
    // At target 1, a white-only page with no block still opens. It writes one header with an
    // all-zero block, 0 blocks and 0 layers.
    WhiteOnlyWithoutBlocks(records, 1);
    const YMHandle handle = OpenPage();
    EXPECT_EQ(stages.Log("writer.WriteJobHeader"),
              std::vector<std::string>{
                  "writer.WriteJobHeader stream=0 block={0,0,0,0,0,0} yMode=0 blocks=0 layers=0"});
    EXPECT_EQ(host.Texts(), std::vector<std::string>{"0:header"});
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    // No graphics block: the end command writes nothing.
    EXPECT_EQ(host.Texts(), std::vector<std::string>{"0:header"});
}

TEST_F(PageTest, FailedOpenReleasesWhatWasMadeHighestFirst) {
    SetColourWhite(records);
    records.print.whiteColorPause = 1;   // a white block, then a colour block
    records.print.outputTarget = 1;      // streams 0, 1, 2
    // Two blocks at target 1 give three streams and two encoders. The second encoder is made to
    // fail.
    stages.Fail("encoder.make block=1", -244);
    EXPECT_EQ(Open(), -1);
    EXPECT_EQ(error, -244);
    // Release runs from the highest item down: streams 2, 1 and 0, then encoder 0, then the
    // engine. WriteEndCommand is in the filter only to show it is never called.
    EXPECT_EQ(stages.Ops({"writer.ReleaseStream", "encoder[", "engine.Release", "writer.WriteEndCommand"}),
              (std::vector<std::string>{"writer.ReleaseStream", "writer.ReleaseStream",
                                        "writer.ReleaseStream", "encoder[0].Release",
                                        "engine.Release"}));
    EXPECT_EQ(stages.Log("writer.ReleaseStream"),
              (std::vector<std::string>{"writer.ReleaseStream stream=2", "writer.ReleaseStream stream=1",
                                        "writer.ReleaseStream stream=0"}));
}

TEST_F(PageTest, FailedEngineSetUpIsFreedAtOnce) {
    // Lookup tables are made after engine set-up, so the engine that was made and set up is
    // released at once, and no writer call ever happens.
    stages.Fail("lookup.make", -501);
    EXPECT_EQ(Open(), -1);
    EXPECT_EQ(stages.Ops({"engine.", "writer."}),
              (std::vector<std::string>{"engine.make", "engine.SetUp", "engine.Release"}));
}

// Every stage the page needs must exist; a missing one fails the open before
// anything is made or written.
TEST_F(PageTest, MissingStageFailsWithMinus49BeforeAnyWrite) {
    struct Case {
        const char* name;
        std::function<void(StageTable&)> remove;
        std::function<void(kit::Records&)> records;
    };
    const auto none = [](kit::Records&) {};
    // Each case removes one table entry. The transfer reader case also turns on a transfer file,
    // because the reader is needed only then.
    const Case cases[] = {
        {"engine", [](StageTable& t) { t.engine = nullptr; }, none},
        {"writer", [](StageTable& t) { t.jobWriter = nullptr; }, none},
        {"encoder", [](StageTable& t) { t.planeEncoder = nullptr; }, none},
        {"line sets", [](StageTable& t) { t.lineSet = nullptr; }, none},
        {"AutoSetting", [](StageTable& t) { t.autoSetting = nullptr; }, none},
        {"preview", [](StageTable& t) { t.preview = nullptr; }, none},
        {"transfer reader", [](StageTable& t) { t.transferReader = nullptr; },
         [this](kit::Records& r) {
             kit::WriteTransferFile(machine.Scratch("t.ymtr"), kWidth);
             UseTransferFile(r, machine.Scratch("t.ymtr"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::StandIns local;
        local.Edit(c.remove);
        kit::Records r = kit::HostPreset();
        c.records(r);
        kit::CaptureHost quiet;
        std::int32_t code = 0;
        // The open fails with kErrStageMissing.
        EXPECT_EQ(OpenYMImgProcessParam(&r.job, &r.print, kWidth, quiet.user(), quiet.callback(), &code), -1);
        EXPECT_EQ(code, kErrStageMissing);
        EXPECT_TRUE(quiet.calls().empty());
        EXPECT_TRUE(local.log().empty());
    }
}

TEST_F(PageTest, StagesNotNeededByThePageMayBeMissing) {
    // With AutoSetting off, output target 0 (which makes no preview) and no transfer file, none of
    // these three entries is needed, so open and close succeed without them.
    stages.Edit([](StageTable& t) {
        t.autoSetting = nullptr;
        t.preview = nullptr;
        t.transferReader = nullptr;
    });
    records.print.autoSetting = 0;
    records.print.outputTarget = 0;
    EXPECT_EQ(CloseYMImgProcessParam(OpenPage()), 0);
}

// The production table with one of its entries still empty: the open fails
// before it writes a byte.
TEST(ProductionStages, EmptyEntryFailsTheOpenWithMinus49AndWritesNothing) {
    kit::TestMachine machine;
    kit::CaptureHost host;
    StageTable table = ProductionStages();
    table.engine = nullptr;
    ScopedStages scope(std::move(table));
    kit::Records r = kit::HostPreset();
    std::int32_t code = 0;
    EXPECT_EQ(OpenYMImgProcessParam(&r.job, &r.print, kWidth, host.user(), host.callback(), &code), -1);
    EXPECT_EQ(code, kErrStageMissing);
    EXPECT_TRUE(host.calls().empty());
}

// ---- the set-up order -------------------------------------------------------

const std::initializer_list<std::string_view> kSetUpOps = {
    "autoSetting", "engine.SetUp", "writer.MakeStream", "encoder.make", "preview.make",
    "writer.WriteJobHeader"};

TEST_F(PageTest, SetUpRunsInOrder) {
    struct Case {
        std::int32_t target;
        std::vector<std::string> ops;
    };
    // AutoSetting and engine set-up always come first and the job headers last. Target 0 has two
    // streams, encoders and headers and no preview. Target 1 adds a third stream and header plus a
    // preview. Target 2 has two streams and a preview.
    const Case cases[] = {
        {0, {"autoSetting", "engine.SetUp", "writer.MakeStream", "writer.MakeStream", "encoder.make",
             "encoder.make", "writer.WriteJobHeader", "writer.WriteJobHeader"}},
        {1, {"autoSetting", "engine.SetUp", "writer.MakeStream", "writer.MakeStream",
             "writer.MakeStream", "encoder.make", "encoder.make", "preview.make",
             "writer.WriteJobHeader", "writer.WriteJobHeader", "writer.WriteJobHeader"}},
        {2, {"autoSetting", "engine.SetUp", "writer.MakeStream", "writer.MakeStream", "encoder.make",
             "encoder.make", "preview.make", "writer.WriteJobHeader", "writer.WriteJobHeader"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        stages.ClearLog();
        kit::SetColourWhite(records);
        records.print.whiteColorPause = 1;   // two blocks: white, then colour
        records.print.outputTarget = c.target;
        const YMHandle handle = OpenPage();
        EXPECT_EQ(stages.Ops(kSetUpOps), c.ops);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

TEST_F(PageTest, StreamsAndEncodersFollowTheOutputTarget) {
    kit::SetColourWhite(records);
    records.print.whiteColorPause = 1;
    records.print.outputTarget = 1;
    const YMHandle handle = OpenPage();
    // At target 1, stream 0 carries only the header. The white block's encoder writes to stream 1
    // and the colour block's to stream 2, each with 26 bytes a line.
    EXPECT_EQ(stages.Log("encoder.make"),
              (std::vector<std::string>{
                  "encoder.make block=0 stream=1 desc={0,6,-1,2,1,0} lineBytes=26 chokeWhite=0",
                  "encoder.make block=1 stream=2 desc={1,-1,-1,0,1,0} lineBytes=26 chokeWhite=0"}));
    // The header-only stream 0 gets a header that repeats block 0's description.
    EXPECT_EQ(stages.Log("writer.WriteJobHeader"),
              (std::vector<std::string>{
                  "writer.WriteJobHeader stream=0 block={0,6,-1,2,1,0} yMode=0 blocks=2 layers=2",
                  "writer.WriteJobHeader stream=1 block={0,6,-1,2,1,0} yMode=0 blocks=2 layers=2",
                  "writer.WriteJobHeader stream=2 block={1,-1,-1,0,1,0} yMode=0 blocks=2 layers=2"}));
    // The header-only stream gets no graphics start.
    EXPECT_EQ(host.Texts(), (std::vector<std::string>{"0:header", "1:gstart", "2:gstart"}));
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(PageTest, InkSetCodeThreeWithWhiteMakesAWhiteOnlyEngine) {
    struct Case {
        bool white;
        std::int32_t inkSetCode;
        const char* engineSees;
    };
    // Only code 3 with white is rewritten, to whiteOnly=1 with code 1, for the engine. Code 3
    // without white, and codes 1 and 2 with white, pass through unchanged.
    const Case cases[] = {{true, 3, "whiteOnly=1 inkSetCode=1"},
                          {true, 2, "whiteOnly=0 inkSetCode=2"},
                          {true, 1, "whiteOnly=0 inkSetCode=1"},
                          {false, 3, "whiteOnly=0 inkSetCode=3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engineSees);
        stages.ClearLog();
        if (c.white) kit::SetColourWhite(records);
        else kit::SetColourOnly(records);
        records.print.white.inkSetCode = c.inkSetCode;
        const YMHandle handle = OpenPage();
        ASSERT_EQ(stages.Log("engine.SetUp").size(), 1u);
        EXPECT_NE(stages.Log("engine.SetUp")[0].find(c.engineSees), std::string::npos)
            << stages.Log("engine.SetUp")[0];
        // The page itself keeps the caller's code.
        EXPECT_EQ(Record(handle).print.white.inkSetCode, c.inkSetCode);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

TEST_F(PageTest, FluidBlockHeaderComesFirstAtItsOwnLineRate) {
    struct Case {
        bool white;
        std::int32_t fluid;
        std::int32_t fluidYMode;
    };
    // The fluid block's header comes first, on stream 1. It is at y mode 0 only for fluid 3 with
    // white and at y mode 2 otherwise. The colour block follows on stream 0 at the page's y mode
    // 3.
    const Case cases[] = {{true, 3, 0}, {true, 2, 2}, {true, 1, 2}, {false, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "white " << c.white << " fluid " << c.fluid);
        stages.ClearLog();
        // Fresh records on each pass, so white set by an earlier case does not carry over into the
        // colour-only one.
        records = kit::HostPreset();
        if (c.white) kit::SetColourWhite(records);
        kit::SetFluid(records, c.fluid);
        records.print.resolution = {3, 3};
        const YMHandle handle = OpenPage();
        const std::string colour = c.white ? "{1,6,-1,0,1,0}" : "{1,-1,-1,0,1,0}";
        EXPECT_EQ(stages.Log("writer.WriteJobHeader"),
                  (std::vector<std::string>{
                      "writer.WriteJobHeader stream=1 block={0,-1,-1,0,1,0} yMode=" +
                          std::to_string(c.fluidYMode) + " blocks=2 layers=2",
                      "writer.WriteJobHeader stream=0 block=" + colour + " yMode=3 blocks=2 layers=2"}));
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

// ---- the records are the page's own ---------------------------------------

TEST_F(PageTest, CallerRewritingTheRecordsChangesNothing) {
    const YMHandle handle = OpenPage();
    const YMPrintParam printAtOpen = Record(handle).print;
    // Filling the caller's records with 0x5A after the open must leave the page's copy untouched.
    // The whole page then runs on that copy, so extraInk is still 0 in the dot counts.
    std::memset(&records.job, 0x5A, sizeof records.job);
    std::memset(&records.print, 0x5A, sizeof records.print);
    EXPECT_EQ(std::memcmp(&Record(handle).print, &printAtOpen, sizeof printAtOpen), 0);
    EXPECT_EQ(Record(handle).job.extraInk, 0);
    EXPECT_EQ(Band(handle, 0, 8), 0);
    EXPECT_EQ(YMEndPage(handle, 0), 0);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    EXPECT_EQ(stages.Log("writer.WriteDotCounts"),
              std::vector<std::string>{"writer.WriteDotCounts blocks=1 alt=0 extraInk=0 counts=1000x1"});
    // The full spool of a one-band page, in order.
    EXPECT_EQ(SpoolTokens(host.spool()),
              (std::vector<std::string>{"header", "gstart", "linedata", "gend", "dir", "dots",
                                        "preview", "end"}));
}

TEST_F(PageTest, AutoSettingReplacesTheCallersValues) {
    kit::SetColourWhite(records);
    records.print.halftoneType = 0;
    // The caller's halftone, ink limit, curve, reserved field and paths are all set to values that
    // AutoSetting replaces.
    records.print.inkLimit = 12;
    records.print.inkLimitCurve = 999.0f;
    records.print.reserved988 = 77;
    kit::SetText(records.print.calibrationPath, "caller.ymc");
    kit::SetText(records.print.lutPath, "caller.ymr");
    kit::SetText(records.print.improvePath, "caller.ymia");
    // Outputs of the print mode lookup: whatever the caller writes is lost.
    records.print.white.whiteScale = 1;
    records.print.white.minWhiteScale = 2;
    records.print.white.whiteLevels = 3;
    records.print.white.whiteCapacity = 4;

    const YMHandle handle = OpenPage();
    const YMPrintParam& print = Record(handle).print;
    EXPECT_EQ(print.halftoneType, 5);
    EXPECT_EQ(print.inkLimit, 250);
    EXPECT_EQ(print.inkLimitCurve, 2.5f);
    EXPECT_EQ(print.reserved988, 0);
    EXPECT_STREQ(print.calibrationPath, "auto.ymc");
    EXPECT_STREQ(print.lutPath, "auto.ymr");
    EXPECT_STREQ(print.improvePath, "auto.ymia");
    // maxWhite 400 at y mode 0, pass mode 4: capacity 400, 2 levels; the
    // minimum whiteness (index 0: 100) is 100 x 65280 / 400.
    EXPECT_EQ(print.white.whiteScale, 65280);
    EXPECT_EQ(print.white.minWhiteScale, 16320);
    EXPECT_EQ(print.white.whiteLevels, 2);
    EXPECT_EQ(print.white.whiteCapacity, 400);
    // The engine was built from the replaced values.
    EXPECT_NE(stages.Log("engine.SetUp")[0].find("halftoneType=5 inkLimit=250 whiteScale=65280"),
              std::string::npos);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(PageTest, WithoutAutoSettingTheCallersValuesStay) {
    records.print.autoSetting = 0;
    // Without AutoSetting the stage is not called, and both halftoneType 2 and reserved988 77
    // survive, unlike in the test above.
    records.print.halftoneType = 2;
    records.print.reserved988 = 77;
    const YMHandle handle = OpenPage();
    EXPECT_EQ(stages.Count("autoSetting"), 0u);
    EXPECT_EQ(Record(handle).print.halftoneType, 2);
    EXPECT_EQ(Record(handle).print.reserved988, 77);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

// ---- the transfer file ------------------------------------------------------

TEST_F(PageTest, TransferFileWidthIsBigEndianAtBytesEightAndNine) {
    // 0x1234 is written big-endian at bytes 8 and 9 and read back as 4660, for both width and
    // line. The reader starts with current line -1 and an open file.
    kit::WriteTransferFile(machine.Scratch("t.ymtr"), 0x1234);
    UseTransferFile(records, machine.Scratch("t.ymtr"));
    const YMHandle handle = OpenPage();
    EXPECT_EQ(stages.Log("transfer.make"),
              std::vector<std::string>{"transfer.make width=4660 line=4660 currentLine=-1 open=1"});
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    // Close releases the transfer reader exactly once.
    EXPECT_EQ(stages.Count("transfer.Release"), 1u);
}

}  // namespace
}  // namespace rasterprep::testing
