// A second process for the object tests: the test program run again in its
// child mode, which executes one command per line read from its input and
// answers each with one line.
//
//   cm NAME OWNED            CreateMutexW    -> "<handle#> <last error>"
//   ce NAME MANUAL INITIAL   CreateEventW    -> same ("0 <error>" on failure)
//   om NAME / oe NAME        OpenMutexW / OpenEventW
//   wait H MS                WaitForSingleObject -> "<result>" (after it returns)
//   any H1 H2 MS             WaitForMultipleObjects of two
//   set H / reset H / release H / close H   -> "<BOOL> <last error>"
//   count H N FILE           N rounds of: take H (timed wait), AddOne(FILE),
//                            release -> "<rounds taken and released>"
//
// NAME "-" is a null name; MS "inf" is INFINITE. Handles are numbered from 1
// in the order the child opened them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace qz::synctest {

// Runs the child mode on stdin/stdout; the program's main calls it when its
// first argument is kChildFlag.
inline constexpr const char* kChildFlag = "--sync-child";
int RunChild();

// Adds one to the decimal number in `file` (a missing file reads as 0).
void AddOne(const std::string& file);

class Child {
public:
    // Starts the test program in child mode with the current environment plus
    // `env` (name -> value).
    explicit Child(const std::map<std::string, std::string>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Sends one command and waits for its answer.
    std::string Ask(const std::string& command);
    void Send(const std::string& command);
    // The next answer; nullopt when none came within `limit` (or the child
    // ended).
    std::optional<std::string> Reply(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits until the child sleeps in the kernel (blocked in a wait).
    void AwaitBlocked();

    void Kill();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffer_;
};

}  // namespace qz::synctest
