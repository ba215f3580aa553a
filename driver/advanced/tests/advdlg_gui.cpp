/*
 * Test fixture helpers for the advanced dialog. Each test gets a fresh temporary root that holds
 * the three-entry colour list, and the module is set to a fixed language so that string lookups
 * match. Run registers a callback for the modal loop and then starts the dialog against that list
 * file. SetSetupMode writes the machine value from which the dialog takes its whiteness range.
 */
#include <gtest/gtest.h>

#include "advdlg_gui.h"

#include <fstream>

#include "envhelpers/envhelpers.h"
#include "filled_param.h"
#include "platform/registry.h"
#include "platform/resources.h"

namespace advtest {

const char kThreeColours[] = "3\n255,0,0,Red\n0,128,255,Sky\n1,2,3,Last";

AdvancedDlgParam Filled() {
    AdvancedDlgParam p = FilledParam();
    p.unused8 = 0;
    p.customColor = 0;
    p.minimumWhiteness = 2;
    return p;
}

void DialogTest::SetUp() {
    // The root is created before the list is written, because ListPath() lives under it.
    root_ = std::make_unique<qz::testing::TempRoot>();
    qz::res::ThisModule().setLanguage(1033);
    WriteList(kThreeColours);
}

void DialogTest::TearDown() { root_.reset(); }

void DialogTest::WriteList(const std::string& text) {
    // Removing the file lets a test run the dialog with no list at all.
    if (text.empty()) {
        std::filesystem::remove(ListPath());
        return;
    }
    std::ofstream(ListPath(), std::ios::binary) << text;
}

void DialogTest::SetSetupMode(std::uint32_t value) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, envhelpers::kToolsKeyPath, 0,
                                  win::KEY_WRITE | win::KEY_WOW64_32KEY, &key),
              win::ERROR_SUCCESS);
    // The DWORD is stored as its four bytes, low byte first, as REG_DWORD expects. For example, 2
    // becomes 02 00 00 00.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    ASSERT_EQ(win::RegSetValueEx(key, envhelpers::kSetupModeValue, win::REG_DWORD, bytes, 4), win::ERROR_SUCCESS);
    win::RegCloseKey(key);
}

int DialogTest::Run(AdvancedDlgParam& param, std::function<void(advdlg::CAdvancedDlg&)> action) {
    // The callback is registered before RunAdvancedDlg starts, so it runs inside the dialog's
    // modal loop. It casts the dialog back to CAdvancedDlg so tests can reach its members.
    ui::testing::WhenModal([action](ui::Dialog& d) { action(static_cast<advdlg::CAdvancedDlg&>(d)); });
    return advdlg::RunAdvancedDlg(param, ListPath());
}

ui::Wnd Item(ui::Dialog& d, int id) { return d.GetDlgItem(id); }

std::u16string Text(ui::Dialog& d, int id) { return d.GetDlgItem(id).GetWindowText(); }

std::u16string LangText(std::uint32_t id) {
    std::u16string text;
    envhelpers::LoadLangString(id, text);
    return text;
}

// The point is packed as client coordinates into lParam, so the dialog's own mouse-move handling
// runs without a real pointer.
void MoveTo(ui::Dialog& d, int x, int y) { d.SendMessage(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(x, y)); }

}  // namespace advtest
