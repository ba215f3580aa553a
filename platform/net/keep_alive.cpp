// Keepalive probes on a TCP socket.
#include <netinet/tcp.h>

#include <algorithm>
#include <cerrno>

#include "platform/net.h"

namespace qz::net {

// Enables keepalive, then sets idle time, interval and probe count; the first failing setsockopt
// stops the rest and its errno becomes the WSA error, while an invalid socket gives WSAENOTSOCK
// without any call.
int SetKeepAlive(win::SOCKET s, const KeepAlive& times) {
    const int fd = static_cast<int>(s);
    const int on = 1;
    // Values are held in range rather than rejected: zero or negative become 1, count stays within
    // 1..127.
    const int idle = static_cast<int>(std::clamp<long long>(times.idle.count(), 1, 32767));
    const int interval = static_cast<int>(std::clamp<long long>(times.interval.count(), 1, 32767));
    const int count = std::clamp(times.count, 1, 127);
    if (s == win::INVALID_SOCKET || ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) != 0) {
        win::SetLastError(s == win::INVALID_SOCKET ? win::WSAENOTSOCK : win::WsaErrorFromErrno(errno));
        return win::SOCKET_ERROR;
    }
    return 0;
}

}  // namespace qz::net
