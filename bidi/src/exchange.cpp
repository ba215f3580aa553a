#include "bidi/exchange.h"

#include <array>
#include <stdexcept>

#include "bidi/error.h"
#include "bidi/streambuf.h"
#include "byte_source.h"
#include "joblang/joblang.h"
#include "reply_parser.h"
#include "request_bytes.h"

namespace QzBidi {
namespace {

using communications::Connector;
using communications::ProtocolType;
using communications::Stream;

// Skips to the next "@@", skips the two bytes after it and returns the
// frame length. The input ending anywhere in this throws 1006.
std::uint32_t ReadFrameHeader(detail::StreamSource& src) {
    bool previousWasMark = false;
    for (;;) {
        const int b = detail::NextOrFail(src);
        if (b == joblang::kFrameMark && previousWasMark) break;
        previousWasMark = b == joblang::kFrameMark;
    }
    std::array<std::uint8_t, joblang::kFrameHeaderSize - 2> rest{};
    if (src.Read(rest.data(), rest.size()) != rest.size()) throw Error::InvalidResponse();
    return joblang::LoadBe32(rest.data() + (joblang::kFrameLengthOffset - 2));
}

void WriteAll(Stream& stream, const std::vector<std::uint8_t>& bytes) {
    if (!stream.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
        throw Error::Communication();
    }
}

// The reading half of one exchange; `readJobs(src, R)` reads response jobs
// and adds the counted items to R.
template <class ReadUsb, class ReadNetwork>
void Converse(Connector& connector, const CommandPacket& request, ReadUsb&& readUsb,
              ReadNetwork&& readNetwork) {
    if (!connector.IsConnected()) throw Error::Offline();
    const ProtocolType type = connector.GetProtocolType();
    if (type != ProtocolType::Usb && type != ProtocolType::Network) {
        throw std::domain_error("Invalid protocol type.");
    }
    const std::size_t expected = request.ExpectedReplies();
    try {
        if (type == ProtocolType::Usb) {
            try {
                const std::unique_ptr<Stream> stream = connector.OpenUsbStream();
                WriteAll(*stream, request.Serialize());
                std::size_t size = connector.GetReadBufferSize();
                if (size == 0) size = kDefaultUsbReadSize;
                BasicInputStream<char> in(*stream, size);
                if (expected == 0) return;
                detail::StreamSource src(*in.rdbuf());
                std::size_t received = 0;
                while (received < expected) readUsb(src, received);
            } catch (const communications::UsbPortBusyException&) {
                throw Error::PortBusy();
            }
        } else {
            const std::unique_ptr<Stream> stream =
                connector.OpenNetworkStream(joblang::kBidiTcpPort);
            {
                // Framed in place: the request bytes follow the header directly.
                std::vector<std::uint8_t> framed =
                    detail::SerializeRequest(request, joblang::kFrameHeaderSize);
                detail::PutFrameHeader(framed.data(), framed.size() - joblang::kFrameHeaderSize);
                WriteAll(*stream, framed);
            }
            BasicInputStream<char> in(*stream, kNetworkReadSize);
            if (expected == 0) return;
            detail::StreamSource src(*in.rdbuf());
            std::size_t received = 0;
            while (received < expected) readNetwork(src, received);
        }
    } catch (const communications::TimeoutException&) {
        throw Error::Timeout();
    }
}

}  // namespace

std::vector<CommandPacket> Exchange(Connector& connector, const CommandPacket& request) {
    std::vector<CommandPacket> answers;
    const std::uint32_t id = request.transactionId;
    auto keep = [&](CommandPacket&& job, std::size_t& received) {
        if (job.transactionId != id) return;
        received += job.items.size();
        answers.push_back(std::move(job));
    };
    Converse(
        connector, request,
        [&](detail::StreamSource& src, std::size_t& received) {
            keep(detail::ParseJobCollecting(src), received);
        },
        [&](detail::StreamSource& src, std::size_t& received) {
            const std::uint32_t length = ReadFrameHeader(src);
            std::vector<std::uint8_t> frame;
            detail::ReadExactly(src, frame, length);
            for (CommandPacket& job : SplitFrame(frame)) keep(std::move(job), received);
        });
    return answers;
}

void ExchangeEach(Connector& connector, const CommandPacket& request, const ItemHandler& handler) {
    const std::uint32_t id = request.transactionId;
    auto readJob = [&](detail::StreamSource& src, std::size_t& received) {
        detail::ParseJob(src, [&](const CommandPacket& job, Command&& item) {
            if (job.transactionId != id) return;
            handler(item);
            ++received;
        });
    };
    Converse(connector, request, readJob,
             [&](detail::StreamSource& src, std::size_t& received) {
                 ReadFrameHeader(src);  // the length is not used: one job per frame
                 readJob(src, received);
             });
}

}  // namespace QzBidi
