// Printer answers are outside input: the reply parser, the TCP frame reader
// and the frame splitting run over any bytes, through both exchange forms, and
// must fail only with the library's own errors. The first byte chooses the
// exchange: bit 0 the transport (USB, TCP), bit 1 the form (answers
// collected, or items handed over one by one), bits 2-7 the size of the
// pieces the stream serves (1 to 64 bytes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "bidi/command.h"
#include "bidi/error.h"
#include "bidi/exchange.h"

namespace {

using namespace QzBidi;

// Serves the input in pieces of the chosen size.
class MemoryStream final : public communications::Stream {
public:
    MemoryStream(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : data_(data), size_(size), piece_(piece) {}
    bool Write(const void*, std::uint32_t) override { return true; }
    std::size_t Read(std::uint8_t* first, std::uint8_t* last, bool& received) override {
        const std::size_t n = std::min({static_cast<std::size_t>(last - first), size_ - at_, piece_});
        if (n != 0) std::memcpy(first, data_ + at_, n);
        at_ += n;
        received = true;
        return n;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

class MemoryConnector final : public communications::Connector {
public:
    MemoryConnector(const std::uint8_t* data, std::size_t size, std::size_t piece, int protocol)
        : data_(data), size_(size), piece_(piece), protocol_(protocol) {}
    std::string GetDeviceId() override { return {}; }
    std::unique_ptr<communications::Stream> OpenUsbStream() override { return Open(); }
    std::unique_ptr<communications::Stream> OpenNetworkStream(std::uint16_t) override { return Open(); }
    bool IsConnected() override { return true; }
    communications::ProtocolType GetProtocolType() override {
        return static_cast<communications::ProtocolType>(protocol_);
    }
    std::size_t GetReadBufferSize() override { return 64; }

private:
    std::unique_ptr<communications::Stream> Open() {
        return std::make_unique<MemoryStream>(data_, size_, piece_);
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t piece_;
    int protocol_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int protocol = data[0] & 1;
    const bool each = (data[0] & 2) != 0;
    const std::size_t piece = 1 + (data[0] >> 2);
    ++data;
    --size;

    (void)SplitFrame({data, size});
    std::span<const std::uint8_t> rest(data, size);
    try {
        while (!rest.empty()) (void)ParseResponses(rest);
    } catch (const Error&) {
    }

    // The request's id matches answers with id 0.
    const CommandPacket request = CommandPacket::Request(
        0, {Command{22, std::vector<std::uint8_t>(8, 0), true}, Command{128, std::vector<std::uint8_t>(8, 0), true}});
    MemoryConnector connector(data, size, piece, protocol);
    try {
        if (each) {
            ExchangeEach(connector, request, [](const Command&) {});
        } else {
            (void)Exchange(connector, request);
        }
    } catch (const Error&) {
    }
    return 0;
}
