// The pure steps: version texts, the printer's documents, the model code,
// the current version of each component, and the two lists.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "component_names.h"
#include "firmware/update.h"

namespace firmware::documents_test {
namespace {

using nlohmann::json;
using testing::EnglishName;

// ParseVersionText reads a "hh.hh.hhhh" hex text under the given key into one 32-bit value in
// either letter case, so "ab.cd.ef12" and "AB.CD.EF12" both give 0xABCDEF12; any other form, a
// number, null or an array gives nullopt.
TEST(VersionText, ReadsTenCharacterHexTextsAndMarksMissingKeysUnknown) {
    const struct {
        json value;
        std::optional<FirmwareVersion> version;
    } cases[] = {
        {"01.02.0003", 0x01020003},
        {"ab.cd.ef12", 0xABCDEF12},
        {"AB.CD.EF12", 0xABCDEF12},
        {"ff.ff.ffff", 0xFFFFFFFF},
        {"00.00.0000", 0},
        // Not the form "hh.hh.hhhh".
        {"1.2.3", std::nullopt},
        {"zz.00.0000", std::nullopt},
        {"01.02.00030", std::nullopt},
        {"01-02-0003", std::nullopt},
        {"01.02.000g", std::nullopt},
        {"", std::nullopt},
        {16908291, std::nullopt},
        {nullptr, std::nullopt},
        {json::array({"01.02.0003"}), std::nullopt},
    };
    for (const auto& c : cases) {
        // Each value goes under the key in an object, and its dump names it in a failure message.
        const json doc = {{"main_pcb_firmware", c.value}};
        EXPECT_EQ(ParseVersionText(doc, "main_pcb_firmware"), c.version) << c.value.dump();
    }
    // A missing key is not a refusal but yields kUnknownVersion, whereas a document that is not an
    // object is refused.
    EXPECT_EQ(ParseVersionText(json::object(), "main_pcb_firmware"), kUnknownVersion);
    EXPECT_EQ(ParseVersionText(json::array(), "main_pcb_firmware"), std::nullopt);
}

TEST(VersionText, TheDocumentGivesThirteenValuesOrIsRefusedWhole) {
    // Every member the updater reads, with a value of its own; font data and
    // actuator 4 are not read.
    json full = json::object();
    // Entry i gets "01.ii.0000" with i in two hex digits, so it parses to 0x01000000 | i << 16;
    // for i = 12 that is "01.0c.0000" = 0x010C0000, and since no two keys share a value, a key
    // read into the wrong slot shows up.
    for (std::size_t i = 0; i < kPrinterVersionCount; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "01.%02zx.0000", i);
        full[kPrinterVersionKeys[i]] = text;
    }
    // Values that would be refused if read show that these two members are skipped.
    full["font_data"] = "not a version";
    full["actuator_pcb_firmware_4"] = 4;
    PrinterVersionSet set{};
    ASSERT_EQ(ParsePrinterVersions(full.dump(), set), 0);
    for (std::size_t i = 0; i < kPrinterVersionCount; ++i) {
        EXPECT_EQ(set[i], 0x01000000u | static_cast<FirmwareVersion>(i) << 16) << kPrinterVersionKeys[i];
    }

    const PrinterVersionSet before = set;
    json missing = full;
    // Removing two keys marks only their entries, 12 and 10, unknown; entry 11 is read again with
    // the value it had.
    missing.erase("lcd_firmware");
    missing.erase("head_firmware_special_a");
    ASSERT_EQ(ParsePrinterVersions(missing.dump(), set), 0);
    EXPECT_EQ(set[12], kUnknownVersion);
    EXPECT_EQ(set[10], kUnknownVersion);
    EXPECT_EQ(set[11], before[11]);

    // Refused with 1006, the set as it was.
    set = before;
    // Each text is refused for one reason: a malformed version, a number or null where a text
    // belongs, truncated JSON, a top-level array, empty text, bare non-JSON text, or bytes that
    // are not valid UTF-8.
    const std::string refused[] = {
        R"({"main_pcb_firmware":"1.2.3"})",
        R"({"message_data":16908291})",
        R"({"lcd_firmware":"zz.00.0000"})",
        R"({"head_firmware_white_b":null})",
        R"({"main_pcb_firmware":"01.02.0003")",
        R"(["01.02.0003"])",
        "",
        "01.02.0003",
        "{\"main_pcb_firmware\":\"\xff\xfe.02.0003\"}",
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(ParsePrinterVersions(text, set), kInvalidDocument) << text;
        // After every refusal the set must still equal its earlier state, so a refused document
        // may leave no entry partly written.
        EXPECT_EQ(set, before) << text;
    }
}

// ParsePrinterInfo fills the outputs in the order code, serial, MAC, from digits_18_code,
// serial_number and mac_address, whatever order the JSON uses.
TEST(PrinterInfo, TheThreeTextsOrNothing) {
    std::string code = "old", serial = "old", mac = "old";
    ASSERT_EQ(ParsePrinterInfo(R"({"digits_18_code":"KQZ8ANBJ2000052XYZ","mac_address":"00-1A","serial_number":"S1"})",
                               code, serial, mac),
              0);
    EXPECT_EQ(code, "KQZ8ANBJ2000052XYZ");
    EXPECT_EQ(serial, "S1");
    EXPECT_EQ(mac, "00-1A");

    // Each refusal has one fault: a non-string code, a missing code, an array MAC, truncated JSON,
    // or a bare string instead of an object.
    const std::string refused[] = {
        R"({"digits_18_code":5,"mac_address":"m","serial_number":"s"})",
        R"({"mac_address":"m","serial_number":"s"})",
        R"({"digits_18_code":"c","mac_address":["m"],"serial_number":"s"})",
        R"({"digits_18_code":"c",)",
        R"("KQZ8ANBJ2000052")",
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(ParsePrinterInfo(text, code, serial, mac), kInvalidDocument) << text;
        // The outputs keep the accepted document's values, so a refusal writes none of them.
        EXPECT_EQ(code, "KQZ8ANBJ2000052XYZ") << text;
    }
}

// Only the first 15 characters count, compared after upper-casing: any tail is ignored, 14
// characters are too few, a 3 in the fifteenth place differs, and a leading space shifts every
// character by one.
TEST(ProductCode, TheFirstFifteenCharactersUpperCased) {
    const struct {
        const char* code;
        bool supported;
    } cases[] = {
        {"KQZ8ANBJ2000052XYZ", true}, {"kqz8anbj2000052abc", true}, {"KQZ8ANBJ2000052", true},
        {"KQZ8ANBJ200005", false},    {"KQZ8ANBJ2000053000", false}, {"", false},
        {" KQZ8ANBJ2000052", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSupportedProductCode(c.code), c.supported) << c.code;
}

// A set with every value v except the given ones.
PrinterVersionSet SetOf(FirmwareVersion v, std::map<std::size_t, FirmwareVersion> except = {}) {
    PrinterVersionSet set;
    // Filling first leaves only the indices in except different from v.
    set.fill(v);
    for (const auto& [i, value] : except) set[i] = value;
    return set;
}

// CurrentVersionsOf folds the 13 entries into six component versions: a component with several
// entries gets their common value, 0 when known entries disagree or only some are unknown, and
// kUnknownVersion when all are unknown, as for the three actuators or the LCD alone.
TEST(CurrentVersions, SeveralEntriesCountOnlyWhenTheyAgree) {
    const struct {
        const char* what;
        PrinterVersionSet set;
        ComponentVersions current;
    } cases[] = {
        {"all agree", SetOf(0x01000001), {0x01000001, 0x01000001, 0x01000001, 0x01000001, 0x01000001, 0x01000001}},
        {"third actuator differs", SetOf(0x01000001, {{3, 0x01000002}}),
         {0x01000001, 0, 0x01000001, 0x01000001, 0x01000001, 0x01000001}},
        {"first actuator differs", SetOf(0x01000001, {{1, 0x01000002}}),
         {0x01000001, 0, 0x01000001, 0x01000001, 0x01000001, 0x01000001}},
        {"special heads missing", SetOf(0x02000000, {{10, kUnknownVersion}, {11, kUnknownVersion}}),
         {0x02000000, 0x02000000, 0x02000000, 0x02000000, 0, 0x02000000}},
        {"white head B differs", SetOf(0x02000000, {{9, 0x02000001}}),
         {0x02000000, 0x02000000, 0x02000000, 0x02000000, 0, 0x02000000}},
        {"actuators all missing", SetOf(0x02000000, {{1, kUnknownVersion}, {2, kUnknownVersion}, {3, kUnknownVersion}}),
         {0x02000000, kUnknownVersion, 0x02000000, 0x02000000, 0x02000000, 0x02000000}},
        {"LCD missing", SetOf(0x02000000, {{12, kUnknownVersion}}),
         {0x02000000, 0x02000000, 0x02000000, 0x02000000, 0x02000000, kUnknownVersion}},
    };
    for (const auto& c : cases) EXPECT_EQ(CurrentVersionsOf(c.set), c.current) << c.what;
}

TEST(VersionLists, ADocumentOfMainAndLcdAgainstThePackage) {
    // The printer names only the main PCB and the LCD; the package brings
    // main 1.01.0000 and LCD 1.00.0000.
    PrinterVersionSet set{};
    // Only two keys are named, so every other entry reads as kUnknownVersion.
    ASSERT_EQ(ParsePrinterVersions(R"({"main_pcb_firmware":"01.00.0000","lcd_firmware":"02.00.0000"})", set), 0);
    const ComponentVersions current = CurrentVersionsOf(set);
    const ComponentVersions package = {0x01010000, 0x01000000, 0x01000000, 0x01000000, 0x01000000, 0x01000000};
    // Main 0x01000000 against 0x01010000 is flagged; the LCD's 0x02000000 is above the package's
    // 0x01000000, and the unknown components are not flagged.
    const ComponentFlags flags = CompareComponentVersions(current, package);
    EXPECT_EQ(flags, (ComponentFlags{1, 0, 0, 0, 0, 0}));

    // Mode 1 lists flagged components: each name is indented four spaces and ends in CRLF, and
    // each version line is "current -> package" with the first byte printed without a leading
    // zero.
    const VersionLists update = MakeVersionLists(1, flags, current, package, EnglishName);
    EXPECT_EQ(update.names, u"    Main PCB firmware\r\n");
    EXPECT_EQ(update.versions, u"1.00.0000 -> 1.01.0000\r\n");
    // Mode 0 lists unflagged components whose current version is known, so the four unknown ones
    // drop out and only the LCD remains, shown with its downgrade.
    const VersionLists keep = MakeVersionLists(0, flags, current, package, EnglishName);
    EXPECT_EQ(keep.names, u"    LCD firmware\r\n");
    EXPECT_EQ(keep.versions, u"2.00.0000 -> 1.00.0000\r\n");

    // Nothing kept when the LCD is unknown too.
    set[12] = kUnknownVersion;
    const ComponentVersions noLcd = CurrentVersionsOf(set);
    const ComponentFlags noLcdFlags = CompareComponentVersions(noLcd, package);
    // With the LCD unknown too, no unflagged component is known and the keep list is empty, while
    // the update list stays the same.
    EXPECT_EQ(MakeVersionLists(0, noLcdFlags, noLcd, package, EnglishName).names, u"");
    EXPECT_EQ(MakeVersionLists(1, noLcdFlags, noLcd, package, EnglishName).names, u"    Main PCB firmware\r\n");
}

TEST(VersionLists, EveryComponentInOrderWithItsVersions) {
    // The values probe the formatting and an unsigned compare: actuator 0 against 1.00.0000, the
    // signed boundary 0x7FFFFFFF against 0x80000000, and a carry from 0xAB0CFFFF to 0xAB0D0000.
    const ComponentVersions current = {0x01020003, 0, 0x7FFFFFFF, 0x80000000, 0xAB0CFFFF, 0x00010000};
    const ComponentVersions package = {0x01020004, 0x01000000, 0x80000000, 0x80000000, 0xAB0D0000, 0x00010000};
    const ComponentFlags flags = CompareComponentVersions(current, package);
    // Compared unsigned: 0x80000000 is above 0x7FFFFFFF; equal is kept.
    EXPECT_EQ(flags, (ComponentFlags{1, 1, 1, 0, 1, 0}));
    // Versions print as lowercase hex, e.g. 0x7FFFFFFF as "7f.ff.ffff" and 0x00010000 as
    // "0.01.0000", and names follow component order.
    const VersionLists update = MakeVersionLists(1, flags, current, package, EnglishName);
    EXPECT_EQ(update.names,
              u"    Main PCB firmware\r\n    Actuator firmware\r\n    Message data\r\n    Head firmware\r\n");
    EXPECT_EQ(update.versions,
              u"1.02.0003 -> 1.02.0004\r\n0.00.0000 -> 1.00.0000\r\n7f.ff.ffff -> 80.00.0000\r\n"
              u"ab.0c.ffff -> ab.0d.0000\r\n");
    // The two equal components, at 0x80000000 and 0x00010000, go to the keep list with the same
    // value on both sides.
    const VersionLists keep = MakeVersionLists(0, flags, current, package, EnglishName);
    EXPECT_EQ(keep.names, u"    Test print data\r\n    LCD firmware\r\n");
    EXPECT_EQ(keep.versions, u"80.00.0000 -> 80.00.0000\r\n0.01.0000 -> 0.01.0000\r\n");
}

}  // namespace
}  // namespace firmware::documents_test
