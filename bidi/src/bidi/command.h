// Request and response jobs of job type 'C': the in-memory packet, its exact
// request bytes, the TCP frame, the transaction id and the reply parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <vector>

namespace QzBidi {

// One item of a job, written as one sharp command. replyExpected matters in
// requests only: the exchange waits for as many answer items as the request
// has items with the flag set. It is never written.
struct Command {
    std::uint16_t code = 0;
    std::vector<std::uint8_t> data;
    bool replyExpected = false;
};

// One job of job type 'C', request or response. Of a response the exchange
// uses only the transaction id and the items; the other fields are kept as
// read and checked by nobody.
struct CommandPacket {
    std::uint8_t startCode = 0x0C;
    std::uint8_t jobType = 0x43;  // 'C'
    std::uint32_t transactionId = 0;
    std::vector<Command> items;
    std::uint8_t endCode = 0;
    std::uint32_t endId = 0;

    // A request with the library's fixed start code, job type and end code,
    // and the end id equal to the transaction id.
    static CommandPacket Request(std::uint32_t transactionId, std::vector<Command> items = {});

    // The request bytes: lead-in zeros, start command, the items back to back,
    // end command, tail zeros, and padding to a multiple of 10240 bytes (a
    // whole 10240 when the length already is one). Throws Error 1000 when an
    // item is too long for its 32-bit length field.
    std::vector<std::uint8_t> Serialize() const;

    // How many items have the reply-expected flag.
    std::size_t ExpectedReplies() const;
};

// The frame header ('@' '@', two zero bytes, the big-endian length) followed
// by the given bytes. Throws Error 1000 when they are too long for the frame.
std::vector<std::uint8_t> AddNetworkFrameHeader(const std::vector<std::uint8_t>& bytes);

// The transaction id of a steady-clock reading in nanoseconds: the count of
// 10 ms units, modulo 0xFFFFFFFF.
constexpr std::uint32_t MakeTransactionId(std::uint64_t steadyNs) {
    return static_cast<std::uint32_t>((steadyNs / 10'000'000u) % 0xFFFFFFFFu);
}

// The transaction id of now, on the process's (replaceable) clock.
std::uint32_t NewTransactionId();

// The reply parser: reads one response job from the front of `bytes` and
// leaves `bytes` at the first byte after it. Anything before the start
// introducer is skipped; a malformed or cut job throws Error 1006.
CommandPacket ParseResponses(std::span<const std::uint8_t>& bytes);

// The same over a stream, reading through its buffer; what the buffer's
// source throws passes through unchanged.
CommandPacket ParseResponses(std::istream& in);

// The jobs of one TCP frame: parsed one after the other from its start until
// the frame is used up or a parse fails (the zero padding after the last job
// ends it this way); the jobs before the failure are kept.
std::vector<CommandPacket> SplitFrame(std::span<const std::uint8_t> frame);

}  // namespace QzBidi
