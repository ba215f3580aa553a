#include "bidi/printers.h"
#include "firmware/updater/app.h"
#include "firmware/updater/pages.h"
#include "firmware/updater/sheet.h"
#include "firmware/updater/strings.h"
#include "ui/app.h"
#include "wizardkit/wizardkit.h"

namespace fwupdate {
namespace {
constexpr int kPrinterList = 1001;
constexpr int kResearchButton = 1002;
constexpr int kStep1 = 1005;
constexpr int kHint = 1008;
constexpr int kStep2 = 1009;

constexpr char16_t kVirtualPrinter[] = u"Virtual printer";

// One list entry per printer, its queue name; the list carries no item data.
int AddPrinterToCombo(unsigned /*kind*/, const char16_t* queue, void* context) {
    static_cast<ui::ComboBox*>(context)->AddString(queue);
    return 1;
}

}  // namespace

CFirmUpSelectPrinter::CFirmUpSelectPrinter(CFirmUpSheet& sheet) : FirmUpPage(sheet, kSelectPrinterPage) {
    OnCommand(kPrinterList, ui::CBN_SELCHANGE, [this] { OnSelectionChanged(); });
    OnCommand(kResearchButton, ui::BN_CLICKED, [this] { OnResearch(); });
}

void CFirmUpSelectPrinter::DoDataExchange(ui::DataExchange& dx) { ui::DDX_Control(dx, kPrinterList, printers_); }

void CFirmUpSelectPrinter::RefreshPrinters() {
    const int selected = printers_.GetCurSel();
    std::u16string remembered;
    if (selected >= 0) remembered = printers_.GetLBText(selected);
    printers_.ResetContent();
    if (IsDemoMode()) {
        printers_.AddString(kVirtualPrinter);
        printers_.SetCurSel(0);
    } else {
        QzBidi::EnumTargetPrinters(QzBidi::kServicePrinterMask, AddPrinterToCombo, &printers_);
        // A printer that was selected and is gone leaves nothing selected;
        // the page keeps its queue name until the user picks another.
        if (selected >= 0) {
            printers_.SelectString(-1, remembered);
        } else {
            printers_.SetCurSel(0);
        }
    }
    OnSelectionChanged();
}

void CFirmUpSelectPrinter::OnSelectionChanged() {
    const int selected = printers_.GetCurSel();
    if (selected >= 0) queue_ = printers_.GetLBText(selected);
}

void CFirmUpSelectPrinter::OfferButtons(unsigned flags) {
    nextOffered_ = (flags & kNext) != 0;
    PostButtons(flags);
}

void CFirmUpSelectPrinter::PostListButtons() { OfferButtons(printers_.GetCount() > 0 ? kBack | kNext : kBack); }

bool CFirmUpSelectPrinter::OnSetActive() {
    const bool result = FirmUpPage::OnSetActive();
    RefreshPrinters();
    PostListButtons();
    SetText(kStep1, IDS_PRINTER_STEP_1);
    SetText(kHint, IDS_PRINTER_HINT);
    SetText(kStep2, IDS_PRINTER_STEP_2);
    SetText(kResearchButton, IDS_RESEARCH);
    return result;
}

void CFirmUpSelectPrinter::OnResearch() {
    if (CFwupdateApp::IsOverrideKeyDown()) {
        if (CFwupdateApp* app = CFwupdateApp::Current()) app->SetDemo();
    }
    RefreshPrinters();
    PostListButtons();
}

ui::LRESULT CFirmUpSelectPrinter::OnWizardNext() {
    // Next is offered only while the list holds a printer, and not after
    // the printer was found unsupported.
    if (!nextOffered_) return -1;
    const ui::WaitCursor wait;
    sheet_.SetPrinter(queue_);
    OfferButtons(kBack);

    // Ctrl and Shift held at Next skip the model check; the versions are
    // still compared.
    int supported = 1;
    int code = 0;
    if (!CFwupdateApp::IsOverrideKeyDown()) code = sheet_.CheckModel(supported);
    int needs = 1;
    if (code == 0 && supported == 1) code = sheet_.CompareVersions(needs);

    // A printer busy with an update it was sent before (and has not
    // applied) stays busy until it restarts: lead there.
    if (sheet_.UpdateMayBeHeld()) {
        if (const std::uint32_t held = firmware::GetHeldUpdateMessage(firmware::HeldUpdateStep::kChosen, code)) {
            wizardkit::ShowWarning(held, code);
            return kRestartPage;
        }
    }
    const std::uint32_t retry = CFirmUpSheet::GetRetryMessage(code);
    const std::uint32_t fail = CFirmUpSheet::GetFailMessage(code);
    if (retry != 0) {
        OfferButtons(kBack | kNext);
        wizardkit::ShowWarning(retry, code);
        return -1;
    }
    if (fail != 0) {
        sheet_.SetResult(fail, 1);
        return kFinishPage;
    }
    if (supported != 0) {
        if (needs != 0) return kListPage;
        sheet_.SetResult(IDS_RESULT_CURRENT, 0);
        return kFinishPage;
    }
    // Back only, until the page is activated again or the list refreshed.
    wizardkit::ShowWarning(IDS_NOT_SUPPORTED, 0);
    return -1;
}

}  // namespace fwupdate
