/*
 * Runs the test program as a second process and talks to it over two pipes. Child forks and
 * re-executes the program's own binary with kChildFlag, wiring one pipe to the child's stdin and
 * the other to its stdout. There RunChild reads one command per line, calls the win sync functions
 * and writes one answer line for each. Handles the child opens are kept in a vector and named by
 * their 1-based position, so commands refer to them in the order they were made. Reply buffers the
 * output stream and cuts it at newlines, and Ask is Send followed by Reply.
 */
#include "sync_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "platform/text.h"
#include "platform_testing/waiting.h"

extern char** environ;

namespace qz::synctest {
namespace {

std::u16string Wide(const std::string& s) { return qz::Utf8ToUtf16(s); }

}  // namespace

// A missing or unreadable file leaves value at 0, so the first call writes 1. Reading and
// rewriting are separate steps, so concurrent callers need a lock; the count command and the
// turn-taking test call it only while holding the mutex.
void AddOne(const std::string& file) {
    long value = 0;
    std::ifstream(file) >> value;
    std::ofstream(file, std::ios::trunc) << value + 1;
}

namespace {

}  // namespace

int RunChild() {
    std::vector<win::HANDLE> handles;
    auto handle = [&](const std::string& n) -> win::HANDLE {
        // Numbers are 1-based. Zero or anything past the end gives a null handle, so the win call
        // fails on it instead of indexing out of range. A non-numeric argument makes stoul throw,
        // which ends the child.
        const std::size_t i = std::stoul(n);
        return i >= 1 && i <= handles.size() ? handles[i - 1] : nullptr;
    };
    auto ms = [](const std::string& text) {
        return text == "inf" ? win::INFINITE : static_cast<win::DWORD>(std::stoul(text));
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string verb, a, b, c;
        in >> verb >> a >> b >> c;
        const std::u16string name = Wide(a);
        // The name "-" passes null, which makes an unnamed object.
        const char16_t* n = a == "-" ? nullptr : name.c_str();
        std::ostringstream out;
        win::HANDLE made = nullptr;
        bool opens = true;
        if (verb == "cm") {
            made = win::CreateMutexW(nullptr, b == "1", n);
        } else if (verb == "ce") {
            made = win::CreateEventW(nullptr, b == "1", c == "1", n);
        } else if (verb == "om") {
            made = win::OpenMutexW(win::SYNCHRONIZE, 0, n);
        } else if (verb == "oe") {
            made = win::OpenEventW(win::SYNCHRONIZE, 0, n);
        } else {
            opens = false;
        }
        if (opens) {
            // The error is read straight after the create or open, before anything else runs. A
            // create that finds the name already existing still returns a handle, with a nonzero
            // error.
            const win::DWORD error = win::GetLastError();
            if (made != nullptr) handles.push_back(made);
            // The answer is the new handle's position and the error, e.g. "1 0" for the first
            // success. A failure answers 0 and the error.
            out << (made != nullptr ? handles.size() : 0) << ' ' << error;
        } else if (verb == "wait") {
            out << win::WaitForSingleObject(handle(a), ms(b));
        } else if (verb == "count") {
            // B times: take mutex A with a timed wait, add one to the number
            // in file C, release; answers the rounds that went right.
            int done = 0;
            for (unsigned long i = 0, n = std::stoul(b); i < n; ++i) {
                // A wait that times out or fails skips the round without touching the file, so the
                // answer falls short of B.
                if (win::WaitForSingleObject(handle(a), 10000) != win::WAIT_OBJECT_0) continue;
                AddOne(c);
                if (win::ReleaseMutex(handle(a))) ++done;
            }
            out << done;
        } else if (verb == "any") {
            const win::HANDLE pair[2] = {handle(a), handle(b)};
            out << win::WaitForMultipleObjects(2, pair, 0, ms(c));
        } else if (verb == "set" || verb == "reset" || verb == "release" || verb == "close") {
            const win::BOOL ok = verb == "set"       ? win::SetEvent(handle(a))
                                 : verb == "reset"   ? win::ResetEvent(handle(a))
                                 : verb == "release" ? win::ReleaseMutex(handle(a))
                                                     : win::CloseHandle(handle(a));
            out << ok << ' ' << win::GetLastError();
        } else {
            out << "?";
        }
        // endl flushes, so the parent reading the pipe sees each answer at once instead of waiting
        // for the buffer to fill.
        std::cout << out.str() << std::endl;
    }
    return 0;
}

Child::Child(const std::map<std::string, std::string>& env) {
    int down[2];
    int up[2];
    // O_CLOEXEC keeps every pipe end out of the exec'd program. dup2 makes copies without that
    // flag, so only fd 0 and fd 1 survive execve.
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // Everything the child needs is prepared before fork.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        // An entry without '=' is skipped. The map collapses repeated names, and the loop below
        // lets `env` override the inherited values.
        if (eq != nullptr) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [key, value] : env) vars[key] = value;
    std::vector<std::string> envText;
    for (const auto& [key, value] : vars) envText.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string flag = kChildFlag;
    char* argv[] = {self.data(), flag.data(), nullptr};
    char exe[4096];
    // readlink does not add a terminator, so one byte is kept free and the terminator is written
    // below. execve gets the resolved path, while argv[0] stays the /proc name.
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) throw std::runtime_error("readlink");
    exe[len] = '\0';

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        // Between fork and execve the child calls only dup2, execve and _exit, so nothing is
        // allocated there. If execve fails, _exit(127) ends the child, and the parent's next read
        // sees end of file.
        dup2(down[0], 0);
        dup2(up[1], 1);
        execve(exe, argv, envp.data());
        _exit(127);
    }
    // Once the child's ends are closed here, no write end of the answer pipe is left in this
    // process, so a read returns 0 after the child is gone.
    close(down[0]);
    close(up[1]);
    toChild_ = down[1];
    fromChild_ = up[0];
}

Child::~Child() {
    Kill();
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
}

void Child::Send(const std::string& command) {
    const std::string line = command + "\n";
    if (write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        throw std::runtime_error("write to child");
    }
}

std::optional<std::string> Child::Reply(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // buffer_ keeps any bytes after the first newline for later calls. For example, "1 0\n0\n"
        // returns "1 0" and keeps "0\n".
        const std::size_t eol = buffer_.find('\n');
        if (eol != std::string::npos) {
            std::string line = buffer_.substr(0, eol);
            buffer_.erase(0, eol + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{fromChild_, POLLIN, 0};
        // A poll that times out or is interrupted loops back, and the deadline check above then
        // ends the loop.
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[256];
        const ssize_t n = read(fromChild_, chunk, sizeof chunk);
        // A read of 0 means the child closed its stdout or ended.
        if (n <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string Child::Ask(const std::string& command) {
    Send(command);
    std::optional<std::string> reply = Reply();
    if (!reply) throw std::runtime_error("no answer to '" + command + "'");
    return *reply;
}

void Child::AwaitBlocked() { qz::testing::AwaitAsleep(pid_); }

void Child::Kill() {
    // Kill sets pid_ to -1, so a second call, or the destructor after an explicit Kill, does
    // nothing.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Waiting after SIGKILL reaps the child, so it leaves no zombie and its pid is gone before
    // Kill returns.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace qz::synctest
