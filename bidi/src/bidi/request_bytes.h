// Request bytes with room for a frame header in front, so the TCP exchange
// frames a request without a second copy of it; the writer that lays a
// request out in place, so large item data goes straight from its owner into
// the request; and the exchange of a request already in that form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bidi/command.h"
#include "bidi/printer.h"

namespace QzBidi::detail {

// The bytes of one sharp command with `dataLength` data bytes (Error 1000
// when the length does not fit its 32-bit field).
std::size_t SharpCommandSize(std::size_t dataLength);

// Lays out one request in a buffer of its final size, zero-filled:
// `headroom` bytes, lead-in, start command, the items, end command, tail
// zeros and padding. The caller names the items' total size up front (the sum
// of SharpCommandSize of each), then adds the items in order and writes each
// item's data where AddItem points; writing more or less than named is a
// logic error.
class RequestWriter {
public:
    // The start and end commands come from `frame`'s fields; its items are
    // not looked at.
    RequestWriter(const CommandPacket& frame, std::size_t itemBytes, std::size_t headroom);

    // Writes the sharp command header of an item of `length` data bytes and
    // returns where its data goes (zeros until written).
    std::uint8_t* AddItem(std::uint16_t code, std::size_t length);

    // Writes the end command and hands the buffer over.
    std::vector<std::uint8_t> Finish();

private:
    std::vector<std::uint8_t> out_;
    std::uint8_t* next_ = nullptr;  // the next item's header
    std::uint8_t* itemsEnd_ = nullptr;
    std::uint8_t endCode_ = 0;
    std::uint32_t endId_ = 0;
};

// The request bytes of CommandPacket::Serialize after `headroom` zero bytes.
std::vector<std::uint8_t> SerializeRequest(const CommandPacket& packet, std::size_t headroom);

// Writes the 8-byte frame header for `length` bytes (Error 1000 when the
// length does not fit).
void PutFrameHeader(std::uint8_t* header, std::size_t length);

// A request in its wire form: joblang::kFrameHeaderSize bytes of headroom,
// where the TCP exchange puts the frame header, then the request bytes; and
// what the exchange needs to know of the packet besides.
struct SerializedRequest {
    std::vector<std::uint8_t> framed;
    std::uint32_t transactionId = 0;
    std::size_t expectedReplies = 0;
    // Whether an item can change the printer (ChangesPrinter).
    bool changesPrinter = true;
};

// Exchange of a serialized request: the same conversation, the same
// failures. The bytes are released as soon as they are written, before the
// answers are read.
std::vector<CommandPacket> ExchangeSerialized(communications::Connector& connector, SerializedRequest request);

}  // namespace QzBidi::detail
