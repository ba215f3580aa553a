/*
 * Helpers shared by the procedure pages: a demo-mode check, in which no running application means
 * not demo, and setting each listed control's text from a string id.
 */
#include "maintenance/pages/page_kit.h"

#include "envhelpers/envhelpers_ui.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

bool IsDemoMode() {
    const wizardkit::WizardApp* app = wizardkit::WizardApp::Current();
    return app != nullptr && app->IsDemo();
}

void SetPageTexts(const ui::Dialog& page, std::initializer_list<std::pair<int, std::uint32_t>> texts) {
    for (const auto& [id, stringId] : texts) envhelpers::SetLangText(page.GetDlgItem(id), stringId);
}

}  // namespace servicetool
