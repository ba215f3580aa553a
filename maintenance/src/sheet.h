// CRuloSheet: the maintenance wizard. It owns the pages (made from the page
// table), the fonts they share and the origin page; pages move it with
// GotoPage and set its buttons with SetWizardButtonsLater (off at once, a
// disabled Finish when Finish is asked for, the asked ones 50 ms later). Step
// titles take the bold font, red warnings the large bold. It is also the
// pages' request facade: the procedure state and every printer request.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "maintenance/requests/request_facade.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

class CRuloSheet : public wizardkit::KitSheet, public RequestFacade {
public:
    // The caption is string 258 of the application's language.
    explicit CRuloSheet(ui::Wnd* parent = nullptr);
    ~CRuloSheet() override;

    // Activates the first page whose template id is `dialogId`, as selecting
    // it does; an id that no page has changes nothing.
    void GotoPage(int dialogId);
    // The page a procedure came from (a page's own id when it is left, 101
    // when the main page starts a procedure); -1 at first. The sheet never
    // reads it.
    void SetReturnPage(int dialogId) noexcept { returnPage_ = dialogId; }
    int GetReturnPage() const noexcept { return returnPage_; }

    // The Cancel button's text: string `stringId` ("Close" on the main page).
    void SetCancelText(std::uint32_t stringId);

    // The message of a request's result code, owned by the sheet as the
    // program's main window; nothing for 0.
    void ShowRequestError(int code) const { servicetool::ShowRequestError(code); }

    // The first page with template id `dialogId`, or null.
    ui::PropertyPage* FindPage(int dialogId) const;

protected:
    bool OnInitDialog() override;
    void ShowAbout() override;

private:
    std::vector<std::unique_ptr<ui::PropertyPage>> pages_;
    int returnPage_ = -1;
};

}  // namespace servicetool
