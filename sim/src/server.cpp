// The simulator as a server: it listens on its ports for as long as it
// runs. A shortage of descriptors, memory or threads pauses the taking of
// connections and is said once; connections beyond the bound are closed at
// once, said once a time the bound is reached; only an accept error that no
// pause mends ends a port, in words.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <arpa/inet.h>

#include "connection.h"
#include "sim/simulator.h"

namespace qzsim {
namespace {

constexpr std::chrono::milliseconds kShortagePause{100};
// Descriptors kept beside the connections for everything else the process
// holds: standard streams, listening sockets, pipes, the USB device's.
constexpr rlim_t kOtherDescriptors = 16;

// Accept errors that say nothing of the listening socket: the connection
// was lost before it was taken, or the network under it changed; accept(2)
// has them taken again at once.
bool PassesAtOnce(int error) {
    switch (error) {
    case EINTR:
    case EAGAIN:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case ETIMEDOUT:
        return true;
    default:
        return false;
    }
}

// Shortages that pass once descriptors or memory are free again.
bool IsShortage(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

// A peer that vanishes without a word (a host switched off) is found by
// the keepalive within about two minutes, so that a job in progress, which
// has no idle bound, does not hold its connection for ever.
void KeepAlive(int fd) {
    const int on = 1, idle = 60, interval = 10, count = 6;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

}  // namespace

void Simulator::Start() {
    std::vector<Listener> ports = {{-1, options_.port, false}};
    if (options_.rawPort != 0) ports.push_back({-1, options_.rawPort, true});
    std::vector<Listener> opened;
    for (Listener listener : ports) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(listener.port);
        int error = 0;
        if (::inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr) != 1) {
            error = EINVAL;
        } else if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
                   ::listen(fd, 16) != 0) {
            error = errno;
        }
        if (error != 0) {
            ::close(fd);
            for (const Listener& o : opened) ::close(o.fd);
            throw std::system_error(error, std::generic_category(),
                                    "listen on " + options_.address + ":" + std::to_string(listener.port));
        }
        listener.fd = fd;
        opened.push_back(listener);
    }
    // Each connection takes a descriptor, and one more while its job is
    // recorded: within the descriptor limit, so that a connection taken is
    // one that can be served.
    std::size_t bound = options_.connections;
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const rlim_t fit = files.rlim_cur > kOtherDescriptors + 2 ? (files.rlim_cur - kOtherDescriptors) / 2 : 1;
        if (fit < bound) {
            bound = static_cast<std::size_t>(fit);
            Notice(options_.address + ": the descriptor limit of " + std::to_string(files.rlim_cur) +
                   " keeps the simulator to " + std::to_string(bound) + " connections at once");
        }
    }
    std::lock_guard lock(mutex_);
    connectionBound_ = bound;
    stopping_ = false;
    listening_ = true;
    for (const Listener& listener : opened) {
        listenFds_.push_back(listener.fd);
        acceptThreads_.emplace_back([this, listener] { AcceptLoop(listener); });
    }
}

void Simulator::StopListening() {
    std::lock_guard lock(mutex_);
    listening_ = false;
    // Wakes the accept loops, which close their sockets.
    for (int fd : listenFds_) ::shutdown(fd, SHUT_RDWR);
    listenFds_.clear();
}

void Simulator::Stop() {
    StopListening();
    std::vector<std::thread> acceptThreads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
        changed_.notify_all();
        acceptThreads.swap(acceptThreads_);
    }
    // Once the accept loops have ended no connection thread starts.
    for (std::thread& t : acceptThreads) t.join();
    std::map<std::uint64_t, std::thread> connectionThreads;
    {
        std::lock_guard lock(mutex_);
        connectionThreads.swap(connectionThreads_);
        finished_.clear();
    }
    for (auto& [id, t] : connectionThreads) t.join();
}

void Simulator::AcceptLoop(Listener listener) {
    const std::string where = options_.address + ":" + std::to_string(listener.port);
    bool waiting = false;  // a shortage is being waited out
    // Says the shortage once and pauses; false when the simulator stops meanwhile.
    const auto waitOut = [&](const std::string& cause) {
        if (!waiting) {
            Notice(where + ": cannot take a connection: " + cause + "; trying again every " +
                   std::to_string(kShortagePause.count()) + " ms until it can");
            waiting = true;
        }
        return SleepUnlessStopped(kShortagePause);
    };
    for (;;) {
        const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            {
                std::lock_guard lock(mutex_);
                if (stopping_ || !listening_) break;
            }
            if (PassesAtOnce(error)) continue;
            if (IsShortage(error)) {
                if (!waitOut(std::strerror(error))) break;
                continue;
            }
            const std::string words = where + ": cannot take connections any more: " + std::strerror(error);
            Notice(words);
            if (options_.onFailure) options_.onFailure(words);
            break;
        }
        if (waiting) {
            Notice(where + ": takes connections again");
            waiting = false;
        }
        std::vector<std::thread> ended;
        std::string said;
        std::string noThread;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                break;
            }
            for (std::uint64_t id : finished_) {
                auto it = connectionThreads_.find(id);
                if (it == connectionThreads_.end()) continue;
                ended.push_back(std::move(it->second));
                connectionThreads_.erase(it);
            }
            finished_.clear();
            if (AdmitLocked(listener, fd, said)) {
                connections_.insert(fd);
                const std::uint64_t connection = nextConnection_++;
                try {
                    connectionThreads_.emplace(
                        connection, std::thread([this, fd, connection, listener] { Serve(fd, connection, listener); }));
                } catch (const std::system_error& e) {
                    connections_.erase(fd);
                    ::close(fd);
                    noThread = std::string("no thread to serve it: ") + e.what();
                }
            }
        }
        if (!said.empty()) Notice(said);
        for (std::thread& t : ended) t.join();
        if (!noThread.empty() && !waitOut(noThread)) break;
    }
    // Out of the list first, so that StopListening never shuts down a
    // descriptor that has gone on to name something else.
    {
        std::lock_guard lock(mutex_);
        std::erase(listenFds_, listener.fd);
    }
    ::close(listener.fd);
}

bool Simulator::AdmitLocked(const Listener& listener, int fd, std::string& said) {
    const std::string where = options_.address + ":" + std::to_string(listener.port);
    if (connections_.size() < connectionBound_) {
        if (full_) {
            said = where + ": takes connections again (closed at once meanwhile: " + std::to_string(closedAtOnce_) + ")";
            full_ = false;
            closedAtOnce_ = 0;
        }
        return true;
    }
    if (!full_) {
        said = where + ": " + std::to_string(connections_.size()) +
               " connections are open, the most the simulator keeps: new ones are closed at once until one ends";
        full_ = true;
    }
    ++closedAtOnce_;
    ::close(fd);
    return false;
}

void Simulator::Serve(int fd, std::uint64_t connection, Listener listener) {
    KeepAlive(fd);
    detail::Connection c(fd, options_.address + ":" + std::to_string(listener.port));
    if (listener.raw) {
        ServeRaw(c, connection);
    } else {
        ServeFramed(c, connection);
    }
    {
        std::lock_guard lock(mutex_);
        connections_.erase(fd);
        ::close(fd);
        finished_.push_back(connection);
    }
    const auto words = [](std::chrono::milliseconds span) {
        const auto ms = span.count();
        return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    };
    if (c.IdledFor().count() != 0) {
        Notice(c.Where() + ": closed the connection from " + c.Peer() + ": nothing came for " + words(c.IdledFor()));
    } else if (c.SendStalled()) {
        Notice(c.Where() + ": closed the connection from " + c.Peer() + ": it took none of the answer for " +
               words(options_.idle));
    }
}

std::size_t Simulator::OpenConnections() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

void Simulator::Notice(const std::string& line) const {
    if (options_.notice) options_.notice(line);
}

}  // namespace qzsim
