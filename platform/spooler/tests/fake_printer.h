// The printer's end of LAN job connections on loopback, each step of it in
// the test's hands: when it accepts and reads, and how it closes.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform_testing/waiting.h"

namespace spooltest {

class FakePrinter {
public:
    // `receiveBuffer` > 0: the connections' receive buffer, so a large job
    // cannot all wait in the buffers.
    explicit FakePrinter(int receiveBuffer = 0) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) {
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
            ADD_FAILURE() << "FakePrinter cannot listen";
        }
        port_ = ntohs(at.sin_port);
    }
    ~FakePrinter() {
        if (fd_ >= 0) ::close(fd_);
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

    // Takes the next connection, waiting at most `limit`; false when none
    // came.
    bool Accept(std::chrono::milliseconds limit = qz::testing::kHangLimit) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return false;
        if (fd_ >= 0) ::close(fd_);
        fd_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return fd_ >= 0;
    }
    // Waits until `size` bytes of the job wait unread.
    bool WaitUnread(std::size_t size) {
        return qz::testing::WaitUntil([&] { return Unread() >= static_cast<int>(size); });
    }
    int Unread() const {
        int queued = 0;
        ::ioctl(fd_, FIONREAD, &queued);
        return queued;
    }
    // Reads `size` bytes, or up to the end of the sender's data (0).
    std::vector<std::uint8_t> Read(std::size_t size = 0) {
        std::vector<std::uint8_t> data;
        std::uint8_t buffer[65536];
        while (size == 0 || data.size() < size) {
            std::size_t want = size == 0 ? sizeof buffer : std::min(sizeof buffer, size - data.size());
            ssize_t n = ::recv(fd_, buffer, want, 0);
            if (n <= 0) {
                reset_ = n < 0 && errno == ECONNRESET;
                break;
            }
            data.insert(data.end(), buffer, buffer + n);
        }
        return data;
    }
    // Reads what comes until nothing more has come for `quiet`, without
    // waiting for the sender's end.
    std::vector<std::uint8_t> ReadWaiting(std::chrono::milliseconds quiet) {
        std::vector<std::uint8_t> data;
        std::uint8_t buffer[65536];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(quiet.count())) != 1) break;
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) break;
            data.insert(data.end(), buffer, buffer + n);
        }
        return data;
    }
    // Whether the last Read ended on a reset rather than the sender's close.
    bool reset() const { return reset_; }
    void Send(std::string_view bytes) {
        EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Closes; unread bytes make the system reset the connection.
    void Close() {
        ::close(fd_);
        fd_ = -1;
    }
    // Closes with a reset.
    void Reset() {
        linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        Close();
    }

private:
    int listener_ = -1;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    bool reset_ = false;
};

}  // namespace spooltest
