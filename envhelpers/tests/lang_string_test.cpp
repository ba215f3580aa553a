/*
 * Checks the string-table lookups against hand-built tables and against this test module's own
 * generated table, then the error-text formatter and the UTF-8 to ANSI round trip. The hand-built
 * module holds five encoded blocks keyed by block id and language, so each case reaches one branch
 * of FindLangString: an id choosing its block and entry, a missing block, language or entry, a
 * truncated block and an over-long entry. The own-table tests switch the module's language with
 * setLanguage and then restore 1033, so later tests see the default.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "envhelpers/envhelpers.h"
#include "platform/resources.h"

namespace {

using envhelpers::FindLangString;
using envhelpers::FormatErrorText;
using envhelpers::kLangStringBufferSize;
using envhelpers::kLangStringMissing;
using envhelpers::LoadLangString;
using envhelpers::Utf8ToCString;
using qz::res::RT_STRING;

// Reads the buffer up to its first terminator, so a buffer left all zeros compares equal to u"".
std::u16string Text(const char16_t (&buffer)[kLangStringBufferSize]) { return std::u16string(buffer); }

// ---- Hand-built blocks ------------------------------------------------------

// Block 1 (ids 0-15) and block 2 (ids 16-31) in 1033, each entry naming its
// block and entry; block 1 in 1041 with entry 1 empty; block 3 in 1033 with
// a 1500-unit entry 32; block 4 cut short inside entry 48.
class HandBuiltBlocks : public ::testing::Test {
protected:
    // Built once for the suite. The table entries point into the vectors of bytes_, so bytes_ must
    // not change after table_ is made.
    static void SetUpTestSuite() {
        std::array<std::u16string, 16> block1;
        std::array<std::u16string, 16> block2;
        for (unsigned i = 0; i < 16; ++i) {
            const std::string n = std::to_string(i);
            block1[i] = u"b1e" + std::u16string(n.begin(), n.end());
            block2[i] = u"b2e" + std::u16string(n.begin(), n.end());
        }
        std::array<std::u16string, 16> block1Japanese = block1;
        // An empty entry must read as missing, not as an empty text.
        block1Japanese[1].clear();
        std::array<std::u16string, 16> block3;
        // 1500 units are more than the 1023 the buffer takes along with its terminator.
        block3[0] = std::u16string(1500, u'x');
        std::array<std::u16string, 16> block4;
        block4[0] = u"whole";

        bytes_ = {qz::res::EncodeStringBlock(block1), qz::res::EncodeStringBlock(block2),
                  qz::res::EncodeStringBlock(block1Japanese), qz::res::EncodeStringBlock(block3),
                  qz::res::EncodeStringBlock(block4)};
        // Cut there, id 48 claims more text than remains and id 49 has no length at all; both must
        // read as missing.
        bytes_[4].resize(4);  // entry 0's length 5, then one unit of its text
        table_ = {
            {RT_STRING, 1, 1033, bytes_[0].data(), bytes_[0].size()},
            {RT_STRING, 2, 1033, bytes_[1].data(), bytes_[1].size()},
            {RT_STRING, 1, 1041, bytes_[2].data(), bytes_[2].size()},
            {RT_STRING, 3, 1033, bytes_[3].data(), bytes_[3].size()},
            {RT_STRING, 4, 1033, bytes_[4].data(), bytes_[4].size()},
        };
    }

    // A function-local static, so the module is built on first use, after SetUpTestSuite has
    // filled table_.
    static const qz::res::Module& module() {
        static const qz::res::Module m{table_};
        return m;
    }

    static inline std::vector<std::vector<unsigned char>> bytes_;
    static inline std::vector<qz::res::Resource> table_;
};

// Ids 15 and 16 straddle a boundary: 15 is entry 15 of block 1, and 16 is entry 0 of block 2.
TEST_F(HandBuiltBlocks, IdSelectsBlockAndEntry) {
    const struct {
        std::uint32_t id;
        const char16_t* text;
    } cases[] = {{0, u"b1e0"}, {1, u"b1e1"}, {15, u"b1e15"}, {16, u"b2e0"}, {31, u"b2e15"}};
    for (const auto& c : cases) {
        char16_t buffer[kLangStringBufferSize] = {};
        EXPECT_EQ(FindLangString(module(), c.id, 1033, buffer), 0) << c.id;
        EXPECT_EQ(Text(buffer), c.text) << c.id;
    }
}

TEST_F(HandBuiltBlocks, MissingReadsAsMissingAndLeavesTheBufferAlone) {
    // Ids map to block id / 16 + 1 and entry id % 16. So 100 falls in block 7, 33 is entry 1 of
    // block 3, which was left empty, and 1048560 falls in block 65536, one past 16 bits.
    const struct {
        const char* what;
        std::uint32_t id;
        std::uint16_t language;
    } cases[] = {
        {"entry empty in 1041, present in 1033", 1, 1041},
        {"block 2 only in 1033", 16, 1041},
        {"no block 7", 100, 1033},
        {"no such language", 0, 1031},
        {"empty entry of block 3", 33, 1033},
        {"block ends inside entry 48", 48, 1033},
        {"block ends before entry 49", 49, 1033},
        {"id past every block id", 1048560, 1033},
    };
    // Each miss must leave all 1024 '#' units in place, because FindLangString copies only after
    // every check has passed.
    for (const auto& c : cases) {
        char16_t buffer[kLangStringBufferSize];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(FindLangString(module(), c.id, c.language, buffer), kLangStringMissing) << c.what;
        EXPECT_EQ(std::count(std::begin(buffer), std::end(buffer), u'#'), kLangStringBufferSize) << c.what;
    }
}

// Entry 32 is block 3's 1500-unit text: 1023 units are copied and unit 1023 becomes the
// terminator.
TEST_F(HandBuiltBlocks, LongEntryIsCutTo1023UnitsAndATerminator) {
    char16_t buffer[kLangStringBufferSize];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    ASSERT_EQ(FindLangString(module(), 32, 1033, buffer), 0);
    EXPECT_EQ(std::u16string(buffer, 1023), std::u16string(1023, u'x'));
    EXPECT_EQ(buffer[1023], u'\0');
}

// ---- This module's generated table ------------------------------------------

TEST(OwnTable, FindsEachLanguageWithoutFallback) {
    // Ids from the module's own generated table; 4000 / 16 + 1 is 251, a block that table lacks.
    // On a miss the zeroed buffer still reads u"".
    const struct {
        std::uint32_t id;
        std::uint16_t language;
        std::int32_t result;
        const char16_t* text;
    } cases[] = {
        {519, 1033, 0, u"Job Name :"},
        {519, 1041, 0, u"ジョブ名 :"},
        {16, 1041, 0, u"項目十六"},
        {520, 1033, 0, u"Only in English"},
        {520, 1041, kLangStringMissing, u""},  // empty in 1041
        {519, 1031, kLangStringMissing, u""},  // no German table
        {4000, 1033, kLangStringMissing, u""}, // no block 251
    };
    for (const auto& c : cases) {
        char16_t buffer[kLangStringBufferSize] = {};
        EXPECT_EQ(FindLangString(c.id, c.language, buffer), c.result) << c.id << "/" << c.language;
        EXPECT_EQ(Text(buffer), c.text) << c.id << "/" << c.language;
    }
}

// ThisModule is shared by every test. Its language starts at 1033, and each test that changes it
// sets 1033 back, or later tests would read the 1041 texts.
TEST(OwnTable, LoadUsesTheModuleLanguage) {
    qz::res::Module& self = qz::res::ThisModule();
    ASSERT_EQ(self.language(), 1033);
    std::u16string text;
    EXPECT_EQ(LoadLangString(519, text), 0);
    EXPECT_EQ(text, u"Job Name :");

    self.setLanguage(1041);
    EXPECT_EQ(LoadLangString(519, text), 0);
    EXPECT_EQ(text, u"ジョブ名 :");
    self.setLanguage(1033);
}

TEST(OwnTable, LoadLeavesTheTextUnchangedWhenMissing) {
    qz::res::Module& self = qz::res::ThisModule();
    self.setLanguage(1041);
    // 520 is empty in 1041 and 4000 has no block, so both kinds of miss are covered.
    for (const std::uint32_t id : {520u, 4000u}) {
        std::u16string text = u"unchanged";
        EXPECT_EQ(LoadLangString(id, text), kLangStringMissing) << id;
        EXPECT_EQ(text, u"unchanged") << id;
    }
    self.setLanguage(1033);
}

// ---- Error texts ------------------------------------------------------------

TEST(FormatErrorText, FourFormsByCodeAndDetail) {
    // INT32_MIN is the one code whose negation overflows. The % case shows that text and detail
    // are joined as they are, never used as a format.
    const struct {
        const char16_t* text;
        std::int32_t code;
        const char16_t* detail;
        const char16_t* expected;
    } cases[] = {
        {u"Ymk8 Data Error", -21, u"illegal command 41", u"Ymk8 Data Error (-21)\n(illegal command 41)"},
        {u"t", 0, u"x", u"t\n(x)"},
        {u"t", -5, u"", u"t (-5)"},
        {u"t", 0, u"", u"t"},
        {u"t", 7, u"", u"t (7)"},
        {u"t", INT32_MIN, u"", u"t (-2147483648)"},
        // Texts and details are never format strings.
        {u"50%s done %d %n", -1, u"%s%%", u"50%s done %d %n (-1)\n(%s%%)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatErrorText(c.text, c.code, c.detail), c.expected);
    }
}

TEST(Utf8ToCString, KeepsOnlyWhatTheAnsiPageHolds) {
    // Each character outside the ANSI page becomes one '?': two for the two Japanese characters,
    // and one for a character outside the BMP, although it takes two UTF-16 units.
    const struct {
        const char* utf8;
        const char16_t* expected;
    } cases[] = {
        {"日本", u"??"},
        {"Grüße", u"Grüße"},
        {"\xE2\x82\xAC 5", u"€ 5"},         // U+20AC is 0x80 in the page
        {"\xF0\x9F\x98\x80", u"?"},         // one character outside the BMP
        {"\xC3\x28", u"?("},                // invalid UTF-8: U+FFFD, not in the page
        {"", u""},
    };
    for (const auto& c : cases) {
        // Starting from "previous" shows that every case overwrites the output; each conversion
        // here returns 0.
        std::u16string out = u"previous";
        EXPECT_EQ(Utf8ToCString(c.utf8, out), 0) << c.utf8;
        EXPECT_EQ(out, c.expected) << c.utf8;
    }
}

}  // namespace
