// The program as a process: without a display, as a second copy beside a
// running one, and a copy named for demo mode walking the demo road from a
// script.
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
    EXPECT_EQ(WaitProgram(StartProgram(FWUPDATE_PATH, "", err, false)), 1);
    EXPECT_EQ(ReadWholeFile(err), "fwupdate: no display\n");
}

TEST_F(ProgramTest, ASecondCopyEndsAfterItsBoxWhileTheFirstRunsOn) {
    // The first copy waits on its sheet.
    const std::string waitForever = "wait 600000\n";
    const pid_t first = StartProgram(FWUPDATE_PATH, waitForever, root_.path() / "first.txt");
    ASSERT_GT(first, 0);
    const bool running = ui::testing::ProcessEventsUntil([&] {
        win::HANDLE m = win::OpenMutexW(win::SYNCHRONIZE, 0, u"QZK8nUPDATE");
        if (m == nullptr) return false;
        win::CloseHandle(m);
        return true;
    }, 60000);
    if (running) {
        const fs::path err = root_.path() / "second.txt";
        EXPECT_EQ(WaitProgram(StartProgram(FWUPDATE_PATH, "", err)), 0);
        const std::string said = ReadWholeFile(err);
        EXPECT_NE(said.find("no answer for the message box 'QZK-8n Firmware Update'"), std::string::npos) << said;
        EXPECT_NE(said.find("text: QZK-8n Firmware Update has already started.\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("dialog"), std::string::npos) << said;  // no sheet
        EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);             // the first runs on
    }
    kill(first, SIGKILL);
    WaitProgram(first);
    ASSERT_TRUE(running) << ReadWholeFile(root_.path() / "first.txt");
}

TEST_F(ProgramTest, ACopyNamedForDemoWalksTheDemoRoadFromAScript) {
    const fs::path demo = ui::testing::CopyProgramNamed(FWUPDATE_PATH, root_.path(), "fwupdate_demo");
    const fs::path png = root_.path() / "finish.png";
    const std::string script = "click 1032\nfile " QZ_SAMPLE_VFX "\n"
                               "click 12324\nclick 12324\nclick 12324\nclick 12324\n"
                               "click 1027\nclick 12324\n"
                               "grab " + png.string() + "\nclick 12325\n";
    const fs::path err = root_.path() / "demo.txt";
    EXPECT_EQ(WaitProgram(StartProgram(demo, script, err)), 0) << ReadWholeFile(err);
    const std::string said = ReadWholeFile(err);
    EXPECT_EQ(said.find("no answer"), std::string::npos) << said;
    EXPECT_EQ(said.find("failed"), std::string::npos) << said;  // every line was carried out
    EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 0u) << said;
}

}  // namespace
