// Job settings and the values derived from them.
#include <gtest/gtest.h>

#include "joblang/joblang.h"
#include "parse_helpers.h"

namespace ympreader::testing {
namespace {

// Builds one job with every settings command, then checks that each field reaches JobSettings and
// that both driver blocks are read byte by byte.
TEST(Settings, EveryCommandKeptFieldByField) {
    std::array<std::uint8_t, 32> ds{};
    // Each byte holds 0x80 plus its index, so a field read from byte n comes back as 0x80+n: byte
    // 6 as 0x86, byte 15 as 0x8F.
    for (std::size_t i = 0; i < ds.size(); ++i) ds[i] = static_cast<std::uint8_t>(0x80 + i);
    // Bytes 2 to 5 get 365 days of seconds, lowest byte first; the expected tm_year of 71 (years
    // since 1900) puts that in 1971.
    joblang::PutLe32(&ds[2], 86400 * 365);
    ds[9] = 2;
    // 2 sets bit 1 and clears bit 0 of byte 12, as byte12Bit1 and byte12Bit0 expect.
    ds[12] = 2;
    ds[16] = 1;
    // 5 is binary 101: bits 0 and 2 set, bit 1 clear.
    ds[30] = 5;
    std::array<std::uint8_t, 32> ds2{};
    // The second block uses 0x40 plus the index, so byte 6 reads 0x46, byte 16 0x50 and byte 19
    // 0x53.
    for (std::size_t i = 0; i < ds2.size(); ++i) ds2[i] = static_cast<std::uint8_t>(0x40 + i);
    // 0xFE at byte 7 comes back as the signed value -2.
    ds2[7] = 0xFE;
    // The test expects 254 at byte 18 to come back as 0.
    ds2[18] = 254;
    JobBuilder b;
    b.Start(0x14).Platen(8600, 9600, -1200, 600).PlatenHeight(3).PlatenName("Mini\xFE")
        .PrintCount(999).JobName("job").JobComment("remark").DriverSettings(ds).DriverSettings2(ds2)
        .DriverSettings3().FastMode(1).WithRoll(1, 1).HeadMoveMode(0).End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    const JobSettings& s = p.file->Settings();
    EXPECT_EQ(s.inkConfiguration, 0x14);
    EXPECT_EQ(s.colourMode, 3);
    EXPECT_EQ(s.rollValue, 2);
    EXPECT_EQ(s.channels, 4);
    // Platen values are in 1/600 inch and become whole inches: 8600 gives 14, 9600 gives 16, -1200
    // gives -2 and 600 gives 1.
    EXPECT_EQ(s.platenWidth, 14);
    EXPECT_EQ(s.platenHeight, 16);
    EXPECT_EQ(s.platenX, -2);
    EXPECT_EQ(s.platenY, 1);
    EXPECT_EQ(s.platenWidthUnits, 8600);
    EXPECT_EQ(s.platenXUnits, -1200);
    EXPECT_TRUE(s.platenHeightSpecified);
    EXPECT_EQ(s.platenHeightIndex, 3);
    EXPECT_EQ(s.platenName, "Mini\xFE");
    EXPECT_EQ(s.printCount, 999);
    EXPECT_EQ(s.jobName, "job");
    EXPECT_EQ(s.jobComment, "remark");
    EXPECT_EQ(s.fastMode, 1);
    const DriverSettings& d = s.driver;
    ASSERT_TRUE(d.date.has_value());
    EXPECT_EQ(d.date->tm_year, 71);
    EXPECT_EQ(d.byte6, 0x86);
    EXPECT_EQ(d.byte15, 0x8F);
    EXPECT_TRUE(d.byte9Is2);
    EXPECT_FALSE(d.byte9Is1);
    EXPECT_FALSE(d.byte12Bit0);
    EXPECT_TRUE(d.byte12Bit1);
    // With byte 16 set to 1, bytes 17 to 19 (0x91, 0x92, 0x93) give 0x939291, lowest byte first.
    EXPECT_EQ(d.background, 0x939291u);
    EXPECT_EQ(d.byte22, 0x96);
    // Bytes 23 and 24 (0x97, 0x98) form the gain with byte 23 as the high byte.
    EXPECT_EQ(d.gainValue, 0x9798);
    // Bytes 25 and 31 are signed, so 0x99 and 0x9F compare as negative int8 values.
    EXPECT_EQ(d.byte25, static_cast<std::int8_t>(0x99));
    EXPECT_EQ(d.byte29, 0x9D);
    EXPECT_TRUE(d.byte30Bit0);
    EXPECT_FALSE(d.byte30Bit1);
    EXPECT_TRUE(d.byte30Bit2);
    EXPECT_EQ(d.byte31, static_cast<std::int8_t>(0x9F));
    EXPECT_EQ(s.driver2.byte6, 0x46);
    EXPECT_EQ(s.driver2.byte7, -2);
    EXPECT_EQ(s.driver2.byte16, 0x50);
    EXPECT_EQ(s.driver2.byte18, 0);
    EXPECT_EQ(s.driver2.byte19, 0x53);
    EXPECT_EQ(p.background, 0x939291u);
}

// Each case pairs an ink configuration and an optional roll command with the expected colour mode,
// channel count and roll value.
TEST(Settings, InkConfigurationAndRoll) {
    struct Case {
        std::uint8_t ink;
        std::optional<std::pair<std::uint8_t, std::uint8_t>> roll;
        int colourMode, channels, rollValue;
    };
    // Roll raises 0x14 from mode 2 to 3 but leaves 0x10 at 1. Roll (1,1) yields 2 and (1,0) yields
    // 1. 0x34 and 0x54 give 8 channels, the rest 4.
    const Case cases[] = {
        {0x10, std::nullopt, 1, 4, 0}, {0x14, std::nullopt, 2, 4, 0},
        {0x14, std::pair{1, 1}, 3, 4, 2}, {0x14, std::pair{1, 0}, 3, 4, 1},
        {0x10, std::pair{1, 1}, 1, 4, 2}, {0x34, std::nullopt, 2, 8, 0}, {0x54, std::nullopt, 2, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ink);
        JobBuilder b;
        b.Start(c.ink);
        if (c.roll) b.WithRoll(c.roll->first, c.roll->second);
        const Parsed p = ParseJob(b.End().Take());
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(p.file->Settings().colourMode, c.colourMode);
        EXPECT_EQ(p.file->Settings().channels, c.channels);
        EXPECT_EQ(p.file->Settings().rollValue, c.rollValue);
    }
}

// Resolution class comes from the graphics block's x and y dpi, with byte 6 of the second driver
// block deciding at 1200 x 1200.
TEST(Settings, ResolutionClass) {
    struct Case {
        std::uint16_t x, y;
        std::optional<std::uint8_t> ds2Byte6;
        bool block;
        int cls;
    };
    // 600 x 1200 is 0, 1200 x 600 is 3 and 1200 x 900 is 2. 1200 x 1200 is 1 unless that byte is
    // 0, which gives 4. With no block added the class is 1.
    const Case cases[] = {
        {600, 1200, std::nullopt, true, 0}, {1200, 600, std::nullopt, true, 3},
        {1200, 900, std::nullopt, true, 2}, {1200, 1200, 1, true, 1},
        {1200, 1200, 0, true, 4}, {1200, 1200, std::nullopt, true, 1}, {600, 600, std::nullopt, false, 1},
    };
    for (const Case& c : cases) {
        // Labels each case with both dpi values, for example 1200 x 900 as 12000900.
        SCOPED_TRACE(c.x * 10000 + c.y);
        JobBuilder b = MinimalJob();
        if (c.ds2Byte6) {
            std::array<std::uint8_t, 32> ds2{};
            ds2[6] = *c.ds2Byte6;
            b.DriverSettings2(ds2);
        }
        if (c.block) b.GraphicsStart({.xDpi = c.x, .yDpi = c.y}).GraphicsEnd();
        const Parsed p = ParseJob(b.End().Take());
        ASSERT_EQ(p.code, 0) << p.detail;
        EXPECT_EQ(p.file->Settings().resolutionClass, c.cls);
    }
    // A later block with neither colour nor white leaves the class alone.
    JobBuilder b = MinimalJob();
    // The first block sets class 0; the second, with colour 0 and no white mode, must leave it at
    // 0.
    b.GraphicsStart({.xDpi = 600}).GraphicsEnd().GraphicsStart({.colour = 0, .yDpi = 600}).GraphicsEnd().End();
    EXPECT_EQ(ParseJob(b.Take()).file->Settings().resolutionClass, 0);
}

TEST(Settings, WhitenessLevelsAndGain) {
    // Span values against whiteness levels: 20 is 1, 26 and 45 are 2, 70 is 3 and 71 is 4.
    const std::pair<std::uint8_t, int> cases[] = {{20, 1}, {26, 2}, {45, 2}, {70, 3}, {71, 4}};
    for (const auto& [input, level] : cases) {
        JobBuilder b = MinimalJob(600, 600, 0x14);
        // passValue is 11: bit 0 is set so the level is read, and the bits above it hold 5 as the
        // gain index.
        b.GraphicsStart({.whiteMode = 2, .span = input, .passValue = 1 | (5 << 1)}).GraphicsEnd().End();
        const Parsed p = ParseJob(b.Take());
        EXPECT_EQ(p.file->Settings().whitenessLevel, level) << int{input};
        EXPECT_EQ(p.file->Settings().gainIndex, 5);
    }
    // Without bit 0 the level is not read; the gain index always is.
    JobBuilder b = MinimalJob(600, 600, 0x14);
    // 4 has bit 0 clear and 2 in the bits above, so the level stays 0 and the gain index is 2.
    b.GraphicsStart({.whiteMode = 2, .span = 70, .passValue = 4}).GraphicsEnd().End();
    const Parsed p = ParseJob(b.Take());
    EXPECT_EQ(p.file->Settings().whitenessLevel, 0);
    EXPECT_EQ(p.file->Settings().gainIndex, 2);
}

TEST(Settings, Pauses) {
    // The block before a paused colour-and-white block decides which pair gets its pause and span:
    // after a white-only block the two-layer white pair, after a colour block the white-colour
    // pair.
    for (const bool whiteFirst : {true, false}) {
        JobBuilder b = MinimalJob(600, 600, 0x14);
        if (whiteFirst) {
            b.GraphicsStart({.colour = 0, .whiteMode = 2}).GraphicsEnd();
        } else {
            b.GraphicsStart({.colour = 1}).GraphicsEnd();
        }
        // pause 1 and span 30 become the chosen pair's pause and interval; the other pair stays 0.
        b.GraphicsStart({.colour = 1, .whiteMode = 2, .pause = 1, .span = 30}).GraphicsEnd().End();
        const JobSettings s = ParseJob(b.Take()).file->Settings();
        EXPECT_EQ(s.twoLayerWhitePause, whiteFirst ? 1 : 0);
        EXPECT_EQ(s.twoLayerWhiteInterval, whiteFirst ? 30 : 0);
        EXPECT_EQ(s.whiteColourPause, whiteFirst ? 0 : 1);
        EXPECT_EQ(s.whiteColourInterval, whiteFirst ? 0 : 30);
    }
}

TEST(Settings, PlatenGeometryAndTextLimits) {
    JobBuilder none;
    // A job with no platen command keeps the defaults of 14 by 16.
    none.Start().GraphicsStart({}).GraphicsEnd().End();
    const Parsed a = ParseJob(none.Take());
    EXPECT_EQ(a.file->Settings().platenWidth, 14);
    EXPECT_EQ(a.file->Settings().platenHeight, 16);

    JobBuilder b;
    b.Start().Platen(8600, 9700).JobName(std::string(200, 'n')).PlatenName(std::string(40, 'p'))
        .GraphicsStart({}).GraphicsEnd().Platen(600, 600).End();
    const Parsed p = ParseJob(b.Take());
    ASSERT_EQ(p.code, 0);
    // 8600 x 9700 (1/600 inch): 8600 / 2 line bytes, 9700 / 4 plane rows
    // rounded up, kept when a later platen command comes.
    EXPECT_EQ(p.file->PlaneRows(), 2425);
    EXPECT_EQ(p.file->LineBufferSize(), 4300);
    // Names longer than the limits are cut: the 200-character job name to 128 and the 40-character
    // platen name to 32.
    EXPECT_EQ(p.file->Settings().jobName, std::string(128, 'n'));
    EXPECT_EQ(p.file->Settings().platenName, std::string(32, 'p'));
}

TEST(Settings, BackgroundColour) {
    std::array<std::uint8_t, 32> ds{};
    ds[16] = 1;
    // With byte 16 set, bytes 17 to 19 (0x11, 0x22, 0x33) give 0x332211, lowest byte first.
    ds[17] = 0x11;
    ds[18] = 0x22;
    ds[19] = 0x33;
    JobBuilder ok;
    ok.Start(0x14).DriverSettings(ds).End();
    EXPECT_EQ(ParseJob(ok.Take()).background, 0x332211u);
    JobBuilder failing;
    // Compress(9) makes the parse fail with -51, yet the background is still reported.
    failing.Start(0x14).DriverSettings(ds).Compress(9).End();
    const Parsed f = ParseJob(failing.Take());
    EXPECT_EQ(f.code, -51);
    EXPECT_EQ(f.background, 0x332211u);
    JobBuilder notTaken;
    notTaken.Start(0x14).DriverSettings(ds).End();
    // With the third argument false, the result carries 0x123456 rather than the job's colour.
    EXPECT_EQ(ParseJob(notTaken.Take(), 0, false).background, 0x123456u);
    JobBuilder colourOnly;
    colourOnly.Start(0x10).DriverSettings(ds).End();
    // Ink configuration 0x10 reports 0xFFFFFF whatever the driver block holds.
    EXPECT_EQ(ParseJob(colourOnly.Take()).background, 0xFFFFFFu);
}

}  // namespace
}  // namespace ympreader::testing
