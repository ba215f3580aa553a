// The program as a process: without a display, as a second copy beside a
// running one, and as a scripted run of a copy named for its language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A machine hive that cannot be read: the program runs in English, says on
// standard error why, naming the hive and its line, and leaves the hive as
// it was. (The hive asks for German.)
TEST_F(ProgramTest, AnUnreadableHiveIsNamedWhenTheLanguageFallsBackToEnglish) {
    const fs::path hive = root_.path() / "registry/HKLM.hive";
    fs::create_directories(hive.parent_path());
    const std::string unclosed =
        "[SOFTWARE\\WOW6432Node\\Kestova\\QZK-8n Tools\n\"SetupLangID\"=dword:00000407\n";
    std::ofstream(hive, std::ios::binary) << unclosed;
    const fs::path out = root_.path() / "out.txt";
    const fs::path log = root_.path() / "shown.log";
    ::setenv("QZ_UI_SCRIPT_LOG", log.c_str(), 1);
    EXPECT_EQ(WaitProgram(StartProgram(SERVICETOOL_PATH, "click 2\n", out)), 0) << ReadWholeFile(out);
    ::unsetenv("QZ_UI_SCRIPT_LOG");
    EXPECT_NE(ReadWholeFile(out).find("servicetool: the interface language cannot be read from the registry, so it "
                                      "is English: The configuration registry database is corrupt (error 1009): "
                                      "registry hive " + hive.string() + ", line 1: a key header without its closing "
                                      "']'\n"),
              std::string::npos)
        << ReadWholeFile(out);
    EXPECT_EQ(ReadWholeFile(log).substr(0, ReadWholeFile(log).find('\n')), "page 101 'QZK-8n Maintenance'");
    EXPECT_EQ(ReadWholeFile(hive), unclosed);
}

}  // namespace
