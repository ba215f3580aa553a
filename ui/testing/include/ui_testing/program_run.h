// Programs on the dialog layer run as processes by their tests: the test's
// environment with the offscreen platform (or no display at all), answers
// from a QZ_UI_SCRIPT file, standard output and error into one file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace ui::testing {

// Starts `program` with QZ_UI_SCRIPT naming a file that holds `script`
// (written beside `output` as "<output>.script"), standard output and error
// into `output`; without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM when
// `display` is false, else on the offscreen platform. The process id, or -1
// (and a test failure) when it cannot be started.
pid_t StartProgram(const std::filesystem::path& program, const std::string& script,
                   const std::filesystem::path& output, bool display = true);
// Waits for the process: its exit code, -1 when it did not exit normally.
int WaitProgram(pid_t pid);
// A copy of `program` named `name` in a folder of its own under `root`, beside
// links to the shared libraries of the build it needs.
std::filesystem::path CopyProgramNamed(const std::filesystem::path& program, const std::filesystem::path& root,
                                       const std::string& name);
// The whole file as it stands; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace ui::testing
