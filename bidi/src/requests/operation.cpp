/*
 * Shared plumbing for every request. ChangesPrinter sorts request codes into reading and changing
 * ones, and StatusWordOf reads the leading big-endian status word. The detail helpers build padded
 * items and run one connection per call: Run takes a new transaction id, connects, lets the Build
 * make either a packet or serialized bytes, exchanges, and moves out the payload of the first
 * matching answer item. The connector is held by unique_ptr, so it is released on return and on
 * every throw.
 */
#include "operation.h"

#include "bidi/error.h"
#include "bidi/exchange.h"
#include "joblang/joblang.h"

namespace QzBidi {

// The listed reading codes give false; any other code, including one not named here, counts as
// changing the printer.
bool ChangesPrinter(std::uint16_t code) {
    switch (static_cast<RequestCode>(code)) {
        case RequestCode::Status:
        case RequestCode::FirmwareVersions:
        case RequestCode::GetParameterBlock:
        case RequestCode::FetchLog:
        case RequestCode::GetHostName:
        case RequestCode::GetIpAddressMethod:
        case RequestCode::PrinterInformation:
        case RequestCode::GetCirculationSchedule:
        case RequestCode::GetHumidificationSchedule:
        case RequestCode::GetHumidificationStop:
            return false;
        default:
            return true;
    }
}

std::uint32_t StatusWordOf(std::span<const std::uint8_t> payload) {
    // An answer shorter than 4 bytes yields 0, the same value as success, so callers that must
    // tell the two apart check the length first, as SettingStatus does.
    return payload.size() < 4 ? 0 : joblang::LoadBe32(payload.data());
}

namespace detail {

Command RequestItem(RequestCode code, Bytes payload) {
    // Only short payloads are padded; a 4-byte payload becomes 8 bytes with four trailing zeros,
    // and longer payloads are left as they are.
    if (payload.size() < kMinimumPayload) payload.resize(kMinimumPayload, 0);
    return Command{static_cast<std::uint16_t>(code), std::move(payload), true};
}

Command StatusItem() { return RequestItem(RequestCode::Status, Bytes(kMinimumPayload, 0)); }

namespace {

// The payload of the first item with the wanted code, in the order the
// answers came; none is 1006.
Bytes FirstItem(std::vector<CommandPacket>& replies, ResponseCode answer) {
    const auto code = static_cast<std::uint16_t>(answer);
    // Packets are searched in the order they arrived and items in order within each; the first
    // match wins and its data is moved out, so the replies cannot be reused. If no item matches,
    // InvalidResponse is thrown.
    for (CommandPacket& reply : replies) {
        for (Command& item : reply.items) {
            if (item.code == code) return std::move(item.data);
        }
    }
    throw Error::InvalidResponse();
}

}  // namespace

Bytes Run(const Printer& printer, ResponseCode answer, const Build& build) {
    const std::uint32_t id = NewTransactionId();
    const std::unique_ptr<communications::Connector> connector = printer.Connect();
    // The build runs after connecting, so range checks inside it throw before anything is
    // exchanged.
    Request request = build(id);
    std::vector<CommandPacket> replies =
        std::holds_alternative<CommandPacket>(request)
            ? Exchange(*connector, std::get<CommandPacket>(request))
            : ExchangeSerialized(*connector, std::move(std::get<SerializedRequest>(request)));
    return FirstItem(replies, answer);
}

Build StatusAnd(RequestCode request, std::function<Bytes()> payload) {
    return [request, payload = std::move(payload)](std::uint32_t id) -> Request {
        std::vector<Command> items;
        items.push_back(StatusItem());
        // A null payload function gives empty bytes, which RequestItem turns into 8 zero bytes.
        items.push_back(RequestItem(request, payload ? payload() : Bytes()));
        return CommandPacket::Request(id, std::move(items));
    };
}

std::uint32_t SettingStatus(std::span<const std::uint8_t> reply, std::size_t minimum) {
    // Length is checked first, so StatusWordOf's 0 for short input can never pass as a success.
    if (reply.size() < minimum) throw Error::InvalidResponse();
    return StatusWordOf(reply);
}

void Require(bool condition) {
    if (!condition) throw Error::InvalidParameter();
}

}  // namespace detail
}  // namespace QzBidi
