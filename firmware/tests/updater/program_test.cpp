// The program as a process: without a display, as a second copy beside a
// running one, and a copy named for demo mode walking the demo road from a
// script.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ui_testing/program_run.h"
#include "ui_testing/ui_testing.h"
#include "wizardkit_testing/wizardkit_testing.h"

namespace {

namespace fs = std::filesystem;
using ui::testing::ReadWholeFile;
using ui::testing::StartProgram;
using ui::testing::WaitProgram;

using wizardkit::testing::ProgramTest;

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndEnds) {
    wizardkit::testing::ExpectNoDisplay(FWUPDATE_PATH, "fwupdate", root_.path());
}

TEST_F(ProgramTest, ASecondCopyEndsAfterItsBoxWhileTheFirstRunsOn) {
    wizardkit::testing::ExpectSecondCopyRefused(FWUPDATE_PATH, u"QZK8nUPDATE", "QZK-8n Firmware Update",
                                                root_.path());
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

// A script that runs out on a page whose Cancel is disabled (the restart
// page until Confirm is ticked, the finish page of an update that went
// through) ends the run with exit status 3 naming that page, not a run that
// cancels again and again for good.
TEST_F(ProgramTest, AScriptThatRunsOutWhereCancelIsDisabledEndsNamingThePage) {
    const fs::path demo = ui::testing::CopyProgramNamed(FWUPDATE_PATH, root_.path(), "fwupdate_demo");
    const std::string toRestart = "click 1032\nfile " QZ_SAMPLE_VFX "\n"
                                  "click 12324\nclick 12324\nclick 12324\nclick 12324\n";
    const struct {
        std::string script;
        const char* page;
    } cases[] = {
        {toRestart, "page 169 'QZK-8n Firmware Update'"},
        {toRestart + "click 1027\nclick 12324\n", "page 154 'QZK-8n Firmware Update'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const fs::path err = root_.path() / "demo.txt";
        EXPECT_EQ(WaitProgram(StartProgram(demo, c.script, err)), 3);
        const std::string said = ReadWholeFile(err);
        EXPECT_NE(said.find(std::string("ui: QZ_UI_SCRIPT has run out and ") + c.page +
                            " refuses Cancel; the run ends with exit status 3\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("failed"), std::string::npos) << said;  // every line was carried out
    }
}

}  // namespace
