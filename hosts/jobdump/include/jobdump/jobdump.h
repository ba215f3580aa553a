// jobdump: lists the records of a job file and checks a print job's framing,
// padding, blocks, stream directory, trailer and checksums.
//
// One pass over the input; only the record being listed is held in memory.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace jobdump {

struct DumpOptions {
    bool hex = false;    // each payload under its line, 32 bytes a line
    bool brief = false;  // hide LF, raster, compress and checksum records inside blocks
    bool check = false;  // run the checks C1-C8 after the listing
    // When set, receives the payload of the first preview command (a PNG);
    // `previewFound` tells whether there was one.
    std::vector<std::uint8_t>* preview = nullptr;
    bool* previewFound = nullptr;
};

// The result of a dump, which is also the program's exit status.
enum class DumpStatus : int {
    kOk = 0,            // listed, and checked when asked
    kCheckFailed = 1,   // at least one check failed
    kUnreadable = 2,    // the input could not be read
    kFramingError = 3,  // a byte that starts no record, or a record cut short
};

// Lists every item of `in` on `out`, one line each, ending with "eof size=N",
// or with "error OFFSET text" at a framing error. With `check`, the check
// lines follow, ending with "check ok", "check failed N" or "check skipped".
DumpStatus DumpJob(std::istream& in, std::ostream& out, const DumpOptions& options);

}  // namespace jobdump
