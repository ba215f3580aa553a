// The page end and the end of the job: record order, the directory, dot
// totals and channels, the trailer, the closing padding and every failure.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/capture_host.h"
#include "joblang/joblang.h"
#include "job_records.h"
#include "page_run.h"
#include "platform/clock.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/test_clock.h"
#include "writer/dot_totals.h"
#include "writer/end_command.h"
#include "writer/page_end.h"
#include "writer/page_end_records.h"

namespace rasterprep {
namespace {

using testing::Be16;
using testing::Be32;
using kit::CaptureHost;
using testing::JobItem;
using testing::PageRun;
using testing::PageSpec;
using testing::SharpCodes;
using testing::SplitJob;
using testing::StreamOn;

// nth is decremented only when kind and code match, because && short-circuits, so Find(items,
// 0x50, 2) returns the third 0x50 record; the pointer stays valid only while items lives.
const JobItem* Find(const std::vector<JobItem>& items, std::uint16_t code, int nth = 0) {
    for (const JobItem& item : items) {
        if (item.kind == JobItem::Kind::kSharp && item.code == code && nth-- == 0) return &item;
    }
    return nullptr;
}

const JobItem* FindEnd(const std::vector<JobItem>& items) {
    for (const JobItem& item : items) {
        if (item.kind == JobItem::Kind::kEnd) return &item;
    }
    return nullptr;
}

// Expected trailer size built independently of TrailerSize: 8 + 32 per block + 144, plus 48 for
// extra ink 1, 2 or 4 and 76 for 3 or 4. Target 2 adds the padded preview record, plus 16 in
// verify mode. For n = 2, extraInk 4, target 1 this is 8 + 64 + 144 + 48 + 76 = 340.
std::size_t Trailer(int n, int extraInk, int target, std::size_t pngBytes, bool verify) {
    std::size_t t = 8 + 32 * static_cast<std::size_t>(n) + 144;
    if (extraInk == 1 || extraInk == 2 || extraInk == 4) t += 48;
    if (extraInk == 3 || extraInk == 4) t += 76;
    if (target == 2) t += joblang::PaddedSize(8 + pngBytes) + (verify ? 16 : 0);
    return t;
}

// useClock_ is declared after clock_, so it is built after the test clock and destroyed before it;
// reordering the members would leave the override pointing at a dead clock.
class PageEndTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;  // verify mode looks for its copy's folder here
    qz::testing::TestClock clock_;
    qz::ScopedClockOverride useClock_{clock_};
};

// Framing of a whole job over extra ink kinds, block counts, output targets
// and stream modes: the trailer reaches from the directory to the end
// command, the job ends at a multiple of 2048 followed by 2048 zeros.
TEST_F(PageEndTest, TrailerAndPaddingOverEveryPageShape) {
    // Four nested loops cover 2 × 2 × 5 × 4 = 80 page shapes, each run on a fresh host.
    for (int verify = 0; verify < 2; ++verify) {
        for (int target = 1; target <= 2; ++target) {
            for (int extraInk = 0; extraInk <= 4; ++extraInk) {
                for (int n = 1; n <= 4; ++n) {
                    SCOPED_TRACE(::testing::Message() << "verify " << verify << " target " << target
                                                      << " extraInk " << extraInk << " n " << n);
                    PageSpec def = testing::ColourPage(target, n);
                    def.job.extraInk = extraInk;
                    def.job.streamMode = verify;
                    CaptureHost host;
                    const PageRun run = RunPage(host, def);
                    // Zero in each phase's result means that phase succeeded; any failure stops
                    // this shape before the spool is parsed.
                    ASSERT_EQ(run.header, 0);
                    ASSERT_EQ(run.pageEnd, 0);
                    ASSERT_EQ(run.end, 0);
                
                    const auto items = SplitJob(host.spool());
                    const JobItem* directory = Find(items, 0x54);
                    const JobItem* end = FindEnd(items);
                    ASSERT_NE(directory, nullptr);
                    ASSERT_NE(end, nullptr);
                    // The 0x54 directory carries one 32-byte entry per block.
                    EXPECT_EQ(directory->payload.size(), 32u * static_cast<std::size_t>(n));
                    // The end command stores the trailer size big-endian at byte 14, and it must
                    // equal the distance from the directory's start to the end command's start.
                    const std::size_t trailer = Be16(end->bytes, 14);
                    EXPECT_EQ(trailer, end->offset - directory->offset);
                    EXPECT_EQ(trailer, Trailer(n, extraInk, target, def.png.size(), verify != 0));
                    // Bytes 8 to 11 of the end command must repeat the same four bytes of the
                    // job's second item.
                    EXPECT_EQ(std::vector<std::uint8_t>(end->bytes.begin() + 8, end->bytes.begin() + 12),
                              std::vector<std::uint8_t>(items[1].bytes.begin() + 8,
                                                        items[1].bytes.begin() + 12));

                    // Only zeros after the end command; the size formula.
                    ASSERT_EQ(&items.back() - end, 1);
                    EXPECT_EQ(items.back().kind, JobItem::Kind::kZeros);
                    const std::size_t t = end->offset + joblang::kEndCommandSize;
                    // The job rounds the end of the end command up to 2048 and then adds one more
                    // 2048 block; t = 3000 gives 4096 + 2048 = 6144.
                    EXPECT_EQ(host.spool().size(), (t + 2047) / 2048 * 2048 + 2048);
                }
            }
        }
    }
}

TEST_F(PageEndTest, RecordOrderAtOutputTargetOne) {
    PageSpec def = testing::ColourPage(1, 3);
    def.job.extraInk = 4;
    CaptureHost host;
    ASSERT_EQ(RunPage(host, def).end, 0);
    std::vector<std::uint16_t> codes;
    for (std::uint16_t c : SharpCodes(SplitJob(host.spool()))) {
        // 0x56 and 0x57 records depend on line counts, so they are dropped to keep the expected
        // order fixed.
        if (c != 0x56 && c != 0x57) codes.push_back(c);  // lines left out
    }
    // The 0x50, 0x0B, 0x51 triple repeats once per block, three times here, before the 0x54 and
    // 0x53 records; extraInk 4 then adds both 0xA6 and 0xA7.
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{0x6F, 0x70, 0x71, 0x33, 0x2D, 0x2C, 0x04, 0x05,
                                                 0x08, 0x65, 0x50, 0x0B, 0x51, 0x50, 0x0B, 0x51,
                                                 0x50, 0x0B, 0x51, 0x54, 0x53, 0xA6, 0xA7}));
    // Streams 1, 2 and 3 flushed in that order.
    std::vector<std::int32_t> flushes;
    for (const auto& call : host.calls()) {
        // A flush is a host call with null data; one flush per block stream is expected, in block
        // order.
        if (call.flush) {
            EXPECT_TRUE(call.nullData);
            EXPECT_TRUE(call.data.empty());
            flushes.push_back(call.stream);
        }
    }
    EXPECT_EQ(flushes, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(PageEndTest, OutputTargetTwoWithOneBlockFlushesNothingAndPreviewsLast) {
    PageSpec def = testing::ColourPage(2, 1);
    CaptureHost host;
    ASSERT_EQ(RunPage(host, def).end, 0);
    // With output target 2 and a single block, no host call is a flush, and the 0x65 record moves
    // after 0x54 and 0x53 to the very end.
    for (const auto& call : host.calls()) EXPECT_FALSE(call.flush);
    const auto codes = SharpCodes(SplitJob(host.spool()));
    EXPECT_EQ(std::vector<std::uint16_t>(codes.end() - 3, codes.end()),
              (std::vector<std::uint16_t>{0x54, 0x53, 0x65}));
}

TEST_F(PageEndTest, DirectoryEntriesDescribeTheirBlocks) {
    for (int verify = 0; verify < 2; ++verify) {
        PageSpec def = testing::ColourPage(1, 3);
        def.job.streamMode = verify;
        // This replaces the second block's description; the expectations below must still hold for
        // every block.
        def.blocks[1] = {1, -1, -1, 0, 2, 3};
        CaptureHost host;
        ASSERT_EQ(RunPage(host, def).end, 0);
        const auto items = SplitJob(host.spool());
        const JobItem* directory = Find(items, 0x54);
        ASSERT_NE(directory, nullptr);
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE(::testing::Message() << "verify " << verify << " block " << b);
            const JobItem* start = Find(items, 0x50, b);
            const JobItem* end = Find(items, 0x51, b);
            ASSERT_TRUE(start != nullptr && end != nullptr);
            // Padded bytes from the graphics start to the graphics end, checksums left out.
            std::size_t bytes = 0;
            // The pointer walk relies on items being one contiguous vector. Zero runs and escape
            // items keep code 0, so they are counted, while 0x31 records are skipped; size plus
            // padding gives the on-stream length.
            for (const JobItem* it = start; it <= end; ++it) {
                if (it->code != 0x31) bytes += it->size + it->padding;
            }
            const std::vector<std::uint8_t> entry(directory->payload.begin() + 32 * b,
                                                  directory->payload.begin() + 32 * (b + 1));
            // Each 32-byte entry starts with the 16-byte payload of its block's 0x50 record.
            EXPECT_EQ(std::vector<std::uint8_t>(entry.begin(), entry.begin() + 16), start->payload);
            EXPECT_EQ(Be32(entry, 16), bytes);
            EXPECT_EQ(Be16(entry, 22), 5);  // the block's first LF line
            EXPECT_EQ(Be32(entry, 24), 2u);
            EXPECT_EQ(Be16(end->payload, 2), 5);
        }
    }
}

TEST_F(PageEndTest, BlockWithoutLinesHasFirstLineZeroAndNoLf) {
    PageSpec def = testing::ColourPage(2, 1);
    def.linesPerBlock = 0;
    CaptureHost host;
    ASSERT_EQ(RunPage(host, def).end, 0);
    const auto items = SplitJob(host.spool());
    const JobItem* directory = Find(items, 0x54);
    ASSERT_NE(directory, nullptr);
    // With no lines, the first-line field and the count at 24 are both zero, and the block's byte
    // count falls to 24 + 16 + 24.
    EXPECT_EQ(Be16(directory->payload, 22), 0);
    EXPECT_EQ(Be32(directory->payload, 24), 0u);
    EXPECT_EQ(Be32(directory->payload, 16), 24u + 16u + 24u);
}

TEST_F(PageEndTest, PreviewKeepsItsPaddedSize) {
    struct Case {
        std::size_t png;
        std::int32_t padded;
    };
    // The cases match an 8-byte header plus the image, rounded up to a multiple of 4: 5 gives 13,
    // then 16, and 9 gives 17, then 20.
    for (const Case c : {Case{0, 8}, Case{5, 16}, Case{8, 16}, Case{9, 20}}) {
        CaptureHost host;
        YMJobStream s0 = StreamOn(host, 0);
        const std::vector<std::uint8_t> png(c.png, 0xAB);
        std::int32_t padded = -1;
        ASSERT_EQ(YMWritePreviewCommand(&s0, png, padded), 0);
        EXPECT_EQ(padded, c.padded) << c.png;
        // Stream 0's totalBytes grows by the padded size, and the spool holds exactly that many
        // bytes as one sharp item.
        EXPECT_EQ(s0.totalBytes, static_cast<std::uint64_t>(c.padded));
        const auto items = SplitJob(host.spool());
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].code, 0x65);
        EXPECT_EQ(items[0].payload, png);
        EXPECT_EQ(host.spool().size(), static_cast<std::size_t>(c.padded));
    }
}

TEST_F(PageEndTest, PageEndFailureCodes) {
    const std::vector<std::uint8_t> png(5, 1);
    std::int32_t padded = 0;
    const YMBlockDesc block{1, -1, -1, 0, 1, 0};
    const DotCounters dots{};
    const BlockDots blockDots[] = {{block, &dots}};
    YMJobParam job{};
    YMPrintParam print{};

    // Each writer returns its own code for a null stream.
    EXPECT_EQ(YMWritePreviewCommand(nullptr, png, padded), -489);
    EXPECT_EQ(YMWriteGraphicsEnd(nullptr), -413);
    EXPECT_EQ(YMFlushStream(nullptr), -483);
    EXPECT_EQ(YMWriteStreamDirectory(nullptr, {}), -430);
    EXPECT_EQ(YMWriteDotCounts(nullptr, blockDots, job, print, 0), -430);

    // FailCall takes a one-based call number, so call 0 refuses the preview header and call 1 its
    // image; both report -490.
    for (std::size_t call : {0u, 1u}) {  // preview header, then its image
        CaptureHost host;
        host.FailCall(call + 1);
        YMJobStream s0 = StreamOn(host, 0);
        EXPECT_EQ(YMWritePreviewCommand(&s0, png, padded), -490) << call;
    }
    {
        CaptureHost host;
        host.FailCall(1);
        YMJobStream s = StreamOn(host, 1);
        EXPECT_EQ(YMWriteGraphicsEnd(&s), -474);
    }
    {
        CaptureHost host;
        // The second argument sets the host's returned code; YMFlushStream passes it through,
        // while the other writers report codes of their own.
        host.FailCall(1, -777);
        YMJobStream s = StreamOn(host, 1);
        EXPECT_EQ(YMFlushStream(&s), -777);  // the host's own code
    }
    {
        CaptureHost host;
        YMJobStream s0 = StreamOn(host, 0), s1 = StreamOn(host, 1);
        JobStream* withGap[] = {&s1, nullptr};
        // A null slot in the block list is rejected with -482.
        EXPECT_EQ(YMWriteStreamDirectory(&s0, withGap), -482);
        JobStream* blocks[] = {&s1};
        CaptureHost refuseHeader;
        // Refusing the first host call (the directory header) gives -477, refusing the second (the
        // first entry) gives -483; the final call on the unfailing host shows a well-formed list
        // succeeds.
        refuseHeader.FailCall(1);
        YMJobStream r0 = StreamOn(refuseHeader, 0), r1 = StreamOn(refuseHeader, 1);
        JobStream* rBlocks[] = {&r1};
        EXPECT_EQ(YMWriteStreamDirectory(&r0, rBlocks), -477);
        CaptureHost refuseEntry;
        refuseEntry.FailCall(2);
        YMJobStream e0 = StreamOn(refuseEntry, 0), e1 = StreamOn(refuseEntry, 1);
        JobStream* eBlocks[] = {&e1};
        EXPECT_EQ(YMWriteStreamDirectory(&e0, eBlocks), -483);
        EXPECT_EQ(YMWriteStreamDirectory(&s0, blocks), 0);
    }
    // Each of the three dot count records.
    job.extraInk = 4;
    for (std::size_t call : {0u, 1u, 2u}) {
        CaptureHost host;
        host.FailCall(call + 1);
        YMJobStream s0 = StreamOn(host, 0);
        EXPECT_EQ(YMWriteDotCounts(&s0, blockDots, job, print, 0), -477) << call;
        EXPECT_EQ(host.calls().size(), call + 1);
    }
}

TEST_F(PageEndTest, DirectoryEntriesAreCountedInTheirBlockStreams) {
    CaptureHost host;
    YMJobStream s0 = StreamOn(host, 0), s1 = StreamOn(host, 1), s2 = StreamOn(host, 2);
    JobStream* blocks[] = {&s1, &s2};
    ASSERT_EQ(YMWriteStreamDirectory(&s0, blocks), 0);
    // Every write goes to stream 0, yet s0 counts only the 8-byte header. Each 32-byte entry is
    // credited to its block stream's totalBytes, not its blockBytes, which is why the closing
    // padding sums all streams.
    EXPECT_EQ(s0.totalBytes, 8u);
    EXPECT_EQ(s1.totalBytes, 32u);
    EXPECT_EQ(s2.totalBytes, 32u);
    EXPECT_EQ(s1.blockBytes, 0u);
    for (const auto& call : host.calls()) EXPECT_EQ(call.stream, 0);
}

// ---- End command and padding ------------------------------------------------------------------

TEST_F(PageEndTest, PaddingFillsToTheNextMultipleOf2048ThenAddsOneMore) {
    struct Case {
        std::uint64_t before0, before1;
        std::vector<std::size_t> zeroWrites;
    };
    // The padding sums every stream's totalBytes plus the 16-byte end command. For example, 1000 +
    // 3000 + 16 = 4016 leaves 4016 % 2048 = 1968, so 80 zeros come first, then the closing 2048.
    const Case cases[] = {
        {2048 - 16, 0, {2048}},          // the end command completes a multiple
        {100, 0, {2048 - 116, 2048}},
        {1000, 3000, {2048 - (4016 % 2048), 2048}},  // block streams count too
        {0, 2048 - 16, {2048}},
    };
    for (const Case& c : cases) {
        CaptureHost host;
        YMJobStream s0 = StreamOn(host, 0), s1 = StreamOn(host, 1);
        s0.totalBytes = c.before0;
        s1.totalBytes = c.before1;
        JobStream* streams[] = {&s0, &s1};
        EndOfJob end;
        end.stream0 = &s0;
        end.streams = streams;
        end.blockCount = 1;
        end.outputTarget = 1;
        ASSERT_EQ(YMWriteEndCommand(end), 0);
        // One write for the end command, then one per zero run; a run is left out when the total
        // already ends on a 2048 boundary.
        ASSERT_EQ(host.calls().size(), 1 + c.zeroWrites.size());
        EXPECT_EQ(host.calls()[0].data.size(), 16u);
        for (std::size_t i = 0; i < c.zeroWrites.size(); ++i) {
            const auto& call = host.calls()[1 + i];
            EXPECT_EQ(call.data, std::vector<std::uint8_t>(c.zeroWrites[i], 0)) << i;
            EXPECT_TRUE(call.pad4);
            EXPECT_EQ(call.stream, 0);
        }
        // The padding is credited to stream totals, so the streams together finish on a multiple
        // of 2048.
        EXPECT_EQ((s0.totalBytes + s1.totalBytes) % 2048, 0u);
    }
}

TEST_F(PageEndTest, EndCommandFailures) {
    EndOfJob end;
    end.blockCount = 1;
    // An EndOfJob without stream0 is rejected with -459.
    EXPECT_EQ(YMWriteEndCommand(end), -459);

    const auto run = [](std::size_t failCall, std::uint64_t before, std::size_t& calls) {
        CaptureHost host;
        host.FailCall(failCall + 1);
        YMJobStream s0 = StreamOn(host, 0);
        s0.totalBytes = before;
        JobStream* streams[] = {&s0};
        EndOfJob e;
        e.stream0 = &s0;
        e.streams = streams;
        e.blockCount = 1;
        const std::int32_t r = YMWriteEndCommand(e);
        calls = host.calls().size();
        return r;
    };
    std::size_t calls = 0;
    // Refusing the end command returns -470 and stops; refusing either padding write returns -416,
    // and no later write follows the refused one.
    EXPECT_EQ(run(0, 100, calls), -470);
    EXPECT_EQ(calls, 1u);  // nothing after a refused end command
    EXPECT_EQ(run(1, 100, calls), -416);
    EXPECT_EQ(calls, 2u);  // the first padding write failed: the second is skipped
    EXPECT_EQ(run(2, 100, calls), -416);
    EXPECT_EQ(calls, 3u);
    // With 2032 bytes before, the end command closes a multiple of 2048, so the second call is the
    // closing 2048 zeros.
    EXPECT_EQ(run(1, 2032, calls), -416);  // only the closing 2048
}

TEST_F(PageEndTest, PageWithoutBlocksWritesNothing) {
    CaptureHost host;
    YMJobStream s0 = StreamOn(host, 0);
    JobStream* streams[] = {&s0};
    EndOfJob end;
    end.stream0 = &s0;
    end.streams = streams;
    end.blockCount = 0;
    // A blockCount of zero writes neither the end command nor padding and still succeeds.
    EXPECT_EQ(YMWriteEndCommand(end), 0);
    EXPECT_TRUE(host.calls().empty());

    PageSpec def = testing::ColourPage(1, 0);
    CaptureHost page;
    const PageRun r = RunPage(page, def);
    EXPECT_EQ(r.end, 0);
    const auto items = SplitJob(page.spool());
    EXPECT_EQ(SharpCodes(items).back(), 0x08);  // the job header alone
    EXPECT_EQ(FindEnd(items), nullptr);
}

TEST(TrailerSize, SumsThePageEndRecords) {
    // Target 1 ignores the preview size (5000 adds nothing) and the verify flag (fourth case).
    // Target 2 adds the preview size as given, plus 16 when verifying.
    EXPECT_EQ(TrailerSize(2, 0, 1, 5000, false), 8u + 64 + 144);
    EXPECT_EQ(TrailerSize(3, 0, 2, 1000, false), 8u + 96 + 144 + 1000);
    EXPECT_EQ(TrailerSize(3, 0, 2, 1000, true), 8u + 96 + 144 + 1000 + 16);
    EXPECT_EQ(TrailerSize(1, 1, 1, 0, true), 8u + 32 + 144 + 48);
    EXPECT_EQ(TrailerSize(1, 3, 1, 0, false), 8u + 32 + 144 + 76);
    EXPECT_EQ(TrailerSize(4, 4, 2, 200, false), 8u + 128 + 144 + 48 + 76 + 200);
}

TEST_F(PageEndTest, TrailerTooLargeForItsFieldIsNotWrapped) {
    CaptureHost host;
    YMJobStream s0 = StreamOn(host, 0);
    JobStream* streams[] = {&s0};
    EndOfJob end;
    end.stream0 = &s0;
    end.streams = streams;
    end.blockCount = 1;
    end.outputTarget = 2;
    end.previewSize = 70000;
    // A 70000-byte preview pushes the trailer past 65535, so the 16-bit field at byte 14 holds
    // 0xFFFF instead of the wrapped value.
    ASSERT_EQ(YMWriteEndCommand(end), 0);
    EXPECT_EQ(Be16(host.calls()[0].data, 14), 0xFFFF);
}

// ---- Dot totals and ink values ----------------------------------------------------------------

DotCounters Counters(int group, int size, std::int32_t count) {
    // Counters are flat with three sizes per group, so group g, size s sits at index 3g + s.
    DotCounters c{};
    c[static_cast<std::size_t>(3 * group + size)] = count;
    return c;
}

TEST(DotTotals, WhiteWeightFollowsThePassVariantAfterTheRepeatProduct) {
    const DotCounters white = Counters(6, kLargeDots, 1001);
    const BlockDots blocks[] = {{{0, 6, -1, 0, 2, 2}, &white}};
    EXPECT_EQ(PageDotTotals(blocks)[6][kLargeDots], 2502u);  // 2 x 1001 x 1.25, truncated

    // The weight rises by 0.125 per pass variant, and the expected value truncates 1001 × weight;
    // variant 3 gives 1376.375, so 1376.
    const float weights[] = {1.0f, 1.125f, 1.25f, 1.375f, 1.5f};
    for (int v = 0; v < 5; ++v) {
        const BlockDots b[] = {{{0, 6, -1, 0, 1, v}, &white}};
        EXPECT_EQ(PageDotTotals(b)[6][kLargeDots], static_cast<std::uint64_t>(1001 * weights[v])) << v;
        // Colour groups are never weighted.
        const DotCounters colour = Counters(2, kSmallDots, 1001);
        const BlockDots c[] = {{{1, -1, -1, 0, 1, v}, &colour}};
        EXPECT_EQ(PageDotTotals(c)[2][kSmallDots], 1001u) << v;
    }
}

TEST(DotTotals, BlocksAddUpEachAddendTruncated) {
    const DotCounters a = Counters(6, kMediumDots, 3);
    const BlockDots blocks[] = {{{0, 6, -1, 0, 1, 1}, &a}, {{0, 6, -1, 0, 1, 1}, &a},
                                {{0, 6, -1, 0, 1, 0}, nullptr}};
    // 3 x 1.125 = 3.375 -> 3 per block, not trunc(6.75) = 6... of 2 blocks: 6.
    EXPECT_EQ(PageDotTotals(blocks)[6][kMediumDots], 6u);
    // 5 × 1.125 = 5.625 truncates to 5 in each block, so the page total is 10 rather than the 11
    // from truncating 11.25.
    const DotCounters b = Counters(6, kMediumDots, 5);
    const BlockDots c[] = {{{0, 6, -1, 0, 1, 1}, &b}, {{0, 6, -1, 0, 1, 1}, &b}};
    EXPECT_EQ(PageDotTotals(c)[6][kMediumDots], 10u);  // 5.625 -> 5, twice; not 11
}

TEST(DotTotals, LargeProductsAreFormedIn64BitsAndTheFieldSaturates) {
    const DotCounters many = Counters(0, kLargeDots, INT32_MAX);
    const BlockDots blocks[] = {{{1, -1, -1, 0, 3, 0}, &many}};
    const DotTotals totals = PageDotTotals(blocks);
    // 3 x (2^31 - 1) in 64 bits, then single precision: 6442450944.
    EXPECT_EQ(totals[0][kLargeDots], 6442450944u);
    const auto ink = InkValues(totals, 3, 0);
    const auto record = BuildDotCountRecord(totals, ink, 0);
    EXPECT_EQ(Be32(record, 8 + 4 * 16 + 4), 0xFFFFFFFFu);  // entry 4 (group 0) large
}

// whiteMargin 1 divides group 6's ink by 0.95, 100 becoming about 105.26, which raises its white
// total from 60 to 62; zero dots give zero ink and zero totals.
TEST(DotTotals, InkTotalsOfTheExamples) {
    struct Case {
        int xMode, whiteMargin, group;
        std::int32_t largeDots;
        float ink;
        std::uint32_t whiteTotal, colourTotal;
    };
    const Case cases[] = {
        {3, 0, 0, 1'000'000, 16.0f, 0, 8},   {3, 0, 6, 500'000, 10.0f, 24, 0},
        {3, 0, 6, 5'000'000, 100.0f, 60, 0}, {3, 1, 6, 5'000'000, 100.0f / 0.95f, 62, 0},
        {0, 0, 0, 1'000'000, 38.0f, 0, 10},  {0, 0, 0, 0, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "xMode " << c.xMode << " margin " << c.whiteMargin
                                          << " group " << c.group << " dots " << c.largeDots);
        const DotCounters counts = Counters(c.group, kLargeDots, c.largeDots);
        const BlockDots blocks[] = {{{1, 6, -1, 0, 1, 0}, &counts}};
        const DotTotals totals = PageDotTotals(blocks);
        const auto ink = InkValues(totals, c.xMode, c.whiteMargin);
        EXPECT_FLOAT_EQ(ink[static_cast<std::size_t>(c.group)], c.ink);
        const auto record = BuildDotCountRecord(totals, ink, 0);
        // The white total sits at payload offset 128 and the colour total at 132, after the 8-byte
        // record header.
        EXPECT_EQ(Be32(record, 8 + 128), c.whiteTotal);
        EXPECT_EQ(Be32(record, 8 + 132), c.colourTotal);
    }
}

TEST(DotTotals, InkWeightsByResolutionAndGroup) {
    DotTotals t{};
    // Every group gets a million dots of each size, so each expected ink is the sum of that
    // group's three per-size weights.
    for (auto& g : t) g = {1'000'000, 1'000'000, 1'000'000};
    const auto at3 = InkValues(t, 3, 0);
    EXPECT_FLOAT_EQ(at3[0], 16.0f + 8.0f + 3.2f);
    EXPECT_FLOAT_EQ(at3[5], 16.0f + 8.0f + 3.2f);
    EXPECT_FLOAT_EQ(at3[7], 20.0f + 10.0f + 4.0f);
    EXPECT_FLOAT_EQ(at3[8], 17.0f + 8.5f + 3.4f);
    // xMode 4 uses the larger weights for group 9, and whiteMargin 1 divides only group 6 by 0.95.
    const auto at0 = InkValues(t, 4, 1);
    EXPECT_FLOAT_EQ(at0[9], 38.0f + 20.0f + 9.92f);
    EXPECT_FLOAT_EQ(at0[6], (38.0f + 20.0f + 9.92f) / 0.95f);
    EXPECT_EQ(InkTotal(0.0f, 260.0f), 0u);
    // InkTotal gives 0 for zero ink, and 1.0 with 260 gives 26.
    EXPECT_EQ(InkTotal(1.0f, 260.0f), 26u);
}

// ---- Channels ---------------------------------------------------------------------------------

// Counts that name their group and size: group g, size s holds 1000 g + s + 1.
DotCounters Labelled() {
    // Each count encodes its source, so group 6, size 2 reads 6003 and any value found in a record
    // shows which group and size it came from.
    DotCounters c{};
    for (int g = 0; g < kDotGroupCount; ++g) {
        for (int s = 0; s < 3; ++s) c[static_cast<std::size_t>(3 * g + s)] = 1000 * g + s + 1;
    }
    return c;
}

std::vector<std::uint32_t> Entry(const std::vector<std::uint8_t>& payload, int e) {
    // An entry is 16 bytes: the channel in byte 0, then three big-endian counts at 4, 8 and 12.
    const std::size_t at = 16 * static_cast<std::size_t>(e);
    return {payload[at], Be32(payload, at + 4), Be32(payload, at + 8), Be32(payload, at + 12)};
}

std::vector<std::uint32_t> Group(std::uint32_t channel, int g) {
    // The expected entry for a channel carrying group g's labelled counts.
    return {channel, 1000u * g + 1, 1000u * g + 2, 1000u * g + 3};
}

class ChannelTest : public PageEndTest {
protected:
    std::vector<JobItem> Write(int extraInk, int altFlag) {
        // The host is reset so each call's spool holds only the records of this call.
        host_ = CaptureHost();
        YMJobStream s0 = StreamOn(host_, 0);
        const BlockDots blocks[] = {{{1, 6, -1, 0, 1, 0}, &counts_}};
        YMJobParam job{};
        job.extraInk = extraInk;
        YMPrintParam print{};
        EXPECT_EQ(YMWriteDotCounts(&s0, blocks, job, print, altFlag), 0);
        return SplitJob(host_.spool());
    }
    CaptureHost host_;
    const DotCounters counts_ = Labelled();
};

TEST_F(ChannelTest, DotCountEntriesByAltFlag) {
    auto items = Write(0, 0);
    ASSERT_EQ(SharpCodes(items), (std::vector<std::uint16_t>{0x53}));
    const auto& p = items[0].payload;
    // With altFlag 0, entries 0 to 3 each carry groups 6 and 7 summed under channel e, and entries
    // 4 to 7 carry groups 0, 3, 2, 1.
    const std::vector<std::uint32_t> white = {0, 6001 + 7001, 6002 + 7002, 6003 + 7003};
    for (int e = 0; e < 4; ++e) {
        auto expected = white;
        expected[0] = static_cast<std::uint32_t>(e);
        EXPECT_EQ(Entry(p, e), expected) << e;
    }
    EXPECT_EQ(Entry(p, 4), Group(4, 0));
    EXPECT_EQ(Entry(p, 5), Group(5, 3));
    EXPECT_EQ(Entry(p, 6), Group(6, 2));
    EXPECT_EQ(Entry(p, 7), Group(7, 1));

    items = Write(0, 1);
    const auto& q = items[0].payload;
    // With altFlag 1, those four groups move to entries 0 to 3 in the same order, and entries 4 to
    // 7 keep their channels with zero counts.
    EXPECT_EQ(Entry(q, 0), Group(0, 0));
    EXPECT_EQ(Entry(q, 1), Group(1, 3));
    EXPECT_EQ(Entry(q, 2), Group(2, 2));
    EXPECT_EQ(Entry(q, 3), Group(3, 1));
    for (int e = 4; e < 8; ++e) {
        EXPECT_EQ(Entry(q, e), (std::vector<std::uint32_t>{static_cast<std::uint32_t>(e), 0, 0, 0}));
    }
}

TEST_F(ChannelTest, SpecialInkAndExtraRecordsByExtraInkKind) {
    struct Case {
        int extraInk;
        std::vector<std::uint16_t> codes;
        std::uint32_t firstSpecialChannel;
    };
    // Extra ink 1 and 2 add an 0xA6 record whose channels start at 11 or 13, 3 adds only 0xA7, and
    // 4 adds both.
    const Case cases[] = {{0, {0x53}, 0},
                          {1, {0x53, 0xA6}, 11},
                          {2, {0x53, 0xA6}, 13},
                          {3, {0x53, 0xA7}, 0},
                          {4, {0x53, 0xA6, 0xA7}, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraInk);
        const auto items = Write(c.extraInk, 0);
        EXPECT_EQ(SharpCodes(items), c.codes);
        // An 0xA6 record carries groups 4 and 5 on consecutive channels with a zero at payload
        // offset 32, and an 0xA7 record carries groups 8 and 9 on channels 15 and 16.
        if (const JobItem* special = Find(items, 0xA6)) {
            EXPECT_EQ(Entry(special->payload, 0), Group(c.firstSpecialChannel, 4));
            EXPECT_EQ(Entry(special->payload, 1), Group(c.firstSpecialChannel + 1, 5));
            EXPECT_EQ(Be32(special->payload, 32), 0u);
        }
        if (const JobItem* extra = Find(items, 0xA7)) {
            EXPECT_EQ(Entry(extra->payload, 0), Group(15, 8));
            EXPECT_EQ(Entry(extra->payload, 1), Group(16, 9));
        }
    }
    // With the alternative flag both carry zero counts.
    const auto items = Write(4, 1);
    // altFlag 1 keeps the channel numbers of both records but zeroes their counts.
    EXPECT_EQ(Entry(Find(items, 0xA6)->payload, 0), (std::vector<std::uint32_t>{11, 0, 0, 0}));
    EXPECT_EQ(Entry(Find(items, 0xA7)->payload, 1), (std::vector<std::uint32_t>{16, 0, 0, 0}));
}

TEST_F(ChannelTest, SpecialAndExtraInkTotals) {
    DotCounters c{};
    c[3 * 4] = 1'000'000;  // special ink plane 4, large
    c[3 * 8] = 1'000'000;  // fluid output A, large
    const BlockDots blocks[] = {{{1, -1, -1, 0, 1, 0}, &c}};
    const DotTotals totals = PageDotTotals(blocks);
    const auto ink = InkValues(totals, 3, 0);
    const auto special = BuildSpecialInkDotCountRecord(totals, ink, 0, 1);
    EXPECT_EQ(Be32(special, 8 + 36), 8u);   // (16 + 60 + 5) / 10
    const auto extra = BuildExtraDotCountRecord(totals, ink, 0);
    EXPECT_EQ(Be32(extra, 8 + 64), 28u);    // (17 + 260 + 5) / 10
}

}  // namespace
}  // namespace rasterprep
