// jobdump: lists the records of a job file and checks a print job's framing,
// padding, blocks, stream directory, trailer, checksums, header commands,
// record lengths, unused bytes, raster data and output target.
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
    bool check = false;  // run the checks C1-C13 after the listing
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
// An input that begins with "##" and two zero bytes is a transfer file: its
// header and records are listed and checked instead (transfer_dump.h), and
// a record the image library's reader refuses is the framing error.
DumpStatus DumpJob(std::istream& in, std::ostream& out, const DumpOptions& options);

// The stable listing, for comparing jobs made at different times or places:
// one line per record with its index, command, size and either the whole
// record in hex (32 bytes or less) or its SHA-256, no file offsets. Runs of
// zeros before the end command are listed by length. The preview is listed
// as its decoded size and the SHA-256 of its pixels, a checksum right after
// it as its number and whether its sum is right; the end command shows its
// bytes before the trailer size and whether that size is right, and the
// closing zeros are "padding ok" or "padding wrong". The check lines of
// DumpJob follow. Returns as DumpJob does.
DumpStatus ListJobStable(std::istream& in, std::ostream& out);

}  // namespace jobdump
