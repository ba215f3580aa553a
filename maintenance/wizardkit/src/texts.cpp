// Texts into controls and the two message boxes.
#include <string>

#include "envhelpers/envhelpers.h"
#include "ui/modal.h"
#include "ui/wnd.h"
#include "wizardkit/wizardkit.h"

namespace wizardkit {
namespace {

const ui::Wnd* MainWindowOwner() {
    const WizardApp* app = WizardApp::Current();
    return app != nullptr ? app->MainWindow() : nullptr;
}

std::u16string_view Caption() {
    const WizardApp* app = WizardApp::Current();
    return app != nullptr ? std::u16string_view(app->BoxCaption()) : std::u16string_view();
}

}  // namespace

std::int32_t SetLangText2(const ui::Wnd& control, std::uint32_t first, std::uint32_t second) {
    std::u16string a;
    std::u16string b;
    if (LoadLangString(first, a) != 0 || LoadLangString(second, b) != 0) return kTextMissing;
    if (control.IsNull()) return kControlMissing;
    ui::Wnd handle = control;
    handle.SetWindowText(a + u"\n" + b);
    return 0;
}

std::int32_t ShowWarning(std::uint32_t id, std::int32_t code) {
    std::u16string text;
    if (LoadLangString(id, text) != 0) return kTextMissing;
    // Put together, never used as a format: a '%' in the text shows as it is.
    ui::MessageBox(MainWindowOwner(), FormatErrorText(text, code, {}), Caption(), ui::MB_OK | ui::MB_ICONWARNING);
    return 0;
}

std::int32_t ShowInfo(std::uint32_t id, const ui::Wnd* owner) {
    std::u16string text;
    if (LoadLangString(id, text) != 0) return kTextMissing;
    if (owner == nullptr || owner->IsNull()) owner = MainWindowOwner();
    ui::MessageBox(owner, text, Caption(), ui::MB_OK);
    return 0;
}

}  // namespace wizardkit
