/*
 * A network-only test connector that opens blocking TCP connections to address_ and wraps each
 * socket in a stream that writes until every byte is sent and reads with a bounded wait. The
 * stream owns its socket and closes it when destroyed; asking for a USB stream throws a logic
 * error.
 */
#include "bidi_testing/tcp_test_connector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "bidi/error.h"
#include "platform/clock.h"

namespace QzBidi::testing {
namespace {

class TcpTestStream final : public communications::Stream {
public:
    explicit TcpTestStream(int fd) : fd_(fd) {}
    ~TcpTestStream() override { ::close(fd_); }

    bool Write(const void* data, std::uint32_t length) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        std::size_t left = length;
        while (left != 0) {
            // send may accept only part of the buffer, so the loop advances by what was sent;
            // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
            const ssize_t sent = ::send(fd_, p, left, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0) throw Error::Communication("Connection::Send");
            p += sent;
            left -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    std::size_t Read(std::uint8_t* first, std::uint8_t* last, bool& received) override {
        // The 10 s wait goes through the platform time scale, and its count is split into seconds
        // and microseconds: a count of 2500 gives 2 s and 500000 µs.
        const auto wait = qz::ScaledWait(std::chrono::seconds(10));
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd_, &readable);
        timeval timeout{};
        timeout.tv_sec = static_cast<time_t>(wait.count() / 1000);
        timeout.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
        int ready;
        do {
            ready = ::select(fd_ + 1, &readable, nullptr, nullptr, &timeout);
        } while (ready < 0 && errno == EINTR);
        // A timeout raises TimeoutException, distinct from the runtime_error used for select and
        // recv failures.
        if (ready == 0) throw communications::TimeoutException("network timeout");
        if (ready < 0) throw std::runtime_error("Connection::Recieve");
        ssize_t got;
        do {
            got = ::recv(fd_, first, static_cast<std::size_t>(last - first), 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) throw std::runtime_error("Connection::Recieve");
        // received is set even when recv returns 0, which is what a closed peer gives.
        received = true;
        return static_cast<std::size_t>(got);
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<communications::Stream> TcpTestConnector::OpenUsbStream() {
    throw std::logic_error("attempted to open USB for network printer");
}

std::unique_ptr<communications::Stream> TcpTestConnector::OpenNetworkStream(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1) throw Error::Unexpected();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw Error::Unexpected();
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int error = errno;
        ::close(fd);
        // errno is saved before close can change it; a refused connection, with nothing listening
        // on the port, is reported as NotSupported rather than Unexpected.
        if (error == ECONNREFUSED) throw Error::NotSupported();
        throw Error::Unexpected();
    }
    return std::make_unique<TcpTestStream>(fd);
}

}  // namespace QzBidi::testing
