// What every program a user starts from the command line says for itself:
// --help gives its usage on standard output and exit status 0, whatever
// the display; a program with windows started where nobody can see them
// says how to run it offscreen with a script, and ends at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform_testing/temp_root.h"
#include "platform_testing/waiting.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Said {
    int status = -1;  // -1: it did not end, or was killed
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt's runtime folder, so that an offscreen start says nothing of
        // its own about it.
        runtime_ = root_.path() / "runtime";
        fs::create_directory(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
    }

    // Starts the program `name` of the build with `args`, without any
    // display variable or script, and with `env` added; its output goes to
    // files of its run number `n`.
    pid_t Start(int n, const std::string& name, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string variable = entry.substr(0, entry.find('='));
            if (variable != "DISPLAY" && variable != "WAYLAND_DISPLAY" && variable != "QT_QPA_PLATFORM" &&
                variable != "QZ_UI_SCRIPT" && variable != "XDG_RUNTIME_DIR") {
                environment.push_back(entry);
            }
        }
        environment.push_back("XDG_RUNTIME_DIR=" + runtime_.string());
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<std::string> argv{std::string(QZ_BIN) + "/" + name};
        argv.insert(argv.end(), args.begin(), args.end());
        const fs::path out = Output(n, "out");
        const fs::path err = Output(n, "err");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            std::vector<char*> a;
            for (std::string& s : argv) a.push_back(s.data());
            a.push_back(nullptr);
            std::vector<char*> v;
            for (std::string& s : environment) v.push_back(s.data());
            v.push_back(nullptr);
            ::execve(a[0], a.data(), v.data());
            ::_exit(127);
        }
        return pid;
    }

    // What run `n`, started as `pid`, said; it is ended when it hangs.
    Said Wait(int n, pid_t pid) {
        Said run;
        int raw = 0;
        if (!qz::testing::WaitUntil([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; })) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            ADD_FAILURE() << "run " << n << " did not end";
        }
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadAll(Output(n, "out"));
        run.err = ReadAll(Output(n, "err"));
        return run;
    }

    fs::path Output(int n, const char* stream) const {
        return root_.path() / (std::to_string(n) + "." + stream + ".txt");
    }

    qz::testing::TempRoot root_;
    fs::path runtime_;
};

// Each program is its own binary with its own reading of the command line,
// so each is run; all at once, as they share nothing.
TEST_F(CommandLineTest, EveryProgramAnswersHelpWithItsUsage) {
    const std::vector<std::string> names = {
        "qzraster", "qzdump",    "qzpreview", "qzprint",     "qzrecords", "qzprops",   "qzspool",
        "qzvfx",    "qzsample",  "qzdatagen", "qztestprint", "qzsync",    "qzmessage", "rundll32",
        "qzsim",    "servicetool", "fwupdate", "statusmsg",  "viewstart", "drvsetup"};
    std::vector<pid_t> runs;
    for (std::size_t n = 0; n < names.size(); ++n) runs.push_back(Start(static_cast<int>(n), names[n], {"--help"}));
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string& name = names[n];
        const Said run = Wait(static_cast<int>(n), runs[n]);
        EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
        EXPECT_TRUE(run.out.starts_with("usage: " + name + " ")) << name << "\n" << run.out;
        // More than the usage: what the program does.
        EXPECT_GT(std::count(run.out.begin(), run.out.end(), '\n'), 4) << name << "\n" << run.out;
        EXPECT_EQ(run.err, "") << name;
    }
}

// Without a display, and offscreen without a script to play the user, each
// program with windows ends before it opens one, saying how to run it.
TEST_F(CommandLineTest, ProgramsWithWindowsSayHowToRunWhereNobodyCanSeeThem) {
    const std::string devmode = (root_.path() / "my.dm").string();
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
    } programs[] = {
        {"servicetool", {}, 1}, {"fwupdate", {}, 1},  {"statusmsg", {}, 1},
        {"viewstart", {}, 1},   {"drvsetup", {}, 1}, {"qzprops", {"doc", "--devmode", devmode}, 2},
    };
    std::vector<pid_t> runs;
    for (const auto& p : programs) {
        runs.push_back(Start(static_cast<int>(runs.size()), p.name, p.args));
        runs.push_back(Start(static_cast<int>(runs.size()), p.name, p.args, {"QT_QPA_PLATFORM=offscreen"}));
    }
    int n = 0;
    for (const auto& p : programs) {
        const std::string name = p.name;
        const std::string howTo = "  To run it offscreen, give it a script that plays its user\n"
                                  "  (a text file, one answer or action a line: ok, cancel, click <id>,\n"
                                  "  type <text>, ...):\n"
                                  "    QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT=FILE " + name + "\n";
        const Said headless = Wait(n, runs[static_cast<std::size_t>(n)]);
        ++n;
        EXPECT_EQ(headless.status, p.status) << name;
        EXPECT_EQ(headless.err, name + ": no display (DISPLAY and WAYLAND_DISPLAY are not set).\n" + howTo);
        const Said unscripted = Wait(n, runs[static_cast<std::size_t>(n)]);
        ++n;
        EXPECT_EQ(unscripted.status, p.status) << name;
        EXPECT_EQ(unscripted.err, name +
                                      ": offscreen without QZ_UI_SCRIPT, its windows would wait for input that "
                                      "nobody can give, so it ends.\n" +
                                      howTo);
        EXPECT_EQ(headless.out + unscripted.out, "") << name;
    }
    EXPECT_FALSE(fs::exists(devmode));
}

}  // namespace
