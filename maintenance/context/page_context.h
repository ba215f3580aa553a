// PageContext: what a page of the maintenance wizard is given. The requests,
// the procedure state, the way between pages, the wizard's buttons and the
// fonts the pages share. The sheet implements it; a page sees nothing else of
// the sheet.
#pragma once

#include <cstdint>

#include "maintenance/requests/request_facade.h"
#include "ui/types.h"
#include "ui/wnd.h"

namespace servicetool {

class PageContext {
public:
    virtual ~PageContext() = default;

    // The printer requests, and what the readers kept.
    virtual RequestFacade& Requests() = 0;
    virtual const RequestFacade& Requests() const = 0;
    // The selected printer and the procedures' heads and progress, which the
    // requests go by.
    virtual ProcedureState& State() = 0;
    virtual const ProcedureState& State() const = 0;
    // The message of a request's result code, owned by the program's main
    // window; nothing for 0.
    virtual void ShowRequestError(int code) const = 0;

    // Activates the first page whose template id is `dialogId`; an id that no
    // page has changes nothing.
    virtual void GotoPage(int dialogId) = 0;
    // The page a procedure came from; -1 at first. Only pages read it.
    virtual void SetReturnPage(int dialogId) = 0;
    virtual int GetReturnPage() const = 0;

    // The wizard's buttons, posted, or the asked ones after the sheet's short
    // delay.
    virtual void SetWizardButtons(ui::LPARAM flags) = 0;
    virtual void SetWizardButtonsLater(unsigned flags) = 0;
    // The Cancel button's text: string `stringId`.
    virtual void SetCancelText(std::uint32_t stringId) = 0;
    // The sheet's window: its buttons, and the owner of the boxes a page
    // shows over the whole wizard.
    virtual const ui::Wnd& Window() const = 0;

    // The fonts every page shares.
    virtual void SetSmallFont(ui::Wnd control) = 0;
    virtual void SetBoldFont(ui::Wnd control) = 0;
    virtual void SetLargeBoldFont(ui::Wnd control) = 0;

protected:
    PageContext() = default;
    PageContext(const PageContext&) = default;
    PageContext& operator=(const PageContext&) = default;
};

}  // namespace servicetool
