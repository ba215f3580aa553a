// The fields of each record kind, one table of payloads and their lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "job_builder.h"
#include "jobdump/jobdump.h"

namespace jobdump {
namespace {

using testing::Bytes;

// Frames a payload as the dump reads it: '#', '#', the code high byte first, a length whose top
// two bytes are zero, then the payload and zeros up to a multiple of 4. A 5-byte payload makes 8 +
// 5 = 13 bytes padded to 16, which the dump shows as len=5 pad=3.
Bytes Sharp(std::uint16_t code, const Bytes& payload) {
    Bytes r = {'#', '#', static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code),
               0, 0, static_cast<std::uint8_t>(payload.size() >> 8),
               static_cast<std::uint8_t>(payload.size())};
    r.insert(r.end(), payload.begin(), payload.end());
    while (r.size() % 4 != 0) r.push_back(0);
    return r;
}

// The first line of the listing of one record.
std::string FirstLine(const Bytes& record) {
    // DumpJob gets the record alone with default options; if the listing has no newline, find
    // yields npos and substr keeps the whole text.
    std::istringstream in(std::string(record.begin(), record.end()));
    std::ostringstream out;
    DumpJob(in, out, {});
    const std::string text = out.str();
    return text.substr(0, text.find('\n'));
}

// Entry 11 sits at byte 0 with its three counts in the low bytes of the big-endian words at 4, 8
// and 12, entry 12 sits at byte 16 with zero counts, and the total goes in the low byte of the
// word at totalAt; the cases expect only these two entries listed.
Bytes Dots(std::size_t size, std::size_t totalAt, std::uint8_t total) {
    Bytes p(size);
    p[0] = 11;
    p[7] = 5;   // large
    p[11] = 6;  // medium
    p[15] = 7;  // small
    p[16] = 12;
    p[totalAt + 3] = total;
    return p;
}

struct FieldCase {
    const char* name;
    Bytes record;
    const char* line;
};

// The expected lines show how each payload is read: file-name text ends at the first NUL and
// prints backslash, 0x7F and quote as \x escapes; an unknown code's 40 bytes show as only 32; the
// type C start record reads bytes 8 to 11, 00 00 12 34, as id=0x00001234.
const FieldCase kFields[] = {
    {"WithRoll", Sharp(0x2B, {1, 1, 0, 0, 0, 0, 0, 0}),
     "         0 #0x002b with-roll len=8 pad=0 b0=1 b1=1"},
    {"FastMode", Sharp(0x90, {1, 0, 0, 0, 0, 0, 0, 0}),
     "         0 #0x0090 fastmode len=8 pad=0 value=1"},
    {"PlatenHeight", Sharp(0xB5, {5, 0, 0, 0, 0, 0, 0, 0}),
     "         0 #0x00b5 platen-height len=8 pad=0 value=5"},
    {"FileNameStopsAtNul", Sharp(0x21, {'a', '\\', 0x7F, '"', 0, 'b'}),
     "         0 #0x0021 file-name len=6 pad=2 text=\"a\\x5c\\x7f\\x22\""},
    {"JobComment", Sharp(0x06, {'h', 'i'}), "         0 #0x0006 job-comment len=2 pad=2 text=\"hi\""},
    {"PcInfoHex", Sharp(0x75, {0xDE, 0xAD}), "         0 #0x0075 pc-info len=2 pad=2 hex=dead"},
    {"SendOptionHex", Sharp(0x8D, {1, 2, 3, 4, 5, 6, 7, 8}),
     "         0 #0x008d send-option len=8 pad=0 hex=0102030405060708"},
    {"SpecialInkDotCount", Sharp(0xA6, Dots(40, 36, 9)),
     "         0 #0x00a6 special-ink-dot-count len=40 pad=0 dots=11:5/6/7,12:0/0/0 total=9"},
    {"ExtraDotCount", Sharp(0xA7, Dots(68, 64, 3)),
     "         0 #0x00a7 extra-dot-count len=68 pad=0 dots=11:5/6/7,12:0/0/0 total=3"},
    {"RasterAlt", Sharp(0x5D, {0, 8, 0, 0, 0xFF}),
     "         0 #0x005d raster len=5 pad=3 plane=2 alt=1 lead=8 trail=0 data=1"},
    {"RasterFluid", Sharp(0x94, {0, 0, 0, 0}),
     "         0 #0x0094 raster len=4 pad=0 plane=9 alt=0 lead=0 trail=0 data=0"},
    {"RasterReaderChannel", Sharp(0x62, {0, 0, 0, 0}),
     "         0 #0x0062 raster len=4 pad=0 plane=W6 alt=0 lead=0 trail=0 data=0"},
    {"RasterReaderChannelAE", Sharp(0xAE, {0, 0, 0, 0}),
     "         0 #0x00ae raster len=4 pad=0 plane=ch7 alt=0 lead=0 trail=0 data=0"},
    {"PreviewInvalid", Sharp(0x65, {0x89, 'P', 'N', 'G'}),
     "         0 #0x0065 preview len=4 pad=0 png=invalid"},
    {"UnknownShowsAtMost32Bytes", Sharp(0xC0, Bytes(40, 0xAB)),
     "         0 #0x00c0 unknown len=40 pad=0 hex=abababababababababababababababababababababababababababababababab"},
    {"ShortPayloadShowsItsBytes", Sharp(0x04, {1, 0, 0x20}),
     "         0 #0x0004 platen len=3 pad=1 hex=010020"},
    {"OtherJobType",
     {0x1B, '|', '1', '0', '@', 0x0C, 'C', 0, 0, 0, 0x12, 0x34, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     "         0 start code=0x0c type=C id=0x00001234"},
};

class Fields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Fields, ListAsExpected) {
    EXPECT_EQ(FirstLine(GetParam().record), GetParam().line);
}

// gtest takes each case's name as the test name, so names must stay unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dump, Fields, ::testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jobdump
