#include "platform/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform_testing/lock_holder.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;

std::string CommandOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Sets the lock bound for one scope.
class ScopedLockBound {
public:
    explicit ScopedLockBound(std::chrono::seconds bound) : previous_(qz::SetLockWaitBound(bound)) {}
    ~ScopedLockBound() { qz::SetLockWaitBound(previous_); }
    ScopedLockBound(const ScopedLockBound&) = delete;
    ScopedLockBound& operator=(const ScopedLockBound&) = delete;

private:
    std::chrono::seconds previous_;
};

class FileLockTest : public ::testing::Test {
protected:
    qz::testing::TempRoot temp_;
    const fs::path file_ = temp_.path() / "state.lock";
    // 2 s of the bound pass in 20 ms.
    ScopedLockBound bound_{std::chrono::seconds(2)};
    qz::ScopedTimeScale scale_{0.01};
};

TEST_F(FileLockTest, TheBoundIsALibrarySettingInWholeSeconds) {
    EXPECT_EQ(qz::LockWaitBound(), std::chrono::seconds(2));
    EXPECT_EQ(qz::SetLockWaitBound(std::chrono::seconds(0)), std::chrono::seconds(2));
    EXPECT_EQ(qz::LockWaitBound(), std::chrono::seconds(1));  // never "do not wait"
}

// A lock a stuck process holds ends the wait within the bound, in words
// that name the lock and the process; once the process ends, the lock is
// taken.
TEST_F(FileLockTest, AStuckHolderEndsTheWaitInWordsNamingIt) {
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
        qz::testing::LockHolder holder(file_);
        ASSERT_TRUE(holder.held());
        const std::string process = "process " + std::to_string(holder.pid()) + " (" + CommandOf(holder.pid()) + ")";
        EXPECT_EQ(qz::LockHolder(fd), process);
        std::string words;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(qz::LockWithinBound(fd, file_, &words), ETIMEDOUT);
        // Scaled: 20 ms of waiting, with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(words, "the lock " + file_.string() + " is held by " + process + " and was not freed within 2 s");
    }
    EXPECT_EQ(qz::LockHolder(fd), "");
    std::string words;
    EXPECT_EQ(qz::LockWithinBound(fd, file_, &words), 0);
    EXPECT_EQ(words, "");
    ::close(fd);
}

// A holder that lets go while the lock is waited for is no stuck one: the
// wait takes the lock.
TEST_F(FileLockTest, ALockFreedDuringTheWaitIsTaken) {
    ScopedLockBound bound(std::chrono::seconds(600));
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The child says when it holds the lock, and lets go 100 ms after it is
    // told that the wait begins, however late either side runs.
    int held[2], waiting[2];
    ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(waiting, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int lock = ::open(file_.c_str(), O_RDWR | O_CLOEXEC);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0) ::_exit(1);
        char byte = 1;
        if (::write(held[1], &byte, 1) != 1 || ::read(waiting[0], &byte, 1) != 1) ::_exit(1);
        ::usleep(100000);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::write(waiting[1], &byte, 1), 1);
    EXPECT_EQ(qz::LockWithinBound(fd, file_, nullptr), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const int end : {held[0], held[1], waiting[0], waiting[1], fd}) ::close(end);
}

TEST_F(FileLockTest, AFailureOtherThanAHolderSaysWhat) {
    std::string words;
    EXPECT_EQ(qz::LockWithinBound(-1, file_, &words), EBADF);
    EXPECT_EQ(words, "cannot lock " + file_.string() + ": Bad file descriptor");
}

}  // namespace
