#include "ui/dialog.h"
#include "wizardkit/wizardkit.h"

namespace wizardkit {

void DelayedButtons::Request(ui::Dialog& sheet, unsigned flags) const {
    sheet.PostMessage(kSetWizButtons, 0, static_cast<ui::LPARAM>(policy_.Immediate(flags)));
    sheet.SetTimer(flags, policy_.periodMs);
}

void DelayedButtons::OnTimer(ui::Dialog& sheet, unsigned id) const {
    sheet.KillTimer(id);
    sheet.PostMessage(kSetWizButtons, 0, static_cast<ui::LPARAM>(id));
}

}  // namespace wizardkit
