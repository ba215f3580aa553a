#include "platform_testing/waiting.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace qz::testing {
namespace {

// The state letter of /proc/<tid>/stat ('S' asleep, 'R' running), '\0' when
// the thread is gone or ending.
char ThreadState(pid_t tid) {
    std::ifstream stat("/proc/" + std::to_string(tid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold anything; the state follows the last ')'.
    const std::size_t close = text.rfind(')');
    const char state = close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '\0';
    return state == 'Z' || state == 'X' ? '\0' : state;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The poll period: how often the condition is looked at, not a wait
        // for anything to happen.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

pid_t ThisThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool AwaitAsleep(pid_t tid, std::chrono::milliseconds limit) {
    constexpr int kReadingsInARow = 10;
    int asleep = 0;
    return WaitUntil(
        [&] {
            const char state = ThreadState(tid);
            if (state == '\0') return true;  // gone: reported below
            asleep = state == 'S' ? asleep + 1 : 0;
            return asleep >= kReadingsInARow;
        },
        limit) && ThreadState(tid) != '\0';
}

}  // namespace qz::testing
