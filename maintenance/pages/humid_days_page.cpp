// Page 148: a start and an end time for each day of the week the user
// checks, written after the printer's clock is set to the PC's.
//
// Day d (0 Sunday ... 6 Saturday) has the box 1252 + d and the edits
// 1259 + d (start) and 1266 + d (end). The page works on its controls: a
// handler that rewrites an edit notifies the page again, and a warning box
// takes the focus from the edit; the page ignores what one notification's
// handling causes.
#include "maintenance/pages/schedules.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "platform/clock.h"
#include "ui/dialogbox.h"
#include "ui/hooks.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {

using adjust::TextRow;
using maintenance::kTimeNotSet;
using maintenance::kWeekDays;

constexpr int kClockText = 1244;
constexpr int kWarning = 1251;
constexpr int kFirstBox = 1252;
constexpr int kFirstStart = 1259;
constexpr int kFirstEnd = 1266;
constexpr int kLastEdit = kFirstEnd + kWeekDays - 1;
constexpr ui::UINT kClockTimer = 1244;
constexpr ui::UINT kClockMs = 1000;

constexpr TextRow kTexts[] = {
    {1243, IDS_STEP_2, true},
    {1245, IDS_HUMID_ENTER_TIMES},
    {1246, IDS_CURRENT_TIME},
    {1247, IDS_HUMID_DAY_OF_WEEK},
    {1248, IDS_HUMID_START_TIME},
    {1249, IDS_HUMID_END_TIME},
    {1250, IDS_HUMID_DAYS_NOTE},
    {kWarning, IDS_HUMID_CHECK_PC_TIME},
    {kFirstBox + 0, IDS_SUNDAY},
    {kFirstBox + 1, IDS_MONDAY},
    {kFirstBox + 2, IDS_TUESDAY},
    {kFirstBox + 3, IDS_WEDNESDAY},
    {kFirstBox + 4, IDS_THURSDAY},
    {kFirstBox + 5, IDS_FRIDAY},
    {kFirstBox + 6, IDS_SATURDAY},
};

}  // namespace

CHumid2Page::CHumid2Page(PageContext& context) : AdjustPage(context, kHumid2PageId, kTexts) {
    OnCommandRange(kFirstStart, kLastEdit, ui::EN_CHANGE,
                   [this](int id) { Notified([this, id] { OnTimeChange(id); }); });
    OnCommandRange(kFirstStart, kLastEdit, ui::EN_KILLFOCUS,
                   [this](int id) { Notified([this, id] { OnTimeFocusLost(id); }); });
    OnCommandRange(kFirstBox, kFirstBox + kWeekDays - 1, ui::BN_CLICKED,
                   [this](int) { Notified([this] { ApplyEnablingRule(); }); });
    OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) {
        if (id != kClockTimer) return Default();
        ShowClock();
        return ui::LRESULT{0};
    });
    OnMessage(ui::WM_CTLCOLORSTATIC,
              [](ui::WPARAM colours, ui::LPARAM id) { return PaintWarningRed(colours, id, kWarning); });
}

template <typename Handle>
void CHumid2Page::Notified(Handle handle) {
    if (handling_) return;
    handling_ = true;
    handle();
    handling_ = false;
}

bool CHumid2Page::OnInitDialog() {
    AdjustPage::OnInitDialog();
    Context().SetLargeBoldFont(GetDlgItem(kWarning));
    return true;
}

// The sheet's schedule fills the page on the first activation, and again
// once it has been read back after a write the printer may have taken
// without answering; otherwise it keeps what the user left. A schedule that
// may no longer be the printer's fills nothing. The clock shows at once and
// ticks from here until the program ends.
bool CHumid2Page::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    const RequestFacade& requests = Context().Requests();
    if ((loaded_ == 0 || reload_) && !requests.MayHaveChanged(Setting::HumidSchedule)) {
        loaded_ = 1;
        reload_ = false;
        std::array<int, kWeekDays> starts{};
        std::array<int, kWeekDays> ends{};
        const int count = requests.GetHumidSchedule(starts, ends);
        for (int d = 0; d < kWeekDays; ++d) {
            const bool set = d < count && (starts[d] != kTimeNotSet || ends[d] != kTimeNotSet);
            SetChecked(kFirstBox + d, set);
            const auto text = [set](int time) { return set && time >= 0 ? maintenance::FormatTimeText(time) : u""; };
            GetDlgItem(kFirstStart + d).SetWindowText(text(starts[d]));
            GetDlgItem(kFirstEnd + d).SetWindowText(text(ends[d]));
        }
    }
    ApplyEnablingRule();
    ShowClock();
    SetTimer(kClockTimer, kClockMs);
    return result;
}

void CHumid2Page::ApplyEnablingRule() {
    for (int d = 0; d < kWeekDays; ++d) {
        const bool checked = IsChecked(kFirstBox + d);
        GetDlgItem(kFirstStart + d).EnableWindow(checked);
        GetDlgItem(kFirstEnd + d).EnableWindow(checked);
    }
    Context().SetWizardButtonsLater(AnyDayChecked() ? adjust::kBackNext : adjust::kBack);
}

bool CHumid2Page::AnyDayChecked() const {
    for (int d = 0; d < kWeekDays; ++d) {
        if (IsChecked(kFirstBox + d)) return true;
    }
    return false;
}

void CHumid2Page::ShowClock() { GetDlgItem(kClockText).SetWindowText(LocalClockText()); }

// Four digits, or five digits and colons, are a whole time: formatted or
// refused at once. Shorter texts wait for the focus to leave.
void CHumid2Page::OnTimeChange(int id) {
    ui::Wnd edit = GetDlgItem(id);
    std::u16string text = edit.GetWindowText();
    if (IsTimeCharacters(text, 4, false) || IsTimeCharacters(text, 5, true)) {
        FormatTimeEdit(text);
        edit.SetWindowText(text);
    }
}

void CHumid2Page::OnTimeFocusLost(int id) {
    ui::Wnd edit = GetDlgItem(id);
    std::u16string text = edit.GetWindowText();
    if (text.empty()) return;
    FormatTimeEdit(text);
    edit.SetWindowText(text);
}

// Enter in a time edit moves on as Tab does (formatting the time as the
// focus leaves) instead of pressing Next.
bool CHumid2Page::PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (message == ui::WM_KEYDOWN && wParam == ui::VK_RETURN) {
        const ui::HWND focus = ui::GetFocus();
        for (int id = kFirstStart; id <= kLastEdit; ++id) {
            if (focus != ui::HwndOf(GetDlgItem(id))) continue;
            if ((ui::GetKeyState(ui::VK_SHIFT) & 0x8000) != 0) {
                PrevDlgCtrl();
            } else {
                NextDlgCtrl();
            }
            return true;
        }
    }
    return AdjustPage::PreTranslateMessage(message, wParam, lParam);
}

ui::LRESULT CHumid2Page::OnWizardBack() {
    Context().SetReturnPage(kHumid2PageId);
    return kHumid1PageId;
}

int CHumid2Page::TimeOf(int id) const {
    const std::u16string text = GetDlgItem(id).GetWindowText();
    return text.empty() ? kTimeNotSet : maintenance::ParseTimeText(text);
}

// Every checked day needs a start before its end (a text that is no time
// counts as missing); an unchecked day goes as "not set" whatever its edits
// hold. Next is shown only while a day is checked, and without one nothing
// is written, however Next was reached. The stop option is read for the
// last page.
ui::LRESULT CHumid2Page::OnWizardNext() {
    if (!AnyDayChecked()) return -1;
    std::array<int, kWeekDays> starts;
    std::array<int, kWeekDays> ends;
    starts.fill(kTimeNotSet);
    ends.fill(kTimeNotSet);
    for (int d = 0; d < kWeekDays; ++d) {
        if (!IsChecked(kFirstBox + d)) continue;
        starts[d] = TimeOf(kFirstStart + d);
        ends[d] = TimeOf(kFirstEnd + d);
        if (starts[d] < 0 || ends[d] < 0) {
            wizardkit::ShowWarning(IDS_HUMID_BOTH_TIMES, 0);
            return -1;
        }
        if (starts[d] >= ends[d]) {
            wizardkit::ShowWarning(IDS_HUMID_END_AFTER_START, 0);
            return -1;
        }
    }
    PageContext& context = Context();
    int code = context.Requests().SetPrinterClock(qz::CurrentClock().now());
    if (code == 0) {
        code = context.Requests().WriteHumidSchedule(kWeekDays, starts, ends);
        reload_ = context.Requests().MayHaveChanged(Setting::HumidSchedule);
    }
    return GoToStopOption(context, code, kHumid2PageId);
}

}  // namespace servicetool
