// A tiny builder of job files for the dumper's tests: records laid out with
// their padding, checksums in verify mode, and the page-end figures
// (directory entries, trailer, closing padding) worked out as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace jobdump::testing {

using Bytes = std::vector<std::uint8_t>;

struct RecordSpan {
    std::size_t offset = 0;
    std::size_t size = 0;  // with its padding
};

// The LF and raster records of the block, lines 7 and 8.
enum class BlockLines {
    kColourAndWhite,  // a colour record on line 7, a white one on line 8
    // The alternative flag, which writes no white or special plane: line
    // 7's planes all dropped, line 8's colour kept (an alternative code).
    kAltFirstDropped,
    kAltAllDropped,  // the alternative flag, every plane of both lines dropped
    // Normal codes, line 7 fed but without a record (never written): the
    // graphics end still names line 7.
    kFirstLineBare,
};

struct SmallJobOptions {
    int target = 1;       // output target 1 or 2
    bool verify = false;  // a checksum command after every counted record, numbered per stream
    Bytes preview = {};   // the preview's PNG; empty: a 5 x 3 header alone
    BlockLines lines = BlockLines::kColourAndWhite;
    // A print mode of no block: the start command says 0 blocks and 0
    // layers, and the job ends after its header (no preview, block, page
    // end, end command or padding).
    bool headerAlone = false;
    // The block's compress mode: 0 raw, 1 PackBits, 2 deflate (zlib).
    int compression = 1;
};

struct BuiltJob {
    Bytes bytes;
    // Where each named record lies: "start", "option", "preview",
    // "graphics-start", "directory", "end", "checksum1", ...
    std::map<std::string, RecordSpan> records;
};

// A complete print job of one graphics block with two raster lines, or of
// its header alone.
BuiltJob BuildSmallJob(const SmallJobOptions& options = {});

// Byte editing on a copy.
Bytes Erase(const Bytes& job, std::size_t offset, std::size_t count);
Bytes WithByte(const Bytes& job, std::size_t offset, std::uint8_t value);

}  // namespace jobdump::testing
