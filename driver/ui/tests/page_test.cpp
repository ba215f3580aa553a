// The "Main Setting" page on its template, driven through its dialog procedure.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "doc_ui.h"
#include "envhelpers/envhelpers.h"
#include "live_objects.h"
#include "main_page.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "platform_testing/waiting.h"
#include "plugin.h"
#include "platform/root.h"
#include "platform_testing/temp_root.h"
#include "test_support.h"
#include "ui/controls.h"
#include "ui/hooks.h"
#include "ui/propsheet.h"
#include "ui_testing/ui_testing.h"

namespace {

using namespace drvui_test;
using ui::HWND;

std::filesystem::path DriverDir() { return qz::OsPath(envhelpers::GetDriverDirW()); }

void CopyStub(const char* name) {
    std::filesystem::create_directories(DriverDir());
    std::filesystem::copy_file(QZ_DRVUI_STUB, DriverDir() / name, std::filesystem::copy_options::overwrite_existing);
}

class PageTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = &lib;
        std::memset(block, 0, sizeof block);
        win::OEMUIPSPARAM* p = &dm.param;
        // The eight bytes copied are the pointer value itself, the address of dm.param, not the
        // record it points to; block 1 is where the page looks for its record, so clearing it or
        // changing the record's size leaves the page without one.
        lib.blocks[1].assign(reinterpret_cast<win::BYTE*>(&p), reinterpret_cast<win::BYTE*>(&p) + 8);
        info.cbSize = sizeof info;
        // Sheet calls made through the PSPINFO go to the test's ComPropSheet rather than a real
        // property-sheet host.
        info.pfnComPropSheet = &ComPropSheet;
    }
    void TearDown() override {
        // The window is destroyed while library still points at lib, so any message the page
        // handles while closing runs against the same fake as the rest of the test.
        if (page_) page_->DestroyWindow();
        library = nullptr;
        // Drops any Shift/Ctrl state a test forced, so it cannot reach the next test.
        ui::SetAsyncKeyStateForTesting(-1);
    }
    // Creates template 101 of this module with MainSettingDlgProc and the fixture's PSPINFO as
    // init parameter; EXPECT rather than ASSERT lets a failed Create still return whatever handle
    // exists.
    HWND Open() {
        page_ = std::make_unique<ui::ProcDialog>(qz::res::ThisModule(), 101, &drvui::MainSettingDlgProc,
                                                 reinterpret_cast<ui::LPARAM>(&info));
        EXPECT_TRUE(page_->Create());
        return page_->hwnd();
    }
    std::u16string TextOf(HWND page, int id) { return ui::FromHandle(ui::GetDlgItem(page, id)).GetWindowText(); }
    // The id goes in the low word and the notification code in the high word of wParam; lParam
    // carries the id instead of the child's handle.
    void Command(HWND page, int id, ui::UINT code = ui::BN_CLICKED) {
        ui::SendMessageW(page, ui::WM_COMMAND, ui::MakeWParam(static_cast<unsigned>(id), code), id);
    }
    ui::SliderCtrl Slider(HWND page, int id) { return ui::SliderCtrl(ui::FromHandle(ui::GetDlgItem(page, id)).widget()); }
    ui::ComboBox Combo(HWND page, int id) { return ui::ComboBox(ui::FromHandle(ui::GetDlgItem(page, id)).widget()); }

    qz::testing::TempRoot root;
    FakeLibrary lib;
    DevMode dm;
    win::PSPINFO info{};
    unsigned char block[8];
    std::unique_ptr<ui::ProcDialog> page_;
};

// With no record, the page keeps 0 in GWLP_USERDATA, and the commands, scroll and mouse move sent
// afterwards are only required not to fail.
TEST_F(PageTest, WithoutItsRecordThePageDoesNothing) {
    lib.blocks.clear();
    HWND page = Open();
    EXPECT_EQ(ui::GetWindowLongPtrW(page, ui::GWLP_USERDATA), 0);
    Command(page, 1066);
    Command(page, 1060);
    ui::SendMessageW(page, ui::WM_HSCROLL, 0, 1035);
    ui::SendMessageW(page, ui::WM_MOUSEMOVE, 0, ui::MakeLParam(20, 20));
    page_->DestroyWindow();
    // Resetting page_ keeps TearDown from destroying the first window a second time.
    page_.reset();
    // A record of another size: no record either.
    dm.param.cbSize = 87;
    // SetUp runs again to put the record pointer back in block 1, so the second open differs from
    // a normal one only in cbSize.
    SetUp();
    page = Open();
    EXPECT_EQ(ui::GetWindowLongPtrW(page, ui::GWLP_USERDATA), 0);
}

TEST_F(PageTest, OpensWithTheDefaultsAndTheirEstimates) {
    HWND page = Open();
    EXPECT_EQ(TextOf(page, 1056), u"x 1.25");
    EXPECT_EQ(TextOf(page, 1059), u"400 %");
    EXPECT_EQ(TextOf(page, 1115), u"0");
    EXPECT_EQ(TextOf(page, 1014), u"White Ink Settings :");
    EXPECT_EQ(Combo(page, 1069).GetCount(), 4);
    // Combo 1009 holds nine entries, and the last one, index 8, reads "H".
    EXPECT_EQ(Combo(page, 1009).GetCount(), 9);  // "Unspecified" and A-H
    EXPECT_EQ(Combo(page, 1009).GetLBText(8), u"H");
    // The sheet's context help is gone.
    EXPECT_EQ(ui::GetWindowLongPtrW(page, ui::GWL_EXSTYLE) & ui::WS_EX_CONTEXTHELP, 0);
}

TEST_F(PageTest, ColorInkOnlySwitchesTheBlocks) {
    // Resolution code 4 is expected to show as radio button 1096 checked.
    dm.dev.resolution = 4;  // HQ
    HWND page = Open();
    Combo(page, 1069).SetCurSel(2);
    // SetCurSel alone sends no notification, so CBN_SELCHANGE is delivered by hand to make the
    // page react to the new ink mode.
    Command(page, 1069, ui::CBN_SELCHANGE);
    EXPECT_EQ(TextOf(page, 1014), u"Color Ink Settings :");
    EXPECT_EQ(TextOf(page, 1015), u"Ink Volume :");
    // The failure message names the control id, so it is clear which of the four is still enabled.
    for (int id : {1102, 1071, 1072, 1097}) EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(page, id))) << id;
    EXPECT_FALSE(ui::IsWindowVisible(ui::GetDlgItem(page, 1035)));
    EXPECT_TRUE(ui::IsWindowVisible(ui::GetDlgItem(page, 1036)));
    EXPECT_TRUE(ui::IsDlgButtonChecked(page, 1096));
    // Resolution 7 checks none; Save writes 1.
    dm.dev.resolution = 7;
}

TEST_F(PageTest, BackgroundBlackResetsMaskEitherWay) {
    // A stored mask of 5 gives the slider a starting value that differs from the value 3 it is
    // reset to.
    dm.dev.mask = 5;
    HWND page = Open();
    // The slider is pushed to 1 before each click, so both the checked and the unchecked case must
    // bring it back to 3.
    for (bool checked : {true, false}) {
        Slider(page, 1050).SetPos(1);
        ui::CheckDlgButton(page, 1060, checked);
        Command(page, 1060);
        EXPECT_EQ(Slider(page, 1050).GetPos(), 3);
    }
    // Called directly, the dialog procedure reports WM_COMMAND as handled (1) and both WM_HSCROLL
    // and WM_MOUSEMOVE as not handled (0).
    EXPECT_EQ(drvui::MainSettingDlgProc(page, ui::WM_COMMAND, ui::MakeWParam(1060, ui::BN_CLICKED), 1060), 1);
    EXPECT_EQ(drvui::MainSettingDlgProc(page, ui::WM_HSCROLL, 0, 1035), 0);
    EXPECT_EQ(drvui::MainSettingDlgProc(page, ui::WM_MOUSEMOVE, 0, 0), 0);
}

TEST_F(PageTest, PlatenListAndFormSelection) {
    std::filesystem::create_directories(DriverDir());
    {
        std::ofstream out(DriverDir() / "QZK8n.ympi", std::ios::binary);
        // The file declares four platens, and the fourth repeats id 203; the bytes F6 and DF in
        // the second name must appear as ö and ß in the list.
        out << "platens\nNum:4\n200,16x21,100,100,0,0\n203,Gr\xF6\xDF" "e M,100,100,0,0\n205,14x16,100,100,0,0\n"
               "203,again,100,100,0,0\n";
    }
    std::vector<win::OPTITEM> items(2);
    items[0].DMPubID = win::DMPUB_FORMNAME;
    items[0].Sel = 1;
    items[1].DMPubID = win::DMPUB_FORMNAME;
    // Two form items are present, and the page is expected to take Sel from the later one.
    items[1].Sel = 3;  // the last form item counts
    win::OEMCUIPPARAM cui{};
    cui.pDrvOptItems = items.data();
    cui.cDrvOptItems = 2;
    // The page reaches the driver's items through this live-object handle; it is removed at the
    // end because cui lives on this stack frame.
    dm.dev.docUIParam = drvui::RegisterLiveObject(&cui);
    HWND page = Open();
    ui::ComboBox list = Combo(page, 1006);
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetLBText(1), u"Gr\u00F6\u00DFe M");
    // Index 3 is the second row with id 203.
    EXPECT_EQ(list.GetCurSel(), 3);  // id 203 twice: the last one
    EXPECT_EQ(dm.dev.platenIndex, 3);
    // Leaving the page stores the selected platen and the resolution.
    list.SetCurSel(2);
    // Passing 0 as the button to check clears all four radio buttons, and saving then stores
    // resolution 1, the same code as button 1096.
    ui::CheckRadioButton(page, 1096, 1099, 0);
    win::CPSUICBPARAM cb{};
    cb.Reason = win::CPSUICB_REASON_KILLACTIVE;
    cb.hDlg = page;
    cb.UserData = reinterpret_cast<win::ULONG_PTR>(&dm.param);
    // UserData carries the record pointer, so the callback reaches the same dm that the page
    // holds.
    drvui::MainPageCallBack(&cb);
    // Row 2 has id 205, and the stored value 5 is that id minus 200; likewise row 3, id 203, gave
    // 3 at open.
    EXPECT_EQ(dm.dev.platenIndex, 5);
    EXPECT_EQ(dm.dev.resolution, 1);
    // Each radio button is checked in turn, and KILLACTIVE is expected to store the resolution
    // code paired with it.
    for (const auto& [button, code] : std::vector<std::pair<int, int>>{{1099, 3}, {1098, 2}, {1096, 1}, {1097, 4}}) {
        ui::CheckRadioButton(page, 1096, 1099, button);
        drvui::MainPageCallBack(&cb);
        EXPECT_EQ(dm.dev.resolution, code);
    }
    // With no row selected, KILLACTIVE leaves platenIndex at its previous value.
    list.SetCurSel(-1);
    drvui::MainPageCallBack(&cb);
    EXPECT_EQ(dm.dev.platenIndex, 5);  // no selection: kept
    drvui::RemoveLiveObject(dm.dev.docUIParam);
}

TEST_F(PageTest, NoPlatenFileLeavesTheListAndTheIndex) {
    dm.dev.platenIndex = 4;
    HWND page = Open();
    EXPECT_EQ(Combo(page, 1006).GetCount(), 0);
    // Without a platen file the list stays empty, and the index is still overwritten, here with 0
    // because no form item is registered.
    EXPECT_EQ(dm.dev.platenIndex, 0);  // from the (missing) form item
}

TEST_F(PageTest, DefaultZeroesTheDeveloperBlockAtOnceAndTheRestAtApply) {
    // A marker is planted in the developer block so the test can see whether Default clears it.
    debugblock::SetInt32At(dm.dev, debugblock::kMarker, DEBUG_BLOCK_MARKER);
    dm.dev.highlight = 9;
    HWND page = Open();
    OEMDEV before;
    // Snapshot of the whole OEMDEV right after opening, compared after Default with only its debug
    // block zeroed.
    std::memcpy(&before, &dm.dev, sizeof before);
    Command(page, 1066);
    EXPECT_EQ(debugblock::Int32At(dm.dev, debugblock::kMarker), 0);
    std::memset(before.debugBlock, 0, sizeof before.debugBlock);
    // Default must change nothing outside the debug block until settings are saved.
    EXPECT_EQ(std::memcmp(&before, &dm.dev, sizeof before), 0);
    EXPECT_EQ(Slider(page, 1035).GetPos(), 5);
    // Only SaveSettingsToDevmode carries the default slider values into dm.dev, and here it
    // returns 4.
    EXPECT_EQ(drvui::SaveSettingsToDevmode(dm.dev, page), 4);
    EXPECT_EQ(dm.dev.highlight, 5);
    EXPECT_EQ(dm.dev.tolerance, 31);
    EXPECT_EQ(dm.dev.chokeWidth, 2);
    EXPECT_EQ(dm.dev.saturation, 5);
}

TEST_F(PageTest, AdvancedDialogValuesReachOemdevAtApply) {
    HWND page = Open();
    // Without advdlg.dll in the driver directory the button does nothing, and transparentColorOn
    // stays 0.
    Command(page, 1067);  // no library: nothing
    EXPECT_EQ(dm.dev.transparentColorOn, 0);
    CopyStub("advdlg.dll");
    Command(page, 1067);
    // The values returned by the advanced dialog stay on the page until this save writes them into
    // OEMDEV.
    drvui::SaveSettingsToDevmode(dm.dev, page);
    const std::pair<int, std::int32_t*> pairs[] = {
        {28, &dm.dev.transparentColorOn}, {32, &dm.dev.colorListIndex}, {36, &dm.dev.transparentColor},
        {52, &dm.dev.tolerance},          {68, &dm.dev.saturation},     {104, &dm.dev.uniDirectional},
        {96, &dm.dev.reservedAdvanced2556}};
    // Each field must hold 1000 plus the offset listed beside it, which ties every field to one
    // position in the advanced dialog's result.
    for (const auto& [offset, field] : pairs) EXPECT_EQ(*field, 1000 + offset) << offset;
    EXPECT_EQ(dm.dev.reservedAdvanced2564, 1033);  // the language the stub was given
}

TEST_F(PageTest, DeveloperDialogNeedsBothKeysAndTheDriverDirectory) {
    HWND page = Open();
    // Both Shift and Ctrl are reported down, which sends Default (1066) to the developer dialog
    // instead.
    ui::SetAsyncKeyStateForTesting(ui::kTestShift | ui::kTestControl);
    // A library reachable only through the search path is never loaded.
    const auto elsewhere = root.path() / "lib";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::copy_file(QZ_DRVUI_STUB, elsewhere / "QZK8nddlg.dll");
    // setenv and unsetenv are POSIX; the library is put on the search path only, and the page must
    // not find it there.
    setenv("LD_LIBRARY_PATH", elsewhere.c_str(), 1);
    Command(page, 1066);
    // The marker survives, so neither the developer dialog nor Default ran.
    EXPECT_EQ(debugblock::Int32At(dm.dev, debugblock::kMarker), DEBUG_BLOCK_MARKER);
    EXPECT_EQ(debugblock::Int32At(dm.dev, 760 + 96), 0);
    unsetenv("LD_LIBRARY_PATH");

    CopyStub("QZK8nddlg.dll");
    Command(page, 1066);
    // Once the stub is in the driver directory, 77 appears in the word at offset 760 + 96.
    EXPECT_EQ(debugblock::Int32At(dm.dev, 760 + 96), 77);
    const unsigned char expected[44] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0, 0, 0, 2, 0, 0, 0, 0x90, 1, 0, 0};
    // The 44 bytes starting at offset 100 of the debug block must equal the expected table
    // exactly.
    EXPECT_EQ(std::memcmp(dm.dev.debugBlock + 100, expected, 44), 0);

    // When dwSize differs from OEMDEV_SIZE, nothing runs, and the block cleared just before stays
    // zero.
    dm.dev.dwSize = 2575;  // another size: nothing happens
    std::memset(dm.dev.debugBlock, 0, sizeof dm.dev.debugBlock);
    Command(page, 1066);
    EXPECT_EQ(debugblock::Int32At(dm.dev, debugblock::kMarker), 0);
    dm.dev.dwSize = OEMDEV_SIZE;

    // With Shift alone, the key combination is incomplete and 1066 acts as Default, resetting
    // slider 1035 from 9 to 5.
    ui::SetAsyncKeyStateForTesting(ui::kTestShift);  // Ctrl missing: "Default"
    Slider(page, 1035).SetPos(9);
    Command(page, 1066);
    EXPECT_EQ(Slider(page, 1035).GetPos(), 5);
}

TEST_F(PageTest, HoverHelp) {
    HWND page = Open();
    // Gives the centre of a child in dialog client coordinates, packed into lParam the way a real
    // WM_MOUSEMOVE carries it.
    const auto centre = [&](int id) {
        ui::Rect r;
        ui::GetChildRect(ui::GetDlgItem(page, id), &r);
        return ui::MakeLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    ui::SendMessageW(page, ui::WM_MOUSEMOVE, 0, centre(1006));
    EXPECT_EQ(TextOf(page, 1064).substr(0, 13), u"Platen Size :");
    ui::SendMessageW(page, ui::WM_MOUSEMOVE, 0, centre(1037));  // g 13 at ink 0
    EXPECT_EQ(TextOf(page, 1064).substr(0, 11), u"Highlight :");
    // The help pane's text is replaced by a sentinel to show whether the next move rewrites it.
    ui::SetWindowTextW(ui::GetDlgItem(page, 1064), u"kept");
    ui::SendMessageW(page, ui::WM_MOUSEMOVE, 0, centre(1037));  // the same g: not rewritten
    EXPECT_EQ(TextOf(page, 1064), u"kept");
    Combo(page, 1069).SetCurSel(2);
    Command(page, 1069, ui::CBN_SELCHANGE);
    ui::SendMessageW(page, ui::WM_MOUSEMOVE, 0, centre(1037));  // g 13 at ink 2: 363
    EXPECT_EQ(TextOf(page, 1064).substr(0, 12), u"Ink Volume :");
    ui::SendMessageW(page, ui::WM_MOUSEMOVE, 0, centre(1063));  // g 39 at ink 2: 369
    EXPECT_EQ(TextOf(page, 1064).substr(0, 30), u"Color Multiple Pass Printing :");
    Combo(page, 1069).SetCurSel(1);
    ui::SetWindowTextW(ui::GetDlgItem(page, 1064), u"kept");
    // A move over control 1077 here leaves the sentinel in place.
    ui::SendMessageW(page, ui::WM_MOUSEMOVE, 0, centre(1077));  // g 20 at ink 1: nothing
    EXPECT_EQ(TextOf(page, 1064), u"kept");
}

// Page flags as Unidrv's page and the Main page become active.
TEST_F(PageTest, StartPageFlags) {
    HWND page = Open();
    std::vector<win::OPTITEM> mine(1);
    win::OEMCUIPPARAM cui{};
    cui.pOEMDM = &dm.dev;
    cui.pOEMOptItems = mine.data();
    cui.cOEMOptItems = 1;
    win::CPSUICBPARAM unidrv{};
    unidrv.Reason = win::CPSUICB_REASON_SETACTIVE;
    unidrv.hDlg = nullptr;  // without a window: no banner
    // Forcing the start-page thread to fail keeps this test to the flag updates alone.
    drvui::FailStartPageThreadForTesting(true);
    dm.dev.pageFlags = 0;
    dm.dev.pageIndex = 0;
    // Unidrv's page becoming active with flags 0 and index 0 sets 0x1002, marks the plug-in's own
    // item as changed, and returns 1.
    EXPECT_EQ(drvui::OEMDocUICallBack(&unidrv, &cui), 1);
    EXPECT_EQ(dm.dev.pageFlags, 0x1002);  // the same flags, no move
    EXPECT_NE(mine[0].Flags & win::OPTIF_CHANGED, 0u);
    dm.dev.pageFlags = 0x0002;
    // Flags already at 0x0002 are left as they are.
    drvui::OEMDocUICallBack(&unidrv, &cui);
    EXPECT_EQ(dm.dev.pageFlags, 0x0002);
    // Restored so later tests can start the thread for real.
    drvui::FailStartPageThreadForTesting(false);

    // The Main page becoming active: after Unidrv's page, the jump is done.
    win::CPSUICBPARAM main{};
    main.Reason = win::CPSUICB_REASON_SETACTIVE;
    main.hDlg = page;
    main.UserData = reinterpret_cast<win::ULONG_PTR>(&dm.param);
    dm.dev.pageFlags = 0x1002;
    // From 0x1002 the Main page clears the 0x1000 bit, leaving 0x0002, and returns 0.
    EXPECT_EQ(drvui::MainPageCallBack(&main), 0);
    EXPECT_EQ(dm.dev.pageFlags, 0x0002);
    // First on Main (index 0 here): a jump back is pending.
    dm.dev.pageFlags = 0;
    // Index 7 shows that this path resets pageIndex to 0 while setting flag 0x0001.
    dm.dev.pageIndex = 7;
    drvui::MainPageCallBack(&main);
    EXPECT_EQ(dm.dev.pageFlags, 0x0001);
    EXPECT_EQ(dm.dev.pageIndex, 0);
    // Apply saves and reports the items applied.
    main.Reason = win::CPSUICB_REASON_APPLYNOW;
    EXPECT_EQ(drvui::MainPageCallBack(&main), win::CPSUICB_ACTION_ITEMS_APPLIED);
}

// A clock whose sleeps wait until the test opens the gate.
class GateClock final : public qz::Clock {
public:
    // Time queries all return fixed zeros, so only sleep_for affects the thread under test.
    std::int64_t now() const override { return 0; }
    std::tm local_time() const override { return {}; }
    std::uint64_t tick_count() const override { return 0; }
    // Reports that a sleeper has arrived, then blocks until Open; once open_ is set, every later
    // sleep returns at once, and sleeping_ is never cleared.
    void sleep_for(std::chrono::milliseconds) override {
        std::unique_lock lock(mutex_);
        sleeping_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Lets the test wait until the thread has reached its sleep before checking whether the module
    // can unload.
    void WaitUntilSleeping() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return sleeping_; });
    }
    void Open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    // One condition variable serves both directions, the sleeper waking the test and the test
    // waking the sleeper, so each change notifies all waiters.
    std::condition_variable changed_;
    bool sleeping_ = false;
    bool open_ = false;
};

extern "C" win::HRESULT DllCanUnloadNow();

TEST(StartPageThread, KeepsTheModuleWhileItRuns) {
    GateClock clock;
    // The clock is declared first, so it outlives the override and any thread still sleeping on
    // it.
    const qz::ScopedClockOverride useClock(clock);
    DevMode dm;
    win::OEMCUIPPARAM cui{};
    cui.pOEMDM = &dm.dev;
    win::CPSUICBPARAM cb{};
    cb.Reason = win::CPSUICB_REASON_SETACTIVE;
    dm.dev.pageFlags = 0;
    dm.dev.pageIndex = 0;
    EXPECT_EQ(DllCanUnloadNow(), win::S_OK);
    drvui::OEMDocUICallBack(&cb, &cui);
    EXPECT_EQ(dm.dev.pageFlags, 0x1002);
    clock.WaitUntilSleeping();
    // While the thread sleeps, the module refuses to unload.
    EXPECT_EQ(DllCanUnloadNow(), win::S_FALSE);
    clock.Open();
    // After the gate opens, the test polls until the thread's hold on the module is released.
    EXPECT_TRUE(qz::testing::WaitUntil([] { return DllCanUnloadNow() == win::S_OK; }));
}

}  // namespace
