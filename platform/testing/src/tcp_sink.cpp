/*
 * A TCP server for tests. The constructor binds and listens, then starts one thread running Serve,
 * which accepts connections, sends each the current greeting, and records every byte received and
 * whether the peer closed. Tests read those records through connections() and WaitForClosed, both
 * under mutex_, and Serve notifies changed_ after each change so waiters recheck. The destructor
 * writes a byte to the wake pipe, which ends Serve's poll loop, and joins the thread before
 * closing descriptors, so Serve never polls a closed or reused fd.
 */
#include "platform_testing/tcp_sink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <system_error>

namespace qz::testing {

namespace {
[[noreturn]] void Throw(const char* what) { throw std::system_error(errno, std::generic_category(), what); }
}  // namespace

TcpSink::TcpSink(std::string address, std::uint16_t port) : address_(std::move(address)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) Throw("TcpSink: socket");
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    // With port 0 the kernel picks a free port; getsockname below reads back the port actually
    // bound, so port_ is right either way.
    at.sin_port = htons(port);
    if (inet_pton(AF_INET, address_.c_str(), &at.sin_addr) != 1) {
        ::close(listener_);
        throw std::system_error(EINVAL, std::generic_category(), "TcpSink: address");
    }
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 16) != 0) {
        // errno is saved before close can overwrite it.
        int error = errno;
        ::close(listener_);
        throw std::system_error(error, std::generic_category(), "TcpSink: bind");
    }
    socklen_t size = sizeof at;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    // Serve polls the read end; any byte written to wake_[1] stops it.
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listener_);
        Throw("TcpSink: pipe");
    }
    // Started last, so Serve only ever sees a listener and pipe that are fully set up.
    thread_ = std::thread([this] { Serve(); });
}

TcpSink::~TcpSink() {
    char stop = 0;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void TcpSink::SetGreeting(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    greeting_ = std::move(bytes);
}

std::vector<TcpSink::Connection> TcpSink::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

bool TcpSink::WaitForClosed(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The predicate is rechecked on each notify from Serve; the result is false only if the limit
    // passes with fewer than count connections closed.
    return changed_.wait_for(lock, limit, [&] {
        std::size_t closed = 0;
        for (const Connection& c : connections_) closed += c.closed;
        return closed >= count;
    });
}

// One thread serves the listener and every open connection.
void TcpSink::Serve() {
    struct Open {
        int fd;
        std::size_t index;
    };
    std::vector<Open> open;
    for (;;) {
        // Rebuilt each pass: slot 0 is the wake pipe, slot 1 the listener, and slot i+2 is
        // open[i], so the indices below map back to open.
        std::vector<pollfd> polls{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Open& o : open) polls.push_back({o.fd, POLLIN, 0});
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Any event on the wake pipe ends serving, even with client data still unread.
        if (polls[0].revents) break;
        if (polls[1].revents & POLLIN) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::vector<std::uint8_t> greeting;
                {
                    std::lock_guard lock(mutex_);
                    connections_.emplace_back();
                    // index is the connection's slot in connections_, which only grows, so the
                    // index stays valid.
                    open.push_back({fd, connections_.size() - 1});
                    greeting = greeting_;
                }
                // Sent outside the lock; a short or failed send is not retried, and MSG_NOSIGNAL
                // keeps a vanished peer from raising SIGPIPE.
                if (!greeting.empty())
                    [[maybe_unused]] ssize_t n = ::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
                changed_.notify_all();
            }
        }
        for (std::size_t i = 2; i < polls.size(); ++i) {
            if (!polls[i].revents) continue;
            Open& o = open[i - 2];
            std::uint8_t buffer[65536];
            ssize_t n = ::recv(o.fd, buffer, sizeof buffer, 0);
            // The fd stays readable, so the next poll pass retries the read.
            if (n < 0 && errno == EINTR) continue;
            std::lock_guard lock(mutex_);
            if (n > 0) {
                auto& data = connections_[o.index].data;
                data.insert(data.end(), buffer, buffer + n);
            } else {
                // A zero read (peer closed) or an error marks the connection closed; fd -1 flags
                // it for removal after this loop, so open stays aligned with polls until then.
                connections_[o.index].closed = true;
                ::close(o.fd);
                o.fd = -1;
            }
            changed_.notify_all();
        }
        std::erase_if(open, [](const Open& o) { return o.fd < 0; });
    }
    // Connections still open at shutdown are closed without being marked closed.
    for (const Open& o : open) ::close(o.fd);
}

}  // namespace qz::testing
