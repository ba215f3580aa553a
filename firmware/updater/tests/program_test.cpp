// The program as a process: without a display, as a second copy beside a
// running one, and a copy named for demo mode walking the demo road from a
// script.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sync.h"
#include "platform_testing/temp_root.h"
#include "ui_testing/ui_testing.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProgramTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;

    // Starts `program` with the test's environment, QZ_UI_SCRIPT set to a
    // file holding `script` (without a display when `display` is false),
    // stdout and stderr into `err`.
    pid_t Start(const fs::path& program, const std::string& script, const fs::path& err, bool display = true) {
        const fs::path scriptFile = err.string() + ".script";
        std::ofstream(scriptFile) << script;
        const auto replaced = [](const std::string& entry) {
            for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "QZ_UI_SCRIPT="}) {
                if (entry.rfind(name, 0) == 0) return true;
            }
            return false;
        };
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (!replaced(*e)) env.emplace_back(*e);
        }
        if (display) env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("QZ_UI_SCRIPT=" + scriptFile.string());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(failed, 0) << path;
        return failed == 0 ? pid : -1;
    }

    static int Wait(pid_t pid) {
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A copy of the program named `name` in a folder of its own, beside its
    // libraries.
    fs::path CopyNamed(const std::string& name) {
        const fs::path bin = fs::path(FWUPDATE_PATH).parent_path();
        const fs::path dir = root_.path() / ("bin-" + name);
        fs::create_directories(dir);
        fs::copy_file(FWUPDATE_PATH, dir / name);
        for (const char* lib : {"libqzplatform.so", "libqzui.so"}) fs::create_symlink(bin / lib, dir / lib);
        return dir / name;
    }
};

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndEnds) {
    const fs::path err = root_.path() / "nodisplay.txt";
    EXPECT_EQ(Wait(Start(FWUPDATE_PATH, "", err, false)), 1);
    EXPECT_EQ(ReadAll(err), "fwupdate: no display\n");
}

TEST_F(ProgramTest, ASecondCopyEndsAfterItsBoxWhileTheFirstRunsOn) {
    // The first copy waits on its sheet for a button that never comes.
    std::string waitForever;
    for (int i = 0; i < 30; ++i) waitForever += "click 65000\n";
    const pid_t first = Start(FWUPDATE_PATH, waitForever, root_.path() / "first.txt");
    ASSERT_GT(first, 0);
    const bool running = ui::testing::ProcessEventsUntil([&] {
        win::HANDLE m = win::OpenMutexW(win::SYNCHRONIZE, 0, u"QZK8nUPDATE");
        if (m == nullptr) return false;
        win::CloseHandle(m);
        return true;
    }, 60000);
    if (running) {
        const fs::path err = root_.path() / "second.txt";
        EXPECT_EQ(Wait(Start(FWUPDATE_PATH, "", err)), 0);
        const std::string said = ReadAll(err);
        EXPECT_NE(said.find("no answer for the message box 'QZK-8n Firmware Update'"), std::string::npos) << said;
        EXPECT_NE(said.find("text: QZK-8n Firmware Update has already started.\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("dialog"), std::string::npos) << said;  // no sheet
        EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);             // the first runs on
    }
    kill(first, SIGKILL);
    Wait(first);
    ASSERT_TRUE(running) << ReadAll(root_.path() / "first.txt");
}

TEST_F(ProgramTest, ACopyNamedForDemoWalksTheDemoRoadFromAScript) {
    const fs::path demo = CopyNamed("fwupdate_demo");
    const fs::path png = root_.path() / "finish.png";
    const std::string script = "click 1032\nfile " QZ_SAMPLE_VFX "\n"
                               "click 12324\nclick 12324\nclick 12324\nclick 12324\n"
                               "click 1027\nclick 12324\n"
                               "grab " + png.string() + "\nclick 12325\n";
    const fs::path err = root_.path() / "demo.txt";
    EXPECT_EQ(Wait(Start(demo, script, err)), 0) << ReadAll(err);
    const std::string said = ReadAll(err);
    EXPECT_EQ(said.find("no answer"), std::string::npos) << said;
    EXPECT_EQ(said.find("no enabled button"), std::string::npos) << said;  // Finish was there to click
    EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 0u) << said;
}

}  // namespace
