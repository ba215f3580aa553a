// The page end and the close: their order, failures, and what the spool
// holds afterwards.
#include "kit/test_files.h"
#include "lifecycle/page.h"
#include "page_fixture.h"

namespace rasterprep::testing {
namespace {

// The order tests keep only the logged operations that begin with one of these prefixes;
// "encoder[" matches every encoder slot, so each slot's zero-line write shows up in the order.
const std::initializer_list<std::string_view> kPageEndOps = {
    "engine.DrainChoke", "writer.WritePreviewCommand", "encoder[", "writer.WriteGraphicsEnd",
    "writer.FlushStream", "writer.WriteStreamDirectory", "writer.WriteDotCounts"};

// White, then colour (White/Color Pause), then the finishing fluid: a
// white-only block, a colour-only block and a block with neither.
void ThreeBlocks(kit::Records& r, std::int32_t target) {
    kit::SetColourWhite(r);
    r.print.whiteColorPause = 1;
    kit::SetFluid(r, 3);
    // The target is left to each test: the tests below expect the preview command before the
    // blocks at target 1, after the dot counts at target 2, and not at all at target 0.
    r.print.outputTarget = target;
}

// With three blocks at target 1 the log shows three graphics ends and three flushes, but only
// encoders 0 and 1 write a zero line; the third block, with neither white nor colour, gets none,
// so its spool group is gstart followed straight by gend.
TEST_F(PageTest, PageEndRunsInOrderAtTargetOne) {
    ThreeBlocks(records, 1);
    const YMHandle handle = OpenPage();
    stages.ClearLog();
    EXPECT_EQ(YMEndPage(handle, 0), 0);
    EXPECT_EQ(stages.Ops(kPageEndOps),
              (std::vector<std::string>{
                  "engine.DrainChoke", "writer.WritePreviewCommand", "encoder[0].WriteZeroLine",
                  "encoder[1].WriteZeroLine", "writer.WriteGraphicsEnd", "writer.WriteGraphicsEnd",
                  "writer.WriteGraphicsEnd", "writer.FlushStream", "writer.FlushStream",
                  "writer.FlushStream", "writer.WriteStreamDirectory", "writer.WriteDotCounts"}));
    EXPECT_EQ(stages.Log("encoder["),
              (std::vector<std::string>{"encoder[0].WriteZeroLine type=6",
                                        "encoder[1].WriteZeroLine type=0"}));
    EXPECT_EQ(stages.Log("writer.WriteStreamDirectory"),
              std::vector<std::string>{"writer.WriteStreamDirectory streams=1,2,3"});
    EXPECT_EQ(stages.Log("writer.WriteDotCounts"),
              std::vector<std::string>{
                  "writer.WriteDotCounts blocks=3 alt=0 extraInk=3 counts=1000x1,2000x1,3000x1"});
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    // The preview follows the job header; the blocks follow in stream order.
    EXPECT_EQ(SpoolTokens(host.spool()),
              (std::vector<std::string>{"header", "preview", "gstart", "zero", "gend", "gstart",
                                        "zero", "gend", "gstart", "gend", "dir", "dots", "end"}));
    // SpoolTokens drops the zero padding, so only this check holds the spool's total length to a
    // multiple of 4 bytes.
    EXPECT_EQ(host.spool().size() % 4, 0u);
}

TEST_F(PageTest, PageEndRunsInOrderAtTargetTwo) {
    ThreeBlocks(records, 2);
    const YMHandle handle = OpenPage();
    stages.ClearLog();
    // The second argument, here 1, reaches the drain as alt=1; the target 1 test passes 0 and its
    // dot counts log alt=0.
    EXPECT_EQ(YMEndPage(handle, 1), 0);
    EXPECT_EQ(stages.Ops(kPageEndOps),
              (std::vector<std::string>{
                  "engine.DrainChoke", "encoder[0].WriteZeroLine", "encoder[1].WriteZeroLine",
                  "writer.WriteGraphicsEnd", "writer.WriteGraphicsEnd", "writer.WriteGraphicsEnd",
                  "writer.FlushStream", "writer.FlushStream", "writer.WriteStreamDirectory",
                  "writer.WriteDotCounts", "writer.WritePreviewCommand"}));
    // At target 2 only streams 1 and 2 are flushed, against three flushes at target 1.
    EXPECT_EQ(stages.Log("writer.FlushStream"),
              (std::vector<std::string>{"writer.FlushStream stream=1", "writer.FlushStream stream=2"}));
    EXPECT_EQ(stages.Log("engine.DrainChoke"),
              std::vector<std::string>{"engine.DrainChoke alt=1 encoders=3"});
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    // The end command is written by the close, not by the page end, and counts three blocks and
    // three streams.
    EXPECT_EQ(stages.Log("writer.WriteEndCommand"),
              std::vector<std::string>{"writer.WriteEndCommand blocks=3 streams=3 preview=16"});
    // Here the preview token sits between the dot counts and the end, not right after the header
    // as at target 1.
    EXPECT_EQ(SpoolTokens(host.spool()),
              (std::vector<std::string>{"header", "gstart", "zero", "gend", "gstart", "zero", "gend",
                                        "gstart", "gend", "dir", "dots", "preview", "end"}));
}

// Target 0 has no preview; its block streams are flushed as at target 2.
TEST_F(PageTest, PageEndAtTargetZeroFlushesLikeTargetTwoWithoutPreview) {
    ThreeBlocks(records, 0);
    const YMHandle handle = OpenPage();
    stages.ClearLog();
    EXPECT_EQ(YMEndPage(handle, 0), 0);
    EXPECT_EQ(stages.Log("writer.FlushStream"),
              (std::vector<std::string>{"writer.FlushStream stream=1", "writer.FlushStream stream=2"}));
    EXPECT_EQ(stages.Count("writer.WritePreviewCommand"), 0u);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(PageTest, BlocksThatWroteALineGetNoZeroLine) {
    ThreeBlocks(records, 2);
    const YMHandle handle = OpenPage();
    // One 4-line band gives every block a written line, so the page end writes a zero line for no
    // encoder at all.
    EXPECT_EQ(Band(handle, 0, 4), 0);
    stages.ClearLog();
    EXPECT_EQ(YMEndPage(handle, 0), 0);
    EXPECT_EQ(stages.Count("encoder["), 0u);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

TEST_F(PageTest, PageEndFailureStopsTheLaterStepsAndTheEndCommand) {
    struct Case {
        const char* fail;
        const char* next;
    };
    // Each row names a page-end step at target 1 to fail and the step the order puts right after
    // it; the failure's -77 comes back from YMEndPage, the next step is never logged, and the
    // close still returns 0 without an end command.
    const Case cases[] = {
        {"engine.DrainChoke", "writer.WritePreviewCommand"},
        {"writer.WritePreviewCommand", "encoder[0].WriteZeroLine"},
        {"encoder[0].WriteZeroLine", "encoder[1].WriteZeroLine"},
        {"encoder[1].WriteZeroLine", "writer.WriteGraphicsEnd"},
        {"writer.WriteGraphicsEnd", "writer.FlushStream"},
        {"writer.FlushStream", "writer.WriteStreamDirectory"},
        {"writer.WriteStreamDirectory", "writer.WriteDotCounts"},
        {"writer.WriteDotCounts", "writer.WriteEndCommand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        kit::StandIns local;
        kit::CaptureHost quiet;
        kit::Records r = kit::HostPreset();
        ThreeBlocks(r, 1);
        std::int32_t code = 0;
        const YMHandle handle =
            OpenYMImgProcessParam(&r.job, &r.print, kWidth, quiet.user(), quiet.callback(), &code);
        ASSERT_NE(handle, -1);
        // The failure is set after the open, so only the page-end steps meet it.
        local.Fail(c.fail, -77);
        EXPECT_EQ(YMEndPage(handle, 0), -77);
        EXPECT_EQ(local.Count(c.next), 0u);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
        EXPECT_EQ(local.Count("writer.WriteEndCommand"), 0u);
        // The close releases four streams in every case, whichever step failed.
        EXPECT_EQ(local.Count("writer.ReleaseStream"), 4u);
    }
}

TEST_F(PageTest, FailingFlushCallbackReturnsItsOwnCode) {
    ThreeBlocks(records, 1);
    // The host's flush callback is set to fail with -493 for 2; YMEndPage returns that code
    // unchanged, two flushes are logged and the directory is never written.
    host.FailFlush(2, -493);
    const YMHandle handle = OpenPage();
    EXPECT_EQ(YMEndPage(handle, 0), -493);
    EXPECT_EQ(stages.Log("writer.FlushStream").size(), 2u);
    EXPECT_EQ(stages.Count("writer.WriteStreamDirectory"), 0u);
    // A page whose end failed gets no end command.
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    EXPECT_EQ(stages.Count("writer.WriteEndCommand"), 0u);
}

TEST_F(PageTest, CloseWithoutPageEndStillWritesTheEndCommand) {
    // The preset records give one block and one stream with no preview, so the spool holds a
    // single graphics group of line data and no gend, directory or dot counts before the end.
    const YMHandle handle = OpenPage();
    EXPECT_EQ(Band(handle, 0, 4), 0);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    EXPECT_EQ(stages.Log("writer.WriteEndCommand"),
              std::vector<std::string>{"writer.WriteEndCommand blocks=1 streams=1 preview=0"});
    EXPECT_EQ(SpoolTokens(host.spool()),
              (std::vector<std::string>{"header", "gstart", "linedata", "end"}));
}

TEST_F(PageTest, MissingEncoderAtPageEndIsMinus241) {
    ThreeBlocks(records, 2);
    const YMHandle handle = OpenPage();
    // An encoder slot emptied behind the page's back: released and empty.
    Record(handle).encoders[1].object->Release();
    Record(handle).encoders[1].object.reset();
    EXPECT_EQ(YMEndPage(handle, 0), -241);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

// ---- close --------------------------------------------------------------

// Target 1, three blocks and a transfer reader: streams 0-3, encoders 0-2.
class CloseTest : public PageTest {
protected:
    void SetUp() override {
        ThreeBlocks(records, 1);
        // The transfer file at the band width and transfer mode 2 make the open create the
        // transfer reader that the release order below includes.
        kit::WriteTransferFile(machine.Scratch("t.ymtr"), kWidth);
        records.print.transferMode = 2;
        kit::SetText(records.print.transferPath, machine.Scratch("t.ymtr").string());
    }
};

TEST_F(CloseTest, ReleasesInOrderAfterTheEndOfTheJob) {
    const YMHandle handle = OpenPage();
    stages.ClearLog();
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    // An empty prefix matches every entry: the end command comes first, then the transfer reader,
    // then each stream from 3 down, each released before its encoder (stream 3 has none), and last
    // the engine, halftone, converter and lookup stages.
    EXPECT_EQ(stages.Log(""),
              (std::vector<std::string>{
                  "writer.WriteEndCommand blocks=3 streams=4 preview=0", "transfer.Release",
                  "writer.ReleaseStream stream=3", "writer.ReleaseStream stream=2",
                  "encoder[2].Release", "writer.ReleaseStream stream=1", "encoder[1].Release",
                  "writer.ReleaseStream stream=0", "encoder[0].Release", "engine.Release",
                  "halftone.Release", "converter.Release", "lookup.Release"}));
}

TEST_F(CloseTest, FirstFailingReleaseDecidesTheResult) {
    struct Fail {
        const char* prefix;
        std::int32_t code;
    };
    struct Case {
        std::vector<Fail> fails;
        std::int32_t result;
    };
    // The result follows the close order among the releases, not the order the failures were
    // injected: stream 0's -458 beats encoder[0]'s -240 because stream 0 is released first, and in
    // row two the engine release's -149 outranks the end command's -470 although the end command
    // runs earlier.
    const Case cases[] = {
        {{{"writer.WriteEndCommand", -470}}, -470},
        {{{"engine.Release", -149}, {"writer.WriteEndCommand", -470}}, -149},
        {{{"encoder[0].Release", -240}, {"engine.Release", -149}}, -240},
        {{{"writer.ReleaseStream stream=0", -458}, {"encoder[0].Release", -240}}, -458},
        {{{"encoder[1].Release", -1}, {"writer.ReleaseStream stream=0", -458}}, -1},
        {{{"writer.ReleaseStream stream=1", -2}, {"encoder[1].Release", -1}}, -2},
        {{{"encoder[2].Release", -3}, {"writer.ReleaseStream stream=1", -2}}, -3},
        {{{"writer.ReleaseStream stream=3", -4}, {"encoder[2].Release", -3}}, -4},
        {{{"transfer.Release", -5}, {"writer.ReleaseStream stream=3", -4}, {"engine.Release", -6}}, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        kit::StandIns local;
        const YMHandle handle = OpenPage();
        for (const Fail& f : c.fails) local.Fail(f.prefix, f.code);
        EXPECT_EQ(CloseYMImgProcessParam(handle), c.result);
        // Every release ran all the same.
        EXPECT_EQ(local.Count("writer.ReleaseStream"), 4u);
        EXPECT_EQ(local.Count("engine.Release"), 1u);
    }
}

TEST_F(PageTest, EngineSlotMarkedFailedGivesMinus40AtRelease) {
    ProcessRecord record;
    record.engineFailed = true;
    // A default record marked with a failed engine slot gives -40 from ReleasePage.
    EXPECT_EQ(ReleasePage(record), -40);
}

}  // namespace
}  // namespace rasterprep::testing
