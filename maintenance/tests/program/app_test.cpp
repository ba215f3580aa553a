// The application object in process: demo mode and language from the path
// and arguments, the sheet as the main window, the second copy's box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_app.h"
#include "envhelpers/envhelpers.h"
#include "maintenance/single_instance.h"
#include "platform/resources.h"
#include "platform_testing/temp_root.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::Modals;
using ui::testing::WhenModal;

class AppTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
};

TEST_F(AppTest, SheetRunsAsTheMainWindowInTheLanguageOfTheName) {
    // The German caption comes from the resources for language 1031, and the lookup must return 0
    // before it serves as an expected caption.
    char16_t german[envhelpers::kLangStringBufferSize] = {};
    ASSERT_EQ(envhelpers::FindLangString(qz::res::ThisModule(), 258, 1031, german), 0);
    // Demo mode comes from either the -Demo argument or a name such as ServiceTool_Demo; the _ger
    // suffix selects 1031.
    const struct {
        std::u16string path;
        std::u16string argument;
        bool demo;
        std::uint16_t language;
        std::u16string caption;
    } cases[] = {
        {u"/opt/qz/servicetool", u"", false, 1033, u"QZK-8n Maintenance"},
        {u"/opt/qz/servicetool_ger", u"-Demo", true, 1031, german},
        {u"/opt/qz/ServiceTool_Demo", u"", true, 1033, u"QZK-8n Maintenance"},
    };
    // A fresh TestApp for each case keeps demo mode, language and main window from carrying over.
    for (const auto& c : cases) {
        servicetool::testing::TestApp app;
        const ui::Wnd* mainDuringRun = nullptr;
        std::u16string title;
        // The hook runs while the sheet is modal, which is the only time it can be seen as the
        // main window, and cancels it so InitInstance returns.
        WhenModal([&](ui::Dialog& d) {
            mainDuringRun = app.GetMainWnd();
            EXPECT_EQ(mainDuringRun, &d);
            title = d.GetWindowText();
            d.EndDialog(ui::IDCANCEL);
        });
        std::vector<std::u16string> args{c.path};
        if (!c.argument.empty()) args.push_back(c.argument);
        // InitInstance returns false once the sheet has closed, with exit code 0.
        EXPECT_FALSE(app.InitInstance(c.path, args));
        EXPECT_EQ(app.ExitCode(), 0);
        EXPECT_EQ(app.IsDemo(), c.demo);
        EXPECT_EQ(app.GetLanguage(), c.language);
        EXPECT_EQ(title, c.caption);
        EXPECT_NE(mainDuringRun, nullptr);
        EXPECT_EQ(app.GetMainWnd(), nullptr);  // the sheet is gone
        EXPECT_EQ(app.ModuleFileName(), c.path);
    }
}

TEST_F(AppTest, SecondCopyShowsTheUnownedBoxAndEnds) {
    win::HANDLE first = nullptr;
    // The test claims the single-instance mutex itself, so the app's own claim finds it taken.
    ASSERT_EQ(maintenance::ClaimSingleInstance(&first), maintenance::InstanceClaim::First);
    {
        servicetool::testing::TestApp app;
        // The answer is queued in advance so the box returns Ok without waiting.
        ui::testing::Answer(ui::ModalAnswer::Ok());
        const std::vector<std::u16string> args{u"/opt/qz/servicetool"};
        EXPECT_FALSE(app.InitInstance(args[0], args));
        EXPECT_EQ(app.ExitCode(), 0);
        ASSERT_EQ(Modals().Records().size(), 1u);  // the box, no sheet
        const ui::ModalRequest& box = Modals().Records()[0];
        EXPECT_EQ(box.kind, ui::ModalKind::MessageBox);
        EXPECT_EQ(box.text, u"QZK-8n Maintenance has already started.");
        EXPECT_EQ(box.caption, u"QZK-8n Maintenance");
        EXPECT_EQ(box.type, 0x30u);
        EXPECT_TRUE(box.owner.IsNull());
    }
    // The first copy still holds the mutex.
    win::HANDLE again = nullptr;
    // The claim still reports AlreadyRunning because `first` is still held; releasing and closing
    // it afterwards lets later tests claim it.
    EXPECT_EQ(maintenance::ClaimSingleInstance(&again), maintenance::InstanceClaim::AlreadyRunning);
    win::ReleaseMutex(first);
    win::CloseHandle(first);
}

}  // namespace
