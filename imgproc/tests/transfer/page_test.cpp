// Transfer files through the exports: a page opened to make one (the spool
// stream gets the transfer file and nothing else), and a page printed
// through one (the production reader fills the band's mask).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imgproc/rasterprep.h"
#include "kit/capture_host.h"
#include "kit/record_presets.h"
#include "kit/stand_ins.h"
#include "kit/test_machine.h"
#include "kit/transfer_builder.h"
#include "stages/stage_table.h"
#include "transfer/transfer_reader.h"
#include "transfer_test_support.h"

namespace rasterprep::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Also checked as the width byte of the written file's header.
constexpr std::int32_t kWidth = 6;

class TransferPageTest : public ::testing::Test {
protected:
    TransferPageTest() {
        stages.WriteJobLanguage();
        stages.Edit([](StageTable& t) { t.transferReader = &MakeYMTransferReader; });
    }

    // error is preset to 12345, so an open that leaves it unchanged shows up in the failure
    // messages.
    YMHandle Open() {
        error = 12345;
        return OpenYMImgProcessParam(&records.job, &records.print, kWidth, host.user(),
                                     host.callback(), &error);
    }

    kit::TestMachine machine;
    kit::StandIns stages;
    kit::CaptureHost host;
    kit::Records records = kit::HostPreset();
    std::int32_t error = 0;
};

TEST_F(TransferPageTest, MakingAFileWritesOnlyTheFile) {
    kit::SetColourWhite(records);
    records.print.transferMode = 1;
    records.print.outputTarget = 0;
    const YMHandle page = Open();
    ASSERT_NE(page, -1) << error;
    // The width, 3 and 1 passed here come back as the last three of the first 12 header bytes.
    const YMTransferHandle writer = OpenYMMakeTransFileParam(page, kWidth, 3, 1, &error);
    ASSERT_NE(writer, -1) << error;
    const Bytes band0 = GreyRows({{255, 255, 255, 255, 255, 255}, {255, 40, 255, 255, 255, 255}});
    const Bytes band2 = GreyRows({{1, 2, 3, 4, 5, 6}, {255, 255, 255, 255, 255, 0}});
    const BITMAPINFOHEADER header = BandHeader(kWidth, 2);
    EXPECT_EQ(YMMakeTransFile(writer, band0.data(), &header, 0), 0);
    EXPECT_EQ(YMMakeTransFile(writer, nullptr, &header, 2), 0);
    EXPECT_EQ(YMMakeTransFile(writer, band2.data(), &header, 4), 0);
    EXPECT_EQ(CloseYMMakeTransFileParam(writer), 0);
    EXPECT_EQ(YMEndPage(page, 0), 0);
    EXPECT_EQ(CloseYMImgProcessParam(page), 0);

    const Bytes& file = host.spool();
    ASSERT_GE(file.size(), 16u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 12),
              (Bytes{0x23, 0x23, 0, 0, 0, 0, 0, 8, 0, kWidth, 3, 1}));
    EXPECT_EQ(MaskLines(file), (std::vector<MaskLine>{{1, 5, 1, 4, {40}},
                                                      {4, 10, 0, 0, {1, 2, 3, 4, 5, 6}},
                                                      {5, 5, 5, 0, {0}}}));
    // Only stream 0 may receive bytes, and no host call may ask for a flush.
    for (std::int32_t stream = 1; stream < kit::CaptureHost::kStreamsOnSpool; ++stream) {
        EXPECT_TRUE(host.held(stream).empty()) << stream;
    }
    for (const kit::HostCall& call : host.calls()) EXPECT_FALSE(call.flush);
}

// Verify mode adds checksums to every counted record of a job stream; the
// transfer file bypasses them.
TEST_F(TransferPageTest, VerifyModeAddsNothingToTheFile) {
    records.job.streamMode = 1;
    records.print.transferMode = 1;
    records.print.outputTarget = 0;
    const YMHandle page = Open();
    ASSERT_NE(page, -1) << error;
    // The writer's handle is not checked here. The expected record {0, 6, 0, 0, {0xFB, 0}} is a
    // PackBits repeat: 0xFB is -5, which gives 6 copies of 0, the whole black line in 2 data bytes
    // with length 6 = 4 + 2.
    const YMTransferHandle writer = OpenYMMakeTransFileParam(page, kWidth, 0, 0, &error);
    const Bytes band = GreyRows({{0, 0, 0, 0, 0, 0}});
    const BITMAPINFOHEADER header = BandHeader(kWidth, 1);
    EXPECT_EQ(YMMakeTransFile(writer, band.data(), &header, 0), 0);
    EXPECT_EQ(CloseYMMakeTransFileParam(writer), 0);
    EXPECT_EQ(YMEndPage(page, 0), 0);
    EXPECT_EQ(CloseYMImgProcessParam(page), 0);
    EXPECT_EQ(MaskLines(host.spool()), (std::vector<MaskLine>{{0, 6, 0, 0, {0xFB, 0}}}));
}

TEST_F(TransferPageTest, PrintingThroughAFileFillsTheBandMask) {
    records.print.outputTarget = 2;  // the stand-in preview logs the first mask byte
    records.print.transferMode = 2;
    const auto path = machine.Scratch("mask.ymtr");
    kit::TransferBuilder(kWidth).RawLine(0, kWidth, 0, {128}).RawLine(3, kWidth, 2, {7, 8}).Write(path);
    kit::SetText(records.print.transferPath, path.string());
    const YMHandle page = Open();
    ASSERT_NE(page, -1) << error;
    const Bytes rows(kWidth * 2 * 3, 90);
    const BITMAPINFOHEADER header = BandHeader(kWidth, 2);
    for (std::int32_t top = 0; top < 4; top += 2) {
        EXPECT_EQ(YMImgProcess(page, rows.data(), &header, top, 0, 0), 0);
    }
    EXPECT_EQ(YMEndPage(page, 0), 0);
    EXPECT_EQ(CloseYMImgProcessParam(page), 0);
    const std::vector<std::string> previews = stages.Log("preview.Accumulate");
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_NE(previews[0].find("mask=128 "), std::string::npos) << previews[0];
    // Line 2 has no record.
    EXPECT_NE(previews[1].find("mask=255"), std::string::npos) << previews[1];
    EXPECT_EQ(stages.Count("transfer"), 0u);  // the production reader, not the stand-in
}

// Opening fails for a file that doesn't exist and for a file built with the 0x0001 builder
// argument, each with its own code.
TEST_F(TransferPageTest, FileFailuresFailTheOpenOrThePage) {
    records.print.transferMode = 2;
    kit::SetText(records.print.transferPath, machine.Scratch("missing.ymtr").string());
    EXPECT_EQ(Open(), -1);
    EXPECT_EQ(error, -851);
    const auto bad = machine.Scratch("bad.ymtr");
    kit::TransferBuilder(kWidth, 0x0001).Write(bad);
    kit::SetText(records.print.transferPath, bad.string());
    EXPECT_EQ(Open(), -1);
    EXPECT_EQ(error, -852);

    // A file of another width: the first band fails and the page with it.
    const auto other = machine.Scratch("other.ymtr");
    kit::TransferBuilder(kWidth + 1).Write(other);
    kit::SetText(records.print.transferPath, other.string());
    const YMHandle page = Open();
    ASSERT_NE(page, -1) << error;
    // Taken after the open, so only bytes from the band, the page end and the close are compared.
    const std::size_t before = host.spool().size();
    const Bytes rows(kWidth * 3, 90);
    const BITMAPINFOHEADER header = BandHeader(kWidth, 1);
    // The file is 7 wide and the page 6, so the band is refused, yet the page end and close below
    // still return 0.
    EXPECT_EQ(YMImgProcess(page, rows.data(), &header, 0, 0, 0), -860);
    EXPECT_EQ(YMEndPage(page, 0), 0);
    EXPECT_EQ(CloseYMImgProcessParam(page), 0);
    EXPECT_EQ(host.spool().size(), before);  // no page end, no end command
}

}  // namespace
}  // namespace rasterprep::testing
