/*
 * Implements the endpoint socket layer. Address builds a Unix socket address, sending long paths
 * through an open descriptor of the parent folder; Listen and Connect use it and close that folder
 * once they have bound or connected. Listen probes a socket file that is already in use with
 * Answers, and replaces the file only when no server answers. It then narrows the mode, starts
 * listening and records the identity that RemoveIfSame later compares. Frames are a five-byte
 * header (code, big-endian length) plus data: Send and Receive move them whole through WriteAll
 * and ReadAll, while ReceiveWithin bounds its waits through ReadAllBy.
 */
#include "endpoint_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>

namespace qz::usb::endpoint {

namespace {

// Fills `address` for `path`. A path too long for sun_path is reached
// through the folder's descriptor (kept open in *folder until the caller
// has bound or connected).
bool Address(const std::filesystem::path& path, sockaddr_un& address, int* folder) {
    *folder = -1;
    address = {};
    address.sun_family = AF_UNIX;
    std::string text = path.native();
    // The final copy includes the terminating zero, so the text must be strictly shorter than
    // sun_path.
    if (text.size() >= sizeof address.sun_path) {
        *folder = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (*folder < 0) return false;
        // The proc link resolves through the open folder descriptor, so the length is only the
        // descriptor digits plus the file name, however deep the folder lies: descriptor 5 and
        // name "s" give "/proc/self/fd/5/s".
        text = "/proc/self/fd/" + std::to_string(*folder) + "/" + path.filename().native();
        // A file name that is still too long after the rewrite fails with ENAMETOOLONG, and the
        // folder descriptor is released first.
        if (text.size() >= sizeof address.sun_path) {
            ::close(*folder);
            *folder = -1;
            errno = ENAMETOOLONG;
            return false;
        }
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a short send
        // advances the pointer and sends the remainder.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, std::uint8_t* data, std::size_t size) {
    while (size) {
        ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // A zero return means the peer closed before `size` bytes arrived, and it counts as
        // failure just like an error.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

using SteadyClock = std::chrono::steady_clock;

// Reads exactly `size` bytes, each wait ending at `deadline` (nullopt:
// without one). The count read so far goes to *got.
enum class Fill { kDone, kLate, kGone };
Fill ReadAllBy(int fd, std::uint8_t* data, std::size_t size, std::optional<SteadyClock::time_point> deadline,
               std::size_t* got) {
    *got = 0;
    while (*got < size) {
        int wait = -1;
        if (deadline) {
            // Rounding up keeps poll from waking just before the deadline and looping: 2.3 ms left
            // waits 3 ms. A deadline already past clamps to 0, so poll only checks readiness.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
            wait = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Fill::kGone;
        // A timeout returns kLate and leaves *got holding the bytes already read, so callers can
        // tell a partial frame from none.
        if (ready == 0) return Fill::kLate;
        const ssize_t n = ::recv(fd, data + *got, size - *got, 0);
        // EAGAIN after poll reported readiness goes back to poll instead of failing.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return Fill::kGone;
        *got += static_cast<std::size_t>(n);
    }
    return Fill::kDone;
}

std::optional<SteadyClock::time_point> DeadlineIn(int ms) {
    if (ms < 0) return std::nullopt;
    return SteadyClock::now() + std::chrono::milliseconds(ms);
}

// Whether a server accepts connections on the socket file at `address`. A
// full backlog counts as answering; a file nobody listens on refuses.
bool Answers(const sockaddr_un& address) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return true;  // cannot tell: leave the file alone
    int result;
    do {
        result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    // A nonblocking connect to a full backlog fails with EAGAIN and still counts as answering;
    // refusal, as from a file nobody listens on, counts as not answering.
    const bool answers = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(probe);
    return answers;
}

}  // namespace

void PutBe32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t GetBe32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

int Listen(const std::filesystem::path& path, FileId* bound) {
    sockaddr_un address;
    int folder;
    if (!Address(path, address, &folder)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int error = 0;
    if (fd < 0) {
        error = errno;
    } else {
        // The store folder is the owner's only, so nobody else reaches the
        // socket before its own mode is narrowed too.
        int result = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Only a socket file that nobody answers on is unlinked and bound again; a live server
        // leaves EADDRINUSE in `error`.
        if (result != 0 && errno == EADDRINUSE && !Answers(address)) {
            ::unlink(address.sun_path);
            result = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        error = result != 0 ? errno : 0;
        struct stat file {};
        // lstat runs after chmod and listen and does not follow links, so *bound names the socket
        // file itself.
        if (error == 0 && (::chmod(address.sun_path, 0600) != 0 || ::listen(fd, 64) != 0 ||
                           ::lstat(address.sun_path, &file) != 0)) {
            error = errno;
        }
        if (error != 0) {
            ::close(fd);
            fd = -1;
        } else {
            *bound = FileId{file.st_dev, file.st_ino};
        }
    }
    if (folder >= 0) ::close(folder);
    // errno is restored after the closes so callers see the failing call's code; it is 0 on
    // success.
    errno = error;
    return fd;
}

void RemoveIfSame(const std::filesystem::path& path, const FileId& id) {
    struct stat file {};
    if (::lstat(path.c_str(), &file) == 0 && file.st_dev == id.device && file.st_ino == id.inode) {
        ::unlink(path.c_str());
    }
}

int Connect(const std::filesystem::path& path) {
    sockaddr_un address;
    int folder;
    if (!Address(path, address, &folder)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int error = 0;
    if (fd >= 0) {
        int result;
        do {
            result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            error = errno;
            ::close(fd);
            fd = -1;
        }
    } else {
        error = errno;
    }
    if (folder >= 0) ::close(folder);
    errno = error;
    return fd;
}

bool Send(int fd, std::uint8_t code, std::span<const std::uint8_t> data, std::size_t limit) {
    // Oversized data is refused before any byte goes out, so the stream never carries half a frame
    // for this reason.
    if (data.size() > kMaxFrame) return false;
    std::vector<std::uint8_t> frame(5 + data.size());
    frame[0] = code;
    PutBe32(&frame[1], static_cast<std::uint32_t>(data.size()));
    if (!data.empty()) std::memcpy(&frame[5], data.data(), data.size());
    // `limit` cuts the frame short: a limit of 3 sends the code byte and two length bytes and
    // nothing more.
    return WriteAll(fd, frame.data(), std::min(limit, frame.size()));
}

std::optional<Frame> Receive(int fd) {
    std::uint8_t header[5];
    if (!ReadAll(fd, header, sizeof header)) return std::nullopt;
    const std::uint32_t length = GetBe32(&header[1]);
    // The length is checked before resize, so a bogus header cannot force a huge allocation.
    if (length > kMaxFrame) return std::nullopt;
    Frame frame;
    frame.code = header[0];
    frame.data.resize(length);
    if (length && !ReadAll(fd, frame.data.data(), length)) return std::nullopt;
    return frame;
}

Received ReceiveWithin(int fd, int first, int rest) {
    using Outcome = Received::Outcome;
    Received received;
    std::uint8_t header[5];
    std::size_t got = 0;
    // Only the first byte waits under `first`, which separates a silent peer (kSilent) from one
    // that stops midway (kStalled).
    Fill fill = ReadAllBy(fd, header, 1, DeadlineIn(first), &got);
    if (fill != Fill::kDone) {
        received.outcome = fill == Fill::kLate ? Outcome::kSilent : Outcome::kGone;
        return received;
    }
    // One deadline covers the rest of the header and all the data, rather than each chunk getting
    // its own wait.
    const auto deadline = DeadlineIn(rest);
    fill = ReadAllBy(fd, header + 1, sizeof header - 1, deadline, &got);
    if (fill == Fill::kDone) {
        const std::uint32_t length = GetBe32(&header[1]);
        // An oversized length returns with the default outcome, kGone.
        if (length > kMaxFrame) return received;
        received.frame.code = header[0];
        // Sized as the bytes arrive: a length the peer claims takes no
        // memory before its data comes.
        std::uint8_t chunk[64 * 1024];
        std::size_t left = length;
        while (left && fill == Fill::kDone) {
            const std::size_t want = std::min(left, sizeof chunk);
            fill = ReadAllBy(fd, chunk, want, deadline, &got);
            // Bytes from a read that ended late or gone are appended too; the frame is cleared
            // below anyway.
            received.frame.data.insert(received.frame.data.end(), chunk, chunk + got);
            left -= got;
        }
    }
    if (fill != Fill::kDone) {
        received.outcome = fill == Fill::kLate ? Outcome::kStalled : Outcome::kGone;
        // A partial frame is never handed back.
        received.frame = {};
        return received;
    }
    received.outcome = Outcome::kFrame;
    return received;
}

}  // namespace qz::usb::endpoint
