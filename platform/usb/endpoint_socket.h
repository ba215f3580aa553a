// The endpoint protocol's socket plumbing: binding and connecting a Unix
// stream socket by path (also past the 107 bytes an address holds), and
// whole frames over it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace qz::usb::endpoint {

// Which file a bound socket is, so that its server removes the path only
// while the path still names it.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
};

// A listening socket at `path`, owner-only, its file's identity in *bound.
// A socket file nobody answers on (a server ended without removing it) is
// replaced; one that a live server answers on is left alone: -1 with errno
// EADDRINUSE. -1 with errno set on any other failure.
int Listen(const std::filesystem::path& path, FileId* bound);
// Removes `path` when it is still the file `id`: a later server's socket at
// the same path stays.
void RemoveIfSame(const std::filesystem::path& path, const FileId& id);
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

// `limit`: at most this many bytes of the frame go out (a device that stops
// halfway); true when they all went.
bool Send(int fd, std::uint8_t code, std::span<const std::uint8_t> data,
          std::size_t limit = SIZE_MAX);
std::optional<Frame> Receive(int fd);

// A frame awaited within bounds: its first byte within `first`, the rest
// within `rest` once the first byte is there (milliseconds; negative: no
// bound).
struct Received {
    enum class Outcome {
        kFrame,    // `frame` is whole
        kSilent,   // nothing arrived within `first`
        kStalled,  // part of a frame arrived, the rest not within `rest`
        kGone,     // the peer closed, or the frame is malformed
    } outcome = Outcome::kGone;
    Frame frame;
};
Received ReceiveWithin(int fd, int first, int rest);

void PutBe32(std::uint8_t* at, std::uint32_t value);
std::uint32_t GetBe32(const std::uint8_t* at);

}  // namespace qz::usb::endpoint
