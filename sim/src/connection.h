// One accepted connection as the server reads it: bytes as they arrive,
// each wait for them bounded by the idle time, and the words that name the
// connection in the log.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qzsim::detail {

class Connection {
public:
    // `where`: the listening ADDR:PORT that took the connection.
    Connection(int fd, std::string where);

    int Fd() const { return fd_; }
    const std::string& Where() const { return where_; }
    // The other end's ADDR:PORT.
    const std::string& Peer() const { return peer_; }

    // Receives up to `n` bytes, waiting at most `idle` for the first of them
    // (none: as long as it takes). 0 when the peer ended the connection (or
    // it failed) or nothing came in time, which Idled() then says.
    std::size_t Receive(std::uint8_t* dst, std::size_t n, std::optional<std::chrono::milliseconds> idle);
    // Receives until `n` bytes came, the peer ended or nothing came for `idle`.
    std::size_t ReceiveAll(std::uint8_t* dst, std::size_t n, std::chrono::milliseconds idle);
    bool Idled() const { return idled_; }

    void Send(const std::uint8_t* p, std::size_t n);
    // The close that ends this connection resets it, so that the peer,
    // still sending, learns at once that its bytes were not all taken.
    void ResetOnClose();

private:
    int fd_;
    std::string where_;
    std::string peer_;
    bool idled_ = false;
};

}  // namespace qzsim::detail
