/*
 * Builds the shared wizard sheet. It sets the icon, sends system commands 16 to 31 to ShowAbout
 * and every timer to the delayed buttons, and lets buttons set at once cancel a pending delayed
 * request.
 */
#include "ui/image.h"
#include "wizardkit/wizardkit.h"

namespace wizardkit {
namespace {

// The system-menu entry of the About box, and the commands that open it.
constexpr ui::UINT kAboutCommand = 16;
constexpr ui::UINT kAboutLast = 31;

}  // namespace

KitSheet::KitSheet(const qz::res::Module& module, std::u16string caption, ui::Wnd* parent,
                   DelayedButtonPolicy buttons, std::uint16_t icon)
    : WizardSheet(module, std::move(caption), parent), buttons_(buttons) {
    SetSheetIcon(ui::LoadIcon(module, icon, 16));
    OnSysCommandRange(kAboutCommand, kAboutLast, [this](ui::UINT) { ShowAbout(); });
    // Each timer id is read as button flags, and Default still runs after they are posted.
    OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) {
        buttons_.OnTimer(*this, static_cast<unsigned>(id));
        return Default();
    });
}

void KitSheet::SetWizardButtonsLater(unsigned flags) { buttons_.Request(*this, flags); }

void KitSheet::SetWizardButtons(ui::LPARAM flags) {
    // Killing the pending timer first stops an older delayed request from later overriding these
    // flags.
    buttons_.DropPending(*this);
    WizardSheet::SetWizardButtons(flags);
}

void KitSheet::AppendAboutEntry(const std::u16string& text) {
    if (text.empty()) return;
    // Both items go after the menu's existing items, and the About item carries the first command
    // of the routed range.
    GetSystemMenu().AppendMenu(ui::MF_SEPARATOR);
    GetSystemMenu().AppendMenu(ui::MF_STRING, kAboutCommand, text);
}

}  // namespace wizardkit
