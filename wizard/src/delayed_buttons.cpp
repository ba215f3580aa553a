/*
 * Keeps at most one delayed button request pending. A new request, or flags set at once, kills its
 * timer, and a firing timer posts its own id as the flags.
 */
#include "ui/dialog.h"
#include "wizardkit/wizardkit.h"

namespace wizardkit {

void DelayedButtons::Request(ui::Dialog& sheet, unsigned flags) {
    DropPending(sheet);
    sheet.PostMessage(kSetWizButtons, 0, static_cast<ui::LPARAM>(policy_.Immediate(flags)));
    sheet.SetTimer(flags, policy_.periodMs);
    pending_ = flags;
}

void DelayedButtons::OnTimer(ui::Dialog& sheet, unsigned id) {
    sheet.KillTimer(id);
    // A timer that is not the pending one leaves pending_ as it is, so DropPending still kills the
    // newer request's timer.
    if (pending_ == id) pending_.reset();
    sheet.PostMessage(kSetWizButtons, 0, static_cast<ui::LPARAM>(id));
}

void DelayedButtons::DropPending(ui::Dialog& sheet) {
    if (pending_) sheet.KillTimer(*pending_);
    pending_.reset();
}

}  // namespace wizardkit
