#include "encoder/blank_trim.h"

#include <cstring>

namespace rasterprep {

namespace {

using Word = std::uint32_t;
constexpr std::size_t kWord = sizeof(Word);

bool ZeroWordAt(const std::uint8_t* p) {
    Word w;
    std::memcpy(&w, p, kWord);
    return w == 0;
}

// Zero bytes at the start: whole words first, then bytes inside the first
// word that holds ink.
std::size_t LeadingZeros(std::span<const std::uint8_t> line) {
    const std::uint8_t* p = line.data();
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i + kWord <= n && ZeroWordAt(p + i)) i += kWord;
    while (i < n && p[i] == 0) ++i;
    return i;
}

// Zero bytes at the end of a line known to hold ink.
std::size_t TrailingZeros(std::span<const std::uint8_t> line) {
    const std::uint8_t* p = line.data();
    std::size_t end = line.size();
    while (end >= kWord && ZeroWordAt(p + end - kWord)) end -= kWord;
    while (end > 0 && p[end - 1] == 0) --end;
    return line.size() - end;
}

std::int32_t Even(std::size_t count, bool twoBit) {
    const auto c = static_cast<std::int32_t>(count);
    return (twoBit && (c & 1) != 0) ? c - 1 : c;
}

}  // namespace

BlankTrim TrimBlank(std::span<const std::uint8_t> line, bool twoBit) {
    const std::size_t leading = LeadingZeros(line);
    if (leading == line.size()) return {static_cast<std::int32_t>(leading), 0};
    return {Even(leading, twoBit), Even(TrailingZeros(line), twoBit)};
}

}  // namespace rasterprep
