/*
 * Runs a shell command in a child process under an address-space limit. It captures stdout and
 * stderr together and reports the exit status and peak resident memory. Under AddressSanitizer,
 * whose reserved address ranges an RLIMIT_AS cap would break, the limit goes into ASAN_OPTIONS as
 * max_allocation_size_mb instead. The environment is built before the fork, so after it the child
 * only rearranges descriptors and calls execve.
 */
#include "platform_testing/measured_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace qz::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Only async-signal-safe calls after the fork.
[[noreturn]] void Child(const char* command, char* const* env, int out, long addressLimitMib) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::close(out);
    if (!kAddressSanitizer) {
        // MiB to bytes: 512 << 20 = 536870912.
        const rlim_t bytes = static_cast<rlim_t>(addressLimitMib) << 20;
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    const char* const argv[] = {"sh", "-c", command, nullptr};
    ::execve("/bin/sh", const_cast<char* const*>(argv), env);
    ::_exit(127);
}

// This process's environment; under AddressSanitizer with the allocation
// limit added to its options.
std::vector<std::string> ChildEnvironment(long addressLimitMib) {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=";
    for (char** e = environ; *e != nullptr; ++e) {
        // Under AddressSanitizer an existing ASAN_OPTIONS value is kept with a trailing ':' so the
        // limit is appended to it: ASAN_OPTIONS=detect_leaks=0 becomes
        // ASAN_OPTIONS=detect_leaks=0:max_allocation_size_mb=512.
        if (std::strncmp(*e, asan.c_str(), asan.size()) == 0) {
            asan = std::string(*e) + ":";
        } else {
            env.emplace_back(*e);
        }
    }
    if (kAddressSanitizer) env.push_back(asan + "max_allocation_size_mb=" + std::to_string(addressLimitMib));
    return env;
}

}  // namespace

MeasuredRun RunMeasured(const std::string& command, long addressLimitMib) {
    MeasuredRun run;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return run;
    std::vector<std::string> env = ChildEnvironment(addressLimitMib);
    std::vector<char*> envp;
    // envp points into the strings of env, so env must stay alive until the fork.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return run;
    }
    if (child == 0) Child(command.c_str(), envp.data(), pipe[1], addressLimitMib);
    ::close(pipe[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    rusage usage{};
    // wait4 also fills the child's resource usage; on Linux ru_maxrss is in KiB.
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKib = usage.ru_maxrss;
    return run;
}

}  // namespace qz::testing
