// The plane encoder of a graphics block on a real job stream: which records
// a line becomes, the compression toggling, the failure codes, the dot
// counts and the creation checks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "encoder/line_output.h"
#include "encoder_harness.h"
#include "imgproc/rasterprep_codes.h"
#include "joblang/joblang.h"
#include "ink_curve_files.h"

namespace rasterprep::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Record code of the line feed that opens each written line; Compression::Encode drops records
// with this code so that only rasters and compress commands are left to compare.
constexpr std::uint16_t kLf = 0x56;
// Record code of the compress command; its first payload byte is the mode that later rasters are
// read under, as the decode loop of PackBitsTogglesOnlyWhenTheChoiceChanges shows.
constexpr std::uint16_t kCompress = 0x0B;

// Overwrites only the first bytes.size() bytes of the plane and leaves the rest as it was, so a
// short vector such as {1} sets just the leading byte.
void Fill(const LineRecord& line, std::int32_t plane, const Bytes& bytes) {
    std::memcpy(line.lines8[plane], bytes.data(), bytes.size());
}

// Reads the plane back over the full line.samples width, so the mask tests can see bytes that the
// encoder cleared in place.
Bytes PlaneBytesOf(const LineRecord& line, std::int32_t plane) {
    return {line.lines8[plane], line.lines8[plane] + line.samples};
}

// The leading and trailing dot counts of a raster payload.
std::pair<int, int> CutDots(const JobRecord& raster) {
    // The counts are 16-bit values at offsets 0 and 2: RecordBytesAndPadding shows the bytes 00 08
    // 00 04 ahead of the data.
    return {Be16(raster.payload.data()), Be16(raster.payload.data() + 2)};
}

// The raster data follows the four count bytes.
Bytes RasterData(const JobRecord& raster) { return {raster.payload.begin() + 4, raster.payload.end()}; }

// ---- Raster records ----------------------------------------------------------

class RasterCommand : public EncoderHarness {};

TEST_F(RasterCommand, CodesByPlaneTypeAndAlternativeFlag) {
    const Bytes data{1, 2, 3};
    for (std::int32_t type = 0; type < 10; ++type) {
        // Each type is written with the last argument 0 and then 1 before the next type, so the
        // codes come back in that interleaved order.
        ASSERT_EQ(YMWriteRaster(&stream, data, type, 0, 0, 0, 0), 0);
        ASSERT_EQ(YMWriteRaster(&stream, data, type, 0, 0, 0, 1), 0);
    }
    EXPECT_EQ(Codes(Records()),
              (std::vector<std::uint16_t>{0x57, 0x5B, 0x58, 0x5C, 0x59, 0x5D, 0x5A, 0x5E, 0xAB,
                                          0xAC, 0x63, 0x64, 0x93, 0x94}));
    // The accepted plane types are 0 to 9; both neighbours of that range give kErrPlaneType.
    EXPECT_EQ(YMWriteRaster(&stream, data, 10, 0, 0, 0, 0), kErrPlaneType);
    EXPECT_EQ(YMWriteRaster(&stream, data, -1, 0, 0, 0, 0), kErrPlaneType);
    // Type 0 is valid, so this -408 comes from the null stream alone.
    EXPECT_EQ(YMWriteRaster(nullptr, data, 0, 0, 0, 0, 0), -408);
}

TEST_F(RasterCommand, RecordBytesAndPadding) {
    // Type 1 gives code 0x58. The header is two 0x23 bytes, the 16-bit code and a 32-bit length of
    // 7: four count bytes plus three data bytes. One zero byte pads the 15-byte record to 16, and
    // blockBytes includes that pad.
    ASSERT_EQ(YMWriteRaster(&stream, Bytes{0xAA, 0xBB, 0xCC}, 1, 2, 1, 4, 0), 0);
    EXPECT_EQ(host.held(kBlockStream),
              (Bytes{0x23, 0x23, 0x00, 0x58, 0x00, 0x00, 0x00, 0x07,  // 4 + 3 bytes
                     0x00, 0x08, 0x00, 0x04, 0xAA, 0xBB, 0xCC, 0x00}));
    EXPECT_EQ(stream.firstLinePending, 0);
    EXPECT_EQ(stream.blockBytes, 16u);
}

// ---- Lines -------------------------------------------------------------------

class EncodeLine : public EncoderHarness {};

TEST_F(EncodeLine, CutDotsFollowTheDotsPerByte) {
    struct Case {
        std::int32_t halftoneType;
        Bytes plane;
        std::pair<int, int> dots;
    };
    for (const Case& c : {
             // The 2-bit types cut one blank byte fewer than the run (7 -> 6 x 4, 3 -> 2 x 4),
             // while the 1-bit types 0 and 6 cut the whole run: 5 bytes x 8 = 40, and type 6 cuts
             // 3 x 8 leading and 1 x 8 trailing.
             Case{4, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0}, {24, 0}},      // 7 blank bytes -> 6 x 4 dots
             Case{0, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, {40, 0}},      // 5 x 8 dots
             Case{3, {1, 1, 1, 1, 1, 1, 1, 0, 0, 0}, {0, 8}},       // 3 trailing -> 2 x 4 dots
             Case{5, {0, 0, 0, 1, 1, 1, 1, 1, 1, 0}, {8, 0}},       // colour of type 5: 2-bit
             Case{6, {0, 0, 0, 1, 1, 1, 1, 1, 1, 0}, {24, 8}},
         }) {
        // Each case gets its own capture host, so the records of earlier cases do not mix into the
        // parse; the stream is repointed before Make builds the encoder.
        kit::CaptureHost fresh;
        stream.callback = fresh.callback();
        stream.user = fresh.user();
        auto encoder = Make(Config(kColourBlock, c.halftoneType, 10));
        auto set = Lines(4, 4, 10);
        Fill((*set)[0], 1, c.plane);
        ASSERT_EQ(encoder->EncodeLine((*set)[0], 0), 0);
        const auto records = ParseRecords(fresh.held(kBlockStream));
        // Only plane 1 holds ink, so the line is one LF followed by one 0x58 raster.
        ASSERT_EQ(Codes(records), (std::vector<std::uint16_t>{kLf, 0x58})) << c.halftoneType;
        EXPECT_EQ(CutDots(records[1]), c.dots) << c.halftoneType;
    }
}

TEST_F(EncodeLine, OneLfBeforeTheFirstPlaneAndNoneForABlankLine) {
    auto encoder = Make(Config(kColourWhiteBlock, 0, 8));
    auto set = Lines(5, 4, 8, 3);
    Fill((*set)[0], 2, Bytes{0, 0, 0x80});          // line 0: cyan only
    Fill((*set)[2], 0, Bytes{1});                   // line 2: black and white
    // Plane 4 is the white plane in this five-plane set, which is written as 0x63.
    Fill((*set)[2], 4, Bytes{0, 0, 0, 0, 0, 0, 0, 2});
    for (int i = 0; i < 3; ++i) ASSERT_EQ(encoder->EncodeLine((*set)[i], 0), 0);  // line 1 all zero

    const auto records = Records();
    ASSERT_EQ(Codes(records), (std::vector<std::uint16_t>{kLf, 0x59, kLf, 0x57, 0x63}));
    ASSERT_GE(host.held(kBlockStream).size(), 16u);
    const Bytes lf(host.held(kBlockStream).begin(), host.held(kBlockStream).begin() + 16);
    // An LF record is 16 bytes: the 8-byte header with length 8, then a 16-bit line number (0
    // here) and six zero bytes.
    EXPECT_EQ(lf, (Bytes{0x23, 0x23, 0x00, 0x56, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Be16(records[2].payload.data()), 2);
    EXPECT_EQ(stream.firstLine, 0);
    EXPECT_EQ(stream.lfCount, 2);
    EXPECT_EQ(Ym(encoder).minLine(), 0);
    EXPECT_EQ(Ym(encoder).maxLine(), 2);
    // lineNumber counts every line handed in, including the one with no ink, while min and max
    // span only the written lines.
    EXPECT_EQ(Ym(encoder).lineNumber(), 3);
}

TEST_F(EncodeLine, BlankRecordsOnlyAdvanceTheLine) {
    auto encoder = Make(Config(kColourBlock, 0, 8));
    auto set = Lines(4, 4, 8, 2);
    (*set)[0].blank = 1;
    // The 0xFF would be ink if the record were read, which proves that the blank flag wins.
    Fill((*set)[0], 0, Bytes{0xFF});  // a blank record is not looked at
    Fill((*set)[1], 0, Bytes{0xFF});
    ASSERT_EQ(encoder->EncodeLine((*set)[0], 0), 0);
    EXPECT_TRUE(host.held(kBlockStream).empty());
    EXPECT_FALSE(encoder->HasWrittenLine());
    EXPECT_EQ(Dots(encoder, 0, 0), 0);
    ASSERT_EQ(encoder->EncodeLine((*set)[1], 0), 0);
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Be16(Records()[0].payload.data()), 1);
    EXPECT_EQ(stream.firstLine, 1);
    EXPECT_TRUE(encoder->HasWrittenLine());
}

TEST_F(EncodeLine, PlaneMaskDropsAndClearsTheOtherColourChannels) {
    auto config = Config(kColourWhiteBlock, 0, 4);
    config.planeMask = 0x08;
    auto encoder = Make(config);
    auto set = Lines(7, 6, 4);  // six colour channels, white at 6
    // Every channel gets the same four dots (0xF0 has four set bits), so the mask alone decides
    // what is written.
    for (int c = 0; c < 7; ++c) Fill((*set)[0], c, Bytes{0, 0xF0, 0, 0});
    ASSERT_EQ(encoder->EncodeLine((*set)[0], 0), 0);
    // With this mask only channel 0 and the white channel 6 produce rasters.
    EXPECT_EQ(Codes(Records()), (std::vector<std::uint16_t>{kLf, 0x57, 0x63}));
    // The dropped colour channels are zeroed in the caller's buffers, not just skipped.
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(PlaneBytesOf((*set)[0], c), Bytes(4, 0)) << c;
    EXPECT_EQ(PlaneBytesOf((*set)[0], 6), (Bytes{0, 0xF0, 0, 0}));
    EXPECT_EQ(Dots(encoder, 0, 0), 4);
    EXPECT_EQ(Dots(encoder, 1, 0), 0);  // counted after the mask
    // White keeps its bytes and its four dots, untouched by the plane mask.
    EXPECT_EQ(Dots(encoder, 6, 0), 4);
}

TEST_F(EncodeLine, DotSizeMaskKeepsTheChosenSizesOutsideTheWhiteChannel) {
    for (const auto& [mask, colour] : {std::pair<std::int32_t, std::uint8_t>{0x02, 0x20},
                                       std::pair<std::int32_t, std::uint8_t>{0x05, 0xC4}}) {
        auto config = Config(kColourWhiteBlock, 3, 4);
        config.dotSizeMask = mask;
        auto encoder = Make(config);
        auto set = Lines(7, 6, 4);
        // 0xE4 holds the 2-bit pairs 3, 2, 1 and 0 from the top, one dot of each size plus an
        // empty one.
        for (int c = 0; c < 7; ++c) Fill((*set)[0], c, Bytes{0xE4, 0, 0, 0});
        ASSERT_EQ(encoder->EncodeLine((*set)[0], 0), 0);
        // Mask 0x02 leaves only the pair of value 2 (0x20); mask 0x05 leaves the pairs of values 3
        // and 1 (0xC4). The colour bytes are rewritten in place.
        for (int c = 0; c < 6; ++c) EXPECT_EQ((*set)[0].lines8[c][0], colour) << mask << " " << c;
        EXPECT_EQ((*set)[0].lines8[6][0], 0xE4);
        // A large dot survives only when the top pair is still 3, which is the case for 0xC4 but
        // not for 0x20.
        const int large = (colour >> 6) == 3;
        EXPECT_EQ(Dots(encoder, 0, 0), large) << mask;
        // White ignores the dot-size mask: its three non-zero pairs still count as three dots
        // across the sizes.
        EXPECT_EQ(Dots(encoder, 6, 0) + Dots(encoder, 6, 1) + Dots(encoder, 6, 2), 3);
    }
}

// ---- Compression ----------------------------------------------------------

Bytes Packable(std::size_t n) {
    // Non-zero ends keep the blank trim from cutting anything, and the run of 0x33 in between is
    // what packs.
    Bytes line(n, 0x33);
    line.front() = 1;
    line.back() = 2;
    return line;
}

Bytes Unpackable(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes line(n);
    // Values 1..255 leave no blank bytes to trim; the fixed seed makes each line repeatable, so a
    // later test can compare against a second call with the same seed.
    for (auto& v : line) v = static_cast<std::uint8_t>(1 + rng() % 255);
    return line;
}

class Compression : public EncoderHarness {
protected:
    // Encodes one colour plane per line and returns the record codes.
    std::vector<std::uint16_t> Encode(std::int32_t compression, const std::vector<Bytes>& lines) {
        // One-bit colour lines of 64 bytes; each input line fills plane 0 only.
        auto config = Config(kColourBlock, 0, 64);
        config.compression = compression;
        encoder = Make(config);
        auto set = Lines(4, 4, 64, static_cast<std::int32_t>(lines.size()));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Fill((*set)[static_cast<std::int32_t>(i)], 0, lines[i]);
            EXPECT_EQ(encoder->EncodeLine((*set)[static_cast<std::int32_t>(i)], 0), 0);
        }
        std::vector<std::uint16_t> codes;
        for (const auto& r : Records()) {
            // A compress command is folded into 0x100 + its mode so that it compares against
            // kMode0 and kMode1 in the code list.
            if (r.code != kLf) codes.push_back(r.code == kCompress ? 0x100 + r.payload[0] : r.code);
        }
        return codes;
    }

    std::unique_ptr<PlaneEncoder> encoder;
};

constexpr std::uint16_t kMode0 = 0x100, kMode1 = 0x101;

TEST_F(Compression, PackBitsTogglesOnlyWhenTheChoiceChanges) {
    // The first line is written under the starting mode with no command. Mode 0 is sent once for
    // the two unpackable lines and mode 1 once for the two packable ones.
    EXPECT_EQ(Encode(1, {Packable(64), Unpackable(64, 1), Unpackable(64, 2), Packable(64),
                         Packable(64)}),
              (std::vector<std::uint16_t>{0x57, kMode0, 0x57, 0x57, kMode1, 0x57, 0x57}));
    // Every raster decodes back to its line under the mode in force.
    int mode = 1;
    std::vector<Bytes> decoded;
    for (const auto& r : Records()) {
        if (r.code == kCompress) mode = r.payload[0];
        // Each raster is decoded as a 1-bit line of 64 bytes, since the second argument is false
        // for halftone type 0.
        if (r.code == 0x57) decoded.push_back(DecodeRaster(r.payload, mode, false, 64));
    }
    EXPECT_EQ(decoded, (std::vector<Bytes>{Packable(64), Unpackable(64, 1), Unpackable(64, 2),
                                           Packable(64), Packable(64)}));
}

TEST_F(Compression, RawModeWritesNoCompressCommand) {
    EXPECT_EQ(Encode(0, {Packable(64), Unpackable(64, 1)}), (std::vector<std::uint16_t>{0x57, 0x57}));
}

TEST_F(Compression, DeflatedLinesInflateToTheTrimmedBytes) {
    Bytes sparse(64, 0);
    // Bytes 10 to 49 hold ink, which leaves 10 blank bytes in front and 14 behind.
    std::fill(sparse.begin() + 10, sparse.begin() + 50, 0x0F);
    EXPECT_EQ(Encode(2, {sparse, Unpackable(64, 3), sparse}),
              (std::vector<std::uint16_t>{0x57, kMode0, 0x57, 0x102, 0x57}));
    const auto records = Records();
    const auto& first = records[1];
    // 10 x 8 = 80 leading dots and 14 x 8 = 112 trailing dots.
    EXPECT_EQ(CutDots(first), (std::pair<int, int>{80, 112}));
    // Only the 40 inked bytes between the cuts are deflated.
    EXPECT_EQ(Inflate(RasterData(first)), Bytes(40, 0x0F));
}

// ---- Failures --------------------------------------------------------------

class Failures : public EncoderHarness {};

TEST_F(Failures, LfAndRasterWrites) {
    struct Case {
        const char* name;
        std::int32_t failCall;  // 1 LF, 2 raster header, 3 raster data
        bool noStream;
        std::int32_t code;
    };
    for (const Case& c : {Case{"NoStream", 0, true, -439}, Case{"Lf", 1, false, -440},
                          Case{"RasterHeader", 2, false, -410}, Case{"RasterData", 3, false, -410}}) {
        kit::CaptureHost fresh;
        stream.callback = fresh.callback();
        stream.user = fresh.user();
        // FailCall makes the numbered callback call fail; with no stream no call is made at all.
        if (c.failCall != 0) fresh.FailCall(c.failCall);
        auto config = Config(kColourBlock, 0, 8);
        if (c.noStream) config.stream = nullptr;
        auto encoder = Make(config);
        auto set = Lines(4, 4, 8);
        Fill((*set)[0], 0, Bytes{1});
        Fill((*set)[0], 1, Bytes{2});
        EXPECT_EQ(encoder->EncodeLine((*set)[0], 0), c.code) << c.name;
        // The failing plane stops the line: the second plane is never sent,
        // but the line is counted and passed.
        EXPECT_LE(fresh.calls().size(), 3u) << c.name;
        // Plane 1 is counted even though its raster is never sent, which shows that dots are
        // counted before the writes.
        EXPECT_EQ(Dots(encoder, 1, 0), 1) << c.name;
        EXPECT_EQ(Ym(encoder).lineNumber(), 1) << c.name;
        EXPECT_TRUE(encoder->HasWrittenLine()) << c.name;  // the LF was attempted
    }
}

TEST_F(Failures, EarlierLinesStayOnTheStream) {
    auto encoder = Make(Config(kColourBlock, 0, 8));
    auto set = Lines(4, 4, 8, 2);
    Fill((*set)[0], 0, Bytes{1});
    Fill((*set)[1], 0, Bytes{1});
    ASSERT_EQ(encoder->EncodeLine((*set)[0], 0), 0);
    host.FailStream(kBlockStream);
    // The LF of the second line is the first write to fail, so the code is the LF failure, -440.
    EXPECT_EQ(encoder->EncodeLine((*set)[1], 0), -440);
    // The first line's LF and raster stay on the stream.
    EXPECT_EQ(Codes(Records()), (std::vector<std::uint16_t>{kLf, 0x57}));
}

TEST_F(Failures, CompressCommands) {
    // Call order on a fresh stream with compression 1: LF, then the
    // compress command of mode 0 for an unpackable line.
    {
        auto config = Config(kColourBlock, 0, 64);
        config.compression = 1;
        // Call 2 is the mode 0 command, and its failure gives -429.
        host.FailCall(2);
        auto encoder = Make(config);
        auto set = Lines(4, 4, 64);
        Fill((*set)[0], 0, Unpackable(64, 5));
        EXPECT_EQ(encoder->EncodeLine((*set)[0], 0), -429);
    }
    {
        kit::CaptureHost fresh;
        stream.callback = fresh.callback();
        stream.user = fresh.user();
        auto config = Config(kColourBlock, 0, 64);
        config.compression = 1;
        auto encoder = Make(config);
        auto set = Lines(4, 4, 64, 2);
        Fill((*set)[0], 0, Unpackable(64, 5));
        Fill((*set)[1], 0, Packable(64));
        ASSERT_EQ(encoder->EncodeLine((*set)[0], 0), 0);  // LF, mode 0, raster (head, data)
        fresh.FailCall(6);                                 // LF is 5, mode 1 is 6
        // A failed mode 1 command gives -428, which differs from the mode 0 code.
        EXPECT_EQ(encoder->EncodeLine((*set)[1], 0), -428);
    }
    // Without a stream the compress command is the first to notice when the
    // LF has gone out already.
    LineOutput output(nullptr, 1, 99, 0, 64);
    // lineFed is already true, so no LF is attempted and the first write is the compress command.
    bool lineFed = true;
    const Bytes noise = Unpackable(64, 5);
    // Noise needs a mode 0 command, and with no stream that command fails with -402.
    EXPECT_EQ(output.SendPlaneLine(lineFed, 0, noise, 0, BlankTrim{}, 0), -402);
    const Bytes packable = Packable(64);
    // -408 is the code YMWriteRaster gives for a null stream, so the packable line reached the
    // raster write without failing on a command.
    EXPECT_EQ(output.SendPlaneLine(lineFed, 0, packable, 0, BlankTrim{}, 0), -408);
}

TEST_F(Failures, ACompressionOutsideTheModesFailsWhenItsCommandIsDue) {
    auto config = Config(kColourBlock, 0, 64);
    // The first line is noise under mode 0, and the switch back for the packable line is the
    // command that cannot be built.
    config.compression = 7;  // deflated, but no compress command exists for it
    auto encoder = Make(config);
    auto set = Lines(4, 4, 64, 2);
    Fill((*set)[0], 0, Unpackable(64, 5));
    Fill((*set)[1], 0, Packable(64));
    ASSERT_EQ(encoder->EncodeLine((*set)[0], 0), 0);
    const std::size_t before = host.held(kBlockStream).size();
    EXPECT_EQ(encoder->EncodeLine((*set)[1], 0), -460);
    // 16 bytes is exactly one LF record: nothing of the second line's raster or command is
    // written.
    EXPECT_EQ(host.held(kBlockStream).size() - before, 16u);  // the LF alone
}

// ---- Dot counts ----------------------------------------------------------------

class DotCounts : public EncoderHarness {};

TEST_F(DotCounts, ByPlaneAndDotSize) {
    struct Case {
        const char* name;
        YMBlockDesc block;
        std::int32_t halftoneType;
        std::int32_t planes;
        std::int32_t channels;
        // group, large, medium, small
        std::vector<std::array<int, 4>> counts;
    };
    // Every plane line holds 0xE4 0xFF.
    for (const Case& c : {
             // Every plane holds 0xE4 0xFF. In 1-bit this is 4 + 8 = 12 dots. In 2-bit, 0xE4 gives
             // one dot of each size and 0xFF four large dots, so 5, 1 and 1. The white mode block
             // doubles white to 10, 2 and 2.
             Case{"TwoBitColour", kColourBlock, 3, 4, 4, {{0, 5, 1, 1}, {3, 5, 1, 1}, {6, 0, 0, 0}}},
             Case{"OneBitColour", kColourBlock, 0, 4, 4, {{0, 12, 0, 0}, {2, 12, 0, 0}}},
             Case{"WhiteOnly", kWhiteBlock, 0, 5, 4, {{0, 0, 0, 0}, {6, 12, 0, 0}}},
             Case{"WhiteModeCountsWhiteTwice", kWhiteModeBlock, 4, 5, 4, {{6, 10, 2, 2}}},
             Case{"Type5ColourTwoBitWhiteOneBit", kColourWhiteBlock, 5, 7, 6,
                  {{5, 5, 1, 1}, {6, 12, 0, 0}}},
             Case{"WhiteModeWithoutWhitePlane", kWhiteModeBlock, 0, 4, 4, {{6, 0, 0, 0}}},
         }) {
        // Two-byte lines, matching the two bytes that each plane is given.
        auto encoder = Make(Config(c.block, c.halftoneType, 2));
        auto set = Lines(c.planes, c.channels, 2);
        for (int p = 0; p < c.planes; ++p) Fill((*set)[0], p, Bytes{0xE4, 0xFF});
        ASSERT_EQ(encoder->EncodeLine((*set)[0], 0), 0) << c.name;
        for (const auto& [group, large, medium, small] : c.counts) {
            EXPECT_EQ(Dots(encoder, group, 0), large) << c.name << " group " << group;
            EXPECT_EQ(Dots(encoder, group, 1), medium) << c.name << " group " << group;
            EXPECT_EQ(Dots(encoder, group, 2), small) << c.name << " group " << group;
        }
    }
}

// ---- The page end's blank line ---------------------------------------------

TEST_F(EncoderHarness, ZeroLineForABlockWithoutLines) {
    struct Case {
        std::int32_t compression;
        std::int32_t planeType;
        std::int32_t halftoneType;
        std::vector<std::uint16_t> codes;
        int leadingDots;
    };
    // The whole zero line is cut as leading dots: 10 bytes x 8 for 1-bit, x 4 for halftone 3, and
    // for the white plane of halftone 5 only 5 bytes x 8.
    for (const Case& c : {Case{0, 0, 0, {kLf, 0x57}, 10 * 8}, Case{1, 0, 3, {kLf, kCompress, 0x57}, 10 * 4},
                          Case{2, 6, 0, {kLf, kCompress, 0x63}, 10 * 8},
                          Case{1, 6, 5, {kLf, kCompress, 0x63}, 5 * 8}}) {
        kit::CaptureHost fresh;
        stream.callback = fresh.callback();
        stream.user = fresh.user();
        auto config = Config(c.planeType == 0 ? kColourBlock : kWhiteBlock, c.halftoneType, 10);
        config.compression = c.compression;
        auto encoder = Make(config);
        // No line has been encoded, so the zero line must bring its own LF.
        ASSERT_EQ(encoder->WriteZeroLine(c.planeType), 0);
        const auto records = ParseRecords(fresh.held(kBlockStream));
        ASSERT_EQ(Codes(records), c.codes) << c.compression;
        EXPECT_EQ(Be16(records[0].payload.data()), 0);
        if (c.codes.size() == 3) {
            // With compression on, a mode 0 command precedes the blank raster.
            EXPECT_EQ(records[1].payload[0], 0);
        }
        // The payload holds just the two counts and no data bytes.
        EXPECT_EQ(records.back().payload, (Bytes{static_cast<std::uint8_t>(c.leadingDots >> 8),
                                                 static_cast<std::uint8_t>(c.leadingDots), 0, 0}));
        // Writing the zero line counts as having written a line.
        EXPECT_TRUE(encoder->HasWrittenLine());
    }
}

// ---- Creation --------------------------------------------------------------------

TEST_F(EncoderHarness, CreationChecks) {
    struct Case {
        const char* name;
        YMBlockDesc block;
        std::int32_t halftoneType;
        std::int32_t lineBytes;
        std::int32_t lineWidth;
        std::int32_t curveId;
        std::int32_t code;
    };
    for (const Case& c : {
             // 1-bit fluid lines of (w + 7) / 8 bytes cannot hold two bits a pixel.
             Case{"FluidOneBitAtSingleWidth", kFluidBlock, 6, (1000 + 7) / 8, 1000, 0, -243},
             Case{"FluidTwoBit", kFluidBlock, 6, 2 * (1000 + 7) / 8, 1000, 0, 0},
             Case{"OneBitLineOf65536Dots", kColourBlock, 0, 8192, 0, 0, -243},
             Case{"OneBitLineOf65528Dots", kColourBlock, 0, 8191, 0, 0, 0},
             Case{"TwoBitLineOf65536Dots", kColourBlock, 4, 16384, 0, 0, -243},
             Case{"Type5WhiteHalfLine", kWhiteBlock, 5, 16382, 0, 0, 0},
             Case{"FluidCurve4", kFluidBlock, 3, 100, 400, 4, -245},
             Case{"FluidCurveNegative", kFluidBlock, 3, 100, 400, -1, -245},
             Case{"ColourCurveWithoutRow", kColourBlock, 0, 100, 0, 9, -245},
             Case{"NegativeLineBytes", kColourBlock, 0, -1, 0, 0, -243},
         }) {
        // Line length is checked against a 16-bit dot count: 8191 x 8 = 65528 passes, while 8192 x
        // 8 and 16384 x 4 both reach 65536 and give -243. Curve ids out of range give -245.
        auto config = Config(c.block, c.halftoneType, c.lineBytes);
        config.lineWidth = c.lineWidth;
        config.finishingFluid = c.curveId;
        EXPECT_EQ(CreateCode(config), c.code) << c.name;
    }
}

TEST_F(EncoderHarness, EveryEncoderReadsItsCurveFromTheFileOfItsWhiteSetting) {
    auto config = Config(kColourBlock, 0, 8);
    config.finishingFluid = 3;
    // With the default curve file, row 3 holds 100 at index 16.
    EXPECT_EQ(Ym(Make(config)).curve()[16], 100);

    std::vector<qzdata::InkCurveRow> rows = {{3, {9, 9, 9}}};
    // A white curve file whose row 3 is {9, 9, 9} is written into the driver directory.
    WriteInkCurveFile(machine.driverDir(), true, rows);
    config.white.whiteUsed = 1;
    // Setting whiteUsed makes creation read this file instead of the default.
    EXPECT_EQ(Ym(Make(config)).curve(), (InkCurve{9, 9, 9}));

    // Removing the white-setting file makes creation fail with -244.
    std::filesystem::remove(machine.driverDir() / "QZK8n_W.ymf");
    EXPECT_EQ(CreateCode(config), -244);
}

TEST_F(EncoderHarness, LinesLargerThanTheEncoderAreRefused) {
    auto encoder = Make(Config(kColourBlock, 0, 8));
    auto set = Lines(4, 4, 9);
    // The encoder was made for lines of 8 bytes, so a 9-byte set is refused before any output.
    EXPECT_EQ(encoder->EncodeLine((*set)[0], 0), kErrEncoderLineTooLarge);
    auto wide = WideLines(4, 4, 32);
    // A colour-block encoder has no fluid path, so a fluid line gets kErrEncoderMissing.
    EXPECT_EQ(encoder->EncodeFluidLine((*wide)[0], 0), kErrEncoderMissing);  // not the fluid block
}

}  // namespace
}  // namespace rasterprep::testing
