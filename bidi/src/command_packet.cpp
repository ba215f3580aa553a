/*
 * Turns a CommandPacket into request bytes and reads reply bytes back into packets. A request is
 * built in one zero-filled buffer: optional headroom, lead-in zeros, a start command with start
 * code, job type and transaction id, one sharp-framed item per command, an end command, then tail
 * zeros padded to the alignment. RequestWriter needs the item byte total up front, then AddItem
 * once per item in order, then Finish once; SerializeRequest drives that order.
 */
#include <cstring>
#include <limits>
#include <stdexcept>

#include "bidi/command.h"
#include "bidi/error.h"
#include "bidi/reply_parser.h"
#include "bidi/request_bytes.h"
#include "joblang/joblang.h"
#include "platform/clock.h"

namespace QzBidi {

using namespace joblang;

CommandPacket CommandPacket::Request(std::uint32_t transactionId, std::vector<Command> items) {
    CommandPacket packet;
    packet.transactionId = transactionId;
    // endId starts equal to the transaction id, so the end command carries the same stamp as the
    // start command.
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

std::size_t detail::SharpCommandSize(std::size_t dataLength) {
    // A data length beyond 32 bits cannot fit the item's length field and is rejected before any
    // buffer is sized.
    if (dataLength > std::numeric_limits<std::uint32_t>::max()) throw Error::InvalidParameter();
    return kSharpHeaderSize + dataLength;
}

detail::RequestWriter::RequestWriter(const CommandPacket& frame, std::size_t itemBytes, std::size_t headroom)
    : endCode_(frame.endCode), endId_(frame.endId) {
    const std::size_t body = kLeadInZeros + kStartCommandSize + itemBytes + kEndCommandSize + kRequestTailZeros;
    // Pads up to the next multiple and adds a whole block when body already is one: with an
    // alignment of 16, a body of 40 gets 8 zeros and a body of 32 gets 16.
    const std::size_t total = body + (kRequestAlignment - body % kRequestAlignment);

    // Zero-filled at once; only the commands and the item data are written over it.
    out_.assign(headroom + total, 0);
    // The headroom bytes stay zero for the caller to fill, e.g. with a frame header written in
    // front later.
    std::uint8_t* p = out_.data() + headroom + kLeadInZeros;
    std::memcpy(p, kEscapeIntroducer.data(), kEscapeIntroducer.size());
    p[kEscapeIntroducer.size()] = kStartCommandByte;
    p[kStartCodeOffset] = frame.startCode;
    p[kJobTypeOffset] = frame.jobType;
    PutBe32(p + kStartStampOffset, frame.transactionId);
    next_ = p + kStartCommandSize;
    itemsEnd_ = next_ + itemBytes;
}

std::uint8_t* detail::RequestWriter::AddItem(std::uint16_t code, std::size_t length) {
    const std::size_t size = SharpCommandSize(length);
    // Measured against the bytes named at construction, so an item that would run past the items
    // region throws instead of writing into the end command's place.
    if (size > static_cast<std::size_t>(itemsEnd_ - next_)) {
        throw std::logic_error("RequestWriter: more item bytes than named");
    }
    std::uint8_t* p = next_;
    p[0] = kSharp;
    p[1] = kSharp;
    PutBe16(p + kSharpCodeOffset, code);
    PutBe32(p + kSharpLengthOffset, static_cast<std::uint32_t>(length));
    next_ += size;
    // Returns the start of the data area for the caller to fill; the zero fill means empty data
    // needs no copy.
    return p + kSharpHeaderSize;
}

std::vector<std::uint8_t> detail::RequestWriter::Finish() {
    // Every named item byte must be used, or the end command would not sit where the size was
    // computed.
    if (next_ != itemsEnd_) throw std::logic_error("RequestWriter: fewer item bytes than named");
    std::uint8_t* p = next_;
    std::memcpy(p, kEscapeIntroducer.data(), kEscapeIntroducer.size());
    p[kEscapeIntroducer.size()] = kEndCommandByte;
    p[kEndCodeOffset] = endCode_;
    PutBe32(p + kEndStampOffset, endId_);
    // The writer is spent: its pointers are cleared and its buffer is moved out.
    next_ = itemsEnd_ = nullptr;
    return std::move(out_);
}

std::vector<std::uint8_t> detail::SerializeRequest(const CommandPacket& packet, std::size_t headroom) {
    // Every length is checked before anything is allocated.
    std::size_t itemBytes = 0;
    for (const Command& item : packet.items) itemBytes += SharpCommandSize(item.data.size());
    RequestWriter writer(packet, itemBytes, headroom);
    for (const Command& item : packet.items) {
        std::uint8_t* data = writer.AddItem(item.code, item.data.size());
        if (!item.data.empty()) std::memcpy(data, item.data.data(), item.data.size());
    }
    return writer.Finish();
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
    detail::ByteView view(bytes);
    CommandPacket job = detail::ParseJobCollecting(view);
    // The caller's span moves past the bytes one job used; when parsing throws, the span is left
    // as it was.
    bytes = bytes.subspan(view.Consumed());
    return job;
}

CommandPacket ParseResponses(std::istream& in) {
    std::streambuf* buf = in.rdbuf();
    // A stream with no buffer is reported as an invalid response.
    if (buf == nullptr) throw Error::InvalidResponse();
    return detail::ParseJobCollecting(*buf);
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
