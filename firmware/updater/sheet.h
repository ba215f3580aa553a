// CFirmUpSheet: the firmware update wizard. It owns the six pages, the fonts
// they share and the wizard's result; as the update session it holds the
// package, the printer, the versions and the flags, and talks to the
// printer. Pages set its buttons with SetWizardButtonsLater: "no buttons" at
// once, the asked ones after the policy's delay.
#pragma once

#include <cstdint>
#include <string>

#include "firmware/update.h"
#include "firmware/updater/pages.h"
#include "wizardkit/wizardkit.h"

namespace fwupdate {

// The wizard buttons a page asks for: all off at once, the asked ones 20 ms
// later.
inline constexpr wizardkit::DelayedButtonPolicy kFwupdateButtons{0, 0, 20};

// What a pass through the wizard came to: empty text and flag 0 for success,
// a text with flag 0 when nothing needed an update, a text with flag 1 for a
// failure.
struct FirmUpResult {
    std::u16string text;
    int failed = 0;
};

class CFirmUpSheet : public wizardkit::KitSheet, public firmware::UpdateSession {
public:
    explicit CFirmUpSheet(ui::Wnd* parent = nullptr);
    ~CFirmUpSheet() override;

    void EnableCancel(bool enable);

    // The result text is string `stringId` of the program's language.
    void SetResult(std::uint32_t stringId, int failed);
    void ClearResult();
    const FirmUpResult& GetResult() const noexcept { return result_; }

    // The package at `path` (as typed or chosen) passes the check.
    bool CheckVfxFile(const std::u16string& path);
    using firmware::UpdateSession::CheckVfxFile;

    // The string id of the warning that keeps the page, or 0; the string id
    // of the failure text that ends the pass, or 0.
    static std::uint32_t GetRetryMessage(int code) { return firmware::GetRetryMessage(code); }
    static std::uint32_t GetFailMessage(int code) { return firmware::GetFailMessage(code); }

    // The pages, for the tests and the pages' own routes.
    CFirmUpSelectPrinter& SelectPrinterPage() noexcept { return selectPrinter_; }

protected:
    bool OnInitDialog() override;
    void ShowAbout() override;

private:
    // Members in this order: the pages, the result.
    CFirmUpSelectFile selectFile_;
    CFirmUpFirst first_;
    CFirmUpFinish finish_;
    CFirmUpSelectPrinter selectPrinter_;
    CFirmUp1Time oneTime_;
    CFirmUp3_From3 restart_;
    FirmUpResult result_;
};

}  // namespace fwupdate
