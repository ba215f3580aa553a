// qzsync run as its own process against objects of this test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/sync.h"
#include "platform_testing/temp_root.h"

// Handed to each spawned tool, so variables set here with setenv, such as QZ_SESSION, reach qzsync
// as well.
extern char** environ;

namespace {

// qzsync with `args`, its standard output (and standard error, when
// `errorsToo`) read line by line.
class Tool {
public:
    // The pipe is made close-on-exec, and dup2 gives the child copies on descriptors 1 and 2
    // without that flag. The parent then closes its write end, so reads reach end-of-file once the
    // child ends.
    explicit Tool(std::vector<std::string> args, bool errorsToo = false) {
        args.insert(args.begin(), QZSYNC_PATH);
        int out[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (errorsToo) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, QZSYNC_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        out_ = out[0];
    }
    // A tool still running is killed and reaped, so no child process outlives the test.
    ~Tool() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Status();
        }
        close(out_);
    }

    // The next line of output; empty at its end.
    std::string Line() {
        std::string line;
        char c;
        while (read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // Everything it printed, once it has ended.
    std::string All() {
        std::string text;
        char chunk[512];
        ssize_t n;
        while ((n = read(out_, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
        return text;
    }
    int Status() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // The exit code, or -1 when the tool ended by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() {
        kill(pid_, SIGKILL);
        Status();
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

class QzsyncTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
};

// With an empty table, list prints just "none".
TEST_F(QzsyncTest, ListShowsKindNameHandlesAndState) {
    {
        Tool empty({"list"});
        EXPECT_EQ(empty.All(), "none\n");
        EXPECT_EQ(empty.Status(), 0);
    }
    setenv("QZ_SESSION", "7", 1);
    win::HANDLE event = win::CreateEventW(nullptr, 1, 1, u"Global\\E");
    win::HANDLE autoEvent = win::CreateEventW(nullptr, 0, 0, u"A");
    win::HANDLE mutex = win::CreateMutexW(nullptr, 1, u"Global\\M");
    // A second handle makes the mutex line read "handles 2". The mutex was created owned, so its
    // owner shows as this process's pid:tid.
    win::HANDLE second = win::OpenMutexW(win::SYNCHRONIZE, 0, u"Global\\M");
    unsetenv("QZ_SESSION");
    Tool list({"list"});
    const std::string text = list.All();
    EXPECT_NE(text.find("event\tGlobal\\E\thandles 1\tmanual set\n"), std::string::npos) << text;
    EXPECT_NE(text.find("event\tA [session 7]\thandles 1\tauto unset\n"), std::string::npos)
        << text;
    const auto owner = std::to_string(getpid()) + ":" + std::to_string(gettid());
    EXPECT_NE(text.find("mutex\tGlobal\\M\thandles 2\towner " + owner + "\n"), std::string::npos)
        << text;
    EXPECT_EQ(list.Status(), 0);
    win::ReleaseMutex(mutex);
    for (win::HANDLE h : {event, autoEvent, mutex, second}) win::CloseHandle(h);
}

TEST_F(QzsyncTest, SetAndResetDriveAnExistingEvent) {
    win::HANDLE event = win::CreateEventW(nullptr, 1, 0, u"Global\\QZK-8n_TerminalEvent");
    EXPECT_EQ(Tool({"set", "Global\\QZK-8n_TerminalEvent"}).Status(), 0);
    EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_OBJECT_0);
    {
        // A zero-timeout wait on the set manual-reset event prints "signalled" and exits with 0.
        Tool wait({"wait", "Global\\QZK-8n_TerminalEvent", "0"});
        EXPECT_EQ(wait.All(), "signalled\n");
        EXPECT_EQ(wait.Status(), 0);
    }
    EXPECT_EQ(Tool({"reset", "Global\\QZK-8n_TerminalEvent"}).Status(), 0);
    EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_TIMEOUT);
    // Nothing is made by name alone.
    EXPECT_EQ(Tool({"set", "Global\\Absent"}).Status(), 2);
    EXPECT_EQ(Tool({"wait", "Global\\Absent", "10"}).Status(), 2);
    EXPECT_EQ(Tool({"frobnicate"}).Status(), 2);
    win::CloseHandle(event);
}

TEST_F(QzsyncTest, HeldMutexTimesOutOthersAndIsAbandonedWhenKilled) {
    Tool hold({"hold", "Global\\H"});
    // Waiting for "held" makes sure the tool owns the mutex before the others try it.
    ASSERT_EQ(hold.Line(), "held");
    {
        Tool wait({"wait", "Global\\H", "50"});
        EXPECT_EQ(wait.All(), "timeout\n");
        // A timed-out wait prints "timeout" and exits with 1.
        EXPECT_EQ(wait.Status(), 1);
    }
    win::HANDLE mutex = win::OpenMutexW(win::SYNCHRONIZE, 0, u"Global\\H");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(win::WaitForSingleObject(mutex, 0), win::WAIT_TIMEOUT);
    hold.Kill();
    // Killing the owner makes the next wait return WAIT_ABANDONED, with ownership now passed to
    // this thread.
    EXPECT_EQ(win::WaitForSingleObject(mutex, win::INFINITE), win::WAIT_ABANDONED);
    EXPECT_TRUE(win::ReleaseMutex(mutex));
    // A waiting qzsync that takes the free mutex hands it back.
    {
        // The mutex is free, so qzsync takes it. The zero-timeout check below shows it let go of
        // the mutex before it ended.
        Tool wait({"wait", "Global\\H"});
        EXPECT_EQ(wait.All(), "signalled\n");
    }
    EXPECT_EQ(win::WaitForSingleObject(mutex, 0), win::WAIT_OBJECT_0);
    win::ReleaseMutex(mutex);
    win::CloseHandle(mutex);
}

// A table that cannot be opened is said, not listed as holding nothing.
TEST_F(QzsyncTest, ListSaysWhenTheTableCannotBeOpened) {
    const std::filesystem::path table = qz::MachineRoot() / "objects" / "table";
    // A folder sits where the table file belongs, so opening the table fails with "Is a
    // directory".
    std::filesystem::create_directory(table);  // a folder where the table belongs
    // Standard error is captured too, so the failure message can be checked.
    Tool list({"list"}, true);
    const std::string said = list.All();
    EXPECT_EQ(list.Status(), 2);
    EXPECT_TRUE(said.starts_with("qzsync: cannot open the table of named objects: ")) << said;
    EXPECT_NE(said.find("object table " + table.string() + ": Is a directory"), std::string::npos) << said;
    EXPECT_EQ(said.find("none"), std::string::npos) << said;
}

}  // namespace
