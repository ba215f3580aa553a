// Page 144 (CLocalTimeSetting1Page): shows the PC's time, ticking every
// second, and sets the printer's clock to it with Next.
#pragma once

#include <memory>
#include <string>

#include "maintenance/context/page_ids.h"
#include "ui/wizard.h"

namespace servicetool {

class PageContext;

inline constexpr int kClockStepTitle = 1280;
inline constexpr int kClockText = 1281;  // also the id of the page's one-second timer
inline constexpr int kClockHeading = 1282;  // 1282-1285: strings 479-482
inline constexpr int kClockWarning = 1285;  // large bold, red

class CLocalTimeSetting1Page : public ui::PropertyPage {
public:
    explicit CLocalTimeSetting1Page(PageContext& context);
    ~CLocalTimeSetting1Page() override;

    // The PC's local time as "%H:%M" into the clock text.
    void UpdateClock();

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    PageContext& context_;
    std::u16string clock_ = u"--:--";
};


}  // namespace servicetool
