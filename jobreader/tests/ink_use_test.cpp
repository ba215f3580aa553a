// Ink use from the three dot count forms and the dot totals, and the print
// time from the job's settings.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "ink_use.h"
#include "parse_helpers.h"
#include "print_time.h"

namespace ympreader::testing {
namespace {

// Stores the value most significant byte first, the byte order the dot-count payloads use for
// their counts.
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// 64-byte form: (channel, count) records, the rest zero (channel 0, count 0).
Bytes ShortForm(std::vector<std::pair<unsigned, std::uint32_t>> records) {
    // There are eight 8-byte records. The channel is little-endian in bytes 0 and 1, so 256
    // becomes 0x00,0x01. Bytes 2 and 3 stay zero, and the count is big-endian in bytes 4 to 7.
    Bytes p(64, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        p[i * 8] = static_cast<std::uint8_t>(records[i].first & 0xFF);
        p[i * 8 + 1] = static_cast<std::uint8_t>(records[i].first >> 8);
        PutBe32(&p[i * 8 + 4], records[i].second);
    }
    return p;
}

// 128-byte form: every dot size of channels 0 and 4 at `count`.
Bytes CountsForm(std::uint32_t count) {
    // Eight 16-byte records, each starting with its own index; only records 0 and 4 get the count,
    // in three 32-bit fields at offsets 4, 8 and 12.
    Bytes p(128, 0);
    for (std::size_t i = 0; i < 8; ++i) p[i * 16] = static_cast<std::uint8_t>(i);
    for (const std::size_t rec : {std::size_t{0}, std::size_t{4}}) {
        for (std::size_t s = 0; s < 3; ++s) PutBe32(&p[rec * 16 + 4 + 4 * s], count);
    }
    return p;
}

TEST(InkUse, Forms) {
    // The payload's length picks the form: 136 bytes carries the totals at offsets 128 and 132,
    // and nothing before them is used.
    Bytes totals(136, 0xA5);  // junk before the totals is not read
    PutBe32(&totals[128], 3000);
    PutBe32(&totals[132], 400);
    // fine keeps every default input; coarse changes only yResolution, to 600.
    const DotCountInputs fine{};
    DotCountInputs coarse{};
    coarse.yResolution = 600;
    struct Case {
        const char* name;
        Bytes payload;
        DotCountInputs in;
        std::uint32_t white, colour;
        bool unknown;
    };
    // Four white records of 25000 give the same 20 as one of 100000 below. A channel past 255 is
    // added at 37 dots for 4 units. The unknown channel 8 sets the flag yet the record after it is
    // still counted.
    const Case cases[] = {
        {"totals", totals, fine, 3000, 400, false},
        {"short 1200", ShortForm({{0, 25000}, {1, 25000}, {2, 25000}, {3, 25000}}), fine, 20, 0, false},
        // 49749999 rounds to 49750000 in single precision: 995 + 200.
        {"short single precision white", ShortForm({{0, 49749999}}), fine, 120, 0, false},
        {"short single precision colour", ShortForm({{4, 62187499}}), fine, 0, 106, false},
        {"short 600", ShortForm({{0, 100000}, {5, 100000}}), coarse, 20, 6, false},
        {"short white extra", ShortForm({{256, 37}}), fine, 4, 0, false},
        {"short colour extra", ShortForm({{260, 37}}), fine, 0, 4, false},
        {"short unknown channel", ShortForm({{8, 5}, {0, 100000}}), fine, 20, 0, true},
        {"empty short", ShortForm({}), fine, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Each payload goes straight into InkUseFromDotCount, with no job around it.
        const InkUse u = InkUseFromDotCount(c.payload, c.in);
        EXPECT_EQ(u.white, c.white) << c.name;
        EXPECT_EQ(u.colour, c.colour) << c.name;
        EXPECT_EQ(u.unknownChannel, c.unknown) << c.name;
    }
}

TEST(InkUse, CountsFormDotModesPassAndGain) {
    struct Case {
        const char* name;
        int yRes, whiteMode, colourMode, passChar, passIndex, gainIndex, gainValue;
        std::uint32_t white, colour;
    };
    // Every case uses the counts form with 1000000 per dot size. Only the inputs vary: dot modes 0
    // give one unit less than modes 1, 600 dpi gives more, and a pass index of 200 or the ';'
    // character leave the plain result.
    const Case cases[] = {
        {"three sizes", 1200, 1, 1, 0, 0, 0, 0, 23, 9},
        {"large dots only", 1200, 0, 0, 0, 0, 0, 0, 22, 8},
        {"600 dpi", 600, 1, 1, 0, 0, 0, 0, 27, 13},
        {"gain", 1200, 1, 1, 0, 0, 2, 600, 25, 9},
        {"pass multiplier", 1200, 1, 1, 8, 9, 0, 0, 25, 9},
        {"no multiplier for ';'", 1200, 1, 1, ';', 9, 0, 0, 23, 9},
        {"index past the table", 1200, 1, 1, 8, 200, 0, 0, 23, 9},
    };
    for (const Case& c : cases) {
        const DotCountInputs in{c.yRes, c.whiteMode, c.colourMode, c.passChar, c.passIndex, c.gainIndex,
                                static_cast<std::uint16_t>(c.gainValue)};
        const InkUse u = InkUseFromDotCount(CountsForm(1000000), in);
        EXPECT_EQ(u.white, c.white) << c.name;
        EXPECT_EQ(u.colour, c.colour) << c.name;
    }
    // Huge counts with the largest gain stay defined.
    const InkUse big = InkUseFromDotCount(CountsForm(0xFFFFFFFF), {600, 1, 1, 8, 10, 2, 65535});
    EXPECT_GT(big.white, 0u);
}

// A job with settings and then the given sharp records.
Bytes JobWith(const std::vector<std::pair<std::uint16_t, Bytes>>& records, std::optional<std::uint32_t> declared = {},
              std::size_t cut = 0) {
    // Every record is written with the same declared length; with cut set, the end command is left
    // off and that many bytes come off the last record.
    JobBuilder b = MinimalJob();
    for (const auto& [code, payload] : records) b.Sharp(code, payload, declared);
    if (cut > 0) return b.Cut(cut).Take();
    return b.End().Take();
}

TEST(InkUse, ReadersAndErrors) {
    Bytes special(40, 0);
    PutBe32(&special[36], 1234);
    Bytes extra(68, 0);
    PutBe32(&extra[64], 99);
    Bytes totals(136, 0);
    PutBe32(&totals[128], 3000);
    PutBe32(&totals[132], 400);
    {
        // 0x53 in its 136-byte form sets both ink uses; 0xA6 (40 bytes) gives the value at offset
        // 36 and 0xA7 (68 bytes) the value at offset 64.
        const Parsed p = ParseJob(JobWith({{0x53, totals}, {0xA6, special}, {0xA7, extra}}));
        ASSERT_EQ(p.code, 0) << p.detail;
        const InkFigures& f = p.file->GetInkFigures();
        EXPECT_EQ(f.whiteInkUse, 3000u);
        EXPECT_EQ(f.colourInkUse, 400u);
        EXPECT_EQ(f.specialInkTotal, 1234u);
        EXPECT_EQ(f.finishingFluidTotal, 99u);
    }
    // The latest record wins.
    {
        Bytes later(136, 0);
        PutBe32(&later[128], 7);
        // The second 0x53 replaces both figures, so colour drops to its zero field.
        const Parsed p = ParseJob(JobWith({{0x53, totals}, {0x53, later}}));
        ASSERT_EQ(p.code, 0) << p.detail;
        EXPECT_EQ(p.file->GetInkFigures().whiteInkUse, 7u);
        EXPECT_EQ(p.file->GetInkFigures().colourInkUse, 0u);
    }
    struct Case {
        const char* name;
        std::uint16_t code;
        std::size_t size;
        int expected;
    };
    // Each length is one off an accepted one (64, 128 and 136 for 0x53, 40, 68) and is refused as
    // illegal.
    const Case illegal[] = {{"dot count 72", 0x53, 72, -86}, {"special 41", 0xA6, 41, -86},
                            {"extra 67", 0xA7, 67, -86}};
    for (const Case& c : illegal) {
        const Parsed p = ParseJob(JobWith({{c.code, Bytes(c.size, 0)}}));
        EXPECT_EQ(p.code, c.expected) << c.name;
        EXPECT_EQ(p.detail, "illegal dot count command") << c.name;
    }
    const Case cut[] = {{"64", 0x53, 64, -87}, {"128", 0x53, 128, -87}, {"136", 0x53, 136, -87},
                        {"special", 0xA6, 40, -87}, {"extra", 0xA7, 68, -87}};
    for (const Case& c : cut) {
        // Each accepted length cut by three bytes, with no end command, is reported incomplete.
        const Parsed p = ParseJob(JobWith({{c.code, Bytes(c.size, 0)}}, std::nullopt, 3));
        EXPECT_EQ(p.code, c.expected) << c.name;
        EXPECT_EQ(p.detail, "incomplete dot count command") << c.name;
    }
    // An unknown channel stops the parse, and the figures of the whole
    // record are kept.
    const Parsed p = ParseJob(JobWith({{0x53, ShortForm({{8, 1}, {0, 100000}, {256, 37}})}}));
    // Channel 8 stops the parse with -35, but white is 24 = 20 (100000 dots) + 4 (37 on channel
    // 256), so the later records were still counted.
    EXPECT_EQ(p.code, -35);
    EXPECT_EQ(p.detail, "undefine dot count mode command");
    EXPECT_EQ(p.file->GetInkFigures().whiteInkUse, 24u);
}

TEST(InkUse, ShortFormUsesTheLatestBlocksResolution) {
    JobBuilder b = MinimalJob();
    b.GraphicsStart({.yDpi = 600}).GraphicsEnd();
    b.Sharp(0x53, ShortForm({{0, 100000}, {5, 100000}})).End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    // The results 20 and 6 match the coarse "short 600" case, not the 1200 default: the block's
    // yDpi of 600 carries over to the dot-count record after it.
    EXPECT_EQ(p.file->GetInkFigures().whiteInkUse, 20u);
    EXPECT_EQ(p.file->GetInkFigures().colourInkUse, 6u);
}

TEST(PrintTime, Table) {
    struct Case {
        PrintTimeInputs in;
        int expected;
    };
    // The inputs go in PrintTimeInputs order; setting the last field doubles ';' from 750 to 1500.
    const Case cases[] = {
        {{';', 20, 0, 0, 0, 0}, 750},     {{';', 20, 0, 0, 0, 1}, 1500},
        {{'#', 20, 3, 0x14, 1, 1}, 1100}, {{'#', 20, 3, 0x14, 0, 0}, 590},
        {{'#', 20, 3, 0x10, 0, 0}, 595},  {{'<', 10, 1, 0x10, 0, 0}, 340},
        {{8, 10, 0, 0, 0, 0}, 250},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrintTimeHundredths(c.in), c.expected) << int{c.in.passCharacter} << " " << int{c.in.passCount};
    }
}

TEST(PrintTime, FromTheJobsSettings) {
    std::array<std::uint8_t, 32> ds{};
    ds[14] = 10;
    std::array<std::uint8_t, 32> ds2{};
    ds2[6] = 1;
    // ds[14] = 10 with ds2[6] = 1 gives 250, the same as the table row for pass character 8 with
    // 10 passes.
    ds2[18] = 254;  // not set: no white passes
    JobBuilder b = MinimalJob();
    b.DriverSettings(ds).DriverSettings2(ds2).End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    EXPECT_EQ(p.file->GetPrintTime(), 250);
}

}  // namespace
}  // namespace ympreader::testing
