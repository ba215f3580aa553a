/*
 * Holds the helpers every wizard page shares: loading language texts, setting wizard buttons on
 * the sheet, setting control texts, and colouring a static red.
 */
#include "envhelpers/envhelpers.h"
#include "envhelpers/envhelpers_ui.h"
#include "firmware/updater/pages.h"
#include "firmware/updater/sheet.h"
#include "platform/resources.h"
#include "ui/font.h"

namespace fwupdate {

std::u16string LangText(std::uint32_t id) {
    std::u16string text;
    envhelpers::LoadLangString(id, text);
    return text;
}

FirmUpPage::FirmUpPage(CFirmUpSheet& sheet, std::uint16_t templateId)
    : PropertyPage(qz::res::ThisModule(), templateId), sheet_(sheet) {}

void FirmUpPage::PostButtons(unsigned flags) { sheet_.SetWizardButtons(static_cast<ui::LPARAM>(flags)); }

void FirmUpPage::SetText(int id, std::uint32_t stringId) { envhelpers::SetLangText(GetDlgItem(id), stringId); }

void FirmUpPage::DrawInRed(int id) {
    // Each call adds a WM_CTLCOLORSTATIC handler that changes only the matching control's text
    // colour and returns 0.
    OnMessage(ui::WM_CTLCOLORSTATIC, [id](ui::WPARAM colours, ui::LPARAM control) {
        if (control == id) ui::CtlColorOf(colours).SetTextColor(ui::Rgb(255, 0, 0));
        return ui::LRESULT{0};
    });
}

}  // namespace fwupdate
