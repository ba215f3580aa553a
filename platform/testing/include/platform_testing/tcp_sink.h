// A TCP listener on loopback for tests: it accepts every connection and
// keeps what each one sent until the peer closed it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz::testing {

class TcpSink {
public:
    struct Connection {
        std::vector<std::uint8_t> data;
        bool closed = false;  // the peer closed its side
    };

    // Listens on `address` (dotted IPv4, loopback) at `port` (0: any free
    // port). Throws std::system_error when it cannot listen.
    explicit TcpSink(std::string address = "127.0.0.1", std::uint16_t port = 0);
    ~TcpSink();
    TcpSink(const TcpSink&) = delete;
    TcpSink& operator=(const TcpSink&) = delete;

    std::uint16_t port() const { return port_; }
    const std::string& address() const { return address_; }

    // Bytes written to each new connection right after it is accepted.
    void SetGreeting(std::vector<std::uint8_t> bytes);

    std::vector<Connection> connections() const;
    // Waits until `count` connections were closed by their peers.
    bool WaitForClosed(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void Serve();

    std::string address_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::uint8_t> greeting_;
    std::vector<Connection> connections_;
    std::thread thread_;
};

}  // namespace qz::testing
