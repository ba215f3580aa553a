// Start-up counting and the socket calls over the operating system's
// descriptors.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"
#include "winsock_state.h"

namespace qz::net {

namespace {
// Guards gStartups; WSAStartup, WSACleanup and WinsockStarted all take this lock.
std::mutex gStartMutex;
// Start-ups minus successful cleanups; it never goes below zero, because WSACleanup refuses at
// zero.
int gStartups = 0;
}  // namespace

// Of the calls here, only socket checks this; calls on an existing descriptor work whatever the
// count is.
bool WinsockStarted() {
    std::lock_guard lock(gStartMutex);
    return gStartups > 0;
}

}  // namespace qz::net

namespace win {

namespace {

constexpr WORD kHighestVersion = MAKEWORD(2, 2);

// Stores the mapped Windows code as the last error and returns SOCKET_ERROR, so a caller can
// return the result directly.
int FailWith(int error) {
    SetLastError(WsaErrorFromErrno(error));
    return SOCKET_ERROR;
}

// Descriptors are ints, so a SOCKET above INT32_MAX cannot be one; the cast in Fd relies on this
// check.
bool ValidSocket(SOCKET s) { return s != INVALID_SOCKET && s <= static_cast<SOCKET>(INT32_MAX); }

int Fd(SOCKET s) { return static_cast<int>(s); }

}  // namespace

// The low byte of the WORD is the major version and the high byte the minor: MAKEWORD(2, 0) gives
// major 2, minor 0. Any major of 1 or more is accepted, and requests above 2.2, such as 3.0, are
// granted 2.2.
int WSAStartup(WORD version, WSADATA* data) {
    const int major = version & 0xFF;
    const int minor = version >> 8;
    if (major < 1) return static_cast<int>(WSAVERNOTSUPPORTED);
    // The version is checked before data, so a bad version with null data reports the version.
    if (!data) return static_cast<int>(WSAEFAULT);
    const bool aboveHighest = major > 2 || (major == 2 && minor > 2);
    std::memset(data, 0, sizeof *data);
    data->wVersion = aboveHighest ? kHighestVersion : version;
    data->wHighVersion = kHighestVersion;
    std::strcpy(data->szDescription, "Sockets 2.2");
    std::strcpy(data->szSystemStatus, "Running");
    // The start-up is counted only after every check has passed, so a refused call needs no
    // cleanup.
    std::lock_guard lock(qz::net::gStartMutex);
    ++qz::net::gStartups;
    return 0;
}

int WSACleanup() {
    std::lock_guard lock(qz::net::gStartMutex);
    if (qz::net::gStartups == 0) {
        SetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    --qz::net::gStartups;
    return 0;
}

// One last-error slot serves both the socket calls and the general calls.
DWORD WSAGetLastError() { return GetLastError(); }
void WSASetLastError(DWORD code) { SetLastError(code); }

SOCKET socket(int family, int type, int protocol) {
    if (!qz::net::WinsockStarted()) {
        SetLastError(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    // SOCK_CLOEXEC keeps the descriptor from passing to programs that this process starts.
    int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        FailWith(errno);
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(fd);
}

int connect(SOCKET s, const sockaddr* address, socklen_t length) {
    if (!ValidSocket(s)) return FailWith(ENOTSOCK);
    if (::connect(Fd(s), address, length) == 0) return 0;
    // A non-blocking socket's connect goes on, as Windows reports it.
    if (errno == EINPROGRESS) {
        SetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    // EINTR does not cancel the connect, so the outcome is taken from SO_ERROR once the socket
    // becomes writable, rather than by calling connect again.
    if (errno != EINTR) return FailWith(errno);
    // An interrupted connect goes on in the background: wait for its end.
    pollfd p{Fd(s), POLLOUT, 0};
    // Waits with no time limit and retries when a signal interrupts poll.
    while (::poll(&p, 1, -1) < 0)
        if (errno != EINTR) return FailWith(errno);
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return FailWith(errno);
    // SO_ERROR holds the connect's own errno; for example, ECONNREFUSED becomes WSAECONNREFUSED.
    return error == 0 ? 0 : FailWith(error);
}

int send(SOCKET s, const char* data, int length, int flags) {
    if (!ValidSocket(s)) return FailWith(ENOTSOCK);
    if (length < 0) return FailWith(EINVAL);
    for (;;) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE (mapped to WSAECONNRESET)
        // instead of raising SIGPIPE; interrupted sends are retried.
        ssize_t n = ::send(Fd(s), data, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return FailWith(errno);
    }
}

// A result of 0 means the peer closed its sending side; interrupted reads are retried.
int recv(SOCKET s, char* buffer, int length, int flags) {
    if (!ValidSocket(s)) return FailWith(ENOTSOCK);
    if (length < 0) return FailWith(EINVAL);
    for (;;) {
        ssize_t n = ::recv(Fd(s), buffer, static_cast<std::size_t>(length), flags);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return FailWith(errno);
    }
}

int shutdown(SOCKET s, int how) {
    if (!ValidSocket(s)) return FailWith(ENOTSOCK);
    if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH) return FailWith(EINVAL);
    // Indexed by how, so SD_RECEIVE, SD_SEND and SD_BOTH must be 0, 1 and 2.
    constexpr int kHow[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
    return ::shutdown(Fd(s), kHow[how]) == 0 ? 0 : FailWith(errno);
}

// The first argument is ignored; the three sets are turned into a single poll list with one entry
// per descriptor.
int select(int, fd_set* read, fd_set* write, fd_set* except, const timeval* timeout) {
    fd_set* sets[3] = {read, write, except};
    constexpr short kEvents[3] = {POLLIN, POLLOUT, POLLPRI};
    std::vector<pollfd> polls;
    // Only descriptors below FD_SETSIZE are looked at.
    for (int fd = 0; fd < FD_SETSIZE; ++fd) {
        short events = 0;
        for (int k = 0; k < 3; ++k)
            if (sets[k] && FD_ISSET(fd, sets[k])) events |= kEvents[k];
        if (events) polls.push_back({fd, events, 0});
    }
    if (polls.empty()) return FailWith(EINVAL);

    using Clock = std::chrono::steady_clock;
    int waitMs = -1;
    Clock::time_point deadline{};
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return FailWith(EINVAL);
        // Microseconds round up to whole milliseconds: {0, 200000} gives 200 and {0, 1} gives 1. A
        // zero timeout stays 0 and is not scaled, so the call just polls once.
        const long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
        auto scaled = ms > 0 ? qz::ScaledWait(std::chrono::milliseconds(ms)) : std::chrono::milliseconds(0);
        deadline = Clock::now() + scaled;
        // Capped because poll takes an int.
        waitMs = static_cast<int>(std::min<long long>(scaled.count(), INT32_MAX));
    }
    int ready;
    for (;;) {
        ready = ::poll(polls.data(), polls.size(), waitMs);
        if (ready >= 0) break;
        if (errno != EINTR) return FailWith(errno);
        if (timeout) {
            // After a signal, the wait resumes with the time left until the deadline, not the full
            // time, and with 0 once the deadline has passed.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            waitMs = static_cast<int>(std::max<long long>(0, left.count()));
        }
    }
    // A set bit for a descriptor that is not open fails the whole call with WSAENOTSOCK.
    for (const pollfd& p : polls)
        if (p.revents & POLLNVAL) return FailWith(ENOTSOCK);

    // The sets are cleared only at this point, so on any failure above they keep the caller's
    // bits.
    for (fd_set* set : sets)
        if (set) FD_ZERO(set);
    int count = 0;
    for (const pollfd& p : polls) {
        // An error or hang-up marks the socket both readable and writable, so the caller's next
        // recv or send sees the failure.
        const bool trouble = p.revents & (POLLERR | POLLHUP);
        const bool flags[3] = {(p.revents & POLLIN) || trouble, (p.revents & POLLOUT) || trouble,
                               (p.revents & POLLPRI) != 0};
        for (int k = 0; k < 3; ++k)
            if (sets[k] && (p.events & kEvents[k]) && flags[k]) {
                FD_SET(p.fd, sets[k]);
                ++count;
            }
    }
    return count;
}

int closesocket(SOCKET s) {
    if (!ValidSocket(s)) return FailWith(ENOTSOCK);
    // EINTR from close is not treated as a failure, because Linux releases the descriptor anyway.
    if (::close(Fd(s)) != 0 && errno != EINTR) return FailWith(errno);
    return 0;
}

}  // namespace win
