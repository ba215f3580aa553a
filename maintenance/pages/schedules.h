// The printer's daily white-ink circulation times.
//
//   145 CCirculationSchedule1Page  set or cancel the circulation times
//   146 CCirculationSchedule2Page  the eight start times, one of them long
//
// Times are typed as "800", "0800" or "8:00" and shown as "08:00"; the
// printer's clock is set to the PC's before a schedule is written. The time
// pages load the sheet's schedule once per run of the program and keep the
// user's entries after that.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "adjust.h"
#include "maintenance/timetext.h"

namespace servicetool {

// The answer to a static's colour question (WM_CTLCOLORSTATIC) that draws
// control `warning` in red and leaves the others alone.
ui::LRESULT PaintWarningRed(ui::WPARAM colours, ui::LPARAM control, int warning);

class CCirculationSchedule1Page : public adjust::AdjustPage {
public:
    explicit CCirculationSchedule1Page(CRuloSheet& sheet);

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    int choice_ = 0;  // 0 set (1312), 1 cancel (1313)
};

class CCirculationSchedule2Page : public adjust::AdjustPage {
public:
    explicit CCirculationSchedule2Page(CRuloSheet& sheet);

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    static constexpr int kFields = maintenance::kCirculationFields;

    // Field k's text as a time: "%02d:%02d" and true when it is one; else
    // emptied (warning 503 first when it is out of range) and false.
    bool FormatTimeField(int k);
    // FormatTimeField on every non-empty field; whether the last one was a
    // time (false when all are empty).
    bool NormaliseTimeFields();
    void CollectCirculationTimes();
    // The checks and requests of Next: where the sheet goes.
    ui::LRESULT CheckAndWrite(bool lastFieldValid);
    // The distinct times sorted into the first fields, the long option on
    // the long time's field.
    void PackFields();
    void OnFieldChange(int k);
    void SetButtons();
    // The field whose edit has the focus, or -1.
    int FocusedField() const;

    int loaded_ = 0;
    std::vector<std::u16string> times_;
    std::u16string longTime_;
    std::u16string currentTime_ = u"--:--";
    std::array<std::u16string, kFields> fields_;
};

}  // namespace servicetool
