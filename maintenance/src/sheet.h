// CRuloSheet: the maintenance wizard. It owns the pages (made from the page
// table), the request facade, the fonts the pages share and the origin page.
// Each page is given the sheet as its PageContext only: pages move it with
// GotoPage and set its buttons with SetWizardButtonsLater (off at once, a
// disabled Finish when Finish is asked for, the asked ones 50 ms later). Step
// titles take the bold font, red warnings the large bold.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "maintenance/context/page_context.h"
#include "maintenance/requests/request_facade.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

class CRuloSheet : public wizardkit::KitSheet, public PageContext {
public:
    // The caption is string 258 of the application's language.
    explicit CRuloSheet(ui::Wnd* parent = nullptr);
    ~CRuloSheet() override;

    RequestFacade& Requests() override { return requests_; }
    const RequestFacade& Requests() const override { return requests_; }
    ProcedureState& State() override { return requests_; }
    const ProcedureState& State() const override { return requests_; }
    // A write the printer got and did not answer is told in its own words:
    // the printer may have taken it.
    void ShowRequestError(int code) const override;

    void GotoPage(int dialogId) override;
    // The sheet never reads it; a page's own id when it is left, 101 when the
    // main page starts a procedure.
    void SetReturnPage(int dialogId) override { returnPage_ = dialogId; }
    int GetReturnPage() const override { return returnPage_; }

    void SetWizardButtons(ui::LPARAM flags) override { KitSheet::SetWizardButtons(flags); }
    void SetWizardButtonsLater(unsigned flags) override { KitSheet::SetWizardButtonsLater(flags); }
    // "Close" on the main page.
    void SetCancelText(std::uint32_t stringId) override;
    const ui::Wnd& Window() const override { return *this; }

    void SetSmallFont(ui::Wnd control) override { KitSheet::SetSmallFont(control); }
    void SetBoldFont(ui::Wnd control) override { KitSheet::SetBoldFont(control); }
    void SetLargeBoldFont(ui::Wnd control) override { KitSheet::SetLargeBoldFont(control); }

    // The first page with template id `dialogId`, or null.
    ui::PropertyPage* FindPage(int dialogId) const;

protected:
    bool OnInitDialog() override;
    void ShowAbout() override;

private:
    RequestFacade requests_;
    std::vector<std::unique_ptr<ui::PropertyPage>> pages_;
    int returnPage_ = -1;
};

}  // namespace servicetool
