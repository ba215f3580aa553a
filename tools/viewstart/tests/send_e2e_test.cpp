// A user without administrator rights starts the viewer with a print file
// through viewstart and presses Send to Printer; the queue's TCP/IP port
// leads to a qzsim process on a loopback address, which records the job.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bidi/printers.h"
#include "platform/net.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform_testing/waiting.h"
#include "printers_testing/printer_world.h"
#include "sim/simulator.h"
#include "viewer_jobs.h"

extern char** environ;

namespace viewstart::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using printers_testing::PrinterWorld;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A child process with its output in files; killed and reaped at the end
// unless it ended by itself.
class Child {
public:
    Child(const fs::path& program, std::vector<std::string> args, std::vector<std::string> env,
          const fs::path& out, const fs::path& err) {
        args.insert(args.begin(), program.string());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
            pid_ = -1;
        }
    }
    ~Child() { Stop(SIGKILL); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once it ended by itself within a minute; else -1
    // (it is then killed).
    int Wait() {
        if (pid_ < 0) return -1;
        int raw = 0;
        const bool ended = qz::testing::WaitUntil([&] { return waitpid(pid_, &raw, WNOHANG) == pid_; });
        if (!ended) {
            Stop(SIGKILL);
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    void Stop(int signal) {
        if (pid_ < 0) return;
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The environment of this process without display or script variables, with
// `extra` added.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "QT_QPA_PLATFORM" && name != "DISPLAY" && name != "WAYLAND_DISPLAY" &&
            name != "QZ_UI_SCRIPT" && name != "QZ_ELEVATED") {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

TEST(ViewstartSend, TheSimulatorBehindTheQueueReceivesTheFile) {
    PrinterWorld world;  // a machine of its own; the caller is no administrator
    const std::string address = qzsim::NextTestAddress();
    // The children answer echoes for real: this process asks the same way.
    qz::net::SetEchoTable(std::nullopt);
    if (!QzBidi::PingIPv4(printers_testing::Ipv4(address.c_str()))) {
        GTEST_SKIP() << "this machine sends no ICMP echo to " << address;
    }
    world.Add({u"Shop", u"Kestova QZK-8n", u"IP_shop", qz::Utf8ToUtf16(address), std::nullopt});

    const fs::path dir = qz::MachineRoot() / "e2e";
    const fs::path app = dir / "app";
    fs::create_directories(app);
    const fs::path built = VIEWSTART_PROGRAM;
    fs::copy_file(built, app / "viewstart");
    for (const auto& entry : fs::directory_iterator(built.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("lib") && name.find(".so") != std::string::npos) {
            fs::create_symlink(entry.path(), app / name);
        }
    }
    fs::copy_file(JOBVIEW_DLL, app / "jobview.dll");
    const std::u16string job = viewertest::WriteJob(dir, "shirt.ymk8f", viewertest::MakeJob({}));

    const fs::path record = dir / "record";
    Child sim(QZSIM_PROGRAM, {"--listen", address, "--record", record.string()}, Environment({}),
              dir / "sim.out", dir / "sim.err");
    ASSERT_TRUE(qz::testing::WaitUntil([&] { return ReadFile(dir / "sim.out").find("listening") != std::string::npos; }))
        << ReadFile(dir / "sim.err");

    // Send to Printer, then close the window.
    std::ofstream(dir / "script.txt") << "click 4044\ncancel\n";
    Child viewer(app / "viewstart", {qz::Utf16ToUtf8(job)},
                 Environment({"QT_QPA_PLATFORM=offscreen", "QZ_UI_SCRIPT=" + (dir / "script.txt").string()}),
                 dir / "viewer.out", dir / "viewer.err");
    EXPECT_EQ(viewer.Wait(), 0) << ReadFile(dir / "viewer.err");

    const fs::path first = record / "job-1.bin";
    ASSERT_TRUE(qz::testing::WaitUntil([&] { return fs::exists(first) && fs::file_size(first) > 0; }))
        << "viewer: " << ReadFile(dir / "viewer.err") << "\nqzsim: " << ReadFile(dir / "sim.out");
    sim.Stop(SIGTERM);
    const std::string received = ReadFile(first);
    EXPECT_NE(received.find(std::string("\x23\x23\x00\x21\x00\x00\x00\x0Bshirt.ymk8f", 19)), std::string::npos)
        << "the file name command";
    EXPECT_NE(received.find(std::string("\x23\x23\x00\x75\x00\x00\x00\x40", 8)), std::string::npos)
        << "the PC information command";
    EXPECT_FALSE(fs::exists(record / "job-2.bin"));
}

}  // namespace
}  // namespace viewstart::testing
