/*
 * Runs a TCP listener on its own thread that accepts each connection, reads up to keep bytes from
 * it, then closes it and counts it, so a client sees a peer that hangs up mid-transfer. The
 * constructor binds, listens and starts the thread. The destructor sets stopping_ and joins before
 * closing the listening socket, so Serve never polls a closed descriptor.
 */
#include "printers_testing/closing_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace printers_testing {

ClosingListener::ClosingListener(std::string address, std::uint16_t port, std::size_t keep) : keep_(keep) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 4) != 0) {
        // errno is saved first because close may overwrite it before the exception is built.
        const int error = errno;
        ::close(listener_);
        throw std::system_error(error, std::generic_category(), "bind");
    }
    thread_ = std::thread([this] { Serve(); });
}

ClosingListener::~ClosingListener() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

void ClosingListener::Serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 20 ms poll limit bounds how long the destructor waits for the loop to notice
        // stopping_.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        // The buffer always holds at least one byte so data() is usable; with keep_ 0 the read
        // loop is skipped and the socket is closed at once.
        std::vector<char> buffer(keep_ > 0 ? keep_ : 1);
        std::size_t got = 0;
        while (got < keep_) {
            const ssize_t n = ::recv(fd, buffer.data() + got, keep_ - got, 0);
            // An error or the peer's own close ends reading early, and the socket is still closed
            // below.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Closing with unread data pending resets the connection.
        ::close(fd);
    }
}

}  // namespace printers_testing
