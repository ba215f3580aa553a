// Request bytes with room for a frame header in front, so the TCP exchange
// frames a request without a second copy of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bidi/command.h"

namespace QzBidi::detail {

// The request bytes of CommandPacket::Serialize after `headroom` zero bytes.
std::vector<std::uint8_t> SerializeRequest(const CommandPacket& packet, std::size_t headroom);

// Writes the 8-byte frame header for `length` bytes (Error 1000 when the
// length does not fit).
void PutFrameHeader(std::uint8_t* header, std::size_t length);

}  // namespace QzBidi::detail
