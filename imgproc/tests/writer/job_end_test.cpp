// Whole pages through the exports, on the stand-in stages writing real
// job-language records and the production writer: the page-end records, the
// end command and the padding, each job checked by the job-file checker.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "imgproc/rasterprep.h"
#include "job_records.h"
#include "jobdump/jobdump.h"
#include "kit/capture_host.h"
#include "kit/record_presets.h"
#include "kit/stand_ins.h"
#include "kit/test_machine.h"

namespace rasterprep {
namespace {

using testing::Be16;
using testing::JobItem;
using testing::SharpCodes;
using testing::SplitJob;

// Width in pixels. One band of 8 lines of 3-byte pixels is 64 * 8 * 3 = 1536 bytes.
constexpr std::int32_t kWidth = 64;

// The checker's verdict: its last line ("check ok" or the failures).
std::string Check(const std::vector<std::uint8_t>& job, std::string* listing = nullptr) {
    std::istringstream in(std::string(job.begin(), job.end()));
    std::ostringstream out;
    jobdump::DumpJob(in, out, jobdump::DumpOptions{false, true, true});
    const std::string text = out.str();
    if (listing != nullptr) *listing = text;
    // Searching from size() - 2 steps over the listing's closing newline, so last is the newline
    // before the final line. The substr then takes that line without its closing newline, or the
    // whole text when there is only one line.
    const std::size_t last = text.rfind('\n', text.size() - 2);
    return text.substr(last == std::string::npos ? 0 : last + 1,
                       text.size() - (last == std::string::npos ? 0 : last + 1) - 1);
}

class JobEndTest : public ::testing::Test {
protected:
    // Runs before each test, so every job is written through the job-language stages.
    void SetUp() override { stages.WriteJobLanguage(); }

    // Open, `bands` bands of 8 lines (the first with rows, the rest blank),
    // page end, close. Every export must succeed.
    void RunJob(int bands = 2) {
        std::int32_t error = 0;
        const YMHandle handle = OpenYMImgProcessParam(&records.job, &records.print, kWidth,
                                                      host.user(), host.callback(), &error);
        ASSERT_NE(handle, -1) << "open failed with " << error;
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = kWidth;
        header.biHeight = 8;
        const std::vector<std::uint8_t> rows(kWidth * 8 * 3, 90);
        for (int b = 0; b < bands; ++b) {
            EXPECT_EQ(YMImgProcess(handle, b == 0 ? rows.data() : nullptr, &header, 8 * b, 0, 0), 0);
        }
        EXPECT_EQ(YMEndPage(handle, 0), 0);
        EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    }

    // Colour and white at 900 dpi lines with two-layer white and max white
    // 900: three graphics blocks.
    void SetThreeBlocks() {
        kit::SetColourWhite(records);
        records.print.resolution = {3, 4};
        records.print.twoLayerWhite = 1;
        records.print.twoLayerWhiteSpan = 5;
        records.print.white.maxWhite = 900;
    }

    // Streams of the host calls marked as flushes, in call order, so a test can see which block
    // streams were flushed and in what order.
    std::vector<std::int32_t> Flushes() const {
        std::vector<std::int32_t> streams;
        for (const kit::HostCall& call : host.calls()) {
            if (call.flush) streams.push_back(call.stream);
        }
        return streams;
    }

    kit::TestMachine machine;
    kit::StandIns stages;
    kit::CaptureHost host;
    // Starts from the host preset. Tests that change it in a loop reset it with the host, so no
    // settings carry over.
    kit::Records records = kit::HostPreset();
};

TEST_F(JobEndTest, OutputTargetOneWithThreeBlocks) {
    SetThreeBlocks();
    records.print.outputTarget = 1;
    RunJob();
    std::string listing;
    EXPECT_EQ(Check(host.spool(), &listing), "check ok") << listing;

    const auto items = SplitJob(host.spool());
    ASSERT_GE(items.size(), 3u);
    // The first item is the 2432 lead-in zeros. Byte 13 of the start record is 3, one for each of
    // the three blocks.
    EXPECT_EQ(items[0].size, 2432u);
    EXPECT_EQ(items[1].kind, JobItem::Kind::kStart);
    EXPECT_EQ(items[1].bytes[13], 3);
    std::vector<std::uint16_t> pageLevel;
    for (std::uint16_t c : SharpCodes(items)) {
        if (c == 0x65 || c == 0x50 || c == 0x51 || c == 0x54 || c == 0x53) pageLevel.push_back(c);
    }
    // At output target 1, 0x65 comes first. Each block's 0x50 and 0x51 follow in turn, and 0x54
    // and 0x53 close the page.
    EXPECT_EQ(pageLevel, (std::vector<std::uint16_t>{0x65, 0x50, 0x51, 0x50, 0x51, 0x50, 0x51,
                                                     0x54, 0x53}));
    for (const JobItem& item : items) {
        if (item.code == 0x54) {
            EXPECT_EQ(item.payload.size(), 96u);
        }
    }
    // Each block stream is flushed once, in block order. Stream 0 never is.
    EXPECT_EQ(Flushes(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(JobEndTest, FinishingFluidAddsAFifthStreamCountedInThePadding) {
    SetThreeBlocks();
    kit::SetFluid(records, 3);
    records.job.extraInk = 3;
    records.print.outputTarget = 1;
    RunJob();
    std::string listing;
    EXPECT_EQ(Check(host.spool(), &listing), "check ok") << listing;
    // The fluid stream is the fourth block stream to be flushed. The whole spool is padded to a
    // multiple of 2048 bytes.
    EXPECT_EQ(Flushes(), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(host.spool().size() % 2048, 0u);
}

TEST_F(JobEndTest, OutputTargetTwoWithOneBlock) {
    records.print.outputTarget = 2;
    RunJob();
    std::string listing;
    EXPECT_EQ(Check(host.spool(), &listing), "check ok") << listing;
    EXPECT_TRUE(Flushes().empty());
    const auto items = SplitJob(host.spool());
    const auto codes = SharpCodes(items);
    // At output target 2 nothing is flushed, and 0x65 comes after 0x54 and 0x53 at the very end
    // instead of first.
    EXPECT_EQ(std::vector<std::uint16_t>(codes.end() - 3, codes.end()),
              (std::vector<std::uint16_t>{0x54, 0x53, 0x65}));
}

// Every extra ink kind at both output targets, with one or two blocks and
// with three or four: each job checks out.
TEST_F(JobEndTest, EveryExtraInkKindAndTargetChecksOut) {
    for (int target = 1; target <= 2; ++target) {
        for (int extraInk = 0; extraInk <= 4; ++extraInk) {
            for (bool threeBlocks : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "target " << target << " extraInk " << extraInk
                                                  << " three blocks " << threeBlocks);
                // A fresh host and preset for each of the 2 x 5 x 2 = 20 jobs, so no spool or
                // settings carry from one job to the next.
                host = kit::CaptureHost();
                records = kit::HostPreset();
                if (threeBlocks) SetThreeBlocks();
                records.job.extraInk = extraInk;
                records.print.outputTarget = target;
                RunJob();
                std::string listing;
                EXPECT_EQ(Check(host.spool(), &listing), "check ok") << listing;
            }
        }
    }
}

TEST_F(JobEndTest, VerifyModeAtOutputTargetTwoChecksOut) {
    // The verify copy's folder under the test machine's root must exist, otherwise the copy is not
    // written (MissingFolderIsNeverCreated). streamMode 1 turns verify mode on.
    std::filesystem::create_directories(machine.root() / "ProgramData" / "Kestova");
    records.job.streamMode = 1;
    records.print.outputTarget = 2;
    SetThreeBlocks();
    RunJob();
    std::string listing;
    EXPECT_EQ(Check(host.spool(), &listing), "check ok") << listing;
}

TEST_F(JobEndTest, PageWithoutBlocksGetsNothingAfterItsHeader) {
    kit::SetWhiteOnly(records);
    records.job.whiteBlocks = 0;
    records.print.outputTarget = 1;
    std::int32_t error = 0;
    const YMHandle handle = OpenYMImgProcessParam(&records.job, &records.print, kWidth, host.user(),
                                                  host.callback(), &error);
    ASSERT_NE(handle, -1) << error;
    const std::vector<std::uint8_t> header = host.spool();
    // With whiteBlocks 0 the header written at open ends with 0x08, as at output target 1 in
    // job_header_test.
    EXPECT_EQ(SharpCodes(SplitJob(header)).back(), 0x08);
    EXPECT_EQ(YMEndPage(handle, 0), 0);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    // Ending the page and closing add no bytes to the spool.
    EXPECT_EQ(host.spool(), header);
}

}  // namespace
}  // namespace rasterprep
