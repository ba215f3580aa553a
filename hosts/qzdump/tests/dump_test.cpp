// The listing, the checks and the framing errors of the dumper, over jobs made
// by the test builder and copies of them broken on purpose.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dump_run.h"
#include "job_builder.h"
#include "jobdump/jobdump.h"

namespace jobdump {
namespace {

using testing::BlockLines;
using testing::BuildSmallJob;
using testing::Bytes;
using testing::Erase;
using testing::SmallJobOptions;
using testing::WithByte;

using Result = testing::DumpRun;

Result Dump(const Bytes& bytes, DumpOptions options) {
    return testing::RunOver(bytes, [&](std::istream& in, std::ostream& out) { return DumpJob(in, out, options); });
}

std::string LastLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- Listing -----------------------------------------------------------------

struct GoldenCase {
    const char* file;
    DumpOptions options;
};

class ListingGolden : public ::testing::TestWithParam<GoldenCase> {};

// The committed texts were read record by record against the job the builder
// makes; a change to the listing shows here as a diff. When a text is
// missing, the listing is written beside the test binary for review.
TEST_P(ListingGolden, SmallJobListsAsCommitted) {
    const GoldenCase& c = GetParam();
    const Result r = Dump(BuildSmallJob().bytes, c.options);
    const std::string expected = ReadFile(std::string(JOBDUMP_TEST_DATA) + "/" + c.file);
    if (expected.empty()) std::ofstream(std::string(c.file) + ".actual") << r.text;
    EXPECT_EQ(r.text, expected);
    EXPECT_EQ(r.status, DumpStatus::kOk);
}

INSTANTIATE_TEST_SUITE_P(Dump, ListingGolden,
                         ::testing::Values(GoldenCase{"small_job.txt", {}},
                                           GoldenCase{"small_job_brief_check.txt",
                                                      {.brief = true, .check = true}}));

TEST(Listing, HexShowsEachPayloadUnderItsLineIndented) {
    const testing::BuiltJob job = BuildSmallJob();
    const Result r = Dump(job.bytes, {.hex = true});
    const std::string option =
        std::to_string(job.records.at("option").offset) + " #0x0024 option len=2 pad=2 b0=4 b1=1\n";
    EXPECT_NE(r.text.find(option + "            04 01\n"), std::string::npos) << r.text;
    // 136 bytes: four full lines of 32 and one of 8.
    const std::size_t dots = r.text.find("dot-count");
    ASSERT_NE(dots, std::string::npos);
    std::istringstream lines(r.text.substr(dots));
    std::string line;
    std::getline(lines, line);
    std::size_t widths[5];
    for (std::size_t& w : widths) {
        std::getline(lines, line);
        ASSERT_EQ(line.substr(0, 13), "            0") << line;
        w = (line.size() - 12 + 1) / 3;
    }
    EXPECT_EQ(widths[0], 32u);
    EXPECT_EQ(widths[4], 8u);
}

TEST(Listing, BriefHidesBlockLinesAndCountsThemAtTheGraphicsEnd) {
    const Result r = Dump(BuildSmallJob({.verify = true}).bytes, {.brief = true});
    EXPECT_EQ(r.text.find(" LF "), std::string::npos);
    EXPECT_EQ(r.text.find(" raster "), std::string::npos);
    EXPECT_EQ(r.text.find(" compress "), std::string::npos);
    // 24 + 16 + 16 + 16 + 16 + 16 + 24 bytes; the block's checksums excluded.
    EXPECT_NE(r.text.find("graphics-end len=16 pad=0 first=7 lf=2 raster=2 compress=1 bytes=128\n"),
              std::string::npos)
        << r.text;
    // Checksums outside blocks stay.
    EXPECT_NE(r.text.find("checksum len=8 pad=0 number=1 "), std::string::npos);
}

// ---- Checks --------------------------------------------------------------------

class IntactJob : public ::testing::TestWithParam<SmallJobOptions> {};

TEST_P(IntactJob, PassesEveryCheck) {
    const Result r = Dump(BuildSmallJob(GetParam()).bytes, {.check = true});
    EXPECT_EQ(LastLine(r.text), "check ok") << r.text;
    EXPECT_EQ(r.status, DumpStatus::kOk);
}

// The last four as the image library writes them: blocks whose planes the
// alternative flag dropped (the graphics end names the first LF's line, a
// line that has no raster record), and the job header alone of a print
// mode without blocks.
INSTANTIATE_TEST_SUITE_P(Dump, IntactJob,
                         ::testing::Values(SmallJobOptions{1, false}, SmallJobOptions{1, true},
                                           SmallJobOptions{2, false}, SmallJobOptions{2, true},
                                           SmallJobOptions{1, false, {}, BlockLines::kAltFirstDropped},
                                           SmallJobOptions{2, true, {}, BlockLines::kAltAllDropped},
                                           SmallJobOptions{1, false, {}, {}, true},
                                           SmallJobOptions{1, true, {}, {}, true},
                                           SmallJobOptions{.compression = 0},
                                           SmallJobOptions{.target = 2, .verify = true, .compression = 2}));

struct Breakage {
    const char* name;
    SmallJobOptions job;
    // Makes the broken copy from the intact job.
    Bytes (*breakIt)(const testing::BuiltJob&);
    const char* check;  // "C1" ... "C8"
};

const testing::RecordSpan& At(const testing::BuiltJob& j, const char* name) {
    return j.records.at(name);
}

// Drops a record with its padding.
Bytes Drop(const testing::BuiltJob& j, const char* name) {
    return Erase(j.bytes, At(j, name).offset, At(j, name).size);
}

const Breakage kBreakages[] = {
    {"LeadInShort", {}, [](const auto& j) { return Erase(j.bytes, 0, 4); }, "C1"},
    {"RecordBeforeStart", {},
     [](const auto& j) {
         // The output target command moved into the lead-in zeros; the
         // start command stays at 2432.
         Bytes b = Drop(j, "output-target");
         const auto& r = At(j, "output-target");
         b.insert(b.begin() + 100, j.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset),
                  j.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset + r.size));
         return Erase(b, 0, r.size);
     },
     "C1"},
    // A start command that no longer starts a print job: the file is then
    // neither a print job nor a request, and the check fails.
    {"StartCodeChanged", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "start").offset + 5, 0x0D); },
     "C1"},
    {"JobTypeChanged", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "start").offset + 6, 'Q'); }, "C1"},
    {"StartDropped", {}, [](const auto& j) { return Drop(j, "start"); }, "C1"},
    {"PaddingRemoved", {}, [](const auto& j) { return Erase(j.bytes, At(j, "option").offset + 10, 2); },
     "C2"},
    {"BlockCountChanged", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "start").offset + 13, 2); },
     "C3"},
    {"LayerCountChanged", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "start").offset + 14, 1); },
     "C3"},
    {"GraphicsStartDropped", {}, [](const auto& j) { return Drop(j, "graphics-start"); }, "C3"},
    {"GraphicsEndDropped", {}, [](const auto& j) { return Drop(j, "graphics-end"); }, "C3"},
    {"DirectoryBytesChanged", {},
     [](const auto& j) { return WithByte(j.bytes, At(j, "directory").offset + 8 + 19, 0x99); }, "C4"},
    {"DirectoryFirstLineChanged", {},
     [](const auto& j) { return WithByte(j.bytes, At(j, "directory").offset + 8 + 23, 8); }, "C4"},
    {"DirectoryHeaderChanged", {},
     [](const auto& j) { return WithByte(j.bytes, At(j, "directory").offset + 8 + 2, 59); }, "C4"},
    {"LfDropped", {}, [](const auto& j) { return Drop(j, "lf8"); }, "C4"},
    {"GraphicsEndFirstLineChanged", {},
     [](const auto& j) { return WithByte(j.bytes, At(j, "graphics-end").offset + 8 + 3, 8); }, "C4"},
    {"DirectoryDropped", {}, [](const auto& j) { return Drop(j, "directory"); }, "C4"},
    // Where a plane may have been dropped the first line is the first LF's;
    // where none can have been, the LF's before the first raster record.
    {"DroppedPlanesGraphicsEndNamesTheLastLine", {1, false, {}, BlockLines::kAltAllDropped},
     [](const auto& j) { return WithByte(j.bytes, At(j, "graphics-end").offset + 8 + 3, 8); }, "C4"},
    {"DroppedPlanesDirectoryNamesTheLastLine", {1, false, {}, BlockLines::kAltFirstDropped},
     [](const auto& j) { return WithByte(j.bytes, At(j, "directory").offset + 8 + 23, 8); }, "C4"},
    {"NormalCodesFirstLineWithoutRaster", {1, false, {}, BlockLines::kFirstLineBare},
     [](const auto& j) { return j.bytes; }, "C4"},
    {"EndStampChanged", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "end").offset + 8, 1); },
     "C5"},
    {"TrailerChanged", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "end").offset + 15, 0x10); },
     "C5"},
    {"EndDropped", {}, [](const auto& j) { return Drop(j, "end"); }, "C5"},
    // The job header alone is complete only as a page of no blocks, at
    // output target 1.
    {"HeaderAloneDeclaringABlock", {1, false, {}, {}, true},
     [](const auto& j) { return WithByte(j.bytes, At(j, "start").offset + 13, 1); }, "C5"},
    {"HeaderAloneAtTarget2", {2, false, {}, {}, true}, [](const auto& j) { return j.bytes; }, "C5"},
    {"PaddingTooLong", {},
     [](const auto& j) {
         Bytes b = j.bytes;
         b.insert(b.end(), 4, 0);
         return b;
     },
     "C6"},
    {"RecordAfterEnd", {},
     [](const auto& j) {
         // A copy of the option command, with its padding, after the end.
         Bytes b = Erase(j.bytes, j.bytes.size() - 12, 12);
         const auto& r = At(j, "option");
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(At(j, "end").offset + 16),
                  j.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset),
                  j.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset + r.size));
         return b;
     },
     "C6"},
    {"PreviewDroppedTarget1", {1, false}, [](const auto& j) { return Drop(j, "preview"); }, "C7"},
    {"PreviewDroppedTarget2", {2, false}, [](const auto& j) { return Drop(j, "preview"); }, "C7"},
    {"PreviewNotLastTarget2", {2, false},
     [](const auto& j) {
         // The preview moved ahead of the dot count command.
         Bytes b = j.bytes;
         const auto& p = At(j, "preview");
         const auto& d = At(j, "dot-count");
         Bytes preview(b.begin() + static_cast<std::ptrdiff_t>(p.offset),
                       b.begin() + static_cast<std::ptrdiff_t>(p.offset + p.size));
         b.erase(b.begin() + static_cast<std::ptrdiff_t>(p.offset),
                 b.begin() + static_cast<std::ptrdiff_t>(p.offset + p.size));
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(d.offset), preview.begin(), preview.end());
         return b;
     },
     "C7"},
    // One copy for each way a record can break the language itself.
    {"HeaderCommandDropped", {}, [](const auto& j) { return Drop(j, "driver-settings2"); }, "C9"},
    {"HeaderCommandTwice", {},
     [](const auto& j) {
         // A second print count command right after the first.
         const auto& r = At(j, "print-count");
         Bytes b = j.bytes;
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(r.offset + r.size),
                  j.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset),
                  j.bytes.begin() + static_cast<std::ptrdiff_t>(r.offset + r.size));
         return Erase(b, b.size() - r.size, r.size);
     },
     "C9"},
    // The option command's code made 0x41, which the language has not.
    {"UnknownCommand", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "option").offset + 3, 0x41); },
     "C10"},
    // A platen command of 30 bytes: its last two zeros read as its padding.
    {"FixedRecordCutInsideItsPadding", {},
     [](const auto& j) { return WithByte(j.bytes, At(j, "platen").offset + 7, 30); }, "C10"},
    {"RasterShorterThanItsPrefix", {},
     [](const auto& j) {
         // The white raster command cut to 2 payload bytes, its padding after.
         const auto& r = At(j, "raster-white");
         Bytes b = WithByte(j.bytes, r.offset + 7, 2);
         for (std::size_t i = r.offset + 10; i < r.offset + r.size; ++i) b[i] = 0;
         return b;
     },
     "C10"},
    {"StartReservedByteSet", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "start").offset + 20, 1); },
     "C11"},
    {"PlatenConstantChanged", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "platen").offset + 8, 2); },
     "C11"},
    {"EndReservedByteSet", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "end").offset + 12, 1); }, "C11"},
    {"LfReservedByteSet", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "lf7").offset + 8 + 5, 1); },
     "C11"},
    {"DirectoryEntryReservedByteSet", {},
     [](const auto& j) { return WithByte(j.bytes, At(j, "directory").offset + 8 + 30, 1); }, "C11"},
    // The literal run of the white line asks for 6 bytes where 2 follow.
    {"PackBitsLiteralPastTheEnd", {},
     [](const auto& j) { return WithByte(j.bytes, At(j, "raster-white").offset + 12, 5); }, "C12"},
    {"DeflateHeaderBroken", {.compression = 2},
     [](const auto& j) { return WithByte(j.bytes, At(j, "raster-white").offset + 12, 0x79); }, "C12"},
    {"DeflateChecksumBroken", {.compression = 2},
     [](const auto& j) {
         // The last byte of the Adler-32 that ends the zlib stream.
         const auto& r = At(j, "raster-white");
         const std::size_t length = j.bytes[r.offset + 7];
         return WithByte(j.bytes, r.offset + 8 + length - 1, j.bytes[r.offset + 8 + length - 1] ^ 1);
     },
     "C12"},
    {"CompressModeUnknown", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "compress").offset + 8, 3); },
     "C12"},
    {"OutputTargetNine", {}, [](const auto& j) { return WithByte(j.bytes, At(j, "start").offset + 15, 9); },
     "C13"},
    {"OutputTargetCommandDisagrees", {},
     [](const auto& j) { return WithByte(j.bytes, At(j, "output-target").offset + 8, 0); }, "C13"},
    {"ChecksumSumChanged", {1, true},
     [](const auto& j) { return WithByte(j.bytes, At(j, "checksum5").offset + 15, 0x77); }, "C8"},
    // Checksums count from 1 on each stream; a lost one shows in the next.
    {"ChecksumDropped", {1, true}, [](const auto& j) { return Drop(j, "checksum3"); }, "C8"},
    {"ChecksumNumberChanged", {2, true},
     [](const auto& j) { return WithByte(j.bytes, At(j, "checksum3").offset + 11, 9); }, "C8"},
    {"ChecksumOutsideVerifyMode", {},
     [](const auto& j) {
         // A checksum command, right in number and sum, after the option
         // command of a job that has no other.
         const Bytes checksum = {'#', '#', 0, 0x31, 0, 0, 0, 8, 0, 0, 0, 1, 0x27, 0x24, 0x00, 0x26};
         const auto& r = At(j, "option");
         Bytes b = j.bytes;
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(r.offset + r.size), checksum.begin(), checksum.end());
         return Erase(b, b.size() - checksum.size(), checksum.size());
     },
     "C8"},
    {"RecordUnderChecksumChanged", {1, true},
     [](const auto& j) { return WithByte(j.bytes, At(j, "platen").offset + 8 + 20, 0x01); }, "C8"},
};

class BrokenJob : public ::testing::TestWithParam<Breakage> {};

TEST_P(BrokenJob, FailsNamingItsCheck) {
    const Breakage& c = GetParam();
    const Bytes broken = c.breakIt(BuildSmallJob(c.job));
    const Result r = Dump(broken, {.check = true});
    EXPECT_EQ(r.status, DumpStatus::kCheckFailed) << r.text;
    EXPECT_NE(r.text.find(std::string(" ") + c.check + " "), std::string::npos) << r.text;
    EXPECT_EQ(LastLine(r.text).rfind("check failed ", 0), 0u) << r.text;
}

INSTANTIATE_TEST_SUITE_P(Dump, BrokenJob, ::testing::ValuesIn(kBreakages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Check, FailureNamesTheOffsetOfTheBadRecord) {
    const testing::BuiltJob job = BuildSmallJob({1, true});
    const std::size_t at = job.records.at("checksum5").offset;
    const Result r = Dump(WithByte(job.bytes, at + 15, 0x77), {.check = true});
    EXPECT_NE(r.text.find("check " + std::to_string(at) + " C8 checksum sum "), std::string::npos)
        << r.text;
    EXPECT_NE(r.text.find(std::to_string(at) + " #0x0031 checksum len=8 pad=0 number=5 "),
              std::string::npos);
    EXPECT_NE(r.text.find(" ok=no\n"), std::string::npos);
}

TEST(Check, EmptyFileListsEofAndFailsC1) {
    const Result r = Dump({}, {.check = true});
    EXPECT_EQ(r.text, "eof size=0\ncheck 0 C1 no start command\ncheck failed 1\n");
    EXPECT_EQ(r.status, DumpStatus::kCheckFailed);
}

// A request and a status request are other kinds of job: their check is
// skipped. Records without any start command are no job at all.
TEST(Check, OnlyARequestOrStatusRequestIsSkipped) {
    const auto start = [](std::uint8_t code, char type) {
        Bytes b = {0x1B, '|', '1', '0', '@', code, static_cast<std::uint8_t>(type), 0, 0, 0, 0x12, 0x34};
        b.resize(32, 0);
        return b;
    };
    const Bytes sharp = {'#', '#', 0, 0x41, 0, 0, 0, 2, 0xAB, 0xCD, 0, 0};
    const struct {
        const char* name;
        Bytes bytes;
        std::string last;
        DumpStatus status;
    } cases[] = {
        {"request", start(0x0C, 'C'), "check skipped", DumpStatus::kOk},
        {"status request", start(0x00, 'D'), "check skipped", DumpStatus::kOk},
        {"a record alone", sharp, "check failed 1", DumpStatus::kCheckFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Dump(c.bytes, {.check = true});
        EXPECT_EQ(LastLine(r.text), c.last) << r.text;
        EXPECT_EQ(r.status, c.status);
    }
    EXPECT_NE(Dump(sharp, {.check = true}).text.find("check 0 C1 record before the start command\n"),
              std::string::npos);
}

// ---- Framing -------------------------------------------------------------------

struct FramingCase {
    const char* name;
    Bytes bytes;
    const char* lastLine;
};

const FramingCase kFraming[] = {
    {"TopLevel41", {0, 0, 0, 0, 0x41}, "error 4 illegal command byte 0x41"},
    {"SharpHeaderShort", {'#', '#', 0, 0x56, 0}, "error 0 sharp command header cut short"},
    {"SharpPayloadShort", {'#', '#', 0, 0x56, 0, 0, 0, 8, 1, 2}, "error 0 sharp command 0x0056 cut short (payload length 8)"},
    {"SingleSharp", {'#', 0x41, 0, 0x56, 0, 0, 0, 0}, "error 0 sharp command without its second '#'"},
    {"EscapeWithoutIntroducer", {0x1B, '|', '2', '0', '@'}, "error 0 escape command without \"|10\""},
    {"UnknownEscape", {0x1B, '|', '1', '0', 'X'}, "error 0 unknown escape command 0x58"},
    {"StartShort", {0x1B, '|', '1', '0', '@', 0x0C, 'P'}, "error 0 start command cut short"},
    {"EndShort", {0x1B, '|', '1', '0', '$', 0}, "error 0 end command cut short"},
};

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, StopsTheListingWithExit3) {
    const FramingCase& c = GetParam();
    for (const bool check : {false, true}) {
        const Result r = Dump(c.bytes, {.check = check});
        EXPECT_EQ(r.status, DumpStatus::kFramingError);
        EXPECT_EQ(LastLine(r.text), c.lastLine) << r.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Dump, Framing, ::testing::ValuesIn(kFraming),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Framing, TopLevel41InsideAJobKeepsTheRecordsBeforeIt) {
    const testing::BuiltJob job = BuildSmallJob();
    const std::size_t at = job.records.at("option").offset;
    const Result r = Dump(WithByte(job.bytes, at, 0x41), {.check = true});
    EXPECT_EQ(r.status, DumpStatus::kFramingError);
    EXPECT_NE(r.text.find(" platen-name "), std::string::npos);
    EXPECT_EQ(LastLine(r.text), "error " + std::to_string(at) + " illegal command byte 0x41");
}

TEST(Framing, EmptyCommandLeavesItsPayloadToTheTopLevel) {
    // Its length field says 4, but the four bytes after its header are read
    // as top-level bytes: zeros here.
    const Bytes b = {'#', '#', 0, 0x52, 0, 0, 0, 4, 0, 0, 0, 0};
    const Result r = Dump(b, {});
    EXPECT_EQ(r.text,
              "         0 #0x0052 empty len=4 pad=0\n"
              "         8 zeros n=4\n"
              "eof size=12\n");
}

}  // namespace
}  // namespace jobdump
