/*
 * Identifies processes and threads by pid plus start time read from /proc, so a pid reused by a
 * later process is not mistaken for the earlier one. StartTimeFromStat parses a stat text.
 * ProcessStartTime and ThreadAlive apply it to a process's or a task's stat file. OwnStartTime
 * caches the caller's own value, and BootId reads the kernel's boot id.
 */
#include "procinfo.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace qz::sync {
namespace {

// A small /proc file read whole; empty on failure.
std::string ReadSmallFile(const std::string& path) {
    std::string text;
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[1024];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried. End of file or any other error ends the loop,
        // keeping what was read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

// gettid differs for each thread, unlike getpid, which all threads of a process share.
std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

std::uint64_t StartTimeFromStat(const std::string& stat) {
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so
    // the fields are counted from the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // For "42 (a) b) S 1 ...", the last ')' is the one after "b", so the first field read is "S".
    std::size_t pos = close + 1;
    // Field 3 (state) is the first after the name; start time is field 22.
    for (int field = 3; field <= 22; ++field) {
        while (pos < stat.size() && stat[pos] == ' ') ++pos;
        const std::size_t end = stat.find(' ', pos);
        const std::string value =
            stat.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (value.empty()) return 0;
        // A zombie (Z) or dead (X) process counts as not running.
        if (field == 3 && (value == "Z" || value == "X")) return 0;
        if (field == 22) {
            char* stop = nullptr;
            const unsigned long long start = std::strtoull(value.c_str(), &stop, 10);
            // The whole field must be digits and nonzero. "12345" gives 12345, while "12x" or "0"
            // gives 0.
            return (stop != nullptr && *stop == '\0' && start != 0) ? start : 0;
        }
        // Reaching the end of the text before field 22 means it is too short to parse.
        if (end == std::string::npos) return 0;
        pos = end;
    }
    return 0;
}

std::uint64_t ProcessStartTime(std::uint32_t pid) {
    if (pid == 0) return 0;
    return StartTimeFromStat(ReadSmallFile("/proc/" + std::to_string(pid) + "/stat"));
}

std::uint64_t OwnStartTime() {
    static std::atomic<std::uint64_t> cachedPid{0};
    static std::atomic<std::uint64_t> cachedStart{0};
    const auto pid = static_cast<std::uint64_t>(::getpid());
    // The cache is keyed by pid, so a forked child, which has a new pid, recomputes the value
    // rather than using its parent's. Threads racing here compute the same value.
    if (cachedPid.load() != pid) {
        cachedStart.store(ProcessStartTime(static_cast<std::uint32_t>(pid)));
        cachedPid.store(pid);
    }
    return cachedStart.load();
}

bool ThreadAlive(std::uint32_t pid, std::uint32_t tid, std::uint64_t start) {
    if (pid == 0 || tid == 0) return false;
    // The start-time check rejects a reused pid. The task's stat file must then exist and show a
    // thread that has not ended.
    if (ProcessStartTime(pid) != start) return false;
    const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/task/" +
                                           std::to_string(tid) + "/stat");
    return StartTimeFromStat(stat) != 0;
}

std::string BootId() {
    std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

}  // namespace qz::sync
