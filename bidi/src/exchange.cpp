#include "bidi/exchange.h"

#include <array>
#include <chrono>
#include <memory>
#include <span>
#include <stdexcept>
#include <streambuf>

#include "bidi/error.h"
#include "bidi/limits.h"
#include "bidi/reply_parser.h"
#include "bidi/request_bytes.h"
#include "bidi/requests.h"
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

// The read side of an exchange, bounded in time: the count of the answer
// items of the exchange's own transaction must move within the progress
// time-out, else the next read throws a time-out instead of waiting on. The
// clock starts when the guard is made, after the request has been written.
// Bytes that keep coming (a trickle, jobs of another transaction) do not
// count; only what the exchange waits for does.
class ProgressGuard final : public Stream {
public:
    ProgressGuard(Stream& stream, const std::size_t& progress, std::chrono::milliseconds timeout)
        : stream_(stream), progress_(progress), seen_(progress), timeout_(timeout),
          deadline_(Clock::now() + timeout) {}

    bool Write(const void* data, std::uint32_t length) override { return stream_.Write(data, length); }

    std::size_t Read(std::uint8_t* first, std::uint8_t* last, bool& received) override {
        const Clock::time_point now = Clock::now();
        if (progress_ != seen_) {
            seen_ = progress_;
            deadline_ = now + timeout_;
        } else if (now >= deadline_) {
            throw communications::TimeoutException("no progress");
        }
        return stream_.Read(first, last, received);
    }

private:
    using Clock = std::chrono::steady_clock;

    Stream& stream_;
    const std::size_t& progress_;
    std::size_t seen_;
    std::chrono::milliseconds timeout_;
    Clock::time_point deadline_;
};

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

// Whether any item of the request can change the printer.
bool ChangesPrinter(const CommandPacket& request) {
    for (const Command& item : request.items) {
        if (QzBidi::ChangesPrinter(item.code)) return true;
    }
    return false;
}

// One exchange: `framedRequest()` gives the request bytes after
// joblang::kFrameHeaderSize bytes of headroom, once the stream is open;
// `readUsb(in, R)` and `readNetwork(in, R)` read response jobs straight from
// the input stream's buffer and add the counted items to R until `expected`
// have come. R not moving for the progress time-out ends the exchange
// (ProgressGuard).
//
// A time-out is 1005 while the printer cannot have the request, and 1012
// (the printer may have carried it out) once it may, for a request that
// `changesPrinter`: over TCP from the moment the last byte is sent (a frame
// cut short is never taken), over USB from the moment the request job is
// written, since the spooler may hand the job to the printer whole before the
// write's wait gives up. A request that only reads changed nothing however
// far it went: its time-out is 1005.
template <class FramedRequest, class ReadUsb, class ReadNetwork>
void Converse(Connector& connector, std::size_t expected, bool changesPrinter, FramedRequest&& framedRequest,
              ReadUsb&& readUsb, ReadNetwork&& readNetwork) {
    if (!connector.IsConnected()) throw Error::Offline();
    const ProtocolType type = connector.GetProtocolType();
    if (type != ProtocolType::Usb && type != ProtocolType::Network) {
        throw std::domain_error("Invalid protocol type.");
    }
    const std::chrono::milliseconds timeout = CurrentExchangeLimits().progressTimeout;
    std::size_t received = 0;
    bool mayHaveArrived = false;
    try {
        if (type == ProtocolType::Usb) {
            try {
                const std::unique_ptr<Stream> stream = connector.OpenUsbStream();
                mayHaveArrived = changesPrinter;
                WriteRequest(*stream, framedRequest(), false);
                std::size_t size = connector.GetReadBufferSize();
                if (size == 0) size = kDefaultUsbReadSize;
                ProgressGuard guard(*stream, received, timeout);
                BasicInputStream<char> in(guard, size);
                if (expected == 0) return;
                while (received < expected) readUsb(*in.rdbuf(), received);
            } catch (const communications::UsbPortBusyException&) {
                throw Error::PortBusy();
            }
        } else {
            const std::unique_ptr<Stream> stream =
                connector.OpenNetworkStream(joblang::kBidiTcpPort);
            WriteRequest(*stream, framedRequest(), true);
            mayHaveArrived = changesPrinter;
            const ReceiveBuffer buffer;
            ProgressGuard guard(*stream, received, timeout);
            BasicInputStream<char> in(guard, buffer.span());
            if (expected == 0) return;
            while (received < expected) readNetwork(*in.rdbuf(), received);
        }
    } catch (const communications::TimeoutException&) {
        if (mayHaveArrived) throw Error::NoAnswer();
        throw Error::Timeout();
    } catch (const Error& e) {
        // The USB read's own time-out keeps its detail.
        if (mayHaveArrived && e.Code() == QZBIDI_ERROR_TIMEOUT) throw Error::NoAnswer(e.Detail());
        throw;
    }
}

// The matching response jobs of one exchange, collected. A frame that claims
// more than kMaxReplyLength, or kept jobs that would add up to more, are
// 1006: no answer of the protocol comes near it.
template <class FramedRequest>
std::vector<CommandPacket> Collect(Connector& connector, std::uint32_t id, std::size_t expected, bool changesPrinter,
                                   FramedRequest&& framedRequest) {
    std::vector<CommandPacket> answers;
    std::size_t kept = 0;  // of kMaxReplyLength
    auto keep = [&](CommandPacket&& job, std::size_t& received) {
        if (job.transactionId != id) return;
        kept += detail::JobWireSize(job.items);
        if (kept > kMaxReplyLength) throw Error::InvalidResponse();
        received += job.items.size();
        answers.push_back(std::move(job));
    };
    Converse(
        connector, expected, changesPrinter, framedRequest,
        [&](std::streambuf& in, std::size_t& received) {
            keep(detail::ParseJobCollecting(in, kMaxReplyLength - kept), received);
        },
        [&](std::streambuf& in, std::size_t& received) {
            const std::uint32_t length = ReadFrameHeader(in);
            if (length > kMaxReplyLength) throw Error::InvalidResponse();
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
    return Collect(connector, request.transactionId, request.ExpectedReplies(), ChangesPrinter(request),
                   FramedBytesOf(request));
}

std::vector<CommandPacket> detail::ExchangeSerialized(Connector& connector, SerializedRequest request) {
    return Collect(connector, request.transactionId, request.expectedReplies, request.changesPrinter,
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
    Converse(connector, request.ExpectedReplies(), ChangesPrinter(request), FramedBytesOf(request), readJob,
             [&](std::streambuf& in, std::size_t& received) {
                 // The length is not used (one job per frame) and sizes
                 // nothing: the items are bounded one by one.
                 ReadFrameHeader(in);
                 readJob(in, received);
             });
}

}  // namespace QzBidi
