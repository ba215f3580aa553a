// Shared pieces of the dialog tests: a machine root with a colour list and
// the "SetupMode" value, a filled record, and a run of the dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "advanced_dlg.h"
#include "advdlg_app.h"
#include "platform_testing/temp_root.h"
#include "ui/ui.h"
#include "ui_testing/ui_testing.h"

namespace advtest {

// "3\n255,0,0,Red\n0,128,255,Sky\n1,2,3,Last": three entries.
extern const char kThreeColours[];

// FilledParam() as the dialog writes it back unchanged: no custom colour,
// minimum whiteness 2 (the plain range).
AdvancedDlgParam Filled();

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the colour list; an empty text removes it.
    void WriteList(const std::string& text);
    void SetSetupMode(std::uint32_t value);
    std::filesystem::path ListPath() const { return root_->path() / "QZK8n.ymt"; }

    // Runs RunAdvancedDlg on `param` with `action` inside the modal loop.
    int Run(AdvancedDlgParam& param, std::function<void(advdlg::CAdvancedDlg&)> action);

    std::unique_ptr<qz::testing::TempRoot> root_;
};

ui::Wnd Item(ui::Dialog& d, int id);
std::u16string Text(ui::Dialog& d, int id);
// The text of string `id` in the module's current language.
std::u16string LangText(std::uint32_t id);
// A move over the dialog's client point, as its own WM_MOUSEMOVE.
void MoveTo(ui::Dialog& d, int x, int y);

}  // namespace advtest
