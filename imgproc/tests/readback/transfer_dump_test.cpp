// Transfer files through the dumper: files of the image library's writer
// list and check clean; damaged files end where the library's reader fails,
// with the reader's own code; files the reader takes but the writer never
// makes fail their checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "jobdump/jobdump.h"
#include "kit/capture_host.h"
#include "kit/transfer_builder.h"
#include "lifecycle/transfer_open.h"
#include "transfer/transfer_reader.h"
#include "transfer/transfer_writer.h"

namespace jobdump {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using rasterprep::kit::TransferBuilder;

// The dumper's status paired with everything it wrote to its output stream.
struct Result {
    DumpStatus status;
    std::string text;
};

// Runs DumpJob over an in-memory copy of the bytes and returns its status together with the full
// listing text.
Result Dump(const Bytes& bytes, DumpOptions options = {}) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::ostringstream out;
    const DumpStatus status = DumpJob(in, out, options);
    return {status, out.str()};
}

// Drops trailing newlines, then returns the text after the last remaining newline. For example,
// "a\nb\n" gives "b", and text with no newline is returned whole.
std::string LastLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

// What the image library's reader makes of `file`: the open's code, else the
// first failure of reading every line up to the last one the 16-bit line
// numbers reach, band by band.
std::int32_t ReaderCode(const Bytes& file) {
    // The process id in the name keeps test processes running side by side from writing the same
    // temporary file.
    const fs::path path = fs::temp_directory_path() / ("jobdump_transfer_" + std::to_string(::getpid()) + ".ymtr");
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before the open reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::int32_t error = 0;
    std::optional<rasterprep::TransferFile> opened = rasterprep::OpenYMTransferReader(path.string(), error);
    // Removed right after the open, on both outcomes, so a failed open leaves no file behind.
    fs::remove(path);
    if (!opened) return error;
    const std::int32_t width = opened->width;
    rasterprep::YMTransferReader reader(std::move(*opened));
    // Bands of at most 1 MiB.
    const std::int32_t kBand = std::clamp((1 << 20) / std::max(width, 1), 1, 4096);
    // Sized to one full band of mask bytes, width × kBand.
    Bytes mask(static_cast<std::size_t>(std::max(width, 1)) * static_cast<std::size_t>(kBand));
    for (std::int32_t top = 0; top <= 0xFFFF; top += kBand) {
        if (const std::int32_t code = reader.ReadMask(width, top, kBand, mask.data()); code != 0) return code;
        if (reader.currentLine() == rasterprep::YMTransferReader::kEndOfFile) break;
    }
    return 0;
}

// The writer's own bytes: the header, then a line with one red pixel at
// x = 5 (raw, one byte) and a line of 100 equal bytes (PackBits, two bytes).
TEST(TransferListing, ListsTheHeaderAndEveryRecordPair) {
    // Width 100. Mask(5, 94, {0x4C}) leaves a span of 100 − 5 − 94 = 1, holding one raw byte. In
    // Mask(0, 0, {0x9D, 0x10}), the PackBits count 0x9D is −99 as a signed byte, so byte 0x10
    // repeats 1 + 99 = 100 times, filling the span of 100.
    const Bytes file = TransferBuilder(100, 0x0000, 3, 2)
                           .LineFeed(7)
                           .Mask(5, 94, {0x4C})
                           .LineFeed(9)
                           .Mask(0, 0, {0x9D, 0x10})
                           .bytes();
    const Result r = Dump(file, {.hex = true, .check = true});
    // Each record is an 8-byte prefix plus len bytes, padded to a multiple of 4. The first mask is
    // 8 + 5 = 13, padded by 3 to 16; the second is 8 + 6 = 14, padded by 2. The hex line shows
    // left and right as big-endian 16-bit values, followed by the data.
    EXPECT_EQ(r.text,
              "         0 #0x0000 transfer len=8 width=100 resolution=3 platen=2\n"
              "            00 64 03 02 00 00 00 00\n"
              "        16 #0x0056 LF len=8 line=7\n"
              "            00 07 00 00 00 00 00 00\n"
              "        32 #0x0057 mask len=5 pad=3 line=7 left=5 right=94 span=1 n=1 raw decoded=1\n"
              "            00 05 00 5e 4c\n"
              "        48 #0x0056 LF len=8 line=9\n"
              "            00 09 00 00 00 00 00 00\n"
              "        64 #0x0057 mask len=6 pad=2 line=9 left=0 right=0 span=100 n=2 packbits decoded=100\n"
              "            00 00 00 00 9d 10\n"
              "eof size=80\n"
              "check ok\n");
    EXPECT_EQ(r.status, DumpStatus::kOk);

    // A file that ends after its header is a whole, empty mask.
    const Result empty = Dump(TransferBuilder(100).bytes(), {.check = true});
    // A header-only file is 16 bytes. It still passes the checks, and its resolution and platen
    // list as 0.
    EXPECT_EQ(empty.text, "         0 #0x0000 transfer len=8 width=100 resolution=0 platen=0\neof size=16\ncheck ok\n");
}

// Random grey pages through the writer: every mask row decodes to its span,
// the rows name exactly the lines with ink, in order, and the checks pass.
TEST(TransferListing, WriterFilesDecodeToTheirSpansAndCheckClean) {
    // Each width seeds the generator with its own value, so every run of the test sees the same
    // pages.
    for (const std::int32_t width : {1, 5, 100, 4001}) {
        SCOPED_TRACE(width);
        constexpr std::int32_t kLines = 60;
        std::mt19937 random(static_cast<std::uint32_t>(width));
        auto next = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
        Bytes rows;
        std::vector<std::int32_t> inked;
        for (std::int32_t y = 0; y < kLines; ++y) {
            Bytes line(static_cast<std::size_t>(width), 255);
            // About three lines in four get a run; the rest stay all 255, which counts as no ink.
            if (next(4) != 0) {
                // A run of one value or noise between random margins.
                const std::size_t a = next(static_cast<std::uint32_t>(width));
                const std::size_t b = a + next(static_cast<std::uint32_t>(width - static_cast<std::int32_t>(a)) + 1);
                const bool noise = next(2) == 0;
                const auto v = static_cast<std::uint8_t>(next(255));
                for (std::size_t x = a; x < b; ++x) line[x] = noise ? static_cast<std::uint8_t>(next(256)) : v;
            }
            // Because a run may be empty or made of 255s, a line counts as inked only by scanning
            // its actual bytes.
            if (std::any_of(line.begin(), line.end(), [](std::uint8_t m) { return m != 255; })) inked.push_back(y);
            // Each mask value becomes a grey RGB pixel with three equal channels.
            for (std::uint8_t m : line) rows.insert(rows.end(), {m, m, m});
        }
        rasterprep::kit::CaptureHost host;
        std::int32_t error = 0;
        auto writer = rasterprep::YMTransferWriter::Open(host.callback(), host.user(), width, 1, 4, error);
        ASSERT_TRUE(writer) << error;
        ASSERT_EQ(writer->WriteBand(rows.data(), kLines, 0), 0);

        const Result r = Dump(host.spool(), {.check = true});
        EXPECT_EQ(r.status, DumpStatus::kOk) << r.text;
        EXPECT_EQ(LastLine(r.text), "check ok");
        // Captures the line number, span, encoding and decoded length of each mask record in the
        // listing.
        const std::regex mask(R"(mask len=\d+ pad=\d line=(\d+) left=\d+ right=\d+ span=(\d+) n=\d+ (raw|packbits) decoded=(\d+))");
        std::vector<std::int32_t> listed;
        bool packed = false;
        for (auto it = std::sregex_iterator(r.text.begin(), r.text.end(), mask); it != std::sregex_iterator(); ++it) {
            listed.push_back(std::stoi((*it)[1]));
            // Every mask record must decode to exactly its span.
            EXPECT_EQ((*it)[2], (*it)[4]) << it->str();
            packed = packed || (*it)[3] == "packbits";
        }
        EXPECT_EQ(listed, inked);
        // Only the widths of 100 and up must produce at least one PackBits record; the narrower
        // widths are not held to that.
        if (width >= 100) {
            EXPECT_TRUE(packed);
        }
    }
}

// A damaged or unusual file together with the line its listing must end with.
struct DamageCase {
    const char* name;
    Bytes file;
    std::string error;  // the last line
};

// Every damaged file ends the listing at the record the reader fails on,
// and the code the dumper names is the one the reader gives.
TEST(TransferListing, DamagedFilesEndWhereTheReaderFailsWithItsCode) {
    // Header 16, LF 16, then a mask of 8 + 4 + 10 = 22 bytes padded to 24.
    auto base = [] { return TransferBuilder(10).LineFeed(1).Mask(0, 0, Bytes(10, 7)); };  // records end at 56
    // Expected counts follow from the bytes. Length 0xFFFFFFFF leaves 0xFFFFFFFF − 4 data bytes,
    // and left = right = 9 on width 10 gives a span of −8. The PackBits counts 0xF8 (−8) and 0xF6
    // (−10) repeat 9 and 11 times.
    const std::vector<DamageCase> cases = {
        {"header of 15 bytes", TransferBuilder(10).Cut(1).bytes(),
         "error 0 transfer header cut short: 15 of 16 bytes (reader code -852)"},
        {"LF of 1 byte", base().Append({0x23}).bytes(), "error 56 LF record cut short: 1 of 16 bytes (reader code -855)"},
        {"LF of 15 bytes", base().LineFeed(2).Cut(1).bytes(),
         "error 56 LF record cut short: 15 of 16 bytes (reader code -855)"},
        {"LF code 0x55", base().LineFeed(2, 0x55).bytes(), "error 56 LF record expected, found 23230055 (reader code -855)"},
        {"zeros after the last record", base().Append(Bytes(16, 0)).bytes(),
         "error 56 LF record expected, found 00000000 (reader code -855)"},
        {"LF without a mask", base().LineFeed(2).bytes(),
         "error 72 mask record head cut short: 0 of 12 bytes (reader code -856)"},
        {"mask head cut", base().LineFeed(2).Mask(0, 0, {}).Cut(1).bytes(),
         "error 72 mask record head cut short: 11 of 12 bytes (reader code -856)"},
        {"mask code 0x58", base().LineFeed(2).Mask(0, 0, Bytes(10, 7), std::nullopt, 0x58).bytes(),
         "error 72 mask record expected after the LF record, found 23230058 (reader code -856)"},
        {"length 3", base().LineFeed(2).Mask(0, 0, {}, 3).bytes(), "error 72 mask length 3 is below 4 (reader code -857)"},
        {"length 0", base().LineFeed(2).Mask(0, 0, {}, 0).bytes(), "error 72 mask length 0 is below 4 (reader code -857)"},
        {"length 0xFFFFFFFF", base().LineFeed(2).Mask(0, 0, Bytes(10, 7), 0xFFFFFFFF).bytes(),
         "error 72 mask data of 4294967291 bytes is longer than its span of 10 (reader code -857)"},
        {"length 5 and no span", base().LineFeed(2).Mask(4, 6, {7}).bytes(),
         "error 72 mask data of 1 bytes is longer than its span of 0 (reader code -857)"},
        {"left and right past the width", base().LineFeed(2).Mask(9, 9, {}).bytes(),
         "error 72 mask data of 0 bytes is longer than its span of -8 (reader code -857)"},
        {"data cut short", base().LineFeed(2).Mask(0, 0, Bytes(10, 7)).Cut(5).bytes(),
         "error 72 mask data cut short: 7 of 10 bytes (reader code -858)"},
        {"PackBits to span - 1", base().LineFeed(2).Mask(0, 0, {0xF8, 7}).bytes(),
         "error 72 mask PackBits data decodes to 9 bytes, not its span of 10 (reader code -859)"},
        {"PackBits to span + 1", base().LineFeed(2).Mask(0, 0, {0xF6, 7}).bytes(),
         "error 72 mask PackBits data decodes to 11 bytes, not its span of 10 (reader code -859)"},
        {"PackBits run past the data", base().LineFeed(2).Mask(0, 0, {0xF7, 7, 0x03, 1}).bytes(),
         "error 72 mask PackBits data ends inside a run (reader code -859)"},
        {"PackBits repeat without its byte", base().LineFeed(2).Mask(0, 0, {0x00, 1, 0xF8}).bytes(),
         "error 72 mask PackBits data ends inside a run (reader code -859)"},
    };
    // Takes the reader's code from the end of each expected line, so the same case also checks
    // that ReaderCode returns that code.
    const std::regex code(R"(\(reader code (-\d+)\)$)");
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Dump(c.file, {.check = true});
        // Damage stops the listing with kFramingError, not a failed check.
        EXPECT_EQ(r.status, DumpStatus::kFramingError);
        EXPECT_EQ(LastLine(r.text), c.error) << r.text;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(c.error, m, code));
        EXPECT_EQ(ReaderCode(c.file), std::stoi(m[1]));
    }
}

// The reader takes these, but the writer never makes them: each fails one
// check, and the listing goes on to the end of the file.
TEST(TransferChecks, FilesTheWriterNeverMakesFailTheirCheck) {
    // The mask has span 10 − 2 − 3 = 5 with five raw bytes: 8 + 4 + 5 = 17, padded by 3 to 20,
    // after 32 bytes of header and LF.
    auto base = [] { return TransferBuilder(10).LineFeed(4).Mask(2, 3, {1, 2, 3, 4, 5}); };  // ends at 52
    // Takes its bytes by value, so each case edits its own copy; at() throws if the offset is past
    // the end.
    auto withByte = [](Bytes b, std::size_t at, std::uint8_t v) {
        b.at(at) = v;
        return b;
    };
    // Offsets follow base's layout: the LF record starts at 16 and the mask at 32. The mask's data
    // fills 44–48, so byte 49 is the first of its 3 padding bytes, and Cut(2) leaves 1 of them.
    const std::vector<DamageCase> cases = {
        {"header length 9", withByte(base().bytes(), 7, 9), "check 0 T1 header length 9, not 8"},
        {"header byte 13", withByte(base().bytes(), 13, 1), "check 0 T1 header bytes 12-15 are not zero"},
        {"width 0", TransferBuilder(0).bytes(), "check 0 T1 width 0, the writer makes 1 to 65531"},
        {"width 65535", TransferBuilder(65535).bytes(), "check 0 T1 width 65535, the writer makes 1 to 65531"},
        {"LF length 9", withByte(base().bytes(), 23, 9), "check 16 T2 LF length 9, not 8"},
        {"LF byte 12", withByte(base().bytes(), 28, 1), "check 16 T2 LF bytes 10-15 are not zero"},
        {"padding not zero", withByte(base().bytes(), 49, 1), "check 32 T2 padding bytes are not zero"},
        {"file ends in the padding", base().Cut(2).bytes(),
         "check 32 T2 the file ends inside the padding: 1 of 3 bytes"},
        {"line before the last", base().LineFeed(3).Mask(0, 9, {1}).bytes(),
         "check 52 T3 line 3 after line 4: the reader passes over it"},
        {"the same line twice", base().LineFeed(4).Mask(0, 9, {1}).bytes(),
         "check 52 T3 line 4 after line 4: the reader passes over it"},
        {"no span", base().LineFeed(5).Mask(4, 6, {}).bytes(),
         "check 68 T4 no span: left + right cover the whole width"},
        {"raw span begins with 255", base().LineFeed(5).Mask(0, 8, {255, 1}).bytes(),
         "check 68 T4 the span begins with 255: left is too small"},
        {"PackBits span ends with 255", base().LineFeed(5).Mask(0, 0, {0x00, 1, 0xF8, 255}).bytes(),
         "check 68 T4 the span ends with 255: right is too small"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Dump(c.file, {.check = true});
        EXPECT_EQ(r.status, DumpStatus::kCheckFailed) << r.text;
        // The failed check must follow the eof line directly, with a count of 1. This shows the
        // listing reached the end of the file before reporting.
        EXPECT_NE(r.text.find("\neof size=" + std::to_string(c.file.size()) + "\n" + c.error + "\ncheck failed 1\n"),
                  std::string::npos)
            << r.text;
        // The reader accepts each of these files with code 0.
        EXPECT_EQ(ReaderCode(c.file), 0);
        // Without --check the same file lists clean.
        EXPECT_EQ(Dump(c.file).status, DumpStatus::kOk);
    }
}

// Only "##" and two zero bytes make a transfer file; anything else is
// listed as a job, as before.
TEST(TransferListing, OtherFirstBytesAreListedAsAJob) {
    // A file and the last line its listing must end with.
    struct Case {
        Bytes file;
        std::string last;
    } cases[] = {
        {TransferBuilder(10, 0x0001).bytes(), "eof size=16"},
        {{0x23, 0x23, 0x00}, "error 0 sharp command header cut short"},
        {{0, 0, 0, 0}, "eof size=4"},
    };
    for (const Case& c : cases) {
        const Result r = Dump(c.file);
        EXPECT_EQ(LastLine(r.text), c.last) << r.text;
        // None of these listings may contain the word "transfer" anywhere.
        EXPECT_EQ(r.text.find("transfer"), std::string::npos);
    }
}

}  // namespace
}  // namespace jobdump
