// One accepted connection as the server reads and answers it: bytes as they
// arrive and go, each wait on the peer bounded by the idle time, and the
// words that name the connection in the log.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

    // Receives up to `n` bytes, waiting at most `idle` for the first of them.
    // 0 when the peer ended the connection (or it failed) or nothing came in
    // time, which IdledFor() then says.
    std::size_t Receive(std::uint8_t* dst, std::size_t n, std::chrono::milliseconds idle);
    // Receives until `n` bytes came, the peer ended or nothing came for `idle`.
    std::size_t ReceiveAll(std::uint8_t* dst, std::size_t n, std::chrono::milliseconds idle);
    // How long nothing came when a receive ended for it; 0 when none did.
    std::chrono::milliseconds IdledFor() const { return idledFor_; }

    // Sends the `n` bytes at `p`, waiting at most `idle` each time the peer
    // takes none of them. False when the connection failed or the peer took
    // nothing for `idle`, which SendStalled() then says.
    bool Send(const std::uint8_t* p, std::size_t n, std::chrono::milliseconds idle);
    bool SendStalled() const { return sendStalled_; }
    // The close that ends this connection resets it, so that the peer,
    // still sending, learns at once that its bytes were not all taken.
    void ResetOnClose();

private:
    int fd_;
    std::string where_;
    std::string peer_;
    std::chrono::milliseconds idledFor_{0};
    bool sendStalled_ = false;
};

}  // namespace qzsim::detail
