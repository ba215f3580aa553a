// The pattern every request follows: take the transaction id, connect, build
// the items (range checks throw 1000 before anything is sent), exchange, and
// pick the first answer item with the operation's response code. The
// connector lives inside one call and is released on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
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

// Runs one request and returns the payload of the first answer item with
// `answer` (1006 when there is none). `build` makes the request from the
// transaction id; it runs after the connection is made.
Bytes RunPacket(const Printer& printer, ResponseCode answer,
                const std::function<CommandPacket(std::uint32_t transactionId)>& build);

// The same with `build` writing the request bytes itself, for a request
// whose items are too large to hold as items and again as bytes.
Bytes RunSerialized(const Printer& printer, ResponseCode answer,
                    const std::function<SerializedRequest(std::uint32_t transactionId)>& build);

// The same with `build` making the request's items.
Bytes RunRequest(const Printer& printer, ResponseCode answer,
                 const std::function<std::vector<Command>()>& build);

// The status item followed by the operation's item.
Bytes RunWithStatus(const Printer& printer, RequestCode request, ResponseCode answer,
                    const std::function<Bytes()>& payload);

// A setting operation: the answer must have `minimum` bytes (else 1006); its
// status word is the result.
std::uint32_t RunSetting(const Printer& printer, RequestCode request, ResponseCode answer,
                         std::size_t minimum, const std::function<Bytes()>& payload);

// 1000 unless the condition holds.
void Require(bool condition);

// The byte of a signed 8-bit value (two's complement).
constexpr std::uint8_t ByteOf(std::int8_t v) { return static_cast<std::uint8_t>(v); }

}  // namespace QzBidi::detail
