/*
 * Checks the OEMDEV range table and the checks built on it. It covers the correction of each
 * out-of-range value, a block in range keeping every byte, and the White Enhance cap. It also
 * covers CheckedValue reading without writing, the platen and colour-list index checks, and the
 * parsing of the colour list's first line. Blocks start from Defaults, whose paddings hold 0xA5,
 * so a byte comparison also catches a write outside the fields. Values are stored through
 * SetOemDevField and read back by name through the field table.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "drvcommon/oemdev.h"
#include "drvcommon/oemdevfields.h"

namespace {

using Names = std::vector<std::string>;

OEMDEV Defaults(DefaultsFor which = DefaultsFor::UserInterface) {
    OEMDEV dev;
    std::memset(&dev, 0xA5, sizeof dev);  // paddings with bytes of their own
    SetDefaultOEMDev(dev, which);
    // A fixed flag value, so two calls give the same bytes.
    dev.fileOutputPort = 0;
    return dev;
}

// Compares paddings too.
bool SameBytes(const OEMDEV& a, const OEMDEV& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::int32_t FieldValue(const OEMDEV& dev, const std::string& name) {
    // Reads 4 bytes at the field's offset; an unknown name fails the test and reads 0.
    const auto field = FindOemDevField(name);
    EXPECT_TRUE(field.has_value()) << name;
    std::int32_t v = 0;
    if (field) std::memcpy(&v, reinterpret_cast<const char*>(&dev) + field->offset, 4);
    return v;
}

// One stored value out of range, and what it becomes.
struct Row {
    const char* field;
    std::int32_t stored;
    std::int32_t becomes;
};

TEST(OemDevRanges, EachValueOutOfRangeComesToItsNearestOrDefault) {
    // Rows cover a clamp to the nearer end, the 0 fallbacks of tolerance and mask, and Default for
    // resolution and outputMode. They also cover flag values other than 0 and 1 becoming 1, and
    // the colours keeping their low 24 bits. whiteEnhance 25 comes to 16 because the defaults'
    // Highlight of 5 caps it at 2 × (13 − 5).
    const Row rows[] = {
        {"chokeWidth", -1, 0},          {"chokeWidth", 1000, 10},         {"chokeWidth", 11, 10},
        {"twoLayerWhiteSpan", -1, 0},   {"twoLayerWhiteSpan", 100000, 60}, {"whiteColorPauseSpan", 61, 60},
        {"tolerance", 0, 31},           {"tolerance", 100000, 51},        {"tolerance", -4, 1},
        {"mask", 0, 3},                 {"mask", 6, 5},                   {"mask", -1, 1},
        {"highlight", 0, 1},            {"highlight", 14, 13},            {"highlight", 255, 13},
        {"highlight", -1, 1},           {"highlightKept", 99, 13},        {"resolution", 0, 1},
        {"resolution", 5, 1},           {"resolution", -1, 1},            {"whiteEnhance", 25, 16},
        {"whiteEnhance", 1000, 16},     {"whiteEnhance", -1, 0},          {"saturation", 41, 40},
        {"saturation", -1, 0},          {"brightness", 1000, 40},         {"contrast", INT_MAX, 40},
        {"antiblurWidth", 4, 3},        {"finishingFluid", 4, 3},         {"finishingFluid", -1, 0},
        {"finishingFluid", 100, 3},     {"outputMode", 3, 0},             {"outputMode", -1, 0},
        {"inkVolume", INT_MIN, 0},      {"inkVolume", 10, 9},             {"doublePrinting", 4, 3},
        {"minimumWhiteness", 7, 6},     {"balanceCyan", -6, -5},          {"balanceBlack", INT_MAX, 5},
        {"platenHeight", 8, 7},         {"platenHeight", INT_MIN, 0},     {"uniDirectional", 5, 1},
        {"twoLayerWhite", -1, 1},       {"noWhite", 2, 1},                {"transparentColor", 0x7F0000FF, 0xFF},
        {"customColor", -1, 0xFFFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.field) + "=" + std::to_string(row.stored));
        OEMDEV dev = Defaults();
        ASSERT_EQ(SetOemDevField(dev, std::string(row.field) + "=" + std::to_string(row.stored)), "");
        OEMDEV expected = Defaults();
        // The expected block is built the same way with the corrected value, so the two blocks may
        // differ in that field alone.
        ASSERT_EQ(SetOemDevField(expected, std::string(row.field) + "=" + std::to_string(row.becomes)), "");
        // Exactly one name, the field's own, is reported.
        EXPECT_EQ(BringIntoRange(dev), Names{row.field});
        EXPECT_EQ(FieldValue(dev, row.field), row.becomes);
        EXPECT_TRUE(SameBytes(dev, expected)) << "only the field changes";
    }
}

// A block whose fields are all in range keeps every byte: both sets of
// defaults, and every field at the low and at the high end of its range.
TEST(OemDevRanges, ValuesInRangeKeepEveryByte) {
    std::size_t count = 0;
    const OemDevRange* ranges = OemDevRanges(count);
    // A floor on the row count, so an empty table cannot pass.
    ASSERT_GT(count, 30u);
    std::vector<OEMDEV> blocks = {Defaults(DefaultsFor::UserInterface), Defaults(DefaultsFor::Render)};
    for (const bool high : {false, true}) {
        OEMDEV dev = Defaults();
        // Every ranged field goes to its low or its high end. colorListIndex and platenIndex have
        // no row and keep their defaults, which the index check with seven platens and ten colours
        // must accept.
        for (std::size_t i = 0; i < count; ++i) dev.*ranges[i].field = high ? ranges[i].high : ranges[i].low;
        if (high) dev.whiteEnhance = 0;  // Highlight 13 leaves White Enhance no room
        blocks.push_back(dev);
    }
    for (OEMDEV& dev : blocks) {
        const OEMDEV before = dev;
        EXPECT_EQ(BringIntoRange(dev), Names{});
        EXPECT_EQ(BringIndexesIntoRange(dev, {200, 201, 202, 203, 204, 205, 206}, 10), Names{});
        EXPECT_TRUE(SameBytes(dev, before));
    }
}

// White Enhance and Highlight together reach at most Highlight's highest
// step, 13: White Enhance gives way.
TEST(OemDevRanges, WhiteEnhanceEndsAtTheHighestStep) {
    const struct {
        std::int32_t highlight, whiteEnhance, becomes;
    } rows[] = {{5, 16, 16}, {5, 17, 16}, {5, 24, 16}, {1, 24, 24}, {1, 25, 24}, {13, 2, 0}, {12, 3, 2}, {99, 1, 0}};
    for (const auto& row : rows) {
        OEMDEV dev = Defaults();
        dev.highlight = row.highlight;
        dev.whiteEnhance = row.whiteEnhance;
        EXPECT_EQ(CheckedValue(dev, &OEMDEV::whiteEnhance), row.becomes) << row.highlight << " " << row.whiteEnhance;
        BringIntoRange(dev);
        // BringIntoRange must store the same value CheckedValue reads.
        EXPECT_EQ(dev.whiteEnhance, row.becomes);
    }
}

TEST(OemDevRanges, CheckedValueReadsWithoutChangingTheBlock) {
    OEMDEV dev = Defaults();
    dev.inkVolume = INT_MIN;
    dev.tolerance = 0;
    EXPECT_EQ(CheckedValue(dev, &OEMDEV::inkVolume), 0);
    EXPECT_EQ(CheckedValue(dev, &OEMDEV::tolerance), 31);
    EXPECT_EQ(CheckedValue(dev, &OEMDEV::platenIndex), 3) << "a field without a row reads as it is";
    // The stored value is still INT_MIN after the reads.
    EXPECT_EQ(dev.inkVolume, INT_MIN);
}

// The platen index must name a platen of the list, the colour-list index an
// item of the colour list; one that does not goes back to its default, and a
// colour chosen by an index past the list cuts out no colour.
TEST(OemDevRanges, IndexesComeFromTheirLists) {
    // The platen ids given as the list.
    const std::vector<std::int32_t> platens = {200, 201, 202, 203, 204, 205, 206};
    struct IndexRow {
        const char* name;
        std::vector<std::string> stored;
        std::vector<std::int32_t> platens;
        std::int32_t colours;
        Names changed;
        std::vector<std::string> expected;  // the fields as they end
    } rows[] = {
        {"unknown platen 999", {"platenIndex=999"}, platens, 10, {"platenIndex"}, {"platenIndex=3"}},
        {"platen -1", {"platenIndex=-1"}, platens, 10, {"platenIndex"}, {"platenIndex=3"}},
        {"platen INT_MAX", {"platenIndex=2147483647"}, platens, 10, {"platenIndex"}, {"platenIndex=3"}},
        {"last platen", {"platenIndex=6"}, platens, 10, {}, {"platenIndex=6"}},
        {"no platen list", {"platenIndex=999"}, {}, 10, {}, {"platenIndex=999"}},
        {"colour past the list",
         {"transparentColorOn=1", "colorListIndex=100"},
         platens,
         10,
         {"colorListIndex", "transparentColorOn"},
         {"transparentColorOn=0", "colorListIndex=0", "transparentColor=0"}},
        {"colour INT_MAX", {"transparentColorOn=1", "colorListIndex=2147483647"}, platens, 10,
         {"colorListIndex", "transparentColorOn"}, {"transparentColorOn=0", "colorListIndex=0"}},
        {"colour -2 without a list",
         {"transparentColorOn=1", "colorListIndex=-2", "customColorSelected=1"},
         platens,
         -1,
         {"colorListIndex", "transparentColorOn", "customColorSelected"},
         {"transparentColorOn=0", "colorListIndex=0", "customColorSelected=0"}},
        {"none chosen", {"transparentColorOn=1", "colorListIndex=-1"}, platens, 10, {}, {"colorListIndex=-1"}},
        {"the custom colour's extra item",
         {"transparentColorOn=1", "customColorPresent=1", "colorListIndex=10"},
         platens,
         10,
         {},
         {"colorListIndex=10"}},
        {"one past without a custom colour", {"transparentColorOn=1", "colorListIndex=10"}, platens, 10,
         {"colorListIndex", "transparentColorOn"}, {"colorListIndex=0"}},
        {"no colour list", {"transparentColorOn=1", "colorListIndex=100"}, platens, -1, {}, {"colorListIndex=100"}},
    };
    // Names are reported in the order colorListIndex, transparentColorOn, customColorSelected,
    // each only if it changed. customColorSelected appears only where a row set it, since the
    // defaults leave it 0. With -1 colours only an index below -1 resets. With 10 entries and the
    // custom colour present, index 10 is the extra item and stays.
    for (const IndexRow& row : rows) {
        SCOPED_TRACE(row.name);
        OEMDEV dev = Defaults();
        for (const std::string& s : row.stored) ASSERT_EQ(SetOemDevField(dev, s), "");
        EXPECT_EQ(BringIndexesIntoRange(dev, row.platens, row.colours), row.changed);
        for (const std::string& e : row.expected) {
            const std::size_t eq = e.find('=');
            // Each expected "name=value" is split at '=' and compared field by field.
            EXPECT_EQ(FieldValue(dev, e.substr(0, eq)), std::stoi(e.substr(eq + 1))) << e;
        }
    }
}

TEST(OemDevRanges, ColourListEntryCount) {
    const struct {
        std::string line;
        std::int32_t count;
    } rows[] = {
        {"10\n", 10},       {"  +7 colours\n", 7}, {"65535", 65535},  {"65536\n", -1},
        {"0\n", -1},        {"-3\n", -1},          {"", -1},          {"ten\n", -1},
        {"99999999999", -1}, {std::string(99, ' ') + "5\n", -1},     {std::string(98, ' ') + "5\n", 5},
    };
    // Only the first 99 characters count, so 99 spaces push the 5 out and the line reads -1, while
    // 98 spaces leave it in. Zero, negative counts, words and overflowing numbers all give -1.
    for (const auto& row : rows) EXPECT_EQ(ColourListEntryCount(row.line), row.count) << "'" << row.line << "'";
}

}  // namespace
