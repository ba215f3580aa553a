// CMainPage: the first page of the wizard and the one every procedure
// returns to. The user picks a supported printer and a procedure; Next
// stores the printer in the sheet (clearing the procedures' progress when it
// changed) and opens the procedure's first page. Search lists the printers
// again and, with Ctrl and Shift held, switches demo mode on.
#pragma once

#include <cstdint>

#include "maintenance/pages/main_panel.h"
#include "ui/controls.h"
#include "ui/wizard.h"

namespace servicetool {

class PageContext;

class CMainPage : public ui::PropertyPage {
public:
    explicit CMainPage(PageContext& context);
    ~CMainPage() override;

    // Lists the printers again, keeping the selected one when an entry still
    // begins with its name, else selecting the first; the enumeration's
    // result (0 in demo mode).
    int RefreshPrinters();

    CMainPanelDlg& Panel() noexcept { return panel_; }

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;

private:
    void CreatePanelChild();
    void OnSearch();
    void OnPrinterChanged();
    // The selected entry's kind flags; every bit set when nothing is selected.
    std::uint32_t SelectedFlags() const;
    // Posts the wizard buttons to the sheet, applied once this handler returns.
    void PostButtons(ui::LPARAM flags);
    ui::Button Option(int id) const;

    PageContext& context_;
    ui::ComboBox printers_;
    CMainPanelDlg panel_;
};

// The enumeration's callback: `queue` as an entry of the combo box `context`
// with `kind` as its item data; 1, so that the enumeration goes on.
int AddPrinterToCombo(unsigned kind, const char16_t* queue, void* context);

}  // namespace servicetool
