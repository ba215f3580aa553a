/*
 * Wraps one accepted TCP socket. The constructor names the peer as ADDR:PORT. Receive and Send
 * poll the descriptor, then read or write without blocking, so each wait on the peer is bounded by
 * the idle time. ReceiveAll repeats Receive until its count is met or a receive returns 0.
 * idledFor_ and sendStalled_ are set when a wait runs out and are never cleared here.
 */
#include "connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace qzsim::detail {

Connection::Connection(int fd, std::string where) : fd_(fd), where_(std::move(where)), peer_("?") {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    char text[INET_ADDRSTRLEN] = {};
    // Only an IPv4 peer is named; for any other family, or when either lookup fails, the name
    // stays "?".
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET &&
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) != nullptr) {
        peer_ = std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
    }
}

std::size_t Connection::Receive(std::uint8_t* dst, std::size_t n, std::chrono::milliseconds idle) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + idle;
    for (;;) {
        // The time left is recomputed on each pass, so EINTR and EAGAIN retries share one deadline
        // instead of restarting it. Rounding up keeps 0.4 ms left from becoming a zero timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Clamped to 0..2^30 ms so poll's int timeout never goes negative, which would wait
        // without end, and never overflows.
        const int timeout = static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
        pollfd ready{fd_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, timeout);
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return 0;  // a poll that fails ends the connection, never spins
        if (polled == 0) {
            idledFor_ = idle;
            return 0;
        }
        // MSG_DONTWAIT stops a readiness that vanished after poll from blocking; it comes back as
        // EAGAIN and the loop polls again.
        const ssize_t got = ::recv(fd_, dst, n, MSG_DONTWAIT);
        if (got > 0) return static_cast<std::size_t>(got);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A return of 0 (the peer ended) or any other error gives 0 and leaves idledFor_ as it
        // was.
        return 0;
    }
}

std::size_t Connection::ReceiveAll(std::uint8_t* dst, std::size_t n, std::chrono::milliseconds idle) {
    std::size_t done = 0;
    while (done < n) {
        const std::size_t got = Receive(dst + done, n - done, idle);
        if (got == 0) break;
        done += got;
    }
    return done;
}

bool Connection::Send(const std::uint8_t* p, std::size_t n, std::chrono::milliseconds idle) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + idle;
    while (n != 0) {
        const ssize_t sent = ::send(fd_, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            p += sent;
            n -= static_cast<std::size_t>(sent);
            deadline = Clock::now() + idle;  // the bound is on a peer that takes nothing
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        // EINTR was handled above, so only a full send buffer (EAGAIN or EWOULDBLOCK) leads on to
        // a wait; any other error fails.
        if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{fd_, POLLOUT, 0};
        // A deadline already passed skips poll and counts as a stall.
        const int polled = left <= 0 ? 0 : ::poll(&ready, 1, static_cast<int>(std::min<decltype(left)>(left, 1 << 30)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return false;
        if (polled == 0) {
            sendStalled_ = true;
            return false;
        }
    }
    return true;
}

void Connection::ResetOnClose() {
    // Lingering on with a zero time makes close send a reset instead of an orderly end.
    const linger reset{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

}  // namespace qzsim::detail
