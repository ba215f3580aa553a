// Bytes added at the end of a byte vector.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace qzsim::detail {

// resize + memcpy rather than a range insert, which GCC 12 at -O2 misreads
// as an overflow when the vector is empty (-Wstringop-overflow).
inline void AppendBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    const std::size_t at = out.size();
    out.resize(at + bytes.size());
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

}  // namespace qzsim::detail
