// A wizard page's defaults.
#include "ui/wizard.h"

namespace ui {

PropertyPage::PropertyPage(const qz::res::Module& module, std::uint16_t templateId) : Dialog(module, templateId) {}

PropertyPage::~PropertyPage() = default;

bool PropertyPage::OnSetActive() {
    if (activated_) {
        UpdateData(false);
    }
    activated_ = true;
    return true;
}

bool PropertyPage::OnKillActive() { return UpdateData(true); }

LRESULT PropertyPage::OnWizardNext() { return 0; }

LRESULT PropertyPage::OnWizardBack() { return 0; }

bool PropertyPage::OnWizardFinish() { return true; }

bool PropertyPage::OnQueryCancel() { return true; }

void PropertyPage::OnReset() { OnCancel(); }

void PropertyPage::OnOK() {}

void PropertyPage::OnCancel() {}

}  // namespace ui
