#include "operation.h"

#include "bidi/error.h"
#include "bidi/exchange.h"
#include "joblang/joblang.h"

namespace QzBidi {

std::uint32_t StatusWordOf(std::span<const std::uint8_t> payload) {
    return payload.size() < 4 ? 0 : joblang::LoadBe32(payload.data());
}

namespace detail {

Command RequestItem(RequestCode code, Bytes payload) {
    if (payload.size() < kMinimumPayload) payload.resize(kMinimumPayload, 0);
    return Command{static_cast<std::uint16_t>(code), std::move(payload), true};
}

Command StatusItem() { return RequestItem(RequestCode::Status, Bytes(kMinimumPayload, 0)); }

namespace {

// The payload of the first item with the wanted code, in the order the
// answers came; none is 1006.
Bytes FirstItem(std::vector<CommandPacket>& replies, ResponseCode answer) {
    const auto code = static_cast<std::uint16_t>(answer);
    for (CommandPacket& reply : replies) {
        for (Command& item : reply.items) {
            if (item.code == code) return std::move(item.data);
        }
    }
    throw Error::InvalidResponse();
}

}  // namespace

Bytes RunPacket(const Printer& printer, ResponseCode answer,
                const std::function<CommandPacket(std::uint32_t transactionId)>& build) {
    const std::uint32_t id = NewTransactionId();
    const std::unique_ptr<communications::Connector> connector = printer.Connect();
    const CommandPacket request = build(id);
    std::vector<CommandPacket> replies = Exchange(*connector, request);
    return FirstItem(replies, answer);
}

Bytes RunSerialized(const Printer& printer, ResponseCode answer,
                    const std::function<SerializedRequest(std::uint32_t transactionId)>& build) {
    const std::uint32_t id = NewTransactionId();
    const std::unique_ptr<communications::Connector> connector = printer.Connect();
    std::vector<CommandPacket> replies = ExchangeSerialized(*connector, build(id));
    return FirstItem(replies, answer);
}

Bytes RunRequest(const Printer& printer, ResponseCode answer,
                 const std::function<std::vector<Command>()>& build) {
    return RunPacket(printer, answer, [&](std::uint32_t id) { return CommandPacket::Request(id, build()); });
}

Bytes RunWithStatus(const Printer& printer, RequestCode request, ResponseCode answer,
                    const std::function<Bytes()>& payload) {
    return RunRequest(printer, answer, [&] {
        std::vector<Command> items;
        items.push_back(StatusItem());
        items.push_back(RequestItem(request, payload()));
        return items;
    });
}

std::uint32_t RunSetting(const Printer& printer, RequestCode request, ResponseCode answer,
                         std::size_t minimum, const std::function<Bytes()>& payload) {
    const Bytes reply = RunWithStatus(printer, request, answer, payload);
    if (reply.size() < minimum) throw Error::InvalidResponse();
    return StatusWordOf(reply);
}

void Require(bool condition) {
    if (!condition) throw Error::InvalidParameter();
}

}  // namespace detail
}  // namespace QzBidi
