// The program as a process: without a display, as a second copy beside a
// running one, and as a scripted run of a copy named for its language.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "platform/sync.h"
#include "platform_testing/temp_root.h"
#include "ui_testing/program_run.h"
#include "ui_testing/ui_testing.h"

namespace {

namespace fs = std::filesystem;
using ui::testing::ReadWholeFile;
using ui::testing::StartProgram;
using ui::testing::WaitProgram;

class ProgramTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
};

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndEnds) {
    const fs::path err = root_.path() / "nodisplay.txt";
    EXPECT_EQ(WaitProgram(StartProgram(SERVICETOOL_PATH, "", err, false)), 1);
    EXPECT_EQ(ReadWholeFile(err), "servicetool: no display\n");
}

TEST_F(ProgramTest, SecondCopyEndsAfterItsBoxAndANewOneRunsOnceTheFirstIsGone) {
    // The first copy waits on its sheet.
    const std::string waitForever = "wait 600000\n";
    const pid_t first = StartProgram(SERVICETOOL_PATH, waitForever, root_.path() / "first.txt");
    ASSERT_GT(first, 0);
    const bool running = ui::testing::ProcessEventsUntil([&] {
        win::HANDLE m = win::OpenMutexW(win::SYNCHRONIZE, 0, u"SERVICETOOL");
        if (m == nullptr) return false;
        win::CloseHandle(m);
        return true;
    }, 60000);
    if (running) {
        const fs::path err = root_.path() / "second.txt";
        EXPECT_EQ(WaitProgram(StartProgram(SERVICETOOL_PATH, "", err)), 0);
        const std::string said = ReadWholeFile(err);
        EXPECT_NE(said.find("no answer for the message box 'QZK-8n Maintenance'"), std::string::npos) << said;
        EXPECT_NE(said.find("text: QZK-8n Maintenance has already started.\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("dialog"), std::string::npos) << said;  // no sheet
        EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);             // the first runs on
    }
    kill(first, SIGKILL);
    WaitProgram(first);
    ASSERT_TRUE(running) << ReadWholeFile(root_.path() / "first.txt");

    // A copy named for German grabs its sheet and closes it.
    const fs::path german = ui::testing::CopyProgramNamed(SERVICETOOL_PATH, root_.path(), "servicetool_ger");
    const fs::path png = root_.path() / "sheet.png";
    const fs::path err = root_.path() / "german.txt";
    EXPECT_EQ(WaitProgram(StartProgram(german, "grab " + png.string() + "\nclick 2\n", err)), 0)
        << ReadWholeFile(err);
    EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 0u) << ReadWholeFile(err);
}

}  // namespace
