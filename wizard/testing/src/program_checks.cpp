/*
 * Checks a wizard program run as a child process. Without a display it must exit 1 with the
 * no-display line. A second copy, started while the first holds its single-instance mutex, must
 * show only the already-started box and exit 0.
 */
#include <signal.h>
#include <sys/wait.h>

#include "platform/sync.h"
#include "ui_testing/program_run.h"
#include "wizardkit_testing/wizardkit_testing.h"

namespace wizardkit::testing {

namespace fs = std::filesystem;
using ui::testing::ReadWholeFile;
using ui::testing::StartProgram;
using ui::testing::WaitProgram;

void ExpectNoDisplay(const char* path, const std::string& name, const fs::path& folder) {
    const fs::path err = folder / "nodisplay.txt";
    EXPECT_EQ(WaitProgram(StartProgram(path, "", err, false)), 1);
    const std::string said = ReadWholeFile(err);
    // The output must start with this exact line, which names both variables.
    EXPECT_TRUE(said.starts_with(name + ": no display (DISPLAY and WAYLAND_DISPLAY are not set).\n")) << said;
}

void ExpectSecondCopyRefused(const char* path, const std::u16string& mutex, const std::string& caption,
                             const fs::path& folder) {
    // The first copy waits on its sheet.
    const std::string waitForever = "wait 600000\n";
    // This script line keeps the first copy waiting on its sheet for 600000, long past the checks.
    const pid_t first = StartProgram(path, waitForever, folder / "first.txt");
    ASSERT_GT(first, 0);
    // The first copy counts as running once its mutex can be opened; the wait has a limit of
    // 60000.
    const bool running = ui::testing::ProcessEventsUntil([&] {
        win::HANDLE m = win::OpenMutexW(win::SYNCHRONIZE, 0, mutex.c_str());
        if (m == nullptr) return false;
        win::CloseHandle(m);
        return true;
    }, 60000);
    if (running) {
        const fs::path err = folder / "second.txt";
        EXPECT_EQ(WaitProgram(StartProgram(path, "", err)), 0);
        const std::string said = ReadWholeFile(err);
        // The second copy's box has no scripted answer, and its caption and text must both show in
        // the output.
        EXPECT_NE(said.find("no answer for the message box '" + caption + "'"), std::string::npos) << said;
        EXPECT_NE(said.find("text: " + caption + " has already started.\n"), std::string::npos) << said;
        // No "dialog" in the output means the second copy never built its sheet.
        EXPECT_EQ(said.find("dialog"), std::string::npos) << said;  // no sheet
        // With WNOHANG, waitpid returns 0 while the first child is still alive.
        EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);             // the first runs on
    }
    // The first copy is killed and reaped in every case before the assertion can end the test, and
    // its output is shown if it never came up.
    kill(first, SIGKILL);
    WaitProgram(first);
    ASSERT_TRUE(running) << ReadWholeFile(folder / "first.txt");
}

}  // namespace wizardkit::testing
