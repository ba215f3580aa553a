/*
 * Tests the resource library and its qzrc compiler: the test program's own compiled string table,
 * exact lookup by type, id and language, and the string-block layout of 16 length-prefixed UTF-16
 * entries. It also checks that two dlopen'ed probes each keep their own table and language slot.
 * Compiler cases write tables into a fresh temporary folder and run qzrc through popen. They then
 * check its exit status and the merged error text for the file and line of each fault. The Qzrc
 * fixture makes that folder in SetUp and removes it in TearDown.
 */
#include "platform/resources.h"

#include <dlfcn.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using qz::res::RT_STRING;
using ::testing::HasSubstr;

// Copies the bytes into unsigned chars so gtest can compare the block with a plain expected vector
// and print both on failure.
std::vector<unsigned char> ToVector(std::span<const std::byte> bytes) {
    std::vector<unsigned char> out;
    for (const std::byte b : bytes) {
        out.push_back(std::to_integer<unsigned char>(b));
    }
    return out;
}

// ---- The compiled table of this test program --------------------------------

// The test's own table holds only 519 "Job Name :": block 519 / 16 + 1 = 33,
// entry 519 % 16 = 7.
TEST(CompiledStrings, OnlyEntryIsBlock33OfExactLayout) {
    // Entries 0 to 6 are empty, each only a zero length of two bytes.
    std::vector<unsigned char> expected;
    for (int i = 0; i < 7; ++i) {
        expected.insert(expected.end(), {0x00, 0x00});
    }
    // Entry 7's length, 10 units, little-endian, followed by one UTF-16LE unit for each character
    // of the text.
    expected.insert(expected.end(), {0x0A, 0x00});
    for (const char c : std::string("Job Name :")) {
        expected.insert(expected.end(), {static_cast<unsigned char>(c), 0x00});
    }
    for (int i = 0; i < 8; ++i) {
        expected.insert(expected.end(), {0x00, 0x00});
    }
    // 7 * 2 + 2 + 10 * 2 + 8 * 2 = 52 bytes, so any drift in the hand-built layout fails here
    // before the lookup is compared.
    ASSERT_EQ(expected.size(), 52u);

    const auto block = qz::res::FindResource(qz::res::ThisModule(), RT_STRING, 33, 1033);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(ToVector(*block), expected);
    // A single resource proves the test's table holds this block and nothing else.
    EXPECT_EQ(qz::res::ThisModule().resources().size(), 1u);
}

// Lookup never falls back: another language, the neutral language or the neighbouring block 32 all
// find nothing, though block 33 exists under 1033.
TEST(CompiledStrings, NoFallbackToAnotherLanguage) {
    EXPECT_FALSE(qz::res::FindResource(qz::res::ThisModule(), RT_STRING, 33, 1041));
    EXPECT_FALSE(qz::res::FindResource(qz::res::ThisModule(), RT_STRING, 33, qz::res::kLanguageNeutral));
    EXPECT_FALSE(qz::res::FindResource(qz::res::ThisModule(), RT_STRING, 32, 1033));
}

// The slot reads 1033 while nothing has called setLanguage on this module.
TEST(CompiledStrings, LanguageSlotDefaultsTo1033) {
    EXPECT_EQ(qz::res::ThisModule().language(), 1033);
}

// ---- FindResource -----------------------------------------------------------

TEST(FindResource, MatchesTypeIdAndLanguageExactly) {
    static constexpr unsigned char kA[] = {1};
    static constexpr unsigned char kB[] = {2, 2};
    static constexpr unsigned char kC[] = {3, 3, 3};
    // Each pair of entries differs in one key, and each entry has its own size, so the size found
    // tells which entry matched.
    static constexpr qz::res::Resource kTable[] = {
        {RT_STRING, 1, 1033, kA, sizeof kA},
        {RT_STRING, 1, 1041, kB, sizeof kB},
        {5, 1, 1033, kC, sizeof kC},
    };
    static constinit qz::res::Module module{kTable};

    struct Case {
        std::uint16_t type, id, language;
        std::size_t size;  // 0: none
    };
    // The first three rows name a stored entry exactly; each later row changes one key of a stored
    // entry and must find nothing.
    const Case cases[] = {
        {RT_STRING, 1, 1033, 1}, {RT_STRING, 1, 1041, 2}, {5, 1, 1033, 3},
        {RT_STRING, 2, 1033, 0}, {RT_STRING, 1, 1031, 0}, {5, 1, 1041, 0}, {7, 1, 1033, 0},
    };
    for (const auto& c : cases) {
        // Names the failing case as type/id/language, since the loop hides which row broke.
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.id << "/" << c.language);
        const auto found = qz::res::FindResource(module, c.type, c.id, c.language);
        if (c.size == 0) {
            EXPECT_FALSE(found.has_value());
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->size(), c.size);
        }
    }
}

// ---- String blocks ----------------------------------------------------------

TEST(StringBlock, IdsMapToBlockAndEntry) {
    // StringBlockId(id) is id / 16 + 1, so ids 0 to 15 share block 1 and id 16 opens block 2.
    EXPECT_EQ(qz::res::StringBlockId(0), 1);
    EXPECT_EQ(qz::res::StringBlockId(15), 1);
    EXPECT_EQ(qz::res::StringBlockId(16), 2);
    EXPECT_EQ(qz::res::StringBlockId(519), 33);
    EXPECT_EQ(qz::res::StringBlockEntry(519), 7u);
    // The last id whose block id still fits in 16 bits.
    EXPECT_EQ(qz::res::StringBlockId(1048559), 65535);
    // 1048560 / 16 + 1 = 65536 does not fit in 16 bits, so no block id is returned.
    EXPECT_FALSE(qz::res::StringBlockId(1048560).has_value());
}

// Round trip: set entries, including one beyond ASCII, must decode to their text, and unset ones
// to an empty string.
TEST(StringBlock, DecodesEveryEntryOfAnEncodedBlock) {
    std::array<std::u16string, 16> entries;
    entries[0] = u"first";
    entries[3] = u"日本語";
    entries[15] = u"last";
    const auto bytes = qz::res::EncodeStringBlock(entries);
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_EQ(qz::res::DecodeStringBlockEntry(std::as_bytes(std::span(bytes)), i), entries[i]) << i;
    }
    // Index 16 is past the 16 entries of a block.
    EXPECT_FALSE(qz::res::DecodeStringBlockEntry(std::as_bytes(std::span(bytes)), 16).has_value());
}

TEST(StringBlock, TruncatedBlockHasNoEntryPastTheCut) {
    std::array<std::u16string, 16> entries;
    entries[1] = u"abc";
    const auto bytes = qz::res::EncodeStringBlock(entries);
    const auto whole = std::as_bytes(std::span(bytes));
    // Entry 0 is bytes 0-1; entry 1 is its length at 2-3 and its text at 4-9.
    EXPECT_EQ(qz::res::DecodeStringBlockEntry(whole.first(2), 0), u"");
    // Three bytes cut entry 1's two-byte length field in half.
    EXPECT_FALSE(qz::res::DecodeStringBlockEntry(whole.first(3), 1).has_value());
    // The length says 3 units, but only 5 of its 6 text bytes are present.
    EXPECT_FALSE(qz::res::DecodeStringBlockEntry(whole.first(9), 1).has_value());
    EXPECT_EQ(qz::res::DecodeStringBlockEntry(whole.first(10), 1), u"abc");
    // Entry 2 would start at byte 10, the end of the cut.
    EXPECT_FALSE(qz::res::DecodeStringBlockEntry(whole.first(10), 2).has_value());
    // An empty span holds no length field at all.
    EXPECT_FALSE(qz::res::DecodeStringBlockEntry({}, 0).has_value());
}

TEST(StringBlock, EntryBeyondTheLengthFieldIsRefused) {
    std::array<std::u16string, 16> entries;
    entries[0] = std::u16string(0xFFFF, u'x');
    // 16 length fields of 2 bytes give 32 bytes, plus 2 bytes for each of the 0xFFFF units of
    // entry 0.
    EXPECT_EQ(qz::res::EncodeStringBlock(entries).size(), 32u + 2u * 0xFFFF);
    // One unit more than the length field can hold makes encoding throw.
    entries[0] += u'x';
    EXPECT_THROW(qz::res::EncodeStringBlock(entries), std::length_error);
}

// ---- Modules sharing string ids ---------------------------------------------

using ProbeModuleFn = const qz::res::Module* (*)();

// Id 501 lies in block 501 / 16 + 1 = 32 at entry 501 % 16 = 5. The two fallback texts show
// whether the block or the entry was missing.
std::u16string String501(const qz::res::Module& module) {
    const auto block = qz::res::FindResource(module, RT_STRING, *qz::res::StringBlockId(501), 1033);
    if (!block) {
        return u"<no block>";
    }
    return qz::res::DecodeStringBlockEntry(*block, qz::res::StringBlockEntry(501)).value_or(u"<no entry>");
}

// Both probes are loaded into the global scope, where a default-visibility
// ThisModule() of the first would take over the second's calls.
TEST(ModulesSharingIds, EachLoadsItsOwnText) {
    void* a = dlopen(QZRES_PROBE_A, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(a, nullptr) << dlerror();
    void* b = dlopen(QZRES_PROBE_B, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(b, nullptr) << dlerror();

    // Both probes export the same symbol name, so differing addresses show that each handle
    // resolves to its own function.
    const auto moduleA = reinterpret_cast<ProbeModuleFn>(dlsym(a, "QzResProbeModule"));
    const auto moduleB = reinterpret_cast<ProbeModuleFn>(dlsym(b, "QzResProbeModule"));
    ASSERT_NE(moduleA, nullptr);
    ASSERT_NE(moduleB, nullptr);
    ASSERT_NE(moduleA, moduleB);

    // Each probe's text for the same id proves that each module reads its own table.
    EXPECT_EQ(String501(*moduleA()), u"Text of probe A");
    EXPECT_EQ(String501(*moduleB()), u"Text of probe B");
    EXPECT_NE(moduleA(), &qz::res::ThisModule());
    EXPECT_NE(moduleB(), &qz::res::ThisModule());

    // The language slot is per module too.
    const_cast<qz::res::Module*>(moduleA())->setLanguage(1041);
    // Setting probe A to 1041 leaves probe B and the test program at 1033.
    EXPECT_EQ(moduleB()->language(), 1033);
    EXPECT_EQ(qz::res::ThisModule().language(), 1033);

    // Closed in the reverse order of opening.
    dlclose(b);
    dlclose(a);
}

// ---- The resource compiler --------------------------------------------------

struct QzrcRun {
    // The exit code, or -1 when the pipe could not open or the process did not exit normally.
    int status;
    std::string output;
};

class Qzrc : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern then holds the name of the folder
        // it made.
        std::string pattern = (fs::temp_directory_path() / "qzrc-test-XXXXXX").native();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        output_ = dir_ / "out.cpp";
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps teardown from throwing when removal fails.
        fs::remove_all(dir_, ignored);
    }

    fs::path write(const std::string& name, const std::string& content) {
        const fs::path path = dir_ / name;
        // Binary mode, so a BOM, CRLF endings and invalid UTF-8 reach the file byte for byte.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Writes the tables and runs qzrc on all of them; stderr is captured.
    QzrcRun run(const std::map<std::string, std::string>& tables) {
        // Paths are wrapped in single quotes, so the shell passes each one as one argument even
        // when it holds spaces.
        std::string command = std::string("'") + QZRC_PATH + "' --module test --output '" + output_.string() +
                              "' --strings";
        // A std::map passes tables in name order, e.g. "0.txt", then "1033.txt", then "1041.txt".
        for (const auto& [name, content] : tables) {
            command += " '" + write(name, content).string() + "'";
        }
        // Merges qzrc's stderr into the pipe, so the errors land in output.
        command += " 2>&1";
        QzrcRun result{-1, {}};
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return result;
        }
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
            result.output += chunk;
        }
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    std::string location(const std::string& name, int line) const {
        // Builds "<folder>/<name>:<line>: error: ", the prefix each located error from qzrc is
        // expected to start with.
        return (dir_ / name).string() + ":" + std::to_string(line) + ": error: ";
    }

    // Whether one line of `output` is an error at `name`:`line` saying `message`.
    bool reports(const std::string& output, const std::string& name, int line, const std::string& message) const {
        const std::string where = location(name, line);
        std::size_t start = 0;
        // Splits on newlines; a last line without one ends at the end of the text.
        while (start < output.size()) {
            std::size_t end = output.find('\n', start);
            if (end == std::string::npos) {
                end = output.size();
            }
            const std::string_view text(output.data() + start, end - start);
            // The location must start the line; the message may appear anywhere after it.
            if (text.starts_with(where) && text.find(message) != std::string_view::npos) {
                return true;
            }
            start = end + 1;
        }
        return false;
    }

    fs::path dir_;
    fs::path output_;
};

struct Rejection {
    const char* what;
    std::map<std::string, std::string> tables;
    std::string file;  // where the fault is reported
    int line;
    std::string message;
};

TEST_F(Qzrc, RejectsEachFaultWithFileAndLine) {
    // 1024 ASCII characters make 1024 units, one past the 1023 allowed.
    const std::string tooLong(1024, 'x');
    std::string tooManyUnits;  // 512 characters outside the BMP: 1024 units
    for (int i = 0; i < 512; ++i) {
        // Each four-byte character becomes a surrogate pair, so 512 characters count as 1024 units
        // and fail just as the ASCII text does.
        tooManyUnits += "\xF0\x9F\x98\x80";
    }
    // Each case pairs tables with the file, line and words the error must carry. The cases cover
    // syntax, ranges, duplicate ids, ids matched across tables and printf conversions matched
    // against the reference table.
    const std::vector<Rejection> cases = {
        {"unknown escape", {{"1033.txt", "# c\n1 \"a\\qb\"\n"}}, "1033.txt", 2, "unknown escape sequence '\\q'"},
        {"invalid UTF-8", {{"1033.txt", "1 \"ok\"\n2 \"\xC3\x28\"\n"}}, "1033.txt", 2, "not valid UTF-8"},
        {"invalid UTF-8 in a comment", {{"1033.txt", "# \xFF\n"}}, "1033.txt", 1, "not valid UTF-8"},
        {"duplicate id", {{"1033.txt", "7 \"a\"\n\n7 \"b\"\n"}}, "1033.txt", 3, "duplicate string id 7 (first at line 1)"},
        {"text over 1023 units", {{"1033.txt", "1 \"" + tooLong + "\"\n"}}, "1033.txt", 1, "1024 UTF-16 units"},
        {"units, not characters, count", {{"1033.txt", "1 \"" + tooManyUnits + "\"\n"}}, "1033.txt", 1,
         "1024 UTF-16 units"},
        {"id only in a translation", {{"1033.txt", "1 \"a\"\n"}, {"1041.txt", "1 \"b\"\n2 \"c\"\n"}}, "1041.txt", 2,
         "string id 2 is not in the reference table"},
        {"id missing from a translation", {{"1033.txt", "1 \"a\"\n2 \"b\"\n"}, {"1041.txt", "1 \"c\"\n"}}, "1033.txt",
         2, "string id 2 has no text in"},
        {"conversion of another kind", {{"1033.txt", "5 \"%d items\"\n"}, {"1041.txt", "5 \"%s items\"\n"}},
         "1041.txt", 1, "has the printf conversions %s but its reference text has %d"},
        {"conversions in another order", {{"1033.txt", "5 \"%s (%d)\"\n"}, {"1041.txt", "5 \"(%d) %s\"\n"}},
         "1041.txt", 1, "printf conversions %d %s"},
        {"%% dropped", {{"1033.txt", "5 \"100%%\"\n"}, {"1041.txt", "5 \"100\"\n"}}, "1041.txt", 1,
         "printf conversions none"},
        {"length modifier differs", {{"1033.txt", "5 \"%ld\"\n"}, {"1041.txt", "5 \"%d\"\n"}}, "1041.txt", 1,
         "printf conversions %d"},
        {"star width adds an argument", {{"1033.txt", "5 \"%d\"\n"}, {"1041.txt", "5 \"%*d\"\n"}}, "1041.txt", 1,
         "printf conversions * %*d"},
        {"no closing quote", {{"1033.txt", "1 \"abc\n"}}, "1033.txt", 1, "no closing quote"},
        {"escape at end of line", {{"1033.txt", "1 \"abc\\\n"}}, "1033.txt", 1, "no closing quote"},
        {"id out of range", {{"1033.txt", "65536 \"a\"\n"}}, "1033.txt", 1, "string id 65536 is out of range"},
        {"no id", {{"1033.txt", "\"a\"\n"}}, "1033.txt", 1, "expected a string id"},
        {"no text", {{"1033.txt", "12\n"}}, "1033.txt", 1, "expected a quoted text"},
        {"junk after the text", {{"1033.txt", "1 \"a\" b\n"}}, "1033.txt", 1, "unexpected characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A stale out.cpp before each run checks that a failed run removes even an earlier output,
        // and the old tables are deleted so only this case's tables are left.
        write("out.cpp", "// stale output of an earlier build\n");
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() == ".txt") {
                fs::remove(entry.path());
            }
        }
        // Each case is expected to exit with 1.
        const QzrcRun result = run(c.tables);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_TRUE(reports(result.output, c.file, c.line, c.message)) << result.output;
        EXPECT_FALSE(fs::exists(output_)) << "a failed run must not leave a source behind";
    }
}

TEST_F(Qzrc, RejectsATableNotNamedByLanguage) {
    // The table's name is not a language number, so the error carries the file but no line.
    const QzrcRun result = run({{"english.txt", "1 \"a\"\n"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.output, HasSubstr((dir_ / "english.txt").string() + ": error: "));
}

TEST_F(Qzrc, ReportsEveryFaultOfARun) {
    const QzrcRun result = run({{"1033.txt", "1 \"\\x\"\n2 \"ok\"\n2 \"again\"\n"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.output, HasSubstr(location("1033.txt", 1)));
    EXPECT_THAT(result.output, HasSubstr(location("1033.txt", 3)));
}

TEST_F(Qzrc, AcceptsWhatTheRulesAllow) {
    // Exactly 1023 units, the largest text allowed.
    const std::string limit(1023, 'x');
    std::string accents;  // 1023 units in 2046 UTF-8 bytes
    for (int i = 0; i < 1023; ++i) {
        accents += "\xC3\xA9";
    }
    // The reference table mixes a BOM, CRLF and LF endings, leading spaces and a tab, a trailing
    // comment, each escape, the top id 65535, and a last line without a newline.
    const std::map<std::string, std::string> tables = {
        {"1033.txt", "\xEF\xBB\xBF# reference\r\n"
                     "1 \"" + limit + "\"\r\n"
                     "2 \"" + accents + "\"\n"
                     "  3\t\"%4.2f of %d\" # a comment\n"
                     "4 \"100%% \\\"quoted\\\" \\\\ \\n \\t\"\n"
                     "5 \"%x\"\n"
                     "6 \"needs a translation\"\n"
                     "65535 \"last id\""},
        // Width and precision are free, so are conversions of one kind; an
        // empty entry reads as missing and is never formatted.
        {"1041.txt", "1 \"y\"\n2 \"z\"\n3 \"%.1f / %i\"\n4 \"100%%\"\n5 \"%X\"\n6 \"\"\n65535 \"\"\n"},
        // The neutral table keeps ids of its own.
        {"0.txt", "900 \"neutral\"\n"},
    };
    const QzrcRun result = run(tables);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(fs::exists(output_));
}

TEST_F(Qzrc, YmpFilesNameTheirIdOrName) {
    // Like run, but with --ymp and file contents "job <name>", and it also tolerates a pipe that
    // failed to open.
    const auto runYmp = [&](const std::vector<std::string>& names) {
        std::string command = std::string("'") + QZRC_PATH + "' --module test --output '" + output_.string() + "' --ymp";
        for (const std::string& name : names) {
            command += " '" + write(name, "job " + name).string() + "'";
        }
        command += " 2>&1";
        QzrcRun result{-1, {}};
        FILE* pipe = popen(command.c_str(), "r");
        char chunk[512];
        while (pipe != nullptr && std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
            result.output += chunk;
        }
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    };
    // Numeric names become ids and other names stay names; "empty.ymp" is accepted as a name.
    const QzrcRun good = runYmp({"7.ymp", "65535.ymp", "TestPrint_2.ymp", "empty.ymp"});
    EXPECT_EQ(good.status, 0) << good.output;
    std::ifstream in(output_);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A numeric file name is stored as resource id 7 of type RT_YMP under language 0.
    EXPECT_THAT(source, HasSubstr("{qz::res::RT_YMP, 7, 0, kResource"));
    // Names are stored uppercased.
    EXPECT_THAT(source, HasSubstr("u\"TESTPRINT_2\"}"));

    // Each of these names must be refused with an error that names the file: 0 and 65536 are
    // outside the id range, and the others are expected not to form a valid name.
    for (const std::string bad : {"0.ymp", "65536.ymp", "7a.ymp", "_x.ymp", "a-b.ymp"}) {
        SCOPED_TRACE(bad);
        const QzrcRun result = runYmp({bad});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.output, HasSubstr((dir_ / bad).string() + ": error: "));
    }
    // Names are compared uppercased and without their extension, so both files claim SAME.
    const QzrcRun twice = runYmp({"Same.ymp", "SAME.bin"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_THAT(twice.output, HasSubstr("resource SAME is given twice"));
}

// Usage faults exit with 2, apart from the 1 for faults in tables: a missing module, a missing
// output, a module name with a space, and an unknown option.
TEST_F(Qzrc, UsageErrorsAreNotSilent) {
    const std::string qzrc = std::string("'") + QZRC_PATH + "'";
    const std::string out = " --output '" + output_.string() + "'";
    for (const std::string& args : {std::string(" --module test"), out, " --module 'a b'" + out,
                                   " --module test" + out + " --bogus"}) {
        SCOPED_TRACE(args);
        // stderr is thrown away, so only the exit code is checked.
        EXPECT_EQ(WEXITSTATUS(std::system((qzrc + args + " 2>/dev/null").c_str())), 2);
    }
}

}  // namespace
