// advdlg.dll as the settings page uses it: copied into the driver directory
// beside its colour list, loaded by name, called and unloaded per call.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "drvcommon/advdlgparam.h"
#include "envhelpers/envhelpers.h"
#include "platform_testing/temp_root.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui_testing/ui_testing.h"

// Passed to posix_spawn so the data generator inherits this test's environment unchanged.
extern char** environ;

namespace {

// Returns an empty string when FindLangString returns nonzero (id missing for that language), so
// an expectation against a missing id compares with "".
std::u16string LangText(std::uint32_t id, std::uint16_t language) {
    char16_t buffer[envhelpers::kLangStringBufferSize] = {};
    return envhelpers::FindLangString(id, language, buffer) == 0 ? std::u16string(buffer) : std::u16string();
}

class AdvdlgDllTest : public ::testing::Test {
protected:
    // Builds the driver directory under the temporary root and puts the built library there as
    // advdlg.dll, with a two-entry colour list beside it: a count line, then "r,g,b,name" lines,
    // so item 1 is Blue.
    void SetUp() override {
        dir_ = root_.path() / "Windows/System32/spool/drivers/x64/3";
        std::filesystem::create_directories(dir_);
        std::filesystem::copy_file(ADVDLG_DLL, dir_ / "advdlg.dll");
        std::ofstream(dir_ / "QZK8n.ymt", std::ios::binary) << "2\n255,0,0,Red\n0,0,255,Blue\n";
    }

    // One call as the page makes it: load, call, unload.
    void Call(AdvancedDlgParam* param, std::uint16_t language) {
        // Loaded by full path each time; a failed ASSERT here leaves only Call, not the test, so
        // the test's later expectations still run and fail.
        void* library = dlopen((dir_ / "advdlg.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto proc = reinterpret_cast<AdvancedDlgProc>(dlsym(library, kAdvancedDlgExport));
        ASSERT_NE(proc, nullptr);
        proc(param, language);
        // Unloading after every call means the next Call loads the library afresh, which is what
        // lets each call show its own language.
        EXPECT_EQ(dlclose(library), 0);
    }

    qz::testing::TempRoot root_;
    std::filesystem::path dir_;
};

// colorListIndex 1 selects Blue in SetUp's list; transparentColor starts at 0x00123456 so a write
// at OK is visible.
AdvancedDlgParam Record() {
    AdvancedDlgParam p{};
    p.whiteUsed = p.colorUsed = p.backgroundBlackOff = p.fullResolution = 1;
    p.transparentColorOn = 1;
    p.colorListIndex = 1;
    p.transparentColor = 0x00123456;
    p.tolerance = 31;
    p.chokeWidth = 2;
    p.minimumWhiteness = 1;
    p.saturation = p.brightness = p.contrast = 5;
    return p;
}

TEST_F(AdvdlgDllTest, EachCallTakesItsLanguageAndOnlyOkWrites) {
    AdvancedDlgParam p = Record();
    std::u16string caption;
    ui::testing::WhenModal([&](ui::Dialog& d) {
        caption = d.GetWindowText();
        // Control 1092 ends the dialog without writing back, so the whole 108-byte record must
        // still match the snapshot.
        d.SendMessage(ui::WM_COMMAND, ui::MakeWParam(1092, ui::BN_CLICKED), 1092);
    });
    const AdvancedDlgParam before = p;
    Call(&p, 1041);
    EXPECT_EQ(caption, LangText(102, 1041));
    EXPECT_NE(caption, LangText(102, 1033));
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);

    // The next call is English again, and OK writes the list's colour.
    std::u16string ok;
    ui::testing::WhenModal([&](ui::Dialog& d) {
        caption = d.GetWindowText();
        ok = d.GetDlgItem(1091).GetWindowText();
        d.SendMessage(ui::WM_COMMAND, ui::MakeWParam(1091, ui::BN_CLICKED), 1091);
    });
    Call(&p, 1033);
    EXPECT_EQ(caption, u"Kestova QZK-8n Advanced menu");
    EXPECT_EQ(ok, u"OK");
    // Item 1 is "0,0,255": with the 0x00BBGGRR layout the 255 lands in the top byte, giving
    // 0x00FF0000.
    EXPECT_EQ(p.transparentColor, 0x00FF0000);  // "Blue", item 1 of the list beside the library
}

TEST_F(AdvdlgDllTest, NullRecordShowsNothing) {
    Call(nullptr, 1033);
    // With no record the dialog never goes modal, so the modal recorder holds nothing.
    EXPECT_TRUE(ui::testing::Modals().Records().empty());
}

#ifdef QZ_DATAGEN
// The reference list that the data generator writes and the installation
// puts beside the library.
TEST_F(AdvdlgDllTest, TheGeneratedListFillsTheDialog) {
    const std::string out = dir_.string();
    char* argv[] = {const_cast<char*>(QZ_DATAGEN), const_cast<char*>("--out"), const_cast<char*>(out.c_str()),
                    nullptr};
    pid_t pid = 0;
    // Runs the generator with "--out" pointing at the driver directory; the test stops unless it
    // exits normally with status 0.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    AdvancedDlgParam p = Record();
    int count = 0;
    ui::testing::WhenModal([&](ui::Dialog& d) {
        ui::ComboBox list(d.GetDlgItem(1003).widget());
        count = list.GetCount();
        list.SetCurSel(4);
        d.SendMessage(ui::WM_COMMAND, ui::MakeWParam(1091, ui::BN_CLICKED), 1091);
    });
    Call(&p, 1033);
    // Ten items, not SetUp's two, show that the dialog read the generated list.
    EXPECT_EQ(count, 10);
    EXPECT_EQ(p.colorListIndex, 4);
    EXPECT_EQ(p.transparentColor, 0x00FF0000);  // "Blue"
}
#endif

#ifdef DRVUI_DLL
TEST_F(AdvdlgDllTest, TextsStayAdvdlgsWithTheSettingsPageLoaded) {
    // Kept loaded across the call so its resources are present while advdlg looks up its own texts
    // in German.
    void* page = dlopen(DRVUI_DLL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(page, nullptr) << dlerror();
    AdvancedDlgParam p = Record();
    std::vector<std::u16string> texts;
    ui::testing::WhenModal([&](ui::Dialog& d) {
        texts = {d.GetWindowText(), d.GetDlgItem(1001).GetWindowText(), d.GetDlgItem(1092).GetWindowText()};
        d.SendMessage(ui::WM_COMMAND, ui::MakeWParam(1092, ui::BN_CLICKED), 1092);
    });
    Call(&p, 1031);
    EXPECT_EQ(texts, (std::vector<std::u16string>{LangText(102, 1031), LangText(103, 1031), LangText(123, 1031)}));
    dlclose(page);
}
#endif

}  // namespace
