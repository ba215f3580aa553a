/*
 * Checks what SetDefaultOEMDev writes into an OEMDEV, the debugblock readers and writers, and how
 * InkChoice maps to the three ink flags. Block pre-fills every byte, so ExpectDefaults can tell
 * written bytes from skipped ones. It compares each expected int32, then requires every other byte
 * to be zero, or still the 0xAA fill where Untouched says the defaults skip it. Tests that call
 * ExpectDefaults therefore start from Block(0xAA).
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "drvcommon/oemdev.h"

namespace {

// An OEMDEV-sized block whose bytes all hold `fill`.
struct Block {
    // Filling the whole struct lets a test notice any byte the code under test failed to write,
    // because that byte keeps the fill.
    explicit Block(std::uint8_t fill) { std::memset(&dev, fill, sizeof dev); }
    std::int32_t Int32(std::size_t offset) const {
        std::int32_t v;
        // memcpy reads four bytes at any offset, aligned or not and whatever field spans them,
        // without forming an int32 pointer into the struct.
        std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&dev) + offset, 4);
        return v;
    }
    std::uint8_t Byte(std::size_t offset) const { return reinterpret_cast<const std::uint8_t*>(&dev)[offset]; }
    OEMDEV dev;
};

// The int32 defaults of the user interface, by offset.
const std::map<std::size_t, std::int32_t> kUiDefaults = {
    {0, 2576}, {4, 0x4D534654}, {8, 1}, {272, 5}, {288, 5}, {292, 5}, {324, 31}, {328, 2},
    {332, 3}, {336, 5}, {340, 4}, {344, 400}, {348, 1}, {364, 1}, {372, 20}, {380, 20},
    {388, 1}, {672, 1}, {676, 1}, {692, 5}, {704, 2}, {728, 1}, {732, 1}, {736, 3},
    {760, 1784}, {2552, 1}};

// Bytes the defaults never write.
bool Untouched(std::size_t i) {
    // Half-open ranges: bytes 270-271, 708-711 and 752-755, and every byte from 2572 to the end of
    // OEMDEV.
    return (i >= 270 && i < 272) || (i >= 708 && i < 712) || (i >= 752 && i < 756) || i >= 2572;
}

void ExpectDefaults(const Block& b, const std::map<std::size_t, std::int32_t>& values) {
    // All four bytes of each expected int32 go into covered, so the sweep below judges only the
    // remaining bytes.
    std::set<std::size_t> covered;
    for (auto [offset, value] : values) {
        EXPECT_EQ(b.Int32(offset), value) << "offset " << offset;
        for (std::size_t k = 0; k < 4; ++k) covered.insert(offset + k);
    }
    for (std::size_t i = 0; i < sizeof(OEMDEV); ++i) {
        if (covered.count(i)) continue;
        const std::uint8_t expected = Untouched(i) ? 0xAA : 0;
        // ASSERT rather than EXPECT stops at the first wrong byte instead of reporting one failure
        // per byte of a large struct.
        ASSERT_EQ(b.Byte(i), expected) << "byte " << i;
    }
}

TEST(OemDevDefaults, UserInterfaceWritesEveryFieldAndKeepsPaddings) {
    Block b(0xAA);
    SetDefaultOEMDev(b.dev, DefaultsFor::UserInterface);
    ExpectDefaults(b, kUiDefaults);
}

TEST(OemDevDefaults, RenderDiffersInWhiteEnhanceAndFluid) {
    Block b(0xAA);
    SetDefaultOEMDev(b.dev, DefaultsFor::Render);
    // Render uses the user-interface map with offset 696 reading 2 and offset 704 dropped, so
    // bytes 704-707 must now come out zero.
    auto values = kUiDefaults;
    values[696] = 2;
    values.erase(704);
    ExpectDefaults(b, values);
}

TEST(OemDevDefaults, DeveloperBlockIsValidAndEnablesNothing) {
    // The 0x55 fill shows that the defaults write the validity marker and the enable words
    // themselves rather than inheriting them.
    Block b(0x55);
    SetDefaultOEMDev(b.dev, DefaultsFor::UserInterface);
    EXPECT_TRUE(debugblock::DebugBlockValid(b.dev));
    EXPECT_EQ(debugblock::Int32At(b.dev, debugblock::kEnable), 0);
    EXPECT_EQ(debugblock::Int32At(b.dev, debugblock::kEnableRender), 0);
    EXPECT_EQ(debugblock::Int32At(b.dev, debugblock::kRoll), 0);
    // The page's "Default" button zeroes the whole block, marker included.
    std::memset(b.dev.debugBlock, 0, sizeof b.dev.debugBlock);
    EXPECT_FALSE(debugblock::DebugBlockValid(b.dev));
}

TEST(OemDevDebugBlock, TypedReadsByOemDevOffset) {
    Block b(0);
    SetDefaultOEMDev(b.dev, DefaultsFor::Render);
    // The offsets written below count from the start of OEMDEV, the same numbering the debugblock
    // constants use, as the kRoll write read back at 2540 confirms.
    auto* bytes = reinterpret_cast<std::uint8_t*>(&b.dev);
    const std::int32_t halftone = -7;
    std::memcpy(bytes + 776, &halftone, 4);
    const float curve = 1.25f;
    std::memcpy(bytes + 804, &curve, 4);
    std::memcpy(bytes + 808, "C:\\cal.ymc", 11);
    std::memset(bytes + 2272, 'x', 268);  // no terminator within 259 characters
    debugblock::SetInt32At(b.dev, debugblock::kRoll, 1);

    EXPECT_EQ(debugblock::Int32At(b.dev, debugblock::kHalftoneType), -7);
    EXPECT_FLOAT_EQ(debugblock::FloatAt(b.dev, debugblock::kInkLimitCurve), 1.25f);
    EXPECT_EQ(debugblock::StringAt(b.dev, debugblock::kCalibrationPath), "C:\\cal.ymc");
    // With no terminator in reach, StringAt stops after 259 characters, so the 268 'x' bytes come
    // back as 259.
    EXPECT_EQ(debugblock::StringAt(b.dev, debugblock::kBh13TablePath), std::string(259, 'x'));
    EXPECT_EQ(b.Int32(2540), 1);
}

TEST(OemDevDebugBlock, OffsetsOutsideTheBlockReadNothing) {
    // The 0x11 fill makes an in-block read return 0x11111111, so a 0 or an empty string shows the
    // read was refused.
    Block b(0x11);
    // 756 (uiLanguage) and 2544 (platenHeightSet) lie outside; 2540 is the
    // block's last int32, 2541 would run past it.
    EXPECT_EQ(debugblock::Int32At(b.dev, 756), 0);
    EXPECT_EQ(debugblock::Int32At(b.dev, 2544), 0);
    EXPECT_EQ(debugblock::Int32At(b.dev, 2541), 0);
    EXPECT_EQ(debugblock::Int32At(b.dev, 2540), 0x11111111);
    EXPECT_FLOAT_EQ(debugblock::FloatAt(b.dev, 5000), 0.0f);
    EXPECT_EQ(debugblock::StringAt(b.dev, 100), "");
    // A string near the end stops at the block's end.
    EXPECT_EQ(debugblock::StringAt(b.dev, 2536), std::string(8, '\x11'));
    debugblock::SetInt32At(b.dev, 2544, 5);
    // A write outside the block is dropped, so the bytes at 2544 keep the fill.
    EXPECT_EQ(b.Int32(2544), 0x11111111);
}

TEST(OemDevInkChoice, WrittenFlagsAndReadBack) {
    struct Row {
        InkChoice choice;
        std::int32_t whiteOnly, noWhite, blackOnly;
    };
    // BlackOnly sets noWhite as well as blackOnly. The 0x7F fill means each zero in a row must
    // actually be written, not left in place.
    const std::vector<Row> rows = {{InkChoice::ColorWhite, 0, 0, 0},
                                   {InkChoice::WhiteOnly, 1, 0, 0},
                                   {InkChoice::ColorOnly, 0, 1, 0},
                                   {InkChoice::BlackOnly, 0, 1, 1}};
    for (const Row& r : rows) {
        Block b(0x7F);
        SetInkChoice(b.dev, r.choice);
        EXPECT_EQ(b.dev.whiteOnly, r.whiteOnly);
        EXPECT_EQ(b.dev.noWhite, r.noWhite);
        EXPECT_EQ(b.dev.blackOnly, r.blackOnly);
        EXPECT_EQ(InkChoiceOf(b.dev), r.choice);
    }
}

TEST(OemDevInkChoice, WhiteOnlyWinsOverNoWhite) {
    // A block SetInkChoice never writes; the page reads it as white only.
    Block b(0);
    b.dev.whiteOnly = 1;
    b.dev.noWhite = 1;
    b.dev.blackOnly = 0;
    EXPECT_EQ(InkChoiceOf(b.dev), InkChoice::WhiteOnly);
    // blackOnly alone does not leave colour and white.
    b.dev.whiteOnly = 0;
    b.dev.noWhite = 0;
    b.dev.blackOnly = 1;
    EXPECT_EQ(InkChoiceOf(b.dev), InkChoice::ColorWhite);
}

}  // namespace
