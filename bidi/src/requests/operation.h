// The pattern every request follows: take the transaction id, connect, build
// the items (range checks throw 1000 before anything is sent), exchange, and
// pick the first answer item with the operation's response code. The
// connector lives inside one call and is released on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <variant>
#include <vector>

#include "bidi/command.h"
#include "bidi/printer.h"
#include "bidi/request_bytes.h"
#include "bidi/requests.h"

namespace QzBidi::detail {

using Bytes = std::vector<std::uint8_t>;

// Request payloads shorter than this are zero-filled to it.
inline constexpr std::size_t kMinimumPayload = 8;

// Answer minimums of the setting operations.
inline constexpr std::size_t kShortSettingAnswer = 8;
inline constexpr std::size_t kSettingAnswer = 16;

// An item with the reply-expected flag, its payload zero-filled to 8 bytes.
Command RequestItem(RequestCode code, Bytes payload);
// The status item that goes first in most requests: 22 with 8 zero bytes.
Command StatusItem();

// What a request sends: its packet, or the request bytes it writes itself
// (a request whose items are too large to hold as items and again as bytes).
using Request = std::variant<CommandPacket, SerializedRequest>;
// Makes the request from the transaction id; runs once the connection is up.
using Build = std::function<Request(std::uint32_t transactionId)>;

// One request, its steps in order: take the transaction id, connect, build
// the request, exchange, and return the payload of the first answer item
// with `answer` (1006 when there is none).
Bytes Run(const Printer& printer, ResponseCode answer, const Build& build);

// The build of most operations: the status item, then the operation's item
// with the bytes `payload` makes (none when it is empty).
Build StatusAnd(RequestCode request, std::function<Bytes()> payload = nullptr);

// The result of a setting operation: the answer must have `minimum` bytes
// (else 1006); its status word.
std::uint32_t SettingStatus(std::span<const std::uint8_t> reply, std::size_t minimum);

// 1000 unless the condition holds.
void Require(bool condition);

// The byte of a signed 8-bit value (two's complement).
constexpr std::uint8_t ByteOf(std::int8_t v) { return static_cast<std::uint8_t>(v); }

}  // namespace QzBidi::detail
