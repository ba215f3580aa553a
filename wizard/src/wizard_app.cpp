#include "ui/wnd.h"
#include "wizardkit/wizardkit.h"

namespace wizardkit {
namespace {
WizardApp* g_current = nullptr;
}

WizardApp::WizardApp(qz::res::Module& module, std::u16string boxCaption)
    : ui::WinApp(module), boxCaption_(std::move(boxCaption)), previous_(g_current) {
    g_current = this;
}

WizardApp::~WizardApp() {
    // Out of the chain of living applications, wherever it stands in it: the
    // one made after it, if it lives, now goes back to the one before.
    for (WizardApp** link = &g_current; *link != nullptr; link = &(*link)->previous_) {
        if (*link == this) {
            *link = previous_;
            break;
        }
    }
}

const ui::Wnd* WizardApp::MainWindow() const {
    const ui::Wnd* main = GetMainWnd();
    return main != nullptr && !main->IsNull() ? main : nullptr;
}

WizardApp* WizardApp::Current() noexcept { return g_current; }

}  // namespace wizardkit
