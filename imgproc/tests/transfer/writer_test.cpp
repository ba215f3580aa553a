// The transfer writer: exact bytes, the PackBits choice, codes, the row
// layout and write failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "imgproc/rasterprep.h"
#include "kit/capture_host.h"
#include "lifecycle/process_record.h"
#include "transfer/transfer_writer.h"
#include "transfer_test_support.h"

namespace rasterprep::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Expected file header: the two 0x23 bytes, zeros, 8, the width high byte first at offsets 8 and
// 9, then resolution at 10, platen at 11 and four zero bytes, 16 bytes in all. Header(100) has 0
// and 0x64 as its width bytes.
Bytes Header(std::uint16_t width, std::uint8_t resolution = 0, std::uint8_t platen = 0) {
    return {0x23, 0x23, 0, 0, 0, 0, 0, 8, static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(width), resolution, platen, 0, 0, 0, 0};
}

// A page record whose spool stream writes to a capture host, so the exports
// can be called on it without a page pipeline.
class TransferWriterTest : public ::testing::Test {
protected:
    // The page record's write callback and user value come from the capture host, so every record
    // the writer sends lands in host.spool(). Stream 0 needs a JobStream object, or the open
    // refuses the page (see PageWithoutSpoolStreamIsRefused).
    TransferWriterTest() {
        record.write = host.callback();
        record.user = host.user();
        record.streams[0].object = std::make_unique<JobStream>();
    }

    // The exports take the page as an integer handle, so the record's address is passed through
    // reinterpret_cast.
    YMHandle Page() { return reinterpret_cast<YMHandle>(&record); }

    YMTransferHandle Open(std::int32_t width, std::int32_t resolution = 0, std::int32_t platen = 0) {
        // Preset to a value no call returns, so a test that reads 0 afterwards knows the open
        // stored it.
        error = 12345;
        return OpenYMMakeTransFileParam(Page(), width, resolution, platen, &error);
    }

    // Writes grey lines as one band at `top` through a fresh writer and
    // returns the records written.
    std::vector<MaskLine> Write(const std::vector<Bytes>& grey, std::int32_t top = 0) {
        // The writer is opened at the first line's width, which the band header must match or the
        // write returns -875.
        const auto width = static_cast<std::int32_t>(grey.at(0).size());
        const YMTransferHandle writer = Open(width);
        // EXPECT rather than ASSERT: this helper returns a value, and gtest's ASSERT macros only
        // work in functions returning void.
        EXPECT_EQ(error, 0);
        const Bytes rows = GreyRows(grey);
        const BITMAPINFOHEADER header = BandHeader(width, static_cast<std::int32_t>(grey.size()));
        EXPECT_EQ(YMMakeTransFile(writer, rows.data(), &header, top), 0);
        EXPECT_EQ(CloseYMMakeTransFileParam(writer), 0);
        return MaskLines(host.spool());
    }

    kit::CaptureHost host;
    ProcessRecord record;
    std::int32_t error = 0;
};

TEST_F(TransferWriterTest, HeaderCarriesWidthResolutionAndPlaten) {
    const YMTransferHandle writer = Open(100, 3, 2);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(host.spool(), (Bytes{0x23, 0x23, 0, 0, 0, 0, 0, 8, 0, 0x64, 3, 2, 0, 0, 0, 0}));
    EXPECT_EQ(CloseYMMakeTransFileParam(writer), 0);
    // Only the low 8 bits of the two codes are kept; the close writes nothing.
    host = kit::CaptureHost();  // the same host object, emptied
    // 65531 is the widest width the open accepts (65532 is refused below). 0x1FF and -1 both keep
    // only their low byte, 0xFF.
    const YMTransferHandle wide = Open(65531, 0x1FF, -1);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(host.spool(), Header(65531, 0xFF, 0xFF));
    EXPECT_EQ(CloseYMMakeTransFileParam(wide), 0);
    // After the reset only the wide header's call is left. Every call checked is on stream 0,
    // padded to 4 bytes and without a flush.
    EXPECT_EQ(host.calls().size(), 1u);
    for (const kit::HostCall& call : host.calls()) {
        EXPECT_EQ(call.stream, 0);
        EXPECT_TRUE(call.pad4);
        EXPECT_FALSE(call.flush);
    }
}

// Grey is (3R + 6G + B) / 10, truncated. Red 255 gives 765 / 10 = 76, blue gives 25, and 9,0,0
// gives 27 / 10 = 2. 254,254,254 stays 254 because the weights sum to 10.
TEST_F(TransferWriterTest, GreyIsThreeRedSixGreenOneBlueTenths) {
    struct Case {
        std::uint8_t r, g, b, grey;
    };
    const Case cases[] = {{255, 0, 0, 76}, {0, 255, 0, 153}, {0, 0, 255, 25},
                          {0, 0, 0, 0},    {1, 1, 1, 1},     {254, 254, 254, 254},
                          {9, 0, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.r) << ',' << int(c.g) << ',' << int(c.b));
        // A fresh host for each case, so the spool holds one colour's records only.
        host = kit::CaptureHost();
        const YMTransferHandle writer = Open(1);
        const Bytes rows = {c.r, c.g, c.b};
        const BITMAPINFOHEADER header = BandHeader(1, 1);
        EXPECT_EQ(YMMakeTransFile(writer, rows.data(), &header, 0), 0);
        EXPECT_EQ(MaskLines(host.spool()), (std::vector<MaskLine>{{0, 5, 0, 0, {c.grey}}}));
        CloseYMMakeTransFileParam(writer);
    }
}

TEST_F(TransferWriterTest, OnePixelLineGivesTheExactRecords) {
    const YMTransferHandle writer = Open(100);
    Bytes rows(300, 255);
    // Pixel 5 starts at byte 15 because each pixel is three bytes R, G, B. Its grey is 76 = 0x4C.
    rows[15] = 255;  // pixel 5: red
    rows[16] = 0;
    rows[17] = 0;
    const BITMAPINFOHEADER header = BandHeader(100, 1);
    ASSERT_EQ(YMMakeTransFile(writer, rows.data(), &header, 7), 0);
    Bytes expected = Header(100);
    expected.insert(expected.end(), {0x23, 0x23, 0, 0x56, 0, 0, 0, 8, 0, 7, 0, 0, 0, 0, 0, 0});
    // The line's mask record has code 0x57 and length 5 = 4 + one data byte. It records 5 white
    // pixels before and 100 - 5 - 1 = 94 = 0x5E after, then the grey 0x4C and three zero bytes to
    // reach 16.
    expected.insert(expected.end(),
                    {0x23, 0x23, 0, 0x57, 0, 0, 0, 5, 0, 5, 0, 0x5E, 0x4C, 0, 0, 0});
    EXPECT_EQ(host.spool(), expected);
    EXPECT_EQ(CloseYMMakeTransFileParam(writer), 0);
}

// For a 100-byte span, 95 literals plus a 5-byte run would pack to 1 + 95 + 2 = 98 bytes and are
// sent raw. 94 literals plus a 6-byte run pack to 1 + 94 + 2 = 97 bytes and are sent packed.
TEST_F(TransferWriterTest, PackBitsIsKeptOnlyBelowNinetyNinePercent) {
    Bytes distinct95;
    for (int i = 0; i < 95; ++i) distinct95.push_back(static_cast<std::uint8_t>(i));
    Bytes then5 = distinct95;
    then5.insert(then5.end(), 5, 200);
    // 94 distinct values, dropping the last one, then six 200s: still 100 bytes.
    Bytes then6(distinct95.begin(), distinct95.end() - 1);
    then6.insert(then6.end(), 6, 200);
    // A literal run of 94 bytes (count 93), then 6 x 200 as a repeat (0xFB).
    Bytes then6Packed(then6.begin(), then6.begin() + 94);
    then6Packed.insert(then6Packed.begin(), 93);
    then6Packed.push_back(0xFB);
    then6Packed.push_back(200);

    struct Case {
        const char* name;
        Bytes span;
        Bytes data;
    };
    // 100 equal bytes pack to 0x9D, which is 1 - 100 as a signed byte. A run is capped at 127, so
    // 130 bytes become 127 (0x82) plus 3 (0xFE), and 128 become 127 plus a one-byte literal with
    // count 0x00. Three different bytes would grow by one byte if packed, so they stay raw.
    const Case cases[] = {
        {"100 equal", Bytes(100, 7), {0x9D, 7}},
        {"3 different", {1, 2, 3}, {1, 2, 3}},
        {"95 distinct, 5 equal: 98 of 100 stays raw", then5, then5},
        {"94 distinct, 6 equal: 97 of 100 is packed", then6, then6Packed},
        {"130 equal", Bytes(130, 9), {0x82, 9, 0xFE, 9}},
        {"128 equal", Bytes(128, 9), {0x82, 9, 0x00, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host = kit::CaptureHost();
        // The white pixels at either end are not data; they appear only as the counts 2 and 1 in
        // the record.
        Bytes line(c.span.size() + 3, 255);  // two white pixels, the span, one white
        std::copy(c.span.begin(), c.span.end(), line.begin() + 2);
        const std::vector<MaskLine> lines = Write({line}, 3);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], (MaskLine{3, static_cast<std::uint32_t>(4 + c.data.size()), 2, 1, c.data}));
        // Each record ends on a 4-byte boundary, with zeros.
        EXPECT_EQ(host.spool().size(), 16 + 16 + (12 + c.data.size() + 3) / 4 * 4);
    }
}

TEST_F(TransferWriterTest, BlankBandsAndWhiteLinesWriteNothingAndLinesStayInOrder) {
    const YMTransferHandle writer = Open(4);
    const BITMAPINFOHEADER three = BandHeader(4, 3);
    // A null row pointer is a blank band and produces no line records.
    EXPECT_EQ(YMMakeTransFile(writer, nullptr, &three, 0), 0);
    const Bytes band = GreyRows({{255, 255, 255, 255}, {255, 10, 255, 255}, {255, 255, 255, 255}});
    EXPECT_EQ(YMMakeTransFile(writer, band.data(), &three, 3), 0);
    const Bytes band2 = GreyRows({{0, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 1}});
    EXPECT_EQ(YMMakeTransFile(writer, band2.data(), &three, 6), 0);
    EXPECT_EQ(MaskLines(host.spool()), (std::vector<MaskLine>{{4, 5, 1, 2, {10}},
                                                              {6, 5, 0, 3, {0}},
                                                              {8, 5, 3, 0, {1}}}));
    EXPECT_EQ(CloseYMMakeTransFileParam(writer), 0);
}

// Rows are 3 x width bytes, with no padding, as for the band entries.
TEST_F(TransferWriterTest, RowsAreThreeBytesAPixelWithoutPadding) {
    const YMTransferHandle writer = Open(5);
    auto rows = std::make_unique<std::uint8_t[]>(30);  // exactly two packed rows
    std::fill_n(rows.get(), 30, std::uint8_t{255});
    rows[16] = 0;  // line 1, pixel 0: red
    rows[17] = 0;
    const BITMAPINFOHEADER header = BandHeader(5, 2);
    ASSERT_EQ(YMMakeTransFile(writer, rows.get(), &header, 0), 0);
    // The non-white pixel comes first, so there are 0 white pixels before it and 4 after.
    EXPECT_EQ(MaskLines(host.spool()), (std::vector<MaskLine>{{1, 5, 0, 4, {76}}}));
    EXPECT_EQ(CloseYMMakeTransFileParam(writer), 0);
}

TEST_F(TransferWriterTest, BadHandlesWidthsAndHeadersAreRefused) {
    for (const YMHandle none : {YMHandle{0}, YMHandle{-1}}) {
        error = 0;
        // Page handles 0 and -1 are both refused with a -1 return and error -871.
        EXPECT_EQ(OpenYMMakeTransFileParam(none, 100, 0, 0, &error), -1);
        EXPECT_EQ(error, -871);
    }
    // Widths must be 1 to 65531; 0, -1 and 65532 give -872.
    for (const std::int32_t width : {0, -1, 65532}) {
        EXPECT_EQ(Open(width), -1);
        EXPECT_EQ(error, -872) << width;
    }
    // No refused open wrote a header.
    EXPECT_TRUE(host.calls().empty());

    const YMTransferHandle writer = Open(100);
    host = kit::CaptureHost();  // drops the header
    const Bytes rows(3 * 101, 0);
    const BITMAPINFOHEADER other = BandHeader(101, 1);
    // A band header whose width differs from the open width, or no header at all, gives -875
    // before anything is written.
    EXPECT_EQ(YMMakeTransFile(writer, rows.data(), &other, 0), -875);
    EXPECT_EQ(YMMakeTransFile(writer, rows.data(), nullptr, 0), -875);
    EXPECT_TRUE(host.calls().empty());
    // Writer handles 0 and -1 are refused with separate codes: -876 for a write and -874 for a
    // close.
    for (const YMTransferHandle none : {YMTransferHandle{0}, YMTransferHandle{-1}}) {
        EXPECT_EQ(YMMakeTransFile(none, rows.data(), &other, 0), -876);
        EXPECT_EQ(CloseYMMakeTransFileParam(none), -874);
    }
    // The rejected calls leave the real writer open, and it still closes with 0.
    EXPECT_EQ(CloseYMMakeTransFileParam(writer), 0);
}

TEST_F(TransferWriterTest, PageWithoutSpoolStreamIsRefused) {
    // A page record with no object on stream 0 is refused like a bad handle, with -871.
    ProcessRecord bare;
    EXPECT_EQ(OpenYMMakeTransFileParam(reinterpret_cast<YMHandle>(&bare), 100, 0, 0, &error), -1);
    EXPECT_EQ(error, -871);
}

TEST_F(TransferWriterTest, RefusedHeaderFailsTheOpen) {
    // Call 1 is the header write, so refusing it makes the open return -1 with error -873.
    host.FailCall(1);
    EXPECT_EQ(Open(100), -1);
    EXPECT_EQ(error, -873);
}

// Call n of a line is its LF, its mask head or its data: each refusal stops
// the band and fails every later call without writing.
TEST_F(TransferWriterTest, RefusedRecordFailsTheBandAndEveryLaterOne) {
    // The header is call 1 and each line takes three calls, so calls 2 to 7 cover every record of
    // the first two of the three lines.
    for (std::int32_t failing = 2; failing <= 7; ++failing) {
        SCOPED_TRACE(failing);
        host = kit::CaptureHost();
        host.FailCall(failing);
        const YMTransferHandle writer = Open(2);
        ASSERT_EQ(error, 0);
        const Bytes rows = GreyRows({{1, 2}, {3, 4}, {5, 6}});
        const BITMAPINFOHEADER header = BandHeader(2, 3);
        EXPECT_EQ(YMMakeTransFile(writer, rows.data(), &header, 0), -873);
        // The refused call is counted too, so exactly `failing` calls reach the host.
        EXPECT_EQ(host.calls().size(), static_cast<std::size_t>(failing));
        // After a refusal the writer stays failed: later bands, even a blank one, return -873 and
        // add no call.
        EXPECT_EQ(YMMakeTransFile(writer, rows.data(), &header, 3), -873);
        EXPECT_EQ(YMMakeTransFile(writer, nullptr, &header, 6), -873);
        EXPECT_EQ(host.calls().size(), static_cast<std::size_t>(failing));
        // Closing a failed writer still returns 0.
        EXPECT_EQ(CloseYMMakeTransFileParam(writer), 0);
    }
}

}  // namespace
}  // namespace rasterprep::testing
