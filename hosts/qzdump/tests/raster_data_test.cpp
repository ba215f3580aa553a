// A raster command's data, decoded in each compression: the ends of a line
// and the ways a compressed form can break.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster_data.h"

namespace jobdump {
namespace {

namespace jl = joblang;
using Bytes = std::vector<std::uint8_t>;

// Compresses into a buffer of compressBound's size, then shrinks it to the length compress
// reports.
Bytes Zlib(const Bytes& line) {
    uLongf size = compressBound(static_cast<uLong>(line.size()));
    Bytes out(size);
    compress(out.data(), &size, line.data(), static_cast<uLong>(line.size()));
    out.resize(size);
    return out;
}

// PackBits repeats of 128 bytes (0x81) making `bytes` zeros in all.
Bytes PackedZeros(std::size_t bytes) {
    // Any rest below 128 goes out as one literal run: a header of rest - 1, then that many zeros.
    // For example, 16385 bytes give 128 repeat pairs, then 0x00 and one zero. 16384 is exactly 128
    // x 128, so it needs no literal run.
    Bytes out;
    for (; bytes >= 128; bytes -= 128) out.insert(out.end(), {0x81, 0});
    if (bytes > 0) out.insert(out.end(), {static_cast<std::uint8_t>(bytes - 1)});
    out.insert(out.end(), bytes, 0);
    return out;
}

struct DataCase {
    const char* name;
    jl::Compression mode;
    Bytes data;
    std::string fault;  // "" for whole data; else the start of the fault
};

TEST(RasterData, DecodesWholeDataAndNamesWhatIsWrong) {
    const std::size_t line = jl::kRasterLineBytesMax;  // 16384
    const Bytes whole = Zlib({1, 2, 3});
    // A whole stream with one extra byte behind it, which the checker reports as 1 byte after the
    // end of the stream.
    Bytes trailing = whole;
    trailing.push_back(0);
    const Bytes dictionary = {0x78, 0xBB, 0, 0, 0, 1};  // FDICT set, a dictionary id
    const DataCase cases[] = {
        {"empty raw", jl::Compression::kRaw, {}, ""},
        {"raw line", jl::Compression::kRaw, Bytes(line, 7), ""},
        {"raw past the line", jl::Compression::kRaw, Bytes(line + 1, 7), "decodes to 16385 bytes, more than"},
        {"packbits line", jl::Compression::kPackBits, PackedZeros(line), ""},
        {"packbits past the line", jl::Compression::kPackBits, PackedZeros(line + 1), "decodes to 16385 bytes"},
        {"literal past the end", jl::Compression::kPackBits, {0x05, 1, 2}, "PackBits data ends inside a run"},
        {"repeat without its byte", jl::Compression::kPackBits, {0x01, 1, 2, 0xFE}, "PackBits data ends inside"},
        {"zlib line", jl::Compression::kDeflate, Zlib(Bytes(line, 0)), ""},
        {"zlib past the line", jl::Compression::kDeflate, Zlib(Bytes(line + 1, 0)), "decodes to more bytes"},
        {"empty zlib", jl::Compression::kDeflate, {}, "its zlib stream is cut short after 0"},
        {"zlib cut short", jl::Compression::kDeflate, Bytes(whole.begin(), whole.end() - 1),
         "its zlib stream is cut short"},
        {"bytes after the stream", jl::Compression::kDeflate, trailing, "1 bytes after the end of its zlib"},
        {"header", jl::Compression::kDeflate, {0x78, 0x9D, 0x03, 0x00}, "not zlib data: incorrect header check"},
        {"dictionary", jl::Compression::kDeflate, dictionary, "its zlib stream asks for a preset dictionary"},
    };
    RasterDataCheck check;  // one for all, as the checker uses it
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty fault means the data decodes within one line. Otherwise the case's text must
        // begin the fault, so the rest of the wording may vary.
        const std::string fault = check.Fault(c.data, c.mode);
        if (c.fault.empty()) {
            EXPECT_EQ(fault, "");
        } else {
            EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << fault;
        }
    }
}

}  // namespace
}  // namespace jobdump
