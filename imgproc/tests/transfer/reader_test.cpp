// The transfer reader: round trips through the writer, the failure codes on
// crafted files, the PackBits decoder and the order of the lines.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kit/capture_host.h"
#include "kit/test_files.h"
#include "kit/test_machine.h"
#include "kit/transfer_builder.h"
#include "lifecycle/transfer_open.h"
#include "transfer/packbits_decode.h"
#include "transfer/transfer_reader.h"
#include "transfer/transfer_writer.h"
#include "transfer_test_support.h"

namespace rasterprep::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class TransferReaderTest : public ::testing::Test {
protected:
    // Opens `file` as the page open does; null with `error` set on failure.
    std::unique_ptr<TransferReader> Open(const Bytes& file) {
        // Every Open writes the same scratch name, overwriting the file of the previous call.
        const auto path = machine.Scratch("mask.ymtr");
        kit::WriteBytes(path, file);
        return OpenPath(path.string());
    }

    std::unique_ptr<TransferReader> OpenPath(const std::string& path) {
        // The two steps the page open performs. Both report through the fixture's error, and a
        // failure of either gives null.
        std::optional<TransferFile> opened = OpenYMTransferReader(path, error);
        if (!opened) return nullptr;
        return MakeYMTransferReader(std::move(*opened), error);
    }

    // Reads `lines` lines at `top`; the mask is filled with 0x11 first.
    Bytes Read(TransferReader& reader, std::int32_t width, std::int32_t top, std::int32_t lines) {
        // max(lines, 1) keeps the buffer one width long for zero or negative counts. The 0x11 fill
        // shows any byte the reader left untouched. The reader's return value is kept in code.
        Bytes mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(std::max(lines, 1)), 0x11);
        code = ReadYMTransferMask(&reader, width, top, lines, mask.data());
        return mask;
    }

    kit::TestMachine machine;
    std::int32_t error = 0;
    std::int32_t code = 0;
};

// A random grey page: runs, noise, 255 margins and white lines.
std::vector<Bytes> RandomPage(std::int32_t width, std::int32_t lines, std::uint32_t seed) {
    // Seeded per width, so each width gives the same page on every run; next(n) returns a value in
    // [0, n).
    std::mt19937 random(seed);
    auto next = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    std::vector<Bytes> page;
    for (std::int32_t y = 0; y < lines; ++y) {
        Bytes line(static_cast<std::size_t>(width), 255);
        // next(4) has four outcomes: 0 makes a white line, 1 makes noise, and 2 or 3 make runs, so
        // about half the lines have runs.
        switch (next(4)) {
        case 0: break;  // white
        case 1:         // noise
            for (auto& m : line) m = static_cast<std::uint8_t>(next(256));
            break;
        default: {  // runs between margins
            std::size_t x = next(static_cast<std::uint32_t>(width));
            // end never passes width. For width 5 and x = 3, next(3) adds 0 to 2, so end is 3 to
            // 5, leaving 255 margins on either side.
            const std::size_t end = x + next(static_cast<std::uint32_t>(width - x) + 1);
            while (x < end) {
                const std::size_t run = 1 + next(300);
                // One run in three takes a random byte; the rest take 0 or 254.
                const auto v = static_cast<std::uint8_t>(next(3) == 0 ? next(256) : next(2) * 254);
                for (std::size_t i = 0; i < run && x < end; ++i, ++x) line[x] = v;
            }
        }
        }
        page.push_back(line);
    }
    return page;
}

TEST_F(TransferReaderTest, WrittenMasksReadBackInAnyBandHeight) {
    for (const std::int32_t width : {1, 5, 100, 4001}) {
        constexpr std::int32_t kLines = 150;
        // Widths 1 to 4001, 150 lines each; the writer gets 16-line bands, and the last band has
        // 150 - 144 = 6 lines.
        const std::vector<Bytes> page = RandomPage(width, kLines, static_cast<std::uint32_t>(width));
        kit::CaptureHost host;
        std::int32_t openError = 0;
        auto writer = YMTransferWriter::Open(host.callback(), host.user(), width, 0, 0, openError);
        ASSERT_TRUE(writer) << openError;
        // Bands of 16 lines; band 2 goes blank.
        for (std::int32_t top = 0; top < kLines; top += 16) {
            const std::int32_t n = std::min(16, kLines - top);
            const Bytes rows = GreyRows({page.begin() + top, page.begin() + top + n});
            ASSERT_EQ(writer->WriteBand(top == 32 ? nullptr : rows.data(), n, top), 0);
        }
        for (const std::int32_t band : {1, 7, 64}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << ", bands of " << band);
            // A new reader for each band height, since lines a reader has passed read as 255 (see
            // LinesFollowTheFileOrder).
            auto reader = Open(host.spool());
            ASSERT_TRUE(reader) << error;
            for (std::int32_t top = 0; top < kLines; top += band) {
                const std::int32_t n = std::min(band, kLines - top);
                const Bytes mask = Read(*reader, width, top, n);
                ASSERT_EQ(code, 0);
                for (std::int32_t k = 0; k < n; ++k) {
                    const std::int32_t y = top + k;
                    const Bytes expected = y >= 32 && y < 48 ? Bytes(static_cast<std::size_t>(width), 255)
                                                              : page[static_cast<std::size_t>(y)];
                    ASSERT_EQ(Bytes(mask.begin() + k * width, mask.begin() + (k + 1) * width),
                              expected)
                        << "line " << y;
                }
            }
        }
    }
}

TEST_F(TransferReaderTest, OpenFailuresLeaveNoReader) {
    EXPECT_FALSE(OpenPath(machine.Scratch("missing.ymtr").string()));
    EXPECT_EQ(error, -851);
    // Fifteen bytes is shorter than the 16-byte header.
    EXPECT_FALSE(Open(Bytes(15, 0x23)));
    EXPECT_EQ(error, -852);
    EXPECT_FALSE(Open(kit::TransferBuilder(10, 0x0001).bytes()));
    EXPECT_EQ(error, -852);
    // Resolution, platen and the length field are not looked at.
    Bytes odd = kit::TransferBuilder(10, 0, 9, 9).bytes();
    // Byte 7 is overwritten and the builder is given 9, 9, yet the open succeeds with error 0.
    odd[7] = 0x77;
    EXPECT_TRUE(Open(odd));
    EXPECT_EQ(error, 0);
}

TEST_F(TransferReaderTest, DamagedRecordsGiveTheirCodes) {
    const Bytes one = {7};
    auto base = [] { return kit::TransferBuilder(10); };
    struct Case {
        const char* name;
        Bytes file;
        std::int32_t code;
    };
    // Each file opens and fails on its first one-line read at width 10. In the span cases, left 4
    // + right 6 leaves a span of 0 with a data byte still present, and 9 + 9 exceeds 10. In the
    // PackBits cases, 0xF8 (-8) repeats 9 bytes into a span of 10, 0xF6 (-10) repeats 11, 0x05
    // asks for 6 literals with only 2 present, and 0xF9 has no byte to repeat.
    std::vector<Case> cases = {
        {"LF of 1 byte", base().Append({0x23}).bytes(), -855},
        {"LF of 15 bytes", base().LineFeed(0).Cut(1).bytes(), -855},
        {"LF code 0x55", base().LineFeed(0, 0x55).Mask(0, 9, one).bytes(), -855},
        {"mask head cut", base().LineFeed(0).Mask(0, 9, one).Cut(5).bytes(), -856},
        {"no mask head", base().LineFeed(0).bytes(), -856},
        {"mask code 0x58", base().LineFeed(0).Mask(0, 9, one, std::nullopt, 0x58).bytes(), -856},
        {"length 5, span 0", base().LineFeed(0).Mask(4, 6, one).bytes(), -857},
        {"left + right over the width", base().LineFeed(0).Mask(9, 9, one).bytes(), -857},
        {"data longer than the span", base().LineFeed(0).Mask(0, 0, Bytes(11, 1)).bytes(), -857},
        {"length 0xFFFFFFFF", base().LineFeed(0).Mask(0, 9, one, 0xFFFFFFFFu).bytes(), -857},
        {"data cut", base().LineFeed(0).Mask(0, 5, {1, 2, 3, 4, 5}).Cut(4).bytes(), -858},
        {"packed one short", base().LineFeed(0).Mask(0, 0, {0xF8, 1}).bytes(), -859},
        {"packed one over", base().LineFeed(0).Mask(0, 0, {0xF6, 1}).bytes(), -859},
        {"literal past the data", base().LineFeed(0).Mask(0, 0, {0x05, 1, 2}).bytes(), -859},
        {"repeat without its byte", base().LineFeed(0).Mask(0, 0, {0x01, 1, 2, 0xF9}).bytes(), -859},
        {"nothing for a span", base().LineFeed(0).Mask(0, 0, {}).bytes(), -859},
    };
    // Length fields 0 to 3 each give -857.
    for (std::uint32_t length : {0u, 1u, 2u, 3u}) {
        cases.push_back({"short length", base().LineFeed(0).Mask(0, 9, one, length).bytes(), -857});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = Open(c.file);
        ASSERT_TRUE(reader) << error;
        Read(*reader, 10, 0, 1);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(TransferReaderTest, ChecksComeInOrderAndFailuresStay) {
    auto reader = Open(kit::TransferBuilder(10).LineFeed(2).Mask(0, 5, {1, 2, 3, 4, 5}).Cut(4).bytes());
    ASSERT_TRUE(reader);
    Bytes mask(40, 0x11);
    // A null handle and the -1 handle are both rejected with -859 before anything is read.
    EXPECT_EQ(ReadYMTransferMask(nullptr, 10, 0, 1, mask.data()), -859);
    EXPECT_EQ(ReadYMTransferMask(reinterpret_cast<TransferReader*>(std::intptr_t{-1}), 10, 0, 1,
                                 mask.data()),
              -859);
    // A width of 11 against the file's 10 gives -860. Counts of 0 or less then return 0 without
    // writing, as the unchanged 0x11 buffer shows.
    EXPECT_EQ(ReadYMTransferMask(reader.get(), 11, 0, 1, mask.data()), -860);
    EXPECT_EQ(ReadYMTransferMask(reader.get(), 10, 0, 0, mask.data()), 0);
    EXPECT_EQ(ReadYMTransferMask(reader.get(), 10, 0, -3, mask.data()), 0);
    EXPECT_EQ(mask, Bytes(40, 0x11));  // nothing read, nothing filled
    // Lines 0 and 1 come out before the record for line 2 fails.
    EXPECT_EQ(ReadYMTransferMask(reader.get(), 10, 0, 4, mask.data()), -858);
    // Once failed, the reader keeps returning -858 for any top and even for a zero count.
    for (const std::int32_t top : {3, 100}) {
        EXPECT_EQ(ReadYMTransferMask(reader.get(), 10, top, 1, mask.data()), -858);
    }
    EXPECT_EQ(ReadYMTransferMask(reader.get(), 10, 0, 0, mask.data()), -858);
    EXPECT_EQ(reader->Release(), 0);
}

TEST(TransferPackBits, DecoderRuns) {
    struct Case {
        const char* name;
        Bytes in;
        Bytes out;
    };
    Bytes twenty(10, 0xA);
    twenty.insert(twenty.end(), 10, 0xB);
    // A header byte of -n repeats the next byte n + 1 times and a header of n copies n + 1
    // literals. So 0x80 (-128) gives 129 copies, 0xF7 (-9) gives 10, and 0x7F gives 128 literals.
    const Case cases[] = {
        {"-128 repeats 129 times", {0x80, 5}, Bytes(129, 5)},
        {"repeat runs decode from their own buffer", {0xF7, 0xA, 0xF7, 0xB}, twenty},
        {"literal header 0 is one byte", {0x00, 9}, {9}},
        {"literal of 128", [] { Bytes b = {0x7F}; b.insert(b.end(), 128, 3); return b; }(), Bytes(128, 3)},
        {"mixed", {0x01, 1, 2, 0xFE, 3}, {1, 2, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(c.out.size(), 0x55);
        EXPECT_TRUE(transfer::DecodePackBits(c.in, out));
        EXPECT_EQ(out, c.out);
        // Output one byte longer or shorter fails, so the decoder must fill the buffer exactly.
        Bytes longer(c.out.size() + 1, 0x55);
        EXPECT_FALSE(transfer::DecodePackBits(c.in, longer));
        Bytes shorter(c.out.size() - 1, 0x55);
        EXPECT_FALSE(transfer::DecodePackBits(c.in, shorter));
    }
}

// With no records, every line at any top reads 255, and the reader reaches INT_MAX.
TEST_F(TransferReaderTest, HeaderOnlyFileKeepsEveryLine) {
    auto reader = Open(kit::TransferBuilder(6).bytes());
    ASSERT_TRUE(reader);
    for (const std::int32_t top : {0, 5, 1000}) {
        EXPECT_EQ(Read(*reader, 6, top, 3), Bytes(18, 255));
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(static_cast<YMTransferReader&>(*reader).currentLine(), INT_MAX);
}

TEST_F(TransferReaderTest, LinesFollowTheFileOrder) {
    // Records for lines 1, 4, 3 (out of order: passed over) and 6.
    auto reader = Open(kit::TransferBuilder(3)
                           .RawLine(1, 3, 0, {1})
                           .RawLine(4, 3, 1, {4, 4})
                           .RawLine(3, 3, 2, {3})
                           .RawLine(6, 3, 0, {6, 6, 6})
                           .bytes());
    ASSERT_TRUE(reader);
    // The reader sits at -1 until the first read.
    EXPECT_EQ(static_cast<YMTransferReader&>(*reader).currentLine(), -1);
    EXPECT_EQ(Read(*reader, 3, 0, 2), (Bytes{255, 255, 255, 1, 255, 255}));
    // Line 4 is read on the way to line 5; line 3 comes after it in the file.
    EXPECT_EQ(Read(*reader, 3, 5, 1), (Bytes{255, 255, 255}));
    EXPECT_EQ(static_cast<YMTransferReader&>(*reader).currentLine(), 6);
    // A band that starts below the reader: the lines passed read as 255.
    EXPECT_EQ(Read(*reader, 3, 3, 4), (Bytes{255, 255, 255, 255, 255, 255, 255, 255, 255, 6, 6, 6}));
    // Lines past the last record read 255, and the reader moves to INT_MAX.
    EXPECT_EQ(Read(*reader, 3, 7, 2), Bytes(6, 255));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(static_cast<YMTransferReader&>(*reader).currentLine(), INT_MAX);
}

}  // namespace
}  // namespace rasterprep::testing
