// The command envelope: escape commands, the sharp-command header, every
// fixed-length command at a wrong length and cut short, the stream blocks
// and the paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "joblang/joblang.h"
#include "parse_helpers.h"

namespace ympreader::testing {
namespace {

// One table row: the bytes of a job and the code and detail text ParseJob must report for them;
// code 0 with an empty detail marks a job that parses.
struct EnvelopeCase {
    const char* name;
    Bytes bytes;
    int code;
    std::string detail;
};

// Sixteen zero bytes and then a default start command, the prefix most cases build on; leading
// zeros are accepted, since the "zeros only" case fails only for lacking an end command.
JobBuilder Started() {
    JobBuilder b;
    b.Zeros(16).Start();
    return b;
}

// The std::string callers pass an explicit length so that their embedded zero bytes survive into
// the string_view and are appended.
Bytes StartedThen(std::string_view raw) { return Started().Raw(raw).Take(); }

std::vector<EnvelopeCase> EnvelopeCases() {
    std::vector<EnvelopeCase> cases;
    // Each case changes one step of an otherwise working job, so each expected code ties to one
    // check in the reader.
    cases.push_back({"empty file", {}, -97, ""});
    cases.push_back({"zeros only", Bytes(5000, 0), -96, "nothing job end command"});
    // The detail names the stray byte in hex: 'A' is 0x41.
    cases.push_back({"letter before start", JobBuilder().Zeros(3).Raw("A").Take(), -21, "illegal command 41"});
    cases.push_back({"sharp before start", JobBuilder().Raw("##").Take(), -30,
                     "sharp command without start command"});
    // An escape cut short, one not followed by |10, and one with an unknown job letter each get
    // their own code.
    cases.push_back({"escape cut", JobBuilder().Raw("\x1b|1").Take(), -22, "incomplete escape command"});
    cases.push_back({"escape not |10", JobBuilder().Raw("\x1b|20@").Take(), -23, "illegal escape command"});
    cases.push_back({"escape X", JobBuilder().Raw("\x1b|10X").Take(), -24, "illegal job command"});
    cases.push_back({"start code 0x0B", JobBuilder().Start(0x10, 1, 1, 0x0B).Take(), -26, "illegal start command"});
    cases.push_back({"job type C", JobBuilder().Start(0x10, 1, 1, 0x0C, 'C').Take(), -27, "undefine start command"});
    cases.push_back({"second start", JobBuilder().Start().Start().Take(), -28, "double start command"});
    // Cut(20) keeps 12 of the 32 start-command bytes.
    cases.push_back({"start cut at 12", JobBuilder().Start().Cut(20).Take(), -25, "incomplete start command"});
    cases.push_back({"end before start", JobBuilder().End().Take(), -29, "end command without start command"});
    // Cut(2) keeps 14 of the 16 end-command bytes.
    cases.push_back({"end cut short", Started().End().Cut(2).Take(), -34, "incomplete end command"});
    cases.push_back({"#X", StartedThen(std::string("#X\0\0\0\0\0\0", 8)), -54, "illegal sharp command"});
    // '##' plus three bytes is too short for a sharp header, so this is "incomplete" rather than
    // "illegal".
    cases.push_back({"## and 3 bytes", StartedThen(std::string("##\0\x04\0", 5)), -31, "incomplete sharp command"});
    cases.push_back({"platen byte 0 = 2", Started().Platen(600, 600, 0, 0, 2).End().Take(), -39,
                     "undefine platen command"});
    cases.push_back({"head move 2", Started().HeadMoveMode(2).End().Take(), -45, "undefine head move mode command"});
    cases.push_back({"compress 3", Started().Compress(3).End().Take(), -51, "undefined compress command"});
    cases.push_back({"direction 2", Started().GraphicsStart({.direction = 2}).End().Take(), -44,
                     "illegal raster direction command"});
    // An unknown sharp code with its whole payload present is skipped and the job parses; the same
    // command cut short fails with -95.
    cases.push_back({"unknown code", Started().SharpZeros(0x77, 10).End().Take(), 0, ""});
    cases.push_back({"unknown code cut", Started().SharpZeros(0x77, 10).Cut(5).Take(), -95,
                     "incomplete undefine command"});
    cases.push_back({"0x52 with zeros", Started().SharpZeros(0x52, 4).End().Take(), 0, ""});
    // A payload beginning 'A','B' gives the same code and detail as a stray 'A' before the start,
    // while an all-zero payload passes.
    cases.push_back({"0x52 with AB", Started().Sharp(0x52, Bytes{'A', 'B'}).End().Take(), -21, "illegal command 41"});
    // Bytes after the end command are not checked.
    cases.push_back({"junk after end", Started().End().Raw("junk\xff").Take(), 0, ""});
    cases.push_back({"job comment cut", Started().JobComment("comment").Cut(6).Take(), -42, "incomplete job comment"});
    cases.push_back({"job name cut", Started().JobName("name").Cut(3).Take(), -88, "incomplete job name"});
    cases.push_back({"platen name cut", Started().PlatenName("P").Cut(4).Take(), -94, "incomplete platen name"});
    // A 0xFF inside the platen name reports the same code and text as a name cut short.
    cases.push_back({"platen name with FF", Started().PlatenName("P\xFFQ").End().Take(), -94,
                     "incomplete platen name"});
    return cases;
}

TEST(Envelope, CodesAndDetailTexts) {
    // SCOPED_TRACE labels each failure with its case name; the bytes are moved into ParseJob
    // because each case is used once.
    for (EnvelopeCase& c : EnvelopeCases()) {
        SCOPED_TRACE(c.name);
        const Parsed p = ParseJob(std::move(c.bytes));
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.detail, c.detail);
    }
}

// One fixed-length sharp code: its payload length, and the code and text for a payload one byte
// off and for a command cut short. Some codes share texts, and 0x2C and 0x2D share both codes.
struct FixedCase {
    std::uint16_t code;
    std::uint32_t length;
    int illegal;
    const char* illegalText;
    int incomplete;
    const char* incompleteText;
};

TEST(Envelope, FixedLengthCommandsAtWrongLengthAndCutShort) {
    const FixedCase cases[] = {
        {0x04, 32, -37, "illegal platen command", -38, "incomplete platen command"},
        {0x05, 8, -40, "illegal print count command", -41, "incomplete print count command"},
        {0x08, 8, -43, "illegal head move mode command", -44, "incomplete head move mode command"},
        {0x0B, 8, -49, "illegal compress command", -50, "incomplete compress command"},
        {0x2B, 8, -102, "illegal with roll command", -103, "incomplete with roll command"},
        {0x2C, 32, -92, "illegal driver settings2 command", -93, "incomplete driver settings2 command"},
        {0x2D, 32, -92, "illegal driver settings command", -93, "incomplete driver settings command"},
        {0x33, 32, -100, "illegal driver settings command", -101, "incomplete driver settings command"},
        {0x50, 16, -89, "illegal graphics start command", -48, "incomplete graphics start command"},
        {0x51, 16, -52, "illegal graphics end command", -53, "incomplete graphics end command"},
        {0x56, 8, -46, "illegal LF command", -47, "incomplete LF command"},
        {0x90, 8, -98, "illegal FastMode command", -99, "incomplete FastMode command"},
        {0xB5, 8, -55, "illegal platen height command", -56, "incomplete platen height command"},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Both one byte short and one byte over are refused. For 0x04 the zero first byte would
        // itself give -39, so the length check must come first.
        for (const std::uint32_t length : {c.length - 1, c.length + 1}) {
            const Parsed p = ParseJob(Started().SharpZeros(c.code, length).End().Take());
            EXPECT_EQ(p.code, c.illegal);
            EXPECT_EQ(p.detail, c.illegalText);
        }
        // The payload's valid first byte for the commands that check it.
        Bytes payload(c.length, 0);
        // The platen's first byte must be 1 (a 2 gives -39), so it is set here, letting only the
        // cut be at fault.
        if (c.code == 0x04) payload[0] = 1;
        // Cutting length/2+1 bytes removes payload only, never the header: for length 8, five
        // bytes go and three payload bytes remain; for 32, seventeen go.
        const Parsed cut = ParseJob(Started().Sharp(c.code, payload).Cut(c.length / 2 + 1).Take());
        EXPECT_EQ(cut.code, c.incomplete);
        EXPECT_EQ(cut.detail, c.incompleteText);
    }
}

TEST(Envelope, ErrorClasses) {
    // 0 and positive codes are class 0; the path codes -501 and -20 and the empty-file code -97
    // each have their own class; -96, -71 and -1079 share class 1.
    EXPECT_EQ(CYmpFile::GetErrorClass(0), 0);
    EXPECT_EQ(CYmpFile::GetErrorClass(7), 0);
    EXPECT_EQ(CYmpFile::GetErrorClass(-501), 2);
    EXPECT_EQ(CYmpFile::GetErrorClass(-20), 3);
    EXPECT_EQ(CYmpFile::GetErrorClass(-97), 5);
    for (const int code : {-96, -71, -1079}) EXPECT_EQ(CYmpFile::GetErrorClass(code), 1) << code;
}

// A raster record whose header straddles the first 16384-byte block, and jobs
// that end exactly at one or two blocks.
TEST(Envelope, StreamBlockBoundaries) {
    JobBuilder straddle = MinimalJob(600, 600);
    straddle.GraphicsStart({.dotModes = 1}).Compress(0).LineFeed(0);
    // The zeros place the raster record 6 bytes before offset 16384, so its header crosses the
    // edge of the first stream block.
    straddle.Zeros(16384 - 6 - straddle.size());
    const Bytes data(8, 0xFF);
    straddle.Raster(0x59, 0, data).GraphicsEnd().End();
    const Parsed p = ParseJob(straddle.Take());
    ASSERT_EQ(p.code, 0) << p.detail;
    // A nonzero colour at the raster's place shows that the record was joined across the two
    // blocks.
    EXPECT_EQ(ColourAt(*p.file, 0, 0, 7, 0), 2048);

    for (const std::size_t total : {std::size_t{16384}, std::size_t{32768}}) {
        JobBuilder exact = MinimalJob(600, 600);
        // The job is padded so that the end command's last byte is the last byte of the first or
        // the second block.
        exact.Zeros(total - exact.size() - joblang::kEndCommandSize).End();
        ASSERT_EQ(exact.size(), total);
        const Parsed q = ParseJob(exact.Take());
        EXPECT_EQ(q.code, 0) << total << q.detail;
    }
}

TEST(Envelope, NothingAfterTheEndCommandsBlockIsRead) {
    // A second block of garbage after the end command is never looked at:
    // a file whose first block holds the job parses however the rest reads.
    JobBuilder b = MinimalJob();
    // 40000 'Z' bytes follow the end command and its zero padding; the job still parses.
    b.End().Zeros(16384 - b.size() - 16).Raw(Bytes(40000, 'Z'));
    const Parsed p = ParseJob(b.Take());
    EXPECT_EQ(p.code, 0) << p.detail;
}

TEST(Envelope, Paths) {
    std::string detail;
    std::uint32_t background = 0;
    // An empty path, a missing file and a folder all fail before any job bytes are read; the
    // missing file and the folder share -20.
    CYmpFile empty{std::filesystem::path{}};
    EXPECT_EQ(empty.Parse(detail, 0, background, false), -501);
    CYmpFile missing{std::filesystem::path{"/nonexistent/job.ymp"}};
    EXPECT_EQ(missing.Parse(detail, 0, background, false), -20);
    CYmpFile folder{std::filesystem::temp_directory_path()};
    EXPECT_EQ(folder.Parse(detail, 0, background, false), -20);

    // This is a round trip through a real file in the temp folder; the EXPECT (not ASSERT) lets
    // the remove run even when the parse fails.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "ympreader_envelope.ymp";
    JobBuilder b = MinimalJob();
    b.End();
    WriteFile(file, b.bytes());
    CYmpFile onDisk{file};
    EXPECT_EQ(onDisk.Parse(detail, 0, background, false), 0) << detail;
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace ympreader::testing
