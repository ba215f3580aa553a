// The printer's daily white-ink circulation times and its weekly
// humidification schedule.
//
//   145 CCirculationSchedule1Page  set or cancel the circulation times
//   146 CCirculationSchedule2Page  the eight start times, one of them long
//   147 CHumid1Page                set or cancel the humidification schedule
//   148 CHumid2Page                a start and an end time for each checked day
//   149 CHumid3Page                when humidification outside the schedule stops
//
// Times are typed as "800", "0800" or "8:00" and shown as "08:00"; the
// printer's clock is set to the PC's before a schedule is written. The time
// pages load the sheet's schedule once per run of the program and keep the
// user's entries after that, except after a write the printer may have taken
// without answering: then they show the printer's schedule once it has been
// read back, and never a copy that may no longer be the printer's.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "maintenance/adjust/adjust.h"
#include "maintenance/timetext.h"

namespace servicetool {

// The answer to a static's colour question (WM_CTLCOLORSTATIC) that draws
// control `warning` in red and leaves the others alone.
ui::LRESULT PaintWarningRed(ui::WPARAM colours, ui::LPARAM control, int warning);

// ---- Time edits, as both schedules' pages handle them ------------------------------------

// The time in `text` rewritten as "%02d:%02d", and true; a text that is no
// time is emptied, after warning 503 when it is out of range, and false.
bool FormatTimeEdit(std::u16string& text);
// Whether `text` has `length` characters, each an ASCII digit or, with
// `colon`, a ':'.
bool IsTimeCharacters(std::u16string_view text, std::size_t length, bool colon);
// The PC's local time as "%H:%M".
std::u16string LocalClockText();

class CCirculationSchedule1Page : public adjust::AdjustPage {
public:
    explicit CCirculationSchedule1Page(PageContext& context);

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
    explicit CCirculationSchedule2Page(PageContext& context);

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    static constexpr int kFields = maintenance::kCirculationFields;

    // FormatTimeEdit on field k.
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
    // After a write the printer may have taken unanswered: the fields show
    // the printer's schedule again once it has been read back.
    bool reload_ = false;
    std::vector<std::u16string> times_;
    std::u16string longTime_;
    std::u16string currentTime_ = u"--:--";
    std::array<std::u16string, kFields> fields_;
};

// ---- Humidification ---------------------------------------------------------------------

class CHumid1Page : public adjust::AdjustPage {
public:
    explicit CHumid1Page(PageContext& context);

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;
};

class CHumid2Page : public adjust::AdjustPage {
public:
    explicit CHumid2Page(PageContext& context);

protected:
    bool PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    // Runs `handle` for one notification unless another one is being
    // handled: what a handler changes (texts, the focus a warning box takes)
    // notifies again, and those notifications are the handler's own.
    template <typename Handle>
    void Notified(Handle handle);
    void OnTimeChange(int id);
    void OnTimeFocusLost(int id);
    // A day's edits are enabled exactly when its box is checked; Next needs
    // a checked day.
    void ApplyEnablingRule();
    bool AnyDayChecked() const;
    void ShowClock();
    // Edit `id` as a time value: ParseTimeText of its text, -1 when empty.
    int TimeOf(int id) const;

    int loaded_ = 0;
    // As the circulation times page's.
    bool reload_ = false;
    static inline bool handling_ = false;
};

// The way to page 149 after a humidification schedule request that gave
// `code`: the printer's stop option is read for it, and it follows with
// `origin` as the origin page. The first failure is reported and the page
// stays (-1).
ui::LRESULT GoToStopOption(PageContext& context, int code, int origin);

class CHumid3Page : public adjust::AdjustPage {
public:
    explicit CHumid3Page(PageContext& context);

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;
};

}  // namespace servicetool
