// The settings file: the key table over the records, values of every type,
// defaults, and each error with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

#include "hostcommon/settings.h"
#include "hostcommon/settings_keys.h"

namespace hostcommon {
namespace {

// Starts from the defaults for a picture name and applies `text` over them. A parse failure is
// recorded as a test failure, but the settings are still returned.
Settings Parsed(const std::string& text) {
    Settings s = DefaultSettings("picture.png");
    std::string error;
    EXPECT_TRUE(ParseSettings(text, s, error)) << error;
    return s;
}

// Every byte of both records is set by exactly one key, except the padding
// and the unnamed bytes.
TEST(SettingsKeys, CoverEveryNamedFieldOnceAndNoPadding) {
    // One counter per byte of each record, counting how many keys write that byte.
    std::vector<int> job(sizeof(YMJobParam)), print(sizeof(YMPrintParam));
    std::set<std::string_view> names;
    for (const SettingsKey& key : SettingsKeys()) {
        // Names must be unique across all three records, host keys included.
        EXPECT_TRUE(names.insert(key.name).second) << key.name;
        // Host keys have no bytes in either record, so they are left out of the coverage count.
        if (key.record == Record::kHost) continue;
        auto& bytes = key.record == Record::kJob ? job : print;
        // A key covers the bytes from offset up to offset + size. An overlap shows as 2 and a byte
        // no key covers shows as 0.
        for (std::size_t i = key.offset; i < key.offset + key.size; ++i) ++bytes[i];
    }
    const auto unnamed = [](std::size_t from, std::size_t count) {
        std::set<std::size_t> s;
        for (std::size_t i = from; i < from + count; ++i) s.insert(i);
        return s;
    };
    // The bytes that must stay uncovered are found with offsetof, so they move with the records'
    // layout rather than being fixed numbers.
    std::set<std::size_t> jobGaps = unnamed(offsetof(YMJobParam, reserved338), 2);
    std::set<std::size_t> printGaps = unnamed(offsetof(YMPrintParam, white.reserved5), 3);
    for (const auto& gap : {unnamed(offsetof(YMPrintParam, white.reserved12), 4),
                            unnamed(offsetof(YMPrintParam, hostInfo.reserved1), 3),
                            unnamed(offsetof(YMPrintParam, hostInfo.pcInfo.reserved), 1),
                            unnamed(offsetof(YMPrintParam, hostInfo.reserved74), 2)}) {
        printGaps.insert(gap.begin(), gap.end());
    }
    // Gap bytes must be written by no key, and every other byte by exactly one.
    for (std::size_t i = 0; i < job.size(); ++i) {
        EXPECT_EQ(job[i], jobGaps.count(i) ? 0 : 1) << "job byte " << i;
    }
    for (std::size_t i = 0; i < print.size(); ++i) {
        EXPECT_EQ(print[i], printGaps.count(i) ? 0 : 1) << "print byte " << i;
    }
    // Nested fields are reached by dotted names. Reserved fields can be keys, and the host record
    // has keys of its own.
    for (const char* name : {"job.platen.name", "print.white.maxWhite", "print.hostInfo.pcInfo.cpuName",
                             "print.hostInfo.pcInfo.totalPhysMB", "print.resolution.yMode",
                             "job.reserved344", "host.bandHeight", "host.entry", "host.background",
                             "host.blankBands"}) {
        EXPECT_NE(FindKey(name), nullptr) << name;
    }
}

TEST(Settings, DefaultsAreTheDriversFixedValuesAndQzrastersOwn) {
    // "é" is two bytes in UTF-8 but becomes the single byte 0xE9 in the job name.
    const Settings s = DefaultSettings("caf\xC3\xA9.png");
    const YMJobParam& j = s.job;
    const YMPrintParam& p = s.print;
    EXPECT_EQ(j.compression, 1);
    EXPECT_EQ(j.compressionLimit, 99);
    EXPECT_EQ(j.headMoveMode, 1);
    EXPECT_EQ(j.whiteBlocks, 1);
    EXPECT_EQ(j.copies, 1);
    EXPECT_EQ(j.platen.width, 8400);
    EXPECT_EQ(j.platen.height, 9600);
    EXPECT_EQ(p.autoSetting, 1);
    EXPECT_EQ(p.white.optionValue, 1);
    EXPECT_EQ(p.white.chokeOn, 1);
    EXPECT_EQ(p.white.whiteMargin, 1);
    EXPECT_EQ(p.inkLimit, 180);
    EXPECT_EQ(p.reserved1004, 1);
    EXPECT_EQ(p.hostInfo.sourceKind, 3);
    EXPECT_EQ(p.resolution.xMode, 3);
    EXPECT_EQ(p.resolution.yMode, 3);
    EXPECT_EQ(p.outputTarget, 1);
    EXPECT_EQ(p.white.inkSetCode, 3);
    EXPECT_EQ(p.white.passMode, 2);
    EXPECT_EQ(p.white.whiteUsed, 0);
    EXPECT_EQ(j.streamMode, 0);
    EXPECT_STREQ(j.jobName, "caf\xE9.png");  // Windows-1252
    EXPECT_EQ(s.host.bandHeight, 64);
    EXPECT_EQ(s.host.entry, Entry::kRgb);
    EXPECT_TRUE(s.host.blankBands);
}

TEST(Settings, DefaultJobNameMarksOtherCharactersAndIsCutTo128Bytes) {
    // The three bytes form one character that Windows-1252 lacks, and they become a single '?'.
    EXPECT_STREQ(DefaultSettings("\xE6\xBC\xA2.png").job.jobName, "?.png");
    const std::string longName(200, 'n');
    // A 200-byte name keeps its first 128 bytes, followed by a terminator at index 128.
    const Settings s = DefaultSettings(longName);
    EXPECT_EQ(std::strlen(s.job.jobName), 128u);
    EXPECT_EQ(s.job.jobName[128], '\0');
}

// `holds` checks the one field that `text` should have changed.
struct ValueCase {
    std::string text;
    std::function<bool(const Settings&)> holds;
};

TEST(Settings, ValuesOfEveryTypeReachTheirFields) {
    const ValueCase cases[] = {
        {"job.platen.width = 0x10", [](const Settings& s) { return s.job.platen.width == 16; }},
        {"job.platen.xOffset = -120", [](const Settings& s) { return s.job.platen.xOffset == -120; }},
        {"print.transparentColor = 0xFFFFFF",
         [](const Settings& s) { return s.print.transparentColor == 0xFFFFFF; }},
        {"print.cyanBalance = -5", [](const Settings& s) { return s.print.cyanBalance == -5; }},
        {"job.reserved344 = -2147483648", [](const Settings& s) { return s.job.reserved344 == INT32_MIN; }},
        {"print.white.optionValue = 255", [](const Settings& s) { return s.print.white.optionValue == 255; }},
        {"print.hostInfo.secondVersion = 0xFFFFFFFF",
         [](const Settings& s) { return s.print.hostInfo.secondVersion == 0xFFFFFFFFu; }},
        {"print.hostInfo.pcInfo.availVirtMB = 65535",
         [](const Settings& s) { return s.print.hostInfo.pcInfo.availVirtMb == 65535; }},
        {"print.inkLimitCurve = 2.5", [](const Settings& s) { return s.print.inkLimitCurve == 2.5f; }},
        {"print.inkLimitCurve = 1e3", [](const Settings& s) { return s.print.inkLimitCurve == 1000.0f; }},
        {"job.jobName = \"say \\\"caf\xC3\xA9\\\" \\\\ \"",
         [](const Settings& s) { return std::strcmp(s.job.jobName, "say \"caf\xE9\" \\ ") == 0; }},
        {"job.jobName = plain words", [](const Settings& s) { return std::strcmp(s.job.jobName, "plain words") == 0; }},
        {"job.jobName = \"\"", [](const Settings& s) { return s.job.jobName[0] == '\0'; }},
        {"job.platen.name = " + std::string(35, 'p'),
         [](const Settings& s) { return std::strlen(s.job.platen.name) == 35; }},
        // Paths keep their UTF-8 bytes.
        {"print.lutPath = /data/caf\xC3\xA9.ymr",
         [](const Settings& s) { return std::strcmp(s.print.lutPath, "/data/caf\xC3\xA9.ymr") == 0; }},
        {"print.hostInfo.pcInfo.cpuName = \"Test CPU\"",
         [](const Settings& s) { return std::strcmp(s.print.hostInfo.pcInfo.cpuName, "Test CPU") == 0; }},
        {"host.bandHeight = 1", [](const Settings& s) { return s.host.bandHeight == 1; }},
        {"host.entry = rgba", [](const Settings& s) { return s.host.entry == Entry::kRgba; }},
        {"host.background = 0, 128 ,255",
         [](const Settings& s) { return s.host.background == std::array<std::uint8_t, 3>{0, 128, 255}; }},
        {"host.blankBands = 0", [](const Settings& s) { return !s.host.blankBands; }},
    };
    for (const ValueCase& c : cases) {
        EXPECT_TRUE(c.holds(Parsed(c.text))) << c.text;
    }
}

TEST(Settings, CommentsBlankLinesCrlfAndBomAreSkipped) {
    // The BOM and the CRLF endings are removed, and the value is trimmed of the spaces around it.
    const Settings s = Parsed("\xEF\xBB\xBF# a comment\r\n\r\n   \n  # indented comment\n"
                              "  job.copies   =   7  \r\njob.inkSelect=2");
    EXPECT_EQ(s.job.copies, 7);
    EXPECT_EQ(s.job.inkSelect, 2);
    EXPECT_EQ(s.lines.at("job.copies"), 5);
    EXPECT_EQ(s.lines.at("job.inkSelect"), 6);
}

TEST(Settings, AFieldTextIsZeroFilledAfterItsEnd) {
    // A 100-byte default name leaves non-zero bytes past index 2, so the test shows that parsing
    // clears them rather than only writing a terminator.
    Settings s = DefaultSettings(std::string(100, 'x'));
    std::string error;
    ASSERT_TRUE(ParseSettings("job.jobName = ab", s, error)) << error;
    EXPECT_TRUE(std::all_of(s.job.jobName + 2, s.job.jobName + sizeof s.job.jobName,
                            [](char c) { return c == 0; }));
}

struct ErrorCase {
    std::string text;
    std::string error;
};

// Starts from fresh defaults each time. The text must be refused, with exactly the message given.
void ExpectRefused(const ErrorCase& c) {
    Settings s = DefaultSettings("picture.png");
    std::string error;
    EXPECT_FALSE(ParseSettings(c.text, s, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
}

TEST(Settings, ErrorsNameTheLineAndTheProblem) {
    // Each message starts with its line number. job.platen is a group and reserved12 is a gap, so
    // neither is a key. Repeats name the first line. 0x80000000 and a 20-digit number, which is
    // beyond int64, are reported as not fitting and quoted as written. 128 'n' plus é is 129 bytes
    // after conversion. \xFF is not valid UTF-8 and is reported as U+FFFD. Floats refuse inf and
    // hex.
    const ErrorCase cases[] = {
        {"job.copies", "1: expected key = value"},
        {"\n = 5", "2: expected key = value"},
        {"job.colour = 1", "1: unknown key 'job.colour'"},
        {"job.platen = 1", "1: unknown key 'job.platen'"},
        {"print.white.reserved12 = 1", "1: unknown key 'print.white.reserved12'"},
        {"job.copies = 1\n#\njob.copies = 2", "3: 'job.copies' given twice (first on line 1)"},
        {"job.copies = many", "1: 'many' is not a number"},
        {"job.copies = ", "1: '' is not a number"},
        {"job.copies = 0x", "1: '0x' is not a number"},
        {"job.copies = 12abc", "1: '12abc' is not a number"},
        {"job.copies = +-5", "1: '+-5' is not a number"},
        {"print.white.optionValue = 300", "1: 300 does not fit print.white.optionValue (0 to 255)"},
        {"print.white.optionValue = -1", "1: -1 does not fit print.white.optionValue (0 to 255)"},
        {"job.reserved344 = 2147483648",
         "1: 2147483648 does not fit job.reserved344 (-2147483648 to 2147483647)"},
        {"job.copies = 0x80000000", "1: 0x80000000 does not fit job.copies (0 to 999)"},
        {"job.copies = 99999999999999999999", "1: 99999999999999999999 does not fit job.copies (0 to 999)"},
        {"print.hostInfo.pcInfo.totalPhysMB = 65536",
         "1: 65536 does not fit print.hostInfo.pcInfo.totalPhysMB (0 to 65535)"},
        {"print.hostInfo.uiVersion = 0x100000000",
         "1: 0x100000000 does not fit print.hostInfo.uiVersion (0 to 4294967295)"},
        {"print.inkLimitCurve = inf", "1: 'inf' is not a number"},
        {"print.inkLimitCurve = 0x10", "1: '0x10' is not a number"},
        {"print.inkLimitCurve = 1e40", "1: 1e40 does not fit print.inkLimitCurve (0 to 1000)"},
        {"job.platen.name = " + std::string(36, 'p'), "1: job.platen.name holds at most 35 bytes"},
        {"job.jobName = " + std::string(128, 'n') + "\xC3\xA9", "1: job.jobName holds at most 128 bytes"},
        {"print.rawPath = " + std::string(260, 'r'), "1: print.rawPath holds at most 259 bytes"},
        {"job.jobName = \xE6\xBC\xA2", "1: job.jobName: U+6F22 is not in Windows-1252"},
        {"job.reservedName = \xF0\x9F\x98\x80", "1: job.reservedName: U+1F600 is not in Windows-1252"},
        {"job.platen.name = \xFF", "1: job.platen.name: U+FFFD is not in Windows-1252"},
        {"job.jobName = \"open", "1: '\"open' is not a well-formed quoted text"},
        {"job.jobName = \"a\"b\"", "1: '\"a\"b\"' is not a well-formed quoted text"},
        {"host.bandHeight = 0", "1: 0 does not fit host.bandHeight (1 to 2147483647)"},
        {"host.blankBands = 2", "1: 2 does not fit host.blankBands (0 to 1)"},
        {"host.entry = bgr", "1: 'bgr' is not rgb or rgba"},
        {"host.background = 1,2", "1: '1,2' is not three numbers r,g,b"},
        {"host.background = 1,2,3,4", "1: '1,2,3,4' is not three numbers r,g,b"},
        {"host.background = 1,x,3", "1: 'x' is not a number"},
        {"host.background = 1,256,3", "1: 256 does not fit host.background (0 to 255)"},
    };
    for (const ErrorCase& c : cases) ExpectRefused(c);
}

// ---- Ranges ----------------------------------------------------------------------

// What a print shop met: sizes that took gigabytes and minutes, an output
// target the printer has not, each refused with its key, value and range.
TEST(SettingsRanges, SettingsThatSizeMemoryOrTheJobAreRefused) {
    // Each case gives a value just past a real limit, or one far beyond it, and the message must
    // give the key, the value as written and the allowed range.
    const ErrorCase cases[] = {
        {"print.white.chokeX = 30000000", "1: 30000000 does not fit print.white.chokeX (0 to 255)"},
        {"print.white.chokeY = 100000", "1: 100000 does not fit print.white.chokeY (0 to 255)"},
        {"print.white.antiblurY = -1", "1: -1 does not fit print.white.antiblurY (0 to 255)"},
        {"print.rawWidth = 100000000", "1: 100000000 does not fit print.rawWidth (0 to 65535)"},
        {"print.rawWidth = 2147483647", "1: 2147483647 does not fit print.rawWidth (0 to 65535)"},
        {"print.rawLineCount = 28801", "1: 28801 does not fit print.rawLineCount (0 to 28800)"},
        {"print.outputTarget = 9", "1: 9 does not fit print.outputTarget (0 to 2)"},
        {"job.copies = 1000", "1: 1000 does not fit job.copies (0 to 999)"},
        {"print.white.chokeWhite = 32897", "1: 32897 does not fit print.white.chokeWhite (0 to 32896)"},
        {"print.inkLimitCurve = 1000.5", "1: 1000.5 does not fit print.inkLimitCurve (0 to 1000)"},
        {"host.resolutionCode = 256", "1: 256 does not fit host.resolutionCode (0 to 255)"},
    };
    for (const ErrorCase& c : cases) ExpectRefused(c);
}

// Every ranged key takes both ends of its range and refuses the values just
// outside them.
TEST(SettingsRanges, EveryKeyTakesItsEndsAndRefusesBeyondThem) {
    // IsRangedNumber picks the keys this test walks. Each key is tested alone in a single-line
    // text, so every message starts with "1: ".
    for (const SettingsKey& key : SettingsKeys()) {
        if (!IsRangedNumber(key)) continue;
        SCOPED_TRACE(key.name);
        // Both ends must parse, and the filled records must also pass RecordsRangeFault, so the
        // parser and the record check agree on the limits.
        for (const std::int64_t inside : {key.low, key.high}) {
            Settings s = DefaultSettings("picture.png");
            std::string error;
            EXPECT_TRUE(ParseSettings(std::string(key.name) + " = " + std::to_string(inside), s, error)) << error;
            EXPECT_EQ(RecordsRangeFault(s.job, s.print), "");
        }
        // For a 32-bit field such as job.reserved344, -2147483649 and 2147483648 are still exact
        // as int64. The expected message is built with RangeText, the same text the parser prints.
        for (const std::int64_t outside : {key.low - 1, key.high + 1}) {
            const std::string value = std::to_string(outside);
            ExpectRefused({std::string(key.name) + " = " + value,
                           "1: " + value + " does not fit " + std::string(key.name) + " (" + RangeText(key) + ")"});
        }
    }
}

// The records as they are handed over: the defaults pass, a field outside
// its range is named with its value (from the developer override, say).
TEST(SettingsRanges, RecordsNameTheFirstFieldOutsideItsRange) {
    // RecordsRangeFault checks filled records without parsing anything. Its message has no line
    // number, and it reports only the first faulty field.
    Settings s = DefaultSettings("picture.png");
    EXPECT_EQ(RecordsRangeFault(s.job, s.print), "");
    s.print.white.chokeY = 100000;
    EXPECT_EQ(RecordsRangeFault(s.job, s.print), "100000 does not fit print.white.chokeY (0 to 255)");
    // chokeY is still out of range, but the job field is now the one reported, so the job record
    // is checked before the print record.
    s.job.platen.width = 0;
    EXPECT_EQ(RecordsRangeFault(s.job, s.print), "0 does not fit job.platen.width (1 to 65535)");
    s = DefaultSettings("picture.png");
    // NaN fails every comparison, yet it is still refused and printed as "nan".
    s.print.inkLimitCurve = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(RecordsRangeFault(s.job, s.print), "nan does not fit print.inkLimitCurve (0 to 1000)");
}

// Library error codes map to text naming the settings that can cause them. A code tied to no
// setting maps to "".
TEST(SettingsRanges, LibraryCodesNameTheirSettings) {
    EXPECT_EQ(SettingsBehindCode(-426), "job.headMoveMode is neither 0 nor 1");
    EXPECT_NE(SettingsBehindCode(-26).find("print.white.maxWhite"), std::string::npos);
    // A write failure names no setting.
    EXPECT_EQ(SettingsBehindCode(-470), "");
}

}  // namespace
}  // namespace hostcommon
