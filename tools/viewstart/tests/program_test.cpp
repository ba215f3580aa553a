// The viewstart program as a user starts it: a copy in a program folder of
// its own (so only the libraries placed by the test are beside it), answered
// through QZ_UI_SCRIPT, its exit status and error output checked.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform_testing/waiting.h"
#include "starter_machine.h"

extern char** environ;

namespace viewstart::testing {
namespace {

struct Exit {
    int status = -1;  // exit status; -1 when it did not exit by itself
    std::string err;  // the lines the program and the dialog layer wrote (Qt's own left out)
};

// Keeps the lines of the program ("viewstart: ") and of the dialog layer
// ("ui: "); Qt's platform notes vary by machine.
std::string OwnLines(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("viewstart: ") || line.starts_with("ui: ")) {
            out += line + "\n";
        }
    }
    return out;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ViewstartProgram : public StarterMachine {
protected:
    void SetUp() override {
        StarterMachine::SetUp();
        // The program and, as links, the libraries it is linked with: a
        // library loaded by file name is looked for beside the program.
        const fs::path built = VIEWSTART_PROGRAM;
        program_ = AppDir() / "viewstart";
        fs::copy_file(built, program_);
        for (const auto& entry : fs::directory_iterator(built.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("lib") && name.find(".so") != std::string::npos) {
                fs::create_symlink(entry.path(), AppDir() / name);
            }
        }
    }

    // Runs the copy with `args`; the display variables are cleared and then
    // `env` added. Stops it after 60 seconds rather than hang.
    Exit Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "QT_QPA_PLATFORM" && name != "DISPLAY" && name != "WAYLAND_DISPLAY" &&
                name != "QZ_UI_SCRIPT") {
                envStrings.push_back(entry);
            }
        }
        envStrings.insert(envStrings.end(), env.begin(), env.end());
        std::vector<std::string> argStrings{program_.string()};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        auto pointers = [](std::vector<std::string>& strings) {
            std::vector<char*> out;
            for (auto& s : strings) {
                out.push_back(s.data());
            }
            out.push_back(nullptr);
            return out;
        };
        auto argv = pointers(argStrings);
        auto envp = pointers(envStrings);

        const fs::path errPath = root_.path() / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        Exit run;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program_ << ": " << std::strerror(spawned);
            return run;
        }
        int raw = 0;
        if (!qz::testing::WaitUntil([&] { return waitpid(pid, &raw, WNOHANG) != 0; })) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            ADD_FAILURE() << "viewstart did not end";
        }
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.err = OwnLines(ReadFile(errPath));
        return run;
    }

    // Offscreen, answering from a script of `lines`.
    Exit StartWithScript(const std::vector<std::string>& args, const std::string& lines) {
        const fs::path script = root_.path() / "script.txt";
        std::ofstream(script) << lines;
        return Start(args, {"QT_QPA_PLATFORM=offscreen", "QZ_UI_SCRIPT=" + script.string()});
    }

    fs::path program_;
};

TEST_F(ViewstartProgram, UsesTheLibraryBesideItWithItsCommandLine) {
    const fs::path beside = Place(Library::kEntry, AppDir());
    Place(Library::kEntry, SysWowDir());

    const Exit run = StartWithScript({"job.ymk8f"}, "");

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "loaded " + beside.string(),
                              "called " + beside.string() + " mode=0 flag=0 path= args=job.ymk8f"}));
}

TEST_F(ViewstartProgram, UsesTheLibraryInSysWowWhenNoneIsBesideIt) {
    const fs::path sysWow = Place(Library::kEntry, SysWowDir());

    const Exit run = StartWithScript({}, "");

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"loaded " + sysWow.string(),
                                                    "called " + sysWow.string() + " mode=0 flag=0 path= args="}));
}

TEST_F(ViewstartProgram, WithoutLibraryShowsItsBoxAndEnds) {
    // Answered: the box is the only modal and the program ends normally.
    Exit run = StartWithScript({"job.ymk8f"}, "ok\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");

    // Unanswered: the layer names the box it had to cancel.
    run = StartWithScript({"job.ymk8f"}, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("message box 'viewstart'"), std::string::npos) << run.err;
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

TEST_F(ViewstartProgram, LibraryWithoutEntryEndsSilently) {
    const fs::path beside = Place(Library::kNoEntry, AppDir());

    const Exit run = StartWithScript({"job.ymk8f"}, "");

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"loaded " + beside.string()});
}

TEST_F(ViewstartProgram, WithoutDisplaySaysSoAndFails) {
    Place(Library::kEntry, AppDir());

    const Exit run = Start({"job.ymk8f"}, {});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "viewstart: no display (DISPLAY and WAYLAND_DISPLAY are not set).\n");
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace viewstart::testing
