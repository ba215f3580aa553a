// Payloads of the job header commands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "job_records.h"
#include "writer/header_records.h"

namespace rasterprep {
namespace {

using testing::Hex;

using testing::V;
// n copies of b, used for the zero or 0xFE tails that fill the rest of a fixed-size payload.
std::vector<std::uint8_t> Repeat(std::uint8_t b, std::size_t n) { return std::vector<std::uint8_t>(n, b); }

// a is taken by value, so it can be appended to and returned without touching the caller's vector.
std::vector<std::uint8_t> Cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(HeaderRecords, DriverSettings) {
    YMJobParam job{};
    YMPrintParam print{};
    print.saturation = 5;
    print.contrast = 0;
    print.inkVolumeStep = 3;
    print.inkType = 0;
    job.uniDirectional = 1;
    job.backgroundBlack = 0;
    job.inkSelect = 2;
    print.blackOff = 0;
    print.white.mask = 3;
    print.white.passCount = 4;
    print.white.highlight = 7;
    print.transparentColorOn = 1;
    print.transparentColor = 0xFF8040;
    print.tolerance = 11;
    print.white.chokeX = 2;
    job.whiteBlocks = 1;
    print.white.maxWhite = 470;
    print.cyanBalance = 1;
    print.magentaBalance = -1;
    print.yellowBalance = 0;
    print.blackBalance = -2;
    print.brightness = 2;
    print.white.minWhiteness = 3;
    print.white.ecoMode = 1;
    print.white.whiteMargin = 1;
    // Bytes 2-5 are 00 F1 53 65, the time 1'700'000'000 (0x6553F100) with the low byte first.
    // transparentColor 0xFF8040 also appears low byte first, as 40 80 FF. maxWhite 470 = 0x01D6
    // appears high byte first. The negative balances -1 and -2 appear as the two's-complement
    // bytes FF and FE.
    EXPECT_EQ(V(DriverSettingsPayload(job, print, 1'700'000'000u)),
              Hex("00 07 00 F1 53 65 05 00 07 00 01 01 00 03 04 07 01 40 80 FF 0A 02 02 01 D6 "
                  "01 FF 00 02 03 03 FE"));

    // Byte 12: black-only ink selection and black off; byte 30: the three flags.
    job.inkSelect = 3;
    print.blackOff = 1;
    print.white.nonBleed = 1;
    print.white.ecoMode = 0;
    print.white.whiteMargin = 0;
    job.backgroundBlack = 1;
    // Byte 11 was 01 with backgroundBlack 0 above and is 0 here. In byte 30, nonBleed alone gives
    // 4, where ecoMode and whiteMargin together gave 3.
    const auto p = DriverSettingsPayload(job, print, 0);
    EXPECT_EQ(p[12], 3);
    EXPECT_EQ(p[30], 4);
    EXPECT_EQ(p[11], 0);
}

TEST(HeaderRecords, DriverSettings2) {
    YMJobParam job{};
    YMPrintParam print{};
    print.twoLayerWhite = 1;
    print.twoLayerWhiteSpan = 10;
    job.colorMultiplePass = 1;
    print.highQuality = 0;
    print.resolution = {3, 4};
    job.finishingFluid = 2;
    print.white.antiblurWidth = 1;
    print.white.optionValue = 1;
    // Byte 1 is the two-layer span 10 (0A). Bytes 10-13 are 04 B0 and 03 84, 1200 and 900 dpi for
    // resolution {3, 4}. Bytes that are not set read 0xFE, including the 10-byte tail.
    EXPECT_EQ(V(DriverSettings2Payload(job, print)),
              Cat(Hex("01 0A 00 00 01 FE 01 00 00 00 04 B0 03 84 00 00 FE FE 02 01 00 01"),
                  Repeat(0xFE, 10)));

    // Roll printing: byte 5 becomes 0, byte 14 is 2 for roll 2, byte 18 stays unset.
    job.withRoll = 2;
    print.highQuality = 1;
    const auto roll = DriverSettings2Payload(job, print);
    EXPECT_EQ(roll[5], 0x00);
    EXPECT_EQ(roll[6], 0x00);
    EXPECT_EQ(roll[14], 0x02);
    EXPECT_EQ(roll[18], 0xFE);
    job.withRoll = 1;
    // Roll 1 gives 0 at byte 14, so only roll 2 sets it.
    EXPECT_EQ(DriverSettings2Payload(job, print)[14], 0x00);
}

TEST(HeaderRecords, DriverSettings3OutputTargetAndVersion) {
    YMJobParam job{};
    job.uniDirectional = 5;
    // uniDirectional 5 becomes byte 0 = 1, so any nonzero value is written as 1. The second
    // argument 9 likewise becomes byte 1 = 1.
    EXPECT_EQ(V(DriverSettings3Payload(job, 9)), Cat(Hex("01 01 01"), Repeat(0, 29)));
    job.uniDirectional = 0;
    EXPECT_EQ(V(DriverSettings3Payload(job, 0)), Cat(Hex("00 00 01"), Repeat(0, 29)));

    // Output target 1 gives a first byte of 1. Target 2 gives 0.
    EXPECT_EQ(V(OutputTargetPayload(1)), Hex("01 00 00 00"));
    EXPECT_EQ(V(OutputTargetPayload(2)), Hex("00 00 00 00"));

    YMHostInfo host{};
    host.sourceKind = 3;
    host.hostVersion = 0x01020304;
    host.secondVersion = 0xFFFFFFFF;
    host.uiVersion = 0x0A0B0C0D;
    // sourceKind takes byte 0 and bytes 1-3 are 0. The three 32-bit versions then follow, high
    // byte first.
    EXPECT_EQ(V(DriverVersionPayload(host)),
              Hex("03 00 00 00 01 02 03 04 FF FF FF FF 0A 0B 0C 0D"));
}

TEST(HeaderRecords, DriverPcInformation) {
    PC_INFO pc{};
    pc.serverFlag = 0;
    pc.osMajor = 10;
    pc.osMinor = 0;
    std::memcpy(pc.cpuName, "Test CPU", 8);
    pc.totalPhysMb = 16384;
    pc.availPhysMb = 8192;
    pc.availVirtMb = 65535;
    // Serverflag at byte 0 and osMajor 10 at byte 1, then the CPU name from byte 4, zero-filled to
    // byte 52.
    std::vector<std::uint8_t> expected = Hex("00 0A 00 00");
    const auto name = Hex("54 65 73 74 20 43 50 55");  // "Test CPU"
    expected.insert(expected.end(), name.begin(), name.end());
    expected.resize(52, 0);
    // 16384 MB is 0x4000 and 8192 MB is 0x2000, high byte first. 65535 is FF FF. The payload is
    // then zero-filled to 64 bytes.
    const auto tail = Hex("40 00 20 00 FF FF 01");
    expected.insert(expected.end(), tail.begin(), tail.end());
    expected.resize(64, 0);
    EXPECT_EQ(V(DriverPcInfoPayload(pc)), expected);
}

TEST(HeaderRecords, PlatenAndSmallCommands) {
    PlatenEntry platen{};
    platen.width = 8400;
    platen.height = 9600;
    platen.xOffset = -120;
    platen.yOffset = 60;
    // Width 8400 = 0x20D0 and height 9600 = 0x2580. xOffset -120 becomes FF 88 and yOffset 60
    // becomes 00 3C. All are big-endian after a leading 01, then zero-filled to 32 bytes.
    EXPECT_EQ(V(PlatenPayload(platen)), Cat(Hex("01 00 20 D0 25 80 FF 88 00 3C"), Repeat(0, 22)));

    EXPECT_EQ(V(WithRollPayload()), Cat(Hex("01 01"), Repeat(0, 6)));
    EXPECT_EQ(V(OptionPayload(0x7F)), Hex("04 7F"));
    // 0x105 becomes the single byte 05, so only the low byte of the height is kept.
    EXPECT_EQ(V(PlatenHeightPayload(0x105)), Cat(Hex("05"), Repeat(0, 7)));
    EXPECT_EQ(V(FastModePayload()), Cat(Hex("01"), Repeat(0, 7)));
    EXPECT_EQ(V(HeadMoveModePayload(1)), Cat(Hex("01"), Repeat(0, 7)));
}

TEST(HeaderRecords, PrintCountIsClampedToZeroThroughNineHundredNinetyNine) {
    struct Case {
        std::int32_t copies;
        const char* bytes;
    };
    // Counts above 999 become 03 E7 (999). Zero, negative values and INT32_MIN all become 00 00.
    // Each is followed by six zero bytes.
    const Case cases[] = {{1500, "03 E7"}, {1000, "03 E7"}, {999, "03 E7"}, {1, "00 01"},
                          {0, "00 00"},    {-5, "00 00"},   {INT32_MIN, "00 00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(V(PrintCountPayload(c.copies)), Cat(Hex(c.bytes), Repeat(0, 6))) << c.copies;
    }
}

// The length is counted up to the first NUL inside the field, so 35 is reported even though the
// header writer refuses names over 32 (-443 in job_header_test). nullopt means the field holds no
// NUL at all.
TEST(HeaderRecords, PlatenNameLengthIsMeasuredInsideItsField) {
    PlatenEntry platen{};
    EXPECT_EQ(PlatenNameLength(platen), 0u);
    std::memset(platen.name, 'A', 32);
    EXPECT_EQ(PlatenNameLength(platen), 32u);
    std::memset(platen.name, 'A', 35);
    EXPECT_EQ(PlatenNameLength(platen), 35u);
    std::memset(platen.name, 'A', sizeof platen.name);  // no NUL at all
    EXPECT_EQ(PlatenNameLength(platen), std::nullopt);
}

TEST(HeaderRecords, JobNameIsCutAsBytesAfterConversionToUtf8) {
    YMJobParam job{};
    EXPECT_EQ(BuildJobNamePayload(job).status, JobNamePayload::Status::kEmpty);

    // 100 x e-acute in Windows-1252 is 200 UTF-8 bytes: cut to 127, which
    // ends in the first byte of a character, then the NUL.
    std::memset(job.jobName, 0xE9, 100);
    JobNamePayload name = BuildJobNamePayload(job);
    ASSERT_EQ(name.status, JobNamePayload::Status::kOk);
    ASSERT_EQ(name.length, 128u);
    for (std::size_t i = 0; i < 126; i += 2) {
        ASSERT_EQ(name.bytes[i], 0xC3) << i;
        ASSERT_EQ(name.bytes[i + 1], 0xA9) << i;
    }
    EXPECT_EQ(name.bytes[126], 0xC3);
    EXPECT_EQ(name.bytes[127], 0x00);

    // A short ASCII name: its bytes and the NUL.
    std::memset(job.jobName, 0, sizeof job.jobName);
    std::memcpy(job.jobName, "a", 1);
    name = BuildJobNamePayload(job);
    EXPECT_EQ(name.length, 2u);
    EXPECT_EQ(name.bytes[0], 'a');
    EXPECT_EQ(name.bytes[1], 0);

    // 128 ANSI bytes are accepted (cut to 127); a field without a NUL is too long.
    std::memset(job.jobName, 'x', 128);
    EXPECT_EQ(BuildJobNamePayload(job).status, JobNamePayload::Status::kOk);
    EXPECT_EQ(BuildJobNamePayload(job).length, 128u);
    std::memset(job.jobName, 'x', sizeof job.jobName);
    EXPECT_EQ(BuildJobNamePayload(job).status, JobNamePayload::Status::kTooLong);
}

}  // namespace
}  // namespace rasterprep
