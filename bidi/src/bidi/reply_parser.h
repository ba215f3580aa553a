// The reply parser over either byte source. Private to the library: the
// public forms are ParseResponses and SplitFrame (command.h); the exchange
// runs it with an item handler of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bidi/command.h"
#include "bidi/error.h"
#include "joblang/joblang.h"

namespace QzBidi::detail {

// A peer's length is never allocated ahead of its bytes: at most this much
// beyond what has arrived. Each step is zero-filled before the bytes are read
// into it, so a length that the bytes do not follow costs at most one step.
inline constexpr std::size_t kGrowStep = std::size_t{1} << 12;

// Appends exactly `length` bytes of the source to `out`, growing the vector as
// they arrive. An early end throws 1006.
template <class Source>
void ReadExactly(Source& src, std::vector<std::uint8_t>& out, std::size_t length) {
    std::size_t remaining = length;
    while (remaining != 0) {
        const std::size_t step = remaining < kGrowStep ? remaining : kGrowStep;
        const std::size_t old = out.size();
        out.resize(old + step);
        if (src.Read(out.data() + old, step) != step) throw Error::InvalidResponse();
        remaining -= step;
    }
}

template <class Source>
int NextOrFail(Source& src) {
    const int b = src.Next();
    if (b < 0) throw Error::InvalidResponse();
    return b;
}

template <class Source>
int SkipZeros(Source& src) {
    int b = NextOrFail(src);
    while (b == 0) b = NextOrFail(src);
    return b;
}

// Reads one response job. `onItem(const CommandPacket& job, Command&& item)`
// receives every item as soon as it has been read completely; `job` then
// holds the fields of the start command.
template <class Source, class OnItem>
CommandPacket ParseJob(Source& src, OnItem&& onItem) {
    using namespace joblang;
    constexpr std::array<std::uint8_t, 5> kStart = {kEsc, 0x7C, 0x31, 0x30, kStartCommandByte};
    constexpr std::array<std::uint8_t, 5> kEnd = {kEsc, 0x7C, 0x31, 0x30, kEndCommandByte};

    // 1. The start introducer; a byte that breaks a partial match may begin
    //    the next one (only its first byte, ESC, can).
    std::size_t matched = 0;
    while (matched < kStart.size()) {
        const int b = NextOrFail(src);
        if (b == kStart[matched]) {
            ++matched;
        } else {
            matched = b == kStart[0] ? 1 : 0;
        }
    }

    // 2. The rest of the start command; neither start code nor type is checked.
    std::array<std::uint8_t, kStartCommandSize> start{};
    if (src.Read(start.data() + kStart.size(), start.size() - kStart.size()) !=
        start.size() - kStart.size()) {
        throw Error::InvalidResponse();
    }
    CommandPacket job;
    job.startCode = start[kStartCodeOffset];
    job.jobType = start[kJobTypeOffset];
    job.transactionId = LoadBe32(start.data() + kStartStampOffset);

    // 3, 4. Items separated by zero runs, up to the end command.
    int b = SkipZeros(src);
    while (b == kSharp) {
        if (NextOrFail(src) != kSharp) throw Error::InvalidResponse();
        std::array<std::uint8_t, kSharpHeaderSize> header{};
        if (src.Read(header.data() + 2, kSharpHeaderSize - 2) != kSharpHeaderSize - 2) {
            throw Error::InvalidResponse();
        }
        Command item;
        item.code = LoadBe16(header.data() + kSharpCodeOffset);
        ReadExactly(src, item.data, LoadBe32(header.data() + kSharpLengthOffset));
        onItem(static_cast<const CommandPacket&>(job), std::move(item));
        b = SkipZeros(src);
    }

    // The end command: its introducer must be whole; the rest is read as far
    // as it is present, missing bytes reading as zero.
    std::array<std::uint8_t, kEndCommandSize> end{};
    end[0] = static_cast<std::uint8_t>(b);
    if (src.Read(end.data() + 1, kEnd.size() - 1) != kEnd.size() - 1) {
        throw Error::InvalidResponse();
    }
    for (std::size_t i = 0; i < kEnd.size(); ++i) {
        if (end[i] != kEnd[i]) throw Error::InvalidResponse();
    }
    src.Read(end.data() + kEnd.size(), end.size() - kEnd.size());
    job.endCode = end[kEndCodeOffset];
    job.endId = LoadBe32(end.data() + kEndStampOffset);
    return job;
}

// Reads one job and keeps its items.
template <class Source>
CommandPacket ParseJobCollecting(Source& src) {
    std::vector<Command> items;
    CommandPacket job = ParseJob(src, [&](const CommandPacket&, Command&& item) {
        items.push_back(std::move(item));
    });
    job.items = std::move(items);
    return job;
}

}  // namespace QzBidi::detail
