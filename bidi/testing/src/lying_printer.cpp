/*
 * Plays a printer that lies over TCP, for tests. The constructor binds a listener on the library's
 * port of a fresh test address and starts one thread that runs Serve, which answers one accepted
 * connection at a time. Answer reads one request frame to learn its transaction id, then sends
 * whatever the lie calls for, built from joblang constants on demand. Pace sleeps on the condition
 * variable, so the destructor can wake it. The destructor sets stop_ and shuts down the open
 * connection and the listener, which makes the thread's pending waits, receives and sends fail so
 * it can be joined.
 */
#include "bidi_testing/lying_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <span>
#include <system_error>
#include <vector>

#include "bidi/command.h"
#include "joblang/joblang.h"
#include "sim/simulator.h"

namespace QzBidi::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Far beyond what is ever sent. The bytes after it come from one reused block of kZeroBlock zeros,
// so memory stays at 64 KiB.
constexpr std::uint32_t kHugeLength = 0xFFFFFFF0u;
constexpr std::uint16_t kLogChunkCode = 6;
constexpr std::uint16_t kStatusCode = 48;
constexpr std::size_t kZeroBlock = 64 * 1024;
// The largest request it reads; a firmware update is the largest the
// library sends.
constexpr std::uint32_t kMaxRequest = 64u << 20;

// A send of 0 or an error returns false, and every lie takes that as its cue to stop. MSG_NOSIGNAL
// makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE in the test process.
bool SendAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n != 0) {
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        p += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}
bool SendAll(int fd, const Bytes& bytes) { return SendAll(fd, bytes.data(), bytes.size()); }

// Returns false if the peer closes (recv gives 0) before all n bytes arrive.
bool ReceiveAll(int fd, std::uint8_t* p, std::size_t n) {
    while (n != 0) {
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// Only the two mark bytes and the big-endian length are set; the other header bytes stay zero.
Bytes FrameHeader(std::uint32_t length) {
    Bytes out(joblang::kFrameHeaderSize, 0);
    out[0] = out[1] = joblang::kFrameMark;
    joblang::PutBe32(out.data() + joblang::kFrameLengthOffset, length);
    return out;
}

// The transaction id is stamped big-endian at kStartStampOffset; bytes past the fixed head that
// are not stamped stay zero.
Bytes StartCommand(std::uint32_t id) {
    Bytes out(joblang::kStartCommandSize, 0);
    const std::array<std::uint8_t, 7> head = {joblang::kEsc, 0x7C, 0x31, 0x30, joblang::kStartCommandByte, 0x0C, 0x43};
    std::copy(head.begin(), head.end(), out.begin());
    joblang::PutBe32(out.data() + joblang::kStartStampOffset, id);
    return out;
}

Bytes ItemHeader(std::uint16_t code, std::uint32_t length) {
    Bytes out(joblang::kSharpHeaderSize, 0);
    out[0] = out[1] = joblang::kSharp;
    joblang::PutBe16(out.data() + joblang::kSharpCodeOffset, code);
    joblang::PutBe32(out.data() + joblang::kSharpLengthOffset, length);
    return out;
}

// The item's data is a 16-byte header, zero except the sequence at offset 4 and the data length at
// offset 8, then kLogChunkData bytes of 0x5A. With 4096 data bytes the item claims 4112.
Bytes LogChunk(std::uint32_t sequence) {
    Bytes out = ItemHeader(kLogChunkCode, 16 + LyingPrinter::kLogChunkData);
    Bytes header(16 + LyingPrinter::kLogChunkData, 0x5A);
    std::fill(header.begin(), header.begin() + 16, 0);
    joblang::PutBe32(header.data() + 4, sequence);
    joblang::PutBe32(header.data() + 8, LyingPrinter::kLogChunkData);
    out.insert(out.end(), header.begin(), header.end());
    return out;
}

// The transaction id of one request frame, or nothing when the connection
// ends or the frame is not a request.
bool ReadRequestId(int fd, std::uint32_t& id) {
    Bytes header(joblang::kFrameHeaderSize);
    if (!ReceiveAll(fd, header.data(), header.size())) return false;
    const std::uint32_t length = joblang::LoadBe32(header.data() + joblang::kFrameLengthOffset);
    // Checked before the allocation, so a bogus length cannot make it reserve up to 4 GiB.
    if (length > kMaxRequest) return false;
    Bytes request(length);
    if (!ReceiveAll(fd, request.data(), request.size())) return false;
    try {
        std::span<const std::uint8_t> rest(request);
        // A frame that does not parse as responses throws, and that counts as not a request.
        id = ParseResponses(rest).transactionId;
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace

LyingPrinter::LyingPrinter(Lie lie, std::chrono::milliseconds pace) : lie_(lie), pace_(pace) {
    // Each attempt takes the next test address. Only EADDRINUSE moves on; any other socket or bind
    // failure throws at once.
    for (int attempt = 0; attempt < 64 && listener_ < 0; ++attempt) {
        address_ = qzsim::NextTestAddress();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "LyingPrinter: socket");
        if (lie == Lie::kStopsReading) {
            // A small window, so that a sender stalls after little.
            const int size = 4096;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(joblang::kBidiTcpPort);
        ::inet_pton(AF_INET, address_.c_str(), &at.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 4) == 0) {
            listener_ = fd;
            break;
        }
        const int error = errno;
        ::close(fd);
        if (error != EADDRINUSE) throw std::system_error(error, std::generic_category(), "LyingPrinter: bind");
    }
    if (listener_ < 0) throw std::system_error(EADDRINUSE, std::generic_category(), "LyingPrinter: bind");
    // Started only after listener_ holds a bound descriptor, since Serve uses it straight away.
    thread_ = std::thread([this] { Serve(); });
}

LyingPrinter::~LyingPrinter() {
    {
        // Done under the mutex that Serve also holds while it clears open_ and closes the socket,
        // so the descriptor shut down here is never one already closed.
        std::lock_guard lock(mutex_);
        stop_ = true;
        if (open_ >= 0) ::shutdown(open_, SHUT_RDWR);
    }
    stopping_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    // Joined before the listener is closed, so Serve never calls accept4 on a closed descriptor.
    thread_.join();
    ::close(listener_);
}

void LyingPrinter::Serve() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0 && errno == EINTR) continue;
        if (fd < 0) return;
        {
            std::lock_guard lock(mutex_);
            // Covers a connection accepted after the destructor set stop_ but before the listener
            // shutdown took effect.
            if (stop_) {
                ::close(fd);
                return;
            }
            open_ = fd;
        }
        Answer(fd);
        std::lock_guard lock(mutex_);
        open_ = -1;
        ::close(fd);
    }
}

bool LyingPrinter::Pace() {
    std::unique_lock lock(mutex_);
    // The wait returns true once stop_ is set, so Pace gives false on destruction and true after a
    // full pace.
    return !stopping_.wait_for(lock, pace_, [this] { return stop_; });
}

void LyingPrinter::Answer(int fd) {
    if (lie_ == Lie::kStopsReading) {
        // Never reads, so the library's writes stall once the small window fills; the loop ends
        // only on destruction.
        while (Pace()) {
        }
        return;
    }
    std::uint32_t id = 0;
    if (!ReadRequestId(fd, id)) return;
    const Bytes zeros(kZeroBlock, 0);
    switch (lie_) {
    case Lie::kSilent: {
        // Until the library hangs up: the end of its side reads as 0.
        std::uint8_t byte = 0;
        // Returns on the library's close, or once the destructor's shutdown makes recv give 0.
        while (::recv(fd, &byte, 1, 0) > 0) {
        }
        return;
    }
    case Lie::kTrickle: {
        // The header claims 4096 bytes, which then arrive one per pace.
        if (!SendAll(fd, FrameHeader(4096))) return;
        const std::uint8_t zero = 0;
        while (Pace() && SendAll(fd, &zero, 1)) {
        }
        return;
    }
    case Lie::kForeignTransaction: {
        // id + 1 makes the reply belong to another transaction. The job holds one status item with
        // 16 zero bytes, and the whole frame is resent after every pace.
        Bytes job = StartCommand(id + 1);
        const Bytes item = ItemHeader(kStatusCode, 16);
        job.insert(job.end(), item.begin(), item.end());
        job.resize(job.size() + 16, 0);
        Bytes end(joblang::kEndCommandSize, 0);
        const std::array<std::uint8_t, 5> head = {joblang::kEsc, 0x7C, 0x31, 0x30, joblang::kEndCommandByte};
        std::copy(head.begin(), head.end(), end.begin());
        job.insert(job.end(), end.begin(), end.end());
        Bytes frame = FrameHeader(static_cast<std::uint32_t>(job.size()));
        frame.insert(frame.end(), job.begin(), job.end());
        while (SendAll(fd, frame) && Pace()) {
        }
        return;
    }
    case Lie::kHugeFrame:
    case Lie::kHugeItem: {
        Bytes head = FrameHeader(kHugeLength);
        if (lie_ == Lie::kHugeItem) {
            const Bytes start = StartCommand(id);
            const Bytes item = ItemHeader(kLogChunkCode, kHugeLength);
            head.insert(head.end(), start.begin(), start.end());
            head.insert(head.end(), item.begin(), item.end());
        }
        if (!SendAll(fd, head)) return;
        // No pacing: zeros go out as fast as the socket takes them.
        while (SendAll(fd, zeros)) {
        }
        return;
    }
    case Lie::kEndlessLog: {
        Bytes head = FrameHeader(kHugeLength);
        const Bytes start = StartCommand(id);
        head.insert(head.end(), start.begin(), start.end());
        if (!SendAll(fd, head)) return;
        // Each chunk is built fresh from its sequence number, under a frame that claims
        // kHugeLength.
        for (std::uint32_t sequence = 0; SendAll(fd, LogChunk(sequence)) && Pace(); ++sequence) {
        }
        return;
    }
    case Lie::kStopsReading: return;
    }
}

}  // namespace QzBidi::testing
