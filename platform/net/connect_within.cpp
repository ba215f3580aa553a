// A connect with a time limit, on a socket that stays blocking.
#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/net.h"

namespace qz::net {

// Returns 0 once connected within the limit, else SOCKET_ERROR with the last error mapped from
// errno; the socket is switched to non-blocking only for the call and its flags are put back on
// every path after they are read.
int ConnectWithin(win::SOCKET s, const sockaddr* address, socklen_t length,
                  std::chrono::milliseconds limit) {
    const int fd = static_cast<int>(s);
    // An invalid socket, or a descriptor fcntl rejects, gives WSAENOTSOCK before any flag changes.
    const int flags = s == win::INVALID_SOCKET ? -1 : ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        win::SetLastError(win::WSAENOTSOCK);
        return win::SOCKET_ERROR;
    }
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (::connect(fd, address, length) != 0) {
        error = errno;
        // An interrupted connect goes on in the background, so it is waited for like one in
        // progress.
        if (error == EINPROGRESS || error == EINTR) {
            using Clock = std::chrono::steady_clock;
            // Only a positive limit is scaled; zero or less leaves the deadline at or before now,
            // so poll is asked once with timeout 0.
            const auto deadline = Clock::now() + (limit.count() > 0 ? ScaledWait(limit) : limit);
            pollfd p{fd, POLLOUT, 0};
            int ready;
            for (;;) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
                // The remainder is rounded up so poll never wakes early, and recomputed after each
                // EINTR.
                ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT32_MAX)));
                if (ready >= 0 || errno != EINTR) break;
            }
            if (ready == 0) {
                error = ETIMEDOUT;
            } else if (ready < 0) {
                error = errno;
            } else {
                socklen_t size = sizeof error;
                // Once writable, SO_ERROR holds the connect's outcome: 0 means connected.
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    if (error == 0) return 0;
    win::SetLastError(win::WsaErrorFromErrno(error));
    return win::SOCKET_ERROR;
}

}  // namespace qz::net
