/*
 * Moves the calling thread into a fresh network namespace with unshare, and later back with setns,
 * through a descriptor to the old namespace opened first. A new namespace's loopback starts down,
 * so the constructor brings it up. Cut and Mend switch its IFF_UP flag through ioctl on a datagram
 * socket; their failures only set why_.
 */
#include "platform_testing/own_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qz::testing {

OwnNetwork::OwnNetwork() {
    // Opened before unshare, because afterwards thread-self names the new namespace.
    home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home_ < 0) {
        why_ = std::string("no network namespace to come back to: ") + std::strerror(errno);
        return;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        why_ = std::string("cannot make a network namespace: ") + std::strerror(errno);
        return;
    }
    // When bringing the loopback up fails, ok_ stays false, but the thread is already in the new
    // namespace; the destructor still moves it back because home_ is valid.
    ok_ = SetLoopbackUp(true);
}

OwnNetwork::~OwnNetwork() {
    if (home_ < 0) return;
    ::setns(home_, CLONE_NEWNET);
    ::close(home_);
}

void OwnNetwork::Cut() { SetLoopbackUp(false); }

void OwnNetwork::Mend() { SetLoopbackUp(true); }

bool OwnNetwork::SetLoopbackUp(bool up) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why_ = std::string("no socket in the namespace: ") + std::strerror(errno);
        return false;
    }
    // Reads the current flags first (SIOCGIFFLAGS) so that only IFF_UP changes when they are
    // written back.
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool done = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (done) {
        request.ifr_flags = static_cast<short>(up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP);
        done = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!done) why_ = std::string("cannot set the loopback up or down: ") + std::strerror(errno);
    ::close(fd);
    return done;
}

}  // namespace qz::testing
