// Texts into controls and the two message boxes.
#include <string>

#include "envhelpers/envhelpers.h"
#include "platform/resources.h"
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

// Text `id` from the current application's module in its language (the
// program's own tables when there is no application object).
std::int32_t LoadText(std::uint32_t id, std::u16string& text) {
    const WizardApp* app = WizardApp::Current();
    const qz::res::Module& module = app != nullptr ? app->module() : qz::res::ThisModule();
    char16_t buffer[envhelpers::kLangStringBufferSize] = {};
    if (envhelpers::FindLangString(module, id, module.language(), buffer) != 0) return kTextMissing;
    text = buffer;
    return 0;
}

}  // namespace

std::int32_t SetLangText2(const ui::Wnd& control, std::uint32_t first, std::uint32_t second) {
    std::u16string a;
    std::u16string b;
    if (LoadText(first, a) != 0 || LoadText(second, b) != 0) return kTextMissing;
    if (control.IsNull()) return kControlMissing;
    ui::Wnd handle = control;
    handle.SetWindowText(a + u"\n" + b);
    return 0;
}

std::int32_t ShowWarning(std::uint32_t id, std::int32_t code) {
    std::u16string text;
    if (LoadText(id, text) != 0) return kTextMissing;
    // Put together, never used as a format: a '%' in the text shows as it is.
    ui::MessageBox(MainWindowOwner(), envhelpers::FormatErrorText(text, code, {}), Caption(),
                   ui::MB_OK | ui::MB_ICONWARNING);
    return 0;
}

std::int32_t ShowInfo(std::uint32_t id, const ui::Wnd* owner) {
    std::u16string text;
    if (LoadText(id, text) != 0) return kTextMissing;
    if (owner == nullptr || owner->IsNull()) owner = MainWindowOwner();
    ui::MessageBox(owner, text, Caption(), ui::MB_OK);
    return 0;
}

}  // namespace wizardkit
