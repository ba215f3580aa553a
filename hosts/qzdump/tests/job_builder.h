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

struct SmallJobOptions {
    int target = 1;       // output target 1 or 2
    bool verify = false;  // a checksum command after every counted record
    Bytes preview = {};   // the preview's PNG; empty: a 5 x 3 header alone
};

struct BuiltJob {
    Bytes bytes;
    // Where each named record lies: "start", "option", "preview",
    // "graphics-start", "directory", "end", "checksum1", ...
    std::map<std::string, RecordSpan> records;
};

// A complete print job of one graphics block with two raster lines.
BuiltJob BuildSmallJob(const SmallJobOptions& options = {});

// Byte editing on a copy.
Bytes Erase(const Bytes& job, std::size_t offset, std::size_t count);
Bytes WithByte(const Bytes& job, std::size_t offset, std::uint8_t value);

}  // namespace jobdump::testing
