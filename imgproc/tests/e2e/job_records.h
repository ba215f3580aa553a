// A print job taken apart for the end-to-end checks: its sharp records in
// file order, the dot entries of its dot count record, its raster records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rasterprep::e2e {

using Bytes = std::vector<std::uint8_t>;

struct Record {
    std::uint16_t code = 0;
    Bytes payload;
};

// The sharp records of `job`; the start and end commands and zero runs
// between records are passed over. Nothing when a record is cut short or a
// byte starts no command.
std::optional<std::vector<Record>> SplitJob(const Bytes& job);

// One entry of the dot count record.
struct DotEntry {
    std::uint32_t channel = 0;
    std::uint32_t large = 0;
    std::uint32_t medium = 0;
    std::uint32_t small = 0;
};

// The eight entries of the job's dot count record: 0-3 white, 4-7 colour.
// Nothing when the job has no such record.
std::optional<std::array<DotEntry, 8>> DotCounts(const std::vector<Record>& records);

// Every raster record, in order (LF records and compress commands left out).
std::vector<Record> RasterRecords(const std::vector<Record>& records);

// The payload of the first record of `code`; empty when there is none.
Bytes PayloadOf(const std::vector<Record>& records, std::uint16_t code);

Bytes ReadBytes(const std::string& path);

}  // namespace rasterprep::e2e
