// The "Main Setting" page: its dialog procedure and what the page callback
// asks of it when the page is left or applied.
#pragma once

#include <cstdint>

#include "drvcommon/oemdev.h"
#include "ui/hwnd.h"
#include "win/printoem.h"

namespace drvui {

// The advanced dialog's and the developer dialog's library files in the
// driver directory, and the developer dialog's export:
// void KSYMDebugDlg(void* debugBlock, DeveloperDialogInfo* info).
inline constexpr char16_t kAdvancedDlgFile[] = u"advdlg.dll";
inline constexpr char16_t kDeveloperDlgFile[] = u"QZK8nddlg.dll";
inline constexpr char kDeveloperDlgExport[] = "KSYMDebugDlg";

ui::INT_PTR MainSettingDlgProc(ui::HWND page, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam);

// Apply: the page's settings into `dev`; 4 (CPSUICB_ACTION_ITEMS_APPLIED).
// Nothing changes for a page without its record.
long SaveSettingsToDevmode(OEMDEV& dev, ui::HWND page);
// The platen id of the selected "Platen Size" item; false without one.
bool SelectedPlatenId(ui::HWND page, std::int32_t& id);
// The first checked resolution button (1096, 1097, 1098, 1099), 0 for none.
int CheckedResolutionButton(ui::HWND page);

}  // namespace drvui
