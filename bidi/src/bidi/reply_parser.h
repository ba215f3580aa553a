// The reply parser. It reads one std::streambuf: the BasicStreamBuf of an
// exchange, or a ByteView over bytes already in memory (a TCP frame), so both
// forms run the same code over the same reader. Private to the library: the
// public forms are ParseResponses and SplitFrame (command.h); the exchange
// runs it with an item handler of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <streambuf>
#include <vector>

#include "bidi/command.h"
#include "bidi/error.h"
#include "bidi/limits.h"
#include "joblang/joblang.h"

namespace QzBidi::detail {

// A read-only stream buffer over bytes in memory: they are the whole get
// area, so it never refills and its end is the end of the bytes. Nothing
// writes through the pointers setg takes (there is no put area, and the
// standard putback of a different byte fails here), so the const_cast is
// only the interface's.
class ByteView final : public std::streambuf {
public:
    explicit ByteView(std::span<const std::uint8_t> bytes) {
        char* first = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(first, first, first + bytes.size());
    }

    // Bytes read so far.
    std::size_t Consumed() const { return static_cast<std::size_t>(gptr() - eback()); }
};

// The parser's two reads, straight on the buffer (not through an istream, whose
// sentry would catch), so an exception of a refill passes through untouched.
// The next byte, or -1 at the end of the input.
inline int NextByte(std::streambuf& in) {
    const auto c = in.sbumpc();
    return c == std::streambuf::traits_type::eof() ? -1 : static_cast<std::uint8_t>(c);
}

// Up to n bytes; fewer only at the end of the input, after which the parser
// does not ask again.
inline std::size_t ReadBytes(std::streambuf& in, std::uint8_t* dst, std::size_t n) {
    const auto got = in.sgetn(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// A peer's length is never allocated ahead of its bytes: at most this much
// beyond what has arrived. Each step is zero-filled before the bytes are read
// into it, so a length that the bytes do not follow costs at most one step.
// Callers refuse a length beyond the protocol's largest before they come here.
inline constexpr std::size_t kGrowStep = std::size_t{1} << 12;

// Appends exactly `length` bytes of the input to `out`, growing the vector as
// they arrive. An early end throws 1006.
inline void ReadExactly(std::streambuf& in, std::vector<std::uint8_t>& out, std::size_t length) {
    std::size_t remaining = length;
    while (remaining != 0) {
        const std::size_t step = remaining < kGrowStep ? remaining : kGrowStep;
        const std::size_t old = out.size();
        out.resize(old + step);
        if (ReadBytes(in, out.data() + old, step) != step) throw Error::InvalidResponse();
        remaining -= step;
    }
}

inline int NextOrFail(std::streambuf& in) {
    const int b = NextByte(in);
    if (b < 0) throw Error::InvalidResponse();
    return b;
}

inline int SkipZeros(std::streambuf& in) {
    int b = NextOrFail(in);
    while (b == 0) b = NextOrFail(in);
    return b;
}

// Reads one response job. `onItem(const CommandPacket& job, Command&& item)`
// receives every item as soon as it has been read completely; `job` then
// holds the fields of the start command. An item that claims more than
// kMaxReplyItemLength bytes is 1006 before any of its data is read.
template <class OnItem>
CommandPacket ParseJob(std::streambuf& in, OnItem&& onItem) {
    using namespace joblang;
    constexpr std::array<std::uint8_t, 5> kStart = {kEsc, 0x7C, 0x31, 0x30, kStartCommandByte};
    constexpr std::array<std::uint8_t, 5> kEnd = {kEsc, 0x7C, 0x31, 0x30, kEndCommandByte};

    // 1. The start introducer; a byte that breaks a partial match may begin
    //    the next one (only its first byte, ESC, can).
    std::size_t matched = 0;
    while (matched < kStart.size()) {
        const int b = NextOrFail(in);
        if (b == kStart[matched]) {
            ++matched;
        } else {
            matched = b == kStart[0] ? 1 : 0;
        }
    }

    // 2. The rest of the start command; neither start code nor type is checked.
    std::array<std::uint8_t, kStartCommandSize> start{};
    if (ReadBytes(in, start.data() + kStart.size(), start.size() - kStart.size()) !=
        start.size() - kStart.size()) {
        throw Error::InvalidResponse();
    }
    CommandPacket job;
    job.startCode = start[kStartCodeOffset];
    job.jobType = start[kJobTypeOffset];
    job.transactionId = LoadBe32(start.data() + kStartStampOffset);

    // 3, 4. Items separated by zero runs, up to the end command.
    int b = SkipZeros(in);
    while (b == kSharp) {
        if (NextOrFail(in) != kSharp) throw Error::InvalidResponse();
        std::array<std::uint8_t, kSharpHeaderSize> header{};
        if (ReadBytes(in, header.data() + 2, kSharpHeaderSize - 2) != kSharpHeaderSize - 2) {
            throw Error::InvalidResponse();
        }
        Command item;
        item.code = LoadBe16(header.data() + kSharpCodeOffset);
        const std::uint32_t length = LoadBe32(header.data() + kSharpLengthOffset);
        if (length > kMaxReplyItemLength) throw Error::InvalidResponse();
        ReadExactly(in, item.data, length);
        onItem(static_cast<const CommandPacket&>(job), std::move(item));
        b = SkipZeros(in);
    }

    // The end command: its introducer must be whole; the rest is read as far
    // as it is present, missing bytes reading as zero.
    std::array<std::uint8_t, kEndCommandSize> end{};
    end[0] = static_cast<std::uint8_t>(b);
    if (ReadBytes(in, end.data() + 1, kEnd.size() - 1) != kEnd.size() - 1) {
        throw Error::InvalidResponse();
    }
    for (std::size_t i = 0; i < kEnd.size(); ++i) {
        if (end[i] != kEnd[i]) throw Error::InvalidResponse();
    }
    ReadBytes(in, end.data() + kEnd.size(), end.size() - kEnd.size());
    job.endCode = end[kEndCodeOffset];
    job.endId = LoadBe32(end.data() + kEndStampOffset);
    return job;
}

// The bytes a job of these items takes on the wire.
inline std::size_t JobWireSize(const std::vector<Command>& items) {
    std::size_t size = joblang::kStartCommandSize + joblang::kEndCommandSize;
    for (const Command& item : items) size += joblang::kSharpHeaderSize + item.data.size();
    return size;
}

// Reads one job and keeps its items. A job that would take more than `limit`
// bytes on the wire (JobWireSize) is 1006 as soon as its items pass it.
inline CommandPacket ParseJobCollecting(std::streambuf& in, std::size_t limit = kMaxReplyLength) {
    std::vector<Command> items;
    std::size_t size = joblang::kStartCommandSize + joblang::kEndCommandSize;
    CommandPacket job = ParseJob(in, [&](const CommandPacket&, Command&& item) {
        size += joblang::kSharpHeaderSize + item.data.size();
        if (size > limit) throw Error::InvalidResponse();
        items.push_back(std::move(item));
    });
    job.items = std::move(items);
    return job;
}

}  // namespace QzBidi::detail
