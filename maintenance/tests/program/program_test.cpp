// The program as a process: without a display, as a second copy beside a
// running one, and as a scripted run of a copy named for its language.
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
    wizardkit::testing::ExpectNoDisplay(SERVICETOOL_PATH, "servicetool", root_.path());
}

TEST_F(ProgramTest, SecondCopyEndsAfterItsBoxAndANewOneRunsOnceTheFirstIsGone) {
    wizardkit::testing::ExpectSecondCopyRefused(SERVICETOOL_PATH, u"SERVICETOOL", "QZK-8n Maintenance", root_.path());
    if (HasFatalFailure()) return;

    // A copy named for German grabs its sheet and closes it.
    const fs::path german = ui::testing::CopyProgramNamed(SERVICETOOL_PATH, root_.path(), "servicetool_ger");
    const fs::path png = root_.path() / "sheet.png";
    const fs::path err = root_.path() / "german.txt";
    EXPECT_EQ(WaitProgram(StartProgram(german, "grab " + png.string() + "\nclick 2\n", err)), 0)
        << ReadWholeFile(err);
    EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 0u) << ReadWholeFile(err);
}

}  // namespace
