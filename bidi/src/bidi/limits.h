// The bounds of every exchange with a printer: how long an answer may make no
// progress, how large a reply may claim to be, and how much a log download
// may take. The sizes are the protocol's; the times and the log's caps are
// settings of the process, so tests can make them short.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace QzBidi {

// The longest item data a reply carries, with room to spare: a log chunk is
// its 16-byte header and a slice of the log (4 KiB in the simulator's), the
// firmware versions table 4 bytes and 16 per component (292 bytes for the 18
// known ones), a parameter block 28 bytes and its data (at most a few
// hundred), every other answer at most 46 bytes. A longer claim is refused
// as 1006 before anything is sized from it.
inline constexpr std::size_t kMaxReplyItemLength = std::size_t{1} << 20;

// The most bytes of answer one request-and-reply exchange takes in: a TCP
// frame may claim no more, and the response jobs an exchange keeps (counted
// at their size on the wire) may not add up to more. Four of the largest
// items, with their jobs and padding.
inline constexpr std::size_t kMaxReplyLength = std::size_t{4} << 20;

struct ExchangeLimits {
    // An exchange whose answer brings no complete item of its own
    // transaction for this long ends with 1005 (1012 for a request that can
    // change the printer once the printer may have it); so does a send that
    // moves no byte for this long (1005). A single TCP receive never waits
    // longer either.
    std::chrono::milliseconds progressTimeout{30000};
    // A log download that passes either (counting every chunk that arrives,
    // repeats included) fails with 1006. Far above any log a printer keeps
    // (256 KiB in 64 chunks in the simulator's; the log page's progress bar
    // counts up to 42001 chunks).
    std::uint64_t maxLogBytes = std::uint64_t{32} << 20;
    std::uint32_t maxLogChunks = 65536;
};

// The limits in force for the process; replacing them returns the previous.
ExchangeLimits CurrentExchangeLimits();
ExchangeLimits ReplaceExchangeLimits(const ExchangeLimits& limits);

}  // namespace QzBidi
