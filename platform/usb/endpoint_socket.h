// The endpoint protocol's socket plumbing: binding and connecting a Unix
// stream socket by path (also past the 107 bytes an address holds), and
// whole frames over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace qz::usb::endpoint {

// A listening socket at `path`, owner-only, replacing a stale socket file;
// -1 with errno set on failure.
int Listen(const std::filesystem::path& path);
// A connected socket, or -1 with errno set.
int Connect(const std::filesystem::path& path);

// Frames: one code byte (opcode or status), a big-endian 32-bit length, the
// data. Sending never raises SIGPIPE; both return false when the peer is
// gone or the frame is malformed (longer than kMaxFrame).
inline constexpr std::uint32_t kMaxFrame = 64u << 20;

struct Frame {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> data;
};

bool Send(int fd, std::uint8_t code, std::span<const std::uint8_t> data);
std::optional<Frame> Receive(int fd);

void PutBe32(std::uint8_t* at, std::uint32_t value);
std::uint32_t GetBe32(const std::uint8_t* at);

}  // namespace qz::usb::endpoint
