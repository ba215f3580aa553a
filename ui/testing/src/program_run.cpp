/*
 * Runs a program as a child process for a test. StartProgram writes the script file and copies the
 * current environment without the display, platform and script variables. It adds the offscreen
 * platform and the script path, then spawns the program with both output streams going to one
 * file. WaitProgram reaps the child.
 */
#include "ui_testing/program_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace ui::testing {

pid_t StartProgram(const std::filesystem::path& program, const std::string& script,
                   const std::filesystem::path& output, bool display) {
    const std::filesystem::path scriptFile = output.string() + ".script";
    // The temporary stream closes at the end of the statement, so the script is on disk before the
    // spawn.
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
    // envp points into env's strings, which must live until posix_spawn returns.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The output file opens on descriptor 2 first and is then duplicated to 1, so both streams
    // share one file offset and interleave.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(failed, 0) << path;
    return failed == 0 ? pid : -1;
}

int WaitProgram(pid_t pid) {
    int status = 0;
    // A pid of -1 from a failed start returns here at once, before waitpid, where -1 would mean
    // any child.
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path CopyProgramNamed(const std::filesystem::path& program, const std::filesystem::path& root,
                                       const std::string& name) {
    const std::filesystem::path bin = program.parent_path();
    const std::filesystem::path dir = root / ("bin-" + name);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(program, dir / name);
    for (const char* lib : {"libqzplatform.so", "libqzui.so"}) std::filesystem::create_symlink(bin / lib, dir / lib);
    return dir / name;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace ui::testing
