// Lines of a block on its stream: LF and raster commands keep the block's
// counters; the compress command; stream counting.
#include <gtest/gtest.h>

#include <vector>

#include "kit/capture_host.h"
#include "joblang/joblang.h"
#include "job_records.h"
#include "page_run.h"
#include "writer/block_writer.h"
#include "writer/job_stream.h"

namespace rasterprep {
namespace {

using kit::CaptureHost;
using testing::Hex;
using testing::SplitJob;
using testing::StreamOn;

TEST(BlockWriter, FirstLineIsTheLastLfBeforeTheFirstRaster) {
    CaptureHost host;
    YMJobStream s = StreamOn(host, 2);
    // Set by hand. While it is set, firstLine takes the line of each LF written, and the first
    // raster command clears it.
    s.firstLinePending = 1;
    ASSERT_EQ(YMWriteLineFeedCommand(&s, 7), 0);
    ASSERT_EQ(YMWriteLineFeedCommand(&s, 9), 0);  // a line whose planes were all cut
    const std::uint8_t data[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(YMWriteRasterCommand(&s, 0x63, data, 16, 8), 0);
    ASSERT_EQ(YMWriteLineFeedCommand(&s, 10), 0);
    // The answer is 9, not 7 or 10: the LF at 9 replaced 7 before any raster, and the LF at 10
    // comes after the raster.
    EXPECT_EQ(s.firstLine, 9);
    EXPECT_EQ(s.firstLinePending, 0);
    // Every LF counts, including the one written after the raster.
    EXPECT_EQ(s.lfCount, 3);
    // 16 + 16 + (12 + 5 -> 20) + 16
    EXPECT_EQ(s.blockBytes, 68u);
    EXPECT_EQ(s.totalBytes, 68u);

    const auto items = SplitJob(host.held(2));
    ASSERT_EQ(items.size(), 4u);
    // Raster record: code 0x63, length 9 = 4 + five data bytes, then the arguments 16 and 8 high
    // byte first, then the data. Three zero bytes pad it to 20.
    EXPECT_EQ(items[2].bytes, Hex("23 23 00 63 00 00 00 09 00 10 00 08 01 02 03 04 05"));
    EXPECT_EQ(items[2].padding, 3u);
    // The raster header goes unpadded, its data padded.
    EXPECT_FALSE(host.calls()[2].pad4);
    EXPECT_TRUE(host.calls()[3].pad4);
    // Calls 0 and 1 are the two LFs, so call 3 is the data part, sent on the stream StreamOn was
    // given.
    EXPECT_EQ(host.calls()[3].stream, 2);
}

// The LF command names its line in 16 bits: the last line it names is
// 65535, and a line past it (or below 0) is refused before anything goes
// out, never wrapped to the top of the page.
TEST(BlockWriter, LineFeedNamesLinesUpTo65535Only) {
    CaptureHost host;
    YMJobStream s = StreamOn(host, 1);
    ASSERT_EQ(YMWriteLineFeedCommand(&s, 65535), 0);
    EXPECT_EQ(host.held(1), Hex("23 23 00 56 00 00 00 08 FF FF 00 00 00 00 00 00"));
    // Each is refused with -243, leaving the single call and the lfCount of 1 from the LF at
    // 65535.
    for (const std::int32_t line : {65536, 65536 + 7, -1}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(YMWriteLineFeedCommand(&s, line), -243);
        EXPECT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(s.lfCount, 1);
    }
}

TEST(BlockWriter, EmptyRasterCommandStillHandsItsDataPartOver) {
    CaptureHost host;
    YMJobStream s = StreamOn(host, 1);
    // With no data the header still goes out, with length 4 and 1200 = 0x04B0 as its first
    // argument, followed by a second, empty call.
    ASSERT_EQ(YMWriteRasterCommand(&s, 0x57, {}, 1200, 0), 0);
    ASSERT_EQ(host.calls().size(), 2u);
    EXPECT_FALSE(host.calls()[1].nullData);  // null data would be a flush
    EXPECT_EQ(host.held(1), Hex("23 23 00 57 00 00 00 04 04 B0 00 00"));
}

TEST(BlockWriter, RasterDataBeyondTheLengthFieldIsRefusedUnwritten) {
    CaptureHost host;
    YMJobStream s = StreamOn(host, 1);
    // kRasterDataMax bytes is the most the length field can carry. One byte more returns -410 with
    // no call made.
    const std::vector<std::uint8_t> longest(joblang::kRasterDataMax, 0x11);
    EXPECT_EQ(YMWriteRasterCommand(&s, 0x57, longest, 0, 0), 0);
    const std::vector<std::uint8_t> tooLong(joblang::kRasterDataMax + 1, 0x11);
    const std::size_t calls = host.calls().size();
    EXPECT_EQ(YMWriteRasterCommand(&s, 0x57, tooLong, 0, 0), -410);
    EXPECT_EQ(host.calls().size(), calls);
}

TEST(BlockWriter, FailureCodes) {
    const std::uint8_t data[] = {1};
    // A null stream is refused before any write, with a separate code for each function.
    EXPECT_EQ(YMWriteLineFeedCommand(nullptr, 0), -439);
    EXPECT_EQ(YMWriteRasterCommand(nullptr, 0x57, data, 0, 0), -408);
    EXPECT_EQ(YMWriteCompressCommand(nullptr, 1), -402);

    struct Case {
        const char* what;
        std::size_t failCall;
        std::int32_t expected;
        std::int32_t (*write)(YMJobStream*);
    };
    // Each writer has its own code for a refused write: -440 for an LF, -410 for either part of a
    // raster command, -429 for compress 0 and -428 for 1 and 2. Compress 3 fails with -460
    // although call 100 is never reached, so mode 3 is refused before any write.
    const Case cases[] = {
        {"LF", 0, -440, [](YMJobStream* s) { return YMWriteLineFeedCommand(s, 3); }},
        {"raster header", 0, -410,
         [](YMJobStream* s) { return YMWriteRasterCommand(s, 0x57, std::vector<std::uint8_t>{1}, 0, 0); }},
        {"raster data", 1, -410,
         [](YMJobStream* s) { return YMWriteRasterCommand(s, 0x57, std::vector<std::uint8_t>{1}, 0, 0); }},
        {"compress 0", 0, -429, [](YMJobStream* s) { return YMWriteCompressCommand(s, 0); }},
        {"compress 1", 0, -428, [](YMJobStream* s) { return YMWriteCompressCommand(s, 1); }},
        {"compress 2", 0, -428, [](YMJobStream* s) { return YMWriteCompressCommand(s, 2); }},
        {"compress 3", 99, -460, [](YMJobStream* s) { return YMWriteCompressCommand(s, 3); }},
    };
    for (const Case& c : cases) {
        CaptureHost host;
        // FailCall counts calls from 1, while failCall counts from 0.
        host.FailCall(c.failCall + 1);
        YMJobStream s = StreamOn(host, 1);
        EXPECT_EQ(c.write(&s), c.expected) << c.what;
        EXPECT_EQ(s.blockBytes, 0u) << c.what;  // nothing refused is counted
    }
}

TEST(JobStream, CountingByMode) {
    const std::uint8_t record[] = {0x23, 0x23, 0, 0x90, 0, 0, 0, 1, 7};
    {
        CaptureHost host;
        // In mode 2 (StreamOn's third argument), YMStreamWrite returns -445 and hands nothing to
        // the host.
        YMJobStream s = StreamOn(host, 0, 2);
        // The 9-byte record counts as 12, its length rounded up to a multiple of 4.
        EXPECT_EQ(YMStreamWrite(s, record), -445);
        EXPECT_EQ(s.totalBytes, 12u);  // counted all the same: the bytes went out
        EXPECT_TRUE(host.calls().empty());
    }
    {
        CaptureHost host;
        YMJobStream s = StreamOn(host, 3, 1);
        EXPECT_EQ(YMStreamWrite(s, record), 0);
        ASSERT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(host.calls()[0].stream, 3);
        // Mode 1 sends the host one 16-byte call on stream 3 in place of the record's own bytes.
        // blockBytes counts the record's padded 12, while totalBytes reaches 28.
        EXPECT_EQ(host.calls()[0].data, Hex("23 23 00 31 00 00 00 08 00 00 00 01 2A 23 00 91"));
        EXPECT_EQ(s.blockBytes, 12u);
        EXPECT_EQ(s.totalBytes, 28u);
    }
}

TEST(JobStream, ZeroWritesAreRawAndBounded) {
    CaptureHost host;
    YMJobStream s = StreamOn(host, 0);
    // blockBytes is preset to show that writing zeros never changes it.
    s.blockBytes = 5;
    EXPECT_EQ(YMWriteZeros(s, 2448), 0);
    EXPECT_EQ(s.totalBytes, 2448u);
    EXPECT_EQ(s.blockBytes, 5u);
    // 2448 is the most one zero write accepts; 2449 is refused with -416.
    EXPECT_EQ(YMWriteZeros(s, 2449), -416);
    host.FailCall(2);
    // A refused zero write returns -416 and adds nothing to totalBytes.
    EXPECT_EQ(YMWriteZeros(s, 4), -416);
    EXPECT_EQ(s.totalBytes, 2448u);
}

TEST(JobStream, MissingCallbackIsAFailedWrite) {
    YMJobStream s;
    // A default-constructed stream has no callback, so each write fails as if the host had refused
    // it.
    EXPECT_EQ(YMWriteLineFeedCommand(&s, 1), -440);
    EXPECT_EQ(YMWriteZeros(s, 8), -416);
}

}  // namespace
}  // namespace rasterprep
