// Start-up: demo mode and language as a pure choice from the program's path,
// its arguments and the settings; in process, the sheet as the main window,
// the second copy's box and the silent end when the name is taken by an
// object of another kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "envhelpers/envhelpers.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform_testing/temp_root.h"
#include "ui_testing/ui_testing.h"
#include "wizard_fixture.h"
#include "wizardkit/startup.h"

namespace fwupdate::testing {
namespace {

using ui::testing::Modals;

// "SetupLangID" where the installer writes it (the 32-bit view).
void StoreSetupLangId(std::uint32_t value) {
    // Opens or creates the settings key in the 32-bit registry view; any failing ASSERT returns
    // from this helper early, and the test goes on with the value unstored.
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, envhelpers::kToolsKeyPath, 0,
                                  win::KEY_WRITE | win::KEY_WOW64_32KEY, &key),
              win::ERROR_SUCCESS);
    // A REG_DWORD is stored little-endian, low byte first, so the 7 used below becomes the bytes
    // {7, 0, 0, 0}.
    const std::uint8_t data[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                  static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    ASSERT_EQ(win::RegSetValueEx(key, envhelpers::kSetupLangIdValue, win::REG_DWORD, data, 4), win::ERROR_SUCCESS);
    win::RegCloseKey(key);
}

TEST(FwupdateStartup, DemoAndLanguageFromNameArgumentsAndSettings) {
    // Each case gives the program's path, its extra arguments and a stored setup language, and the
    // demo flag and language that ChooseStartup must derive from them. "demo" counts in any case
    // and anywhere inside an argument, and in the file name, but not in a folder. A name suffix
    // such as "_ger" or "_bra" picks the language, and with no suffix a stored value can pick it.
    const struct {
        std::u16string path;
        std::vector<std::u16string> args;
        std::uint32_t setupLangId;  // 0: none stored
        bool demo;
        std::uint16_t language;
    } cases[] = {
        {u"/opt/fw/fwupdate", {}, 0, false, 1033},
        {u"/opt/fw/fwupdate", {u"-DeMo"}, 0, true, 1033},
        {u"/opt/fw/fwupdate", {u"x-demox"}, 0, true, 1033},
        {u"/opt/fw/FwUpdate_Demo", {}, 0, true, 1033},
        {u"/opt/demo/fwupdate", {}, 0, false, 1033},  // the folder does not count
        {u"/opt/tiger/fwupdate", {}, 0, false, 1033},  // nor does "ger" in it
        {u"/opt/fw/fwupdate_ger", {}, 0, false, 1031},
        {u"/opt/fw/fw_eng_chi", {}, 0, false, 1033},
        {u"/opt/fw/fwupdate_bra", {}, 0, false, 1046},
        {u"/opt/fw/fwupdate", {}, 7, false, 1031},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so each case gets its own root, and it ends before the next
        // case begins.
        const qz::testing::TempRoot root;
        if (c.setupLangId != 0) StoreSetupLangId(c.setupLangId);
        // The argument list starts with the path itself, as argv[0] does, and the case's extra
        // arguments follow it.
        std::vector<std::u16string> arguments{c.path};
        arguments.insert(arguments.end(), c.args.begin(), c.args.end());
        const wizardkit::StartupChoice choice = wizardkit::ChooseStartup(c.path, arguments);
        // The char16_t to char copy narrows each unit, which is enough for these ASCII-only paths.
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(choice.demo, c.demo);
        EXPECT_EQ(choice.language, c.language);
    }
}

class AppTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
};

TEST_F(AppTest, TheSheetRunsAsTheMainWindowOnThePackagePage) {
    TestApp app;
    const ui::Wnd* mainDuringRun = nullptr;
    std::u16string title;
    int firstPage = 0;
    std::u16string menu;
    // The callback runs while the sheet is modal. It records the main window, title and first page
    // then, because after InitInstance returns the main window is null again.
    ui::testing::WhenModal([&](ui::Dialog& d) {
        mainDuringRun = app.GetMainWnd();
        title = d.GetWindowText();
        auto& sheet = static_cast<CFirmUpSheet&>(d);
        firstPage = sheet.GetActivePage()->templateId();
        EXPECT_EQ(sheet.GetTitle(), u"QZK-8 Update");
        EXPECT_EQ(sheet.GetResult().failed, 0);
        // Cancelling ends the modal loop, so InitInstance returns, with false and exit code 0.
        d.EndDialog(ui::IDCANCEL);
    });
    const std::vector<std::u16string> args{u"/opt/fw/fwupdate_ger", u"-demo"};
    EXPECT_FALSE(app.InitInstance(args[0], args));
    EXPECT_EQ(app.ExitCode(), 0);
    EXPECT_TRUE(app.IsDemo());
    EXPECT_EQ(app.GetLanguage(), 1031);
    ASSERT_NE(mainDuringRun, nullptr);
    EXPECT_EQ(title, u"QZK-8n Firmware Update");  // the page template's caption
    EXPECT_EQ(firstPage, kSelectFilePage);
    EXPECT_EQ(app.GetMainWnd(), nullptr);
}

TEST_F(AppTest, ASecondCopyShowsItsBoxAndEndsWhileTheFirstRunsOn) {
    // Passing 1 makes this thread the initial owner, so this handle plays the first copy still
    // running.
    win::HANDLE first = win::CreateMutexW(nullptr, 1, kInstanceMutexName);
    ASSERT_NE(first, nullptr);
    {
        TestApp app;
        // The answer is queued before the run, so the warning box closes at once with OK.
        ui::testing::Answer(ui::ModalAnswer::Ok());
        const std::vector<std::u16string> args{u"/opt/fw/fwupdate"};
        EXPECT_FALSE(app.InitInstance(args[0], args));
        EXPECT_EQ(app.ExitCode(), 0);
        ASSERT_EQ(Modals().Records().size(), 1u);  // the box, no sheet
        const ui::ModalRequest& box = Modals().Records()[0];
        EXPECT_EQ(box.kind, ui::ModalKind::MessageBox);
        EXPECT_EQ(box.text, u"QZK-8n Firmware Update has already started.");
        EXPECT_EQ(box.caption, u"QZK-8n Firmware Update");
        // In Win32 terms, 0x30 is MB_ICONEXCLAMATION combined with the plain MB_OK button.
        EXPECT_EQ(box.type, 0x30u);
        EXPECT_TRUE(box.owner.IsNull());
    }
    // The first copy still holds the name.
    win::HANDLE again = win::CreateMutexW(nullptr, 1, kInstanceMutexName);
    // For a name that exists, CreateMutexW returns a handle to the existing mutex and sets this
    // error.
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    win::CloseHandle(again);
    // The first handle owns the mutex, so it is released before it is closed.
    win::ReleaseMutex(first);
    win::CloseHandle(first);
}

TEST_F(AppTest, AnEventOfTheMutexNameEndsTheProgramSilently) {
    // A manual-reset, unsignalled event now holds the name, so the program's mutex of that name
    // cannot be made.
    win::HANDLE event = win::CreateEventW(nullptr, 1, 0, kInstanceMutexName);
    ASSERT_NE(event, nullptr);
    TestApp app;
    const std::vector<std::u16string> args{u"/opt/fw/fwupdate"};
    EXPECT_FALSE(app.InitInstance(args[0], args));
    // Exit code 1, with no box shown, sets this end apart from the second-copy case, which ends
    // with code 0.
    EXPECT_EQ(app.ExitCode(), 1);
    EXPECT_TRUE(Modals().Records().empty());  // neither box nor sheet
    win::CloseHandle(event);
}

}  // namespace
}  // namespace fwupdate::testing
