/*
 * Keeps one mouse hook and one target window in this module's globals. Start and Stop are the only
 * writers, and HookProc reads both on each call.
 */
#include "hoverhelp/hoverhelp.h"

namespace hoverhelp {

namespace {
// Per module: see the header.
ui::HHOOK hook = nullptr;
ui::HWND target = nullptr;
}  // namespace

bool Start(ui::HWND window) {
    // Stop runs first, so a second Start unhooks the earlier hook instead of leaving it installed.
    // target is set only once the new hook exists, so a failure leaves both null.
    Stop();
    hook = ui::SetWindowsHookExW(ui::WH_MOUSE, &HookProc, nullptr, ui::GetCurrentThreadId());
    if (hook == nullptr) {
        return false;
    }
    target = window;
    return true;
}

void Stop() {
    if (hook != nullptr) {
        ui::UnhookWindowsHookEx(hook);
    }
    hook = nullptr;
    target = nullptr;
}

ui::HWND Target() { return target; }

ui::LRESULT HookProc(int code, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (code == ui::HC_ACTION && wParam == ui::WM_MOUSEMOVE && lParam != 0) {
        const auto* info = reinterpret_cast<const ui::MOUSEHOOKSTRUCT*>(lParam);
        if (info->wHitTestCode == ui::HTCLIENT && ui::IsChild(target, info->hwnd)) {
            ui::Point p = info->pt;
            // If the conversion fails, nothing is posted rather than wrong coordinates.
            if (ui::ScreenToClient(target, &p)) {
                ui::PostMessageW(target, ui::WM_MOUSEMOVE, info->dwExtraInfo, ui::MakeLParam(p.x, p.y));
            }
        }
    }
    return ui::CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace hoverhelp
