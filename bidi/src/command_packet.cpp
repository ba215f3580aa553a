#include <cstring>
#include <limits>

#include "bidi/command.h"
#include "bidi/error.h"
#include "joblang/joblang.h"
#include "platform/clock.h"
#include "byte_source.h"
#include "reply_parser.h"
#include "request_bytes.h"

namespace QzBidi {

using namespace joblang;

CommandPacket CommandPacket::Request(std::uint32_t transactionId, std::vector<Command> items) {
    CommandPacket packet;
    packet.transactionId = transactionId;
    packet.endId = transactionId;
    packet.items = std::move(items);
    return packet;
}

std::size_t CommandPacket::ExpectedReplies() const {
    std::size_t count = 0;
    for (const Command& item : items) count += item.replyExpected ? 1 : 0;
    return count;
}

std::vector<std::uint8_t> CommandPacket::Serialize() const { return detail::SerializeRequest(*this, 0); }

std::vector<std::uint8_t> detail::SerializeRequest(const CommandPacket& packet, std::size_t headroom) {
    std::size_t itemBytes = 0;
    for (const Command& item : packet.items) {
        if (item.data.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw Error::InvalidParameter();
        }
        itemBytes += kSharpHeaderSize + item.data.size();
    }
    const std::size_t body = kLeadInZeros + kStartCommandSize + itemBytes + kEndCommandSize +
                             kRequestTailZeros;
    const std::size_t total = body + (kRequestAlignment - body % kRequestAlignment);

    // Zero-filled at once; only the commands are written over it.
    std::vector<std::uint8_t> out(headroom + total, 0);
    std::uint8_t* p = out.data() + headroom + kLeadInZeros;
    std::memcpy(p, kEscapeIntroducer.data(), kEscapeIntroducer.size());
    p[kEscapeIntroducer.size()] = kStartCommandByte;
    p[kStartCodeOffset] = packet.startCode;
    p[kJobTypeOffset] = packet.jobType;
    PutBe32(p + kStartStampOffset, packet.transactionId);
    p += kStartCommandSize;

    for (const Command& item : packet.items) {
        p[0] = kSharp;
        p[1] = kSharp;
        PutBe16(p + kSharpCodeOffset, item.code);
        PutBe32(p + kSharpLengthOffset, static_cast<std::uint32_t>(item.data.size()));
        p += kSharpHeaderSize;
        if (!item.data.empty()) std::memcpy(p, item.data.data(), item.data.size());
        p += item.data.size();
    }

    std::memcpy(p, kEscapeIntroducer.data(), kEscapeIntroducer.size());
    p[kEscapeIntroducer.size()] = kEndCommandByte;
    p[kEndCodeOffset] = packet.endCode;
    PutBe32(p + kEndStampOffset, packet.endId);
    return out;
}

void detail::PutFrameHeader(std::uint8_t* header, std::size_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max()) throw Error::InvalidParameter();
    header[0] = kFrameMark;
    header[1] = kFrameMark;
    header[kFrameReservedOffset] = 0;
    header[kFrameReservedOffset + 1] = 0;
    PutBe32(header + kFrameLengthOffset, static_cast<std::uint32_t>(length));
}

std::vector<std::uint8_t> AddNetworkFrameHeader(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out(kFrameHeaderSize + bytes.size());
    detail::PutFrameHeader(out.data(), bytes.size());
    if (!bytes.empty()) std::memcpy(out.data() + kFrameHeaderSize, bytes.data(), bytes.size());
    return out;
}

std::uint32_t NewTransactionId() {
    return MakeTransactionId(qz::CurrentClock().tick_count() * 1'000'000u);
}

CommandPacket ParseResponses(std::span<const std::uint8_t>& bytes) {
    detail::RangeSource src(bytes.data(), bytes.data() + bytes.size());
    CommandPacket job = detail::ParseJobCollecting(src);
    bytes = bytes.subspan(static_cast<std::size_t>(src.Position() - bytes.data()));
    return job;
}

CommandPacket ParseResponses(std::istream& in) {
    std::streambuf* buf = in.rdbuf();
    if (buf == nullptr) throw Error::InvalidResponse();
    detail::StreamSource src(*buf);
    return detail::ParseJobCollecting(src);
}

std::vector<CommandPacket> SplitFrame(std::span<const std::uint8_t> frame) {
    std::vector<CommandPacket> jobs;
    while (!frame.empty()) {
        try {
            jobs.push_back(ParseResponses(frame));
        } catch (const Error&) {
            break;
        }
    }
    return jobs;
}

}  // namespace QzBidi
