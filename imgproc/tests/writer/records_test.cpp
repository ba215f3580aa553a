// The pure record builders: framing, start and end commands, block records,
// checksums and the page-end record layouts.
#include <gtest/gtest.h>

#include <vector>

#include "joblang/joblang.h"
#include "job_records.h"
#include "writer/block_records.h"
#include "writer/checksum.h"
#include "writer/frame.h"
#include "writer/header_records.h"
#include "writer/page_end_records.h"

namespace rasterprep {
namespace {

using testing::Hex;

using testing::V;
// A fixed clock keeps the stamp stable: 1,700,000,000 is 0x6553F100, and least significant byte
// first this gives 00 F1 53 65.
constexpr std::int64_t kClock = 1'700'000'000;

TEST(StartEndCommand, MatchTheAcceptanceBytes) {
    const JobStamp stamp = MakeJobStamp(kClock);
    EXPECT_EQ(V(stamp), Hex("00 F1 53 65"));
    // Byte 5 holds start code 0x0C and byte 6 job type 0x50. Byte 7 is zero and the stamp fills
    // 8-11. Bytes 12-15 hold ink configuration 0x14, 2 blocks, 2 layers and output target 1, and
    // bytes 16-31 are zero.
    EXPECT_EQ(V(BuildStartCommand(stamp, 0x14, 2, 2, 1)),
              Hex("1B 7C 31 30 40 0C 50 00 00 F1 53 65 14 02 02 01"
                  "00000000000000000000000000000000"));
    // The end command holds the same four stamp bytes, with zeros at 5-7 and 12-13, and 216 as the
    // BE16 trailer 00 D8.
    EXPECT_EQ(V(BuildEndCommand(stamp, 216)),
              Hex("1B 7C 31 30 24 00 00 00 00 F1 53 65 00 00 00 D8"));
}

TEST(StartEndCommand, StampKeepsTheLowThirtyTwoBits) {
    // 0x123456789 keeps 0x23456789, written least significant byte first.
    EXPECT_EQ(V(MakeJobStamp(0x1'2345'6789LL)), Hex("89 67 45 23"));
}

TEST(InkConfiguration, NormalFormByInkSelectionAndExtraInk) {
    struct Case {
        int inkSelect, extraInk;
        std::uint8_t expected;
    };
    // An extra ink of 9 leaves bits 5-7 clear, so only the colour and white bits (0x14) remain.
    const Case cases[] = {{2, 1, 0x54}, {0, 3, 0x30}, {4, 2, 0x60}, {1, 0, 0x04}, {3, 0, 0x10},
                          {0, 0, 0x10}, {7, 4, 0x70}, {1, 4, 0x64}, {2, 9, 0x14}};
    for (const Case& c : cases) {
        EXPECT_EQ(InkConfiguration(c.inkSelect, c.extraInk, 0), c.expected)
            << "inkSelect " << c.inkSelect << " extraInk " << c.extraInk;
    }
}

TEST(InkConfiguration, AlternativeFormIgnoresTheInkSelection) {
    // Indexed by the extra ink; with the third argument 1, the byte must be the same for every ink
    // selection 0-4.
    const std::uint8_t byExtraInk[] = {0x10, 0x50, 0x70, 0x30, 0x70};
    for (int extraInk = 0; extraInk < 5; ++extraInk) {
        for (int inkSelect = 0; inkSelect < 5; ++inkSelect) {
            EXPECT_EQ(InkConfiguration(inkSelect, extraInk, 1), byExtraInk[extraInk])
                << "inkSelect " << inkSelect << " extraInk " << extraInk;
        }
    }
}

TEST(BlockRecords, CompressLineFeedRasterAndGraphicsEnd) {
    for (int m = 0; m < 3; ++m) {
        auto expected = Hex("23 23 00 0B 00 00 00 08");
        expected.push_back(static_cast<std::uint8_t>(m));
        // The compress record is 8 header bytes plus the 8-byte payload, with the mode at payload
        // byte 0.
        expected.resize(16, 0);
        ASSERT_NE(CompressRecord(m), nullptr);
        EXPECT_EQ(V(*CompressRecord(m)), expected) << "mode " << m;
    }
    // Only modes 0-2 have a record; 3 and -1 return null.
    EXPECT_EQ(CompressRecord(3), nullptr);
    EXPECT_EQ(CompressRecord(-1), nullptr);

    EXPECT_EQ(V(BuildLineFeedRecord(300)), Hex("23 23 00 56 00 00 00 08 01 2C 00 00 00 00 00 00"));
    // The length counts the data bytes plus the 4-byte prefix (10 + 4 = 0x0E). It is followed by
    // 24 (0x18) leading and 40 (0x28) trailing dots, and no data bytes.
    EXPECT_EQ(V(BuildRasterHeader(0xAB, 10, 24, 40)), Hex("23 23 00 AB 00 00 00 0E 00 18 00 28"));
    // 65531 + 4 = 0xFFFF, the largest length the low 16 bits can hold.
    EXPECT_EQ(V(BuildRasterHeader(0x57, joblang::kRasterDataMax, 0, 0)),
              Hex("23 23 00 57 00 00 FF FF 00 00 00 00"));
    EXPECT_EQ(V(BuildGraphicsEndRecord(258)),
              Hex("23 23 00 51 00 00 00 10 00 00 01 02 000000000000000000000000"));
}

TEST(Checksum, OptionRecordWordSumAndItsChecksumCommand) {
    const auto option = Framed(joblang::Command::kOption, OptionPayload(1));
    // The payload 04 01 plus two padding zeros makes 10 bytes that are summed as 12; the words are
    // 0x23230024 + 0x00000002 + 0x04010000 = 0x27240026.
    EXPECT_EQ(V(option), Hex("23 23 00 24 00 00 00 02 04 01"));
    EXPECT_EQ(WordSum(option), 0x27240026u);
    EXPECT_EQ(V(BuildChecksumRecord(1, 0x27240026u)),
              Hex("23 23 00 31 00 00 00 08 00 00 00 01 27 24 00 26"));
}

TEST(Checksum, WordSumWrapsAndSumsPiecesAtTheirOffsets) {
    const std::vector<std::uint8_t> all = {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00,
                                           0x01, 0x12, 0x34, 0x56};
    // 0xFFFFFFFF + 0x80000001 + 0x12345600, modulo 2^32.
    EXPECT_EQ(WordSum(all), 0x92345600u);
    for (std::size_t cut = 0; cut <= all.size(); ++cut) {
        const std::span<const std::uint8_t> s(all);
        // The second argument gives the offset the piece starts at, so a piece that begins
        // mid-word adds its bytes in the right place within the word, and the two sums always add
        // up to the whole.
        EXPECT_EQ(WordSum(s.first(cut)) + WordSum(s.subspan(cut), cut), WordSum(all)) << cut;
    }
    EXPECT_EQ(WordSum({}), 0u);
}

TEST(PageEndRecords, DirectoryHeaderAndEntryLayout) {
    // 3 entries of 32 bytes give the length 96, which is 0x60.
    EXPECT_EQ(V(BuildDirectoryHeader(3)), Hex("23 23 00 54 00 00 00 60"));
    std::array<std::uint8_t, 16> gs{};
    for (std::size_t i = 0; i < gs.size(); ++i) gs[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(V(BuildDirectoryEntry(gs, 0x1234, 300, 7)),
              Hex("0102030405060708090A0B0C0D0E0F10 00001234 0000 012C 00000007 00000000"));
    // A count beyond the 32-bit field saturates instead of wrapping.
    EXPECT_EQ(V(BuildDirectoryEntry(gs, 0x1'0000'0005ULL, 0, 0)).at(16), 0xFF);
}

}  // namespace
}  // namespace rasterprep
