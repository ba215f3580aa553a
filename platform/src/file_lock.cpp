// Bounded waits for a file's lock, and who holds it from /proc/locks.
#include "platform/file_lock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/clock.h"

namespace qz {
namespace {

constexpr std::chrono::seconds kDefaultBound{30};

// A function-local static that starts at 30 seconds, shared by every caller in the process.
std::atomic<long long>& Bound() {
    static std::atomic<long long> seconds{kDefaultBound.count()};
    return seconds;
}

// The first and the longest pause between two tries: a lock held for a
// moment is taken soon after it is freed, and a stuck one costs a try every
// few milliseconds.
constexpr std::chrono::microseconds kFirstPause{100};
// Pauses double from 100 µs (100, 200, 400, … 3200) and then stay at 5000 µs.
constexpr std::chrono::microseconds kLongestPause{5000};

// Succeeds only if the whole text is a number; empty text, a sign where none is allowed, or
// trailing characters all fail.
template <typename Number>
bool ParseNumber(std::string_view text, Number* out, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out, base);
    return error == std::errc() && end == text.data() + text.size();
}

// "maj:min:inode" of a /proc/locks line, majors and minors in hex.
bool SameFile(std::string_view field, const struct stat& st) {
    // Needs two colons. For "fe:00:10953180" it reads major 254, minor 0 and inode 10953180
    // (decimal), and compares them with the device and inode from fstat.
    const std::size_t first = field.find(':');
    const std::size_t second = first == std::string_view::npos ? first : field.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    unsigned major_ = 0, minor_ = 0;
    unsigned long long inode = 0;
    return ParseNumber(field.substr(0, first), &major_, 16) &&
           ParseNumber(field.substr(first + 1, second - first - 1), &minor_, 16) &&
           ParseNumber(field.substr(second + 1), &inode) && major_ == major(st.st_dev) &&
           minor_ == minor(st.st_dev) && inode == static_cast<unsigned long long>(st.st_ino);
}

// Returns an empty string if the process has gone or its comm file cannot be read.
std::string CommandOf(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

std::chrono::seconds LockWaitBound() { return std::chrono::seconds(Bound().load()); }

std::chrono::seconds SetLockWaitBound(std::chrono::seconds bound) {
    // Clamps the new bound to at least one second and returns the previous bound.
    return std::chrono::seconds(Bound().exchange(std::max<long long>(bound.count(), 1)));
}

// Reports the first FLOCK entry with a positive pid on the same device and inode as fd. POSIX and
// other lock kinds are skipped. It returns empty if fstat fails or nothing matches.
std::string LockHolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    std::ifstream locks("/proc/locks");
    // A line: "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953180 0 EOF"; a
    // waiter's has "->" after the number and holds nothing.
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, pid, file;
        // Lines with fewer than six fields are skipped along with non-FLOCK ones.
        if (!(fields >> number >> kind >> advisory >> access >> pid >> file) || kind != "FLOCK") continue;
        long holder = 0;
        if (!ParseNumber(std::string_view(pid), &holder) || holder <= 0 || !SameFile(file, st)) continue;
        const std::string command = CommandOf(holder);
        return "process " + pid + (command.empty() ? "" : " (" + command + ")");
    }
    return {};
}

// Returns 0 once it holds an exclusive flock on fd, the errno of any other failure, or ETIMEDOUT
// when the scaled bound passes. The message reports the bound before scaling.
int LockWithinBound(int fd, const std::filesystem::path& name, std::string* words) {
    const std::chrono::seconds bound = LockWaitBound();
    // With a time scale of 0.5, the 30 s bound gives a 15 s deadline.
    const auto deadline = std::chrono::steady_clock::now() + ScaledWait(bound);
    std::chrono::microseconds pause = kFirstPause;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        const int error = errno;
        // An interrupted try is retried at once, with no pause.
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) {
            if (words != nullptr) *words = "cannot lock " + name.string() + ": " + std::strerror(error);
            return error;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        // The pause is cut short so it never sleeps past the deadline.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
    // Looks up the holder only after giving up, because reading /proc/locks costs time and the
    // holder may have changed.
    if (words != nullptr) {
        const std::string holder = LockHolder(fd);
        *words = "the lock " + name.string() + " is held by " + (holder.empty() ? "another process" : holder) +
                 " and was not freed within " + std::to_string(bound.count()) + " s";
    }
    return ETIMEDOUT;
}

}  // namespace qz
