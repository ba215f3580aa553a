// The engine over whole pages: both thread policies give the same lines,
// the stage timers, and failing bands through the exports.
#include "engine/engine_fixture.h"
#include "imgproc/rasterprep_codes.h"
#include "kit/capture_host.h"
#include "kit/stand_ins.h"
#include "kit/test_machine.h"
#include "lifecycle/engine_of_handle.h"
#include "lifecycle/page_timers.h"

namespace rasterprep::testing {
namespace {

TEST_F(EngineTest, SerialAndParallelGiveTheSameLines) {
    // A page in colour, white and special inks at 900-dpi lines, choked over
    // five lines, in uneven bands with a blank one, drained at the end.
    kit::SetColourWhite(records);
    records.job.extraInk = 1;
    records.print.resolution.yMode = 4;
    SetRadius(2);
    const auto runPage = [this](ThreadPolicy policy) {
        options.policy = policy;
        trace.calls.clear();
        EXPECT_EQ(Build(8, 2), 0);
        std::int32_t top = 0;
        // The heights sum to 24 lines, and the 3-line band is the one passed as blank.
        for (const std::int32_t h : {5, 1, 8, 3, 7}) {
            EXPECT_EQ(Band(top, h, h == 3), 0);
            top += h;
        }
        EXPECT_EQ(Drain(), 0);
        EXPECT_EQ(engine->Release(), 0);
        // Build is preceded by clearing trace.calls, so each policy's result holds only its own
        // page.
        return trace.calls;
    };
    const std::vector<EncoderCall> parallel = runPage(ThreadPolicy::kParallel);
    const std::vector<EncoderCall> serial = runPage(ThreadPolicy::kSerial);
    // Raster lines of the page's 24 lines, one for each even line and two
    // for each odd one wherever the bands cut, less the three of the two
    // lead-in lines, plus three from the two drained lines; two encoders.
    EXPECT_EQ(parallel.size(), 2u * (36 - 3 + 3));
    // The defaulted == compares every byte, including the halftone call counts, so both policies
    // must halftone each range in the same line order.
    EXPECT_TRUE(parallel == serial);
}

TEST_F(EngineTest, SerialPolicyRunsEveryPieceOnTheCallerInOrder) {
    kit::SetColourWhite(records);
    records.job.extraInk = 1;
    options.policy = ThreadPolicy::kSerial;
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Band(0, 4), 0);
    // An empty prefix matches every entry, so no stage ran off the calling thread.
    EXPECT_TRUE(stages.log.OffCaller("").empty());
    EXPECT_EQ(stages.log.Lines("convert"),
              (std::vector<std::string>{"convert s=0 L=0", "convert s=1 L=1", "convert s=2 L=2",
                                        "convert s=3 L=3"}));
    std::vector<std::string> firstCalls;
    for (const std::string& line : stages.log.Lines("ht")) {
        if (line.ends_with("L=0")) firstCalls.push_back(line);
    }
    EXPECT_EQ(firstCalls,
              (std::vector<std::string>{"ht 0-1 L=0", "ht 2-3 L=0", "ht 4-5 L=0", "ht 6-6 L=0"}));
}

TEST_F(EngineTest, StageTimersAreOffUnlessAsked) {
    kit::SetColourWhite(records);
    SetRadius(1);
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Band(0, 4), 0);
    ASSERT_EQ(Drain(), 0);
    // With stageTimers left off, a full band plus drain must leave every stage timer at zero.
    const StageTimes& off = engine->stageTimes();
    EXPECT_EQ(off.separation.count() + off.choke.count() + off.halftoning.count() +
                  off.output.count() + off.drain.count(),
              0);

    // The option is set before a fresh Build, and the counts below are read after the second band
    // and drain.
    options.stageTimers = true;
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Band(0, 4), 0);
    ASSERT_EQ(Drain(), 0);
    const StageTimes& on = engine->stageTimes();
    EXPECT_GT(on.separation.count(), 0);
    EXPECT_GT(on.choke.count(), 0);
    EXPECT_GT(on.halftoning.count(), 0);
    EXPECT_GT(on.output.count(), 0);
    EXPECT_GT(on.drain.count(), 0);
}

// ---- through the exports ------------------------------------------------------

class EnginePageTest : public ::testing::Test {
protected:
    // false keeps engineStages from installing its own table. Its stages are merged into the kit's
    // table instead, with the engine factory replaced by YMEngine, so handles reach the production
    // engine over recording stages.
    EnginePageTest() : engineStages(false) {
        kitStages.Edit([this](StageTable& t) {
            engineStages.Into(t);
            t.engine = [] { return std::unique_ptr<Engine>(std::make_unique<YMEngine>()); };
        });
    }

    // The export must report error 0. The handle is returned unchecked, so callers compare it
    // against -1.
    YMHandle Open() {
        std::int32_t error = 0;
        const YMHandle handle = OpenYMImgProcessParam(&records.job, &records.print, kWidth,
                                                      host.user(), host.callback(), &error);
        EXPECT_EQ(error, 0);
        return handle;
    }

    // The header gives only width and height; the rows are regenerated, so each call overwrites
    // the previous band's buffer.
    std::int32_t Band(YMHandle handle, std::int32_t top, std::int32_t h) {
        rows = BandRows(top, h, kWidth);
        BITMAPINFOHEADER header{};
        header.biWidth = kWidth;
        header.biHeight = h;
        return YMImgProcess(handle, rows.data(), &header, top, 0, 0);
    }

    static constexpr std::int32_t kWidth = 16;
    kit::TestMachine machine;
    kit::StandIns kitStages;
    RecordingStages engineStages;
    kit::Records records = kit::HostPreset();
    kit::CaptureHost host;
    std::vector<std::uint8_t> rows;
};

TEST_F(EnginePageTest, HandleReachesItsProductionEngine) {
    // EngineOfHandle yields null for handles 0 and -1 and non-null for an open handle.
    const YMHandle handle = Open();
    ASSERT_NE(handle, -1);
    EXPECT_NE(EngineOfHandle(handle), nullptr);
    EXPECT_EQ(EngineOfHandle(0), nullptr);
    EXPECT_EQ(EngineOfHandle(-1), nullptr);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);

    // A page on the kit's stand-in engine reaches it, but it takes no run
    // options and has no stage timers.
    kit::StandIns standIn;
    const YMHandle other = Open();
    ASSERT_NE(other, -1);
    ASSERT_NE(EngineOfHandle(other), nullptr);
    EXPECT_FALSE(EngineOfHandle(other)->SetRunOptions(EngineRunOptions{}));
    EXPECT_FALSE(SetPageTimers(other, true));
    StageTimes times;
    EXPECT_FALSE(ReadPageTimes(other, times));
    EXPECT_EQ(CloseYMImgProcessParam(other), 0);
}

// The page's own timers beside the engine's: the open always, the preview
// accumulation and the page end only when asked, the close as it closes.
TEST_F(EnginePageTest, PageTimersCoverOpenPreviewPageEndAndClose) {
    kit::SetColourWhite(records);
    records.print.white.chokeX = 1;
    records.print.white.chokeY = 1;
    // times.close stays zero until ClosePageTimed fills it, which the check before the close
    // confirms.
    const auto runPage = [this](bool timers, StageTimes& times) {
        const YMHandle handle = Open();
        EXPECT_TRUE(SetPageTimers(handle, timers));
        EXPECT_EQ(Band(handle, 0, 4), 0);
        EXPECT_EQ(YMEndPage(handle, 0), 0);
        EXPECT_TRUE(ReadPageTimes(handle, times));
        EXPECT_EQ(times.close.count(), 0);
        EXPECT_EQ(ClosePageTimed(handle, times), 0);
    };
    StageTimes off;
    runPage(false, off);
    // With timers off, only open and close are timed; the band stages, preview, drain and page end
    // stay zero.
    EXPECT_GT(off.open.count(), 0);
    EXPECT_EQ(off.separation.count() + off.choke.count() + off.halftoning.count() +
                  off.output.count() + off.preview.count() + off.drain.count() +
                  off.pageEnd.count(),
              0);
    EXPECT_GT(off.close.count(), 0);

    StageTimes on;
    runPage(true, on);
    EXPECT_GT(on.open.count(), 0);
    EXPECT_GT(on.separation.count(), 0);
    EXPECT_GT(on.preview.count(), 0);
    EXPECT_GT(on.drain.count(), 0);
    // The test requires the page-end time to be at least the drain time.
    EXPECT_GE(on.pageEnd, on.drain);
    EXPECT_GT(on.close.count(), 0);

    StageTimes none;
    EXPECT_FALSE(SetPageTimers(-1, true));
    EXPECT_FALSE(ReadPageTimes(0, none));
    // Invalid handles make the timer calls return false, and a timed close reports
    // kErrCloseNoHandle.
    EXPECT_EQ(ClosePageTimed(-1, none), kErrCloseNoHandle);
}

TEST_F(EnginePageTest, FailedBandLeavesNothingForThePageEnd) {
    // Each case lets one band of 8 lines succeed, injects a failure, and expects the next band to
    // return its code. The page end still returns 0 but sends nothing more to the host.
    struct Case {
        const char* name;
        std::function<void(RecordingStages&)> inject;
        std::int32_t code;
    };
    const Case cases[] = {
        {"slice 2", [](RecordingStages& s) { s.fail.slice = 2, s.fail.sliceCode = -123; }, -123},
        {"the (2,3) worker", [](RecordingStages& s) { s.fail.rangeCode[2] = -124; }, -124},
        {"a cut", [](RecordingStages& s) { s.fail.cutAt = s.cuts + 1, s.fail.cutCode = -125; },
         -125},
    };
    kit::SetColourWhite(records);
    records.print.white.chokeX = 1;
    records.print.white.chokeY = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // engineStages outlives the cases, so earlier injections are cleared first.
        engineStages.fail = Failures{};
        const YMHandle handle = Open();
        ASSERT_NE(handle, -1);
        ASSERT_EQ(Band(handle, 0, 8), 0);
        c.inject(engineStages);
        EXPECT_EQ(Band(handle, 8, 8), c.code);
        const std::size_t written = host.calls().size();
        EXPECT_EQ(YMEndPage(handle, 0), 0);
        EXPECT_EQ(host.calls().size(), written);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }
}

TEST_F(EnginePageTest, ThreadThatCannotStartFailsThePage) {
    const YMHandle handle = Open();
    ASSERT_NE(handle, -1);
    ThreadLog refusal;
    // Handed to SetRunOptions below with the parallel policy and stage timers off.
    refusal.refuse = 3;  // the first thread of the band
    ASSERT_NE(EngineOfHandle(handle), nullptr);
    EngineOfHandle(handle)->SetRunOptions({ThreadPolicy::kParallel, false, &refusal});
    // Refusing a thread fails the band with -47, and the page end must then write nothing to the
    // host.
    EXPECT_EQ(Band(handle, 0, 4), -47);
    const std::size_t written = host.calls().size();
    EXPECT_EQ(YMEndPage(handle, 0), 0);
    EXPECT_EQ(host.calls().size(), written);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
}

}  // namespace
}  // namespace rasterprep::testing
