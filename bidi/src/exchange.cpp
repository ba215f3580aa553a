#include "bidi/exchange.h"

#include <array>
#include <memory>
#include <span>
#include <stdexcept>
#include <streambuf>

#include "bidi/error.h"
#include "bidi/reply_parser.h"
#include "bidi/request_bytes.h"
#include "bidi/streambuf.h"
#include "joblang/joblang.h"

namespace QzBidi {
namespace {

using communications::Connector;
using communications::ProtocolType;
using communications::Stream;

// Skips to the next "@@", skips the two bytes after it and returns the
// frame length. The input ending anywhere in this throws 1006.
std::uint32_t ReadFrameHeader(std::streambuf& in) {
    bool previousWasMark = false;
    for (;;) {
        const int b = detail::NextOrFail(in);
        if (b == joblang::kFrameMark && previousWasMark) break;
        previousWasMark = b == joblang::kFrameMark;
    }
    std::array<std::uint8_t, joblang::kFrameHeaderSize - 2> rest{};
    if (detail::ReadBytes(in, rest.data(), rest.size()) != rest.size()) throw Error::InvalidResponse();
    return joblang::LoadBe32(rest.data() + (joblang::kFrameLengthOffset - 2));
}

// The TCP receive buffer of one exchange. Each thread keeps one spare between
// exchanges, so that a run of requests does not allocate and free 1 MiB each
// time (a block that size is a fresh mapping of the allocator's on every
// request otherwise); an exchange begun while the spare is out, from an item
// handler, makes its own. Only bytes a Read has written are ever handed out,
// so the block is not cleared.
class ReceiveBuffer {
public:
    ReceiveBuffer() : block_(std::move(spare_)) {
        if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kNetworkReadSize);
    }
    ~ReceiveBuffer() {
        if (!spare_) spare_ = std::move(block_);
    }
    ReceiveBuffer(const ReceiveBuffer&) = delete;
    ReceiveBuffer& operator=(const ReceiveBuffer&) = delete;

    std::span<char> span() const { return {block_.get(), kNetworkReadSize}; }

private:
    std::unique_ptr<char[]> block_;
    static thread_local std::unique_ptr<char[]> spare_;
};

thread_local std::unique_ptr<char[]> ReceiveBuffer::spare_;

// Writes the request with one Write: over TCP with the frame header filled
// into its headroom, over USB without it. Taken by value, so the bytes are
// released once written, before any answer is read.
void WriteRequest(Stream& stream, std::vector<std::uint8_t> framed, bool withFrameHeader) {
    const std::size_t length = framed.size() - joblang::kFrameHeaderSize;
    const std::uint8_t* first = framed.data() + joblang::kFrameHeaderSize;
    if (withFrameHeader) {
        detail::PutFrameHeader(framed.data(), length);
        first = framed.data();
    }
    const std::size_t size = static_cast<std::size_t>(framed.data() + framed.size() - first);
    if (!stream.Write(first, static_cast<std::uint32_t>(size))) throw Error::Communication();
}

// One exchange: `framedRequest()` gives the request bytes after
// joblang::kFrameHeaderSize bytes of headroom, once the stream is open;
// `readUsb(in, R)` and `readNetwork(in, R)` read response jobs straight from
// the input stream's buffer and add the counted items to R until `expected`
// have come.
template <class FramedRequest, class ReadUsb, class ReadNetwork>
void Converse(Connector& connector, std::size_t expected, FramedRequest&& framedRequest, ReadUsb&& readUsb,
              ReadNetwork&& readNetwork) {
    if (!connector.IsConnected()) throw Error::Offline();
    const ProtocolType type = connector.GetProtocolType();
    if (type != ProtocolType::Usb && type != ProtocolType::Network) {
        throw std::domain_error("Invalid protocol type.");
    }
    try {
        if (type == ProtocolType::Usb) {
            try {
                const std::unique_ptr<Stream> stream = connector.OpenUsbStream();
                WriteRequest(*stream, framedRequest(), false);
                std::size_t size = connector.GetReadBufferSize();
                if (size == 0) size = kDefaultUsbReadSize;
                BasicInputStream<char> in(*stream, size);
                if (expected == 0) return;
                std::size_t received = 0;
                while (received < expected) readUsb(*in.rdbuf(), received);
            } catch (const communications::UsbPortBusyException&) {
                throw Error::PortBusy();
            }
        } else {
            const std::unique_ptr<Stream> stream =
                connector.OpenNetworkStream(joblang::kBidiTcpPort);
            WriteRequest(*stream, framedRequest(), true);
            const ReceiveBuffer buffer;
            BasicInputStream<char> in(*stream, buffer.span());
            if (expected == 0) return;
            std::size_t received = 0;
            while (received < expected) readNetwork(*in.rdbuf(), received);
        }
    } catch (const communications::TimeoutException&) {
        throw Error::Timeout();
    }
}

// The matching response jobs of one exchange, collected.
template <class FramedRequest>
std::vector<CommandPacket> Collect(Connector& connector, std::uint32_t id, std::size_t expected,
                                   FramedRequest&& framedRequest) {
    std::vector<CommandPacket> answers;
    auto keep = [&](CommandPacket&& job, std::size_t& received) {
        if (job.transactionId != id) return;
        received += job.items.size();
        answers.push_back(std::move(job));
    };
    Converse(
        connector, expected, framedRequest,
        [&](std::streambuf& in, std::size_t& received) {
            keep(detail::ParseJobCollecting(in), received);
        },
        [&](std::streambuf& in, std::size_t& received) {
            const std::uint32_t length = ReadFrameHeader(in);
            std::vector<std::uint8_t> frame;
            detail::ReadExactly(in, frame, length);
            for (CommandPacket& job : SplitFrame(frame)) keep(std::move(job), received);
        });
    return answers;
}

// The request bytes of a packet after the frame header's headroom.
auto FramedBytesOf(const CommandPacket& request) {
    return [&request] { return detail::SerializeRequest(request, joblang::kFrameHeaderSize); };
}

}  // namespace

std::vector<CommandPacket> Exchange(Connector& connector, const CommandPacket& request) {
    return Collect(connector, request.transactionId, request.ExpectedReplies(), FramedBytesOf(request));
}

std::vector<CommandPacket> detail::ExchangeSerialized(Connector& connector, SerializedRequest request) {
    return Collect(connector, request.transactionId, request.expectedReplies,
                   [&request] { return std::move(request.framed); });
}

void ExchangeEach(Connector& connector, const CommandPacket& request, const ItemHandler& handler) {
    const std::uint32_t id = request.transactionId;
    auto readJob = [&](std::streambuf& in, std::size_t& received) {
        detail::ParseJob(in, [&](const CommandPacket& job, Command&& item) {
            if (job.transactionId != id) return;
            handler(item);
            ++received;
        });
    };
    Converse(connector, request.ExpectedReplies(), FramedBytesOf(request), readJob,
             [&](std::streambuf& in, std::size_t& received) {
                 ReadFrameHeader(in);  // the length is not used: one job per frame
                 readJob(in, received);
             });
}

}  // namespace QzBidi
