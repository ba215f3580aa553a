// The six pages of the firmware update wizard, in the order the sheet adds
// them: the package (183), the warning (106), the printer (156), the list of
// what is updated (166), the result (154) and the wait for the printer's
// restart (169).
#pragma once

#include <string>

#include "firmware/updater/page_ids.h"
#include "ui/controls.h"
#include "ui/wizard.h"
#include "wizardkit/wizardkit.h"

namespace fwupdate {

class CFirmUpSheet;

using wizardkit::kBack;
using wizardkit::kFinish;
using wizardkit::kNext;

// Text `id` of the program's table in its language; empty when missing.
std::u16string LangText(std::uint32_t id);

// A page that knows its sheet.
class FirmUpPage : public ui::PropertyPage {
public:
    FirmUpPage(CFirmUpSheet& sheet, std::uint16_t templateId);

protected:
    // PSM_SETWIZBUTTONS with `flags` posted to the sheet at once.
    void PostButtons(unsigned flags);
    // Control `id` gets string `stringId` (left as it is when missing).
    void SetText(int id, std::uint32_t stringId);
    // The static `id` is drawn in red.
    void DrawInRed(int id);

    CFirmUpSheet& sheet_;
};

// 183: the package file, checked before the page may be left.
class CFirmUpSelectFile : public FirmUpPage {
public:
    explicit CFirmUpSelectFile(CFirmUpSheet& sheet);

    const std::u16string& Path() const noexcept { return path_; }

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;

private:
    void OnBrowse();

    std::u16string path_;
};

// 106: what the package brings and what to mind while updating.
class CFirmUpFirst : public FirmUpPage {
public:
    explicit CFirmUpFirst(CFirmUpSheet& sheet);

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
};

// 156: the printer; Next checks its model and compares its versions.
class CFirmUpSelectPrinter : public FirmUpPage {
public:
    explicit CFirmUpSelectPrinter(CFirmUpSheet& sheet);

    // Fills the list again, keeping the selection by its text.
    void RefreshPrinters();
    const std::u16string& QueueName() const noexcept { return queue_; }

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;

private:
    void OnSelectionChanged();
    void OnResearch();
    void PostListButtons();
    // Posts `flags`, noting whether they offer Next.
    void OfferButtons(unsigned flags);

    ui::ComboBox printers_;
    std::u16string queue_;
    // Whether the buttons last posted offer Next; a Next that comes while
    // they do not (sent, not clicked) is not taken.
    bool nextOffered_ = false;
};

// 166: the components to update and to keep; Next sends the parts.
class CFirmUp1Time : public FirmUpPage {
public:
    explicit CFirmUp1Time(CFirmUpSheet& sheet);

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;

private:
    void SetUpdateNoteText();
};

// 154: the result; Next after a failure starts again at the package page.
class CFirmUpFinish : public FirmUpPage {
public:
    explicit CFirmUpFinish(CFirmUpSheet& sheet);

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;
};

// 169: waits, without buttons, until the user confirms the printer's
// restart; Next compares the versions again.
class CFirmUp3_From3 : public FirmUpPage {
public:
    explicit CFirmUp3_From3(CFirmUpSheet& sheet);

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;

private:
    void OnConfirm();

    int confirm_ = 0;
};

}  // namespace fwupdate
