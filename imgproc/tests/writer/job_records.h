// Splits a job into its items for tests: zero runs, the escape commands and
// sharp commands with the zeros that pad them to 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rasterprep::testing {

struct JobItem {
    enum class Kind { kZeros, kStart, kEnd, kSharp };
    Kind kind = Kind::kZeros;
    std::size_t offset = 0;
    std::size_t size = 0;     // whole item, padding excluded
    std::size_t padding = 0;  // zeros after a sharp command up to a multiple of 4 of the offset
    std::uint16_t code = 0;   // sharp commands
    std::vector<std::uint8_t> payload;
    std::vector<std::uint8_t> bytes;  // the whole item, padding excluded
};

// Throws std::runtime_error on bytes that are not a job.
std::vector<JobItem> SplitJob(std::span<const std::uint8_t> job);

// The codes of the sharp commands, in order.
std::vector<std::uint16_t> SharpCodes(const std::vector<JobItem>& items);

std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint16_t Be16(std::span<const std::uint8_t> bytes, std::size_t at);

// Bytes from a string of hex pairs ("1B 7C 31").
std::vector<std::uint8_t> Hex(const std::string& text);

// The bytes of a record or array, as a vector.
template <class C>
std::vector<std::uint8_t> V(const C& c) {
    return {c.begin(), c.end()};
}

}  // namespace rasterprep::testing
