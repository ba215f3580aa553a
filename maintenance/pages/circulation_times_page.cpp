// Page 146: the eight circulation start times, the long one chosen with the
// option beside it, checked and written after the printer's clock is set.
//
// The fields live in the members: every handler takes the controls into
// them, works on them and transfers them back. The layer sends no edit
// notifications while UpdateData runs, so rewriting a field from its own
// change handler does not come back to it.
#include <algorithm>
#include <utility>
#include <vector>

#include "maintenance/pages/schedules.h"
#include "maintenance/context/page_context.h"
#include "maintenance/context/printer_read.h"
#include "maintenance/strings.h"
#include "platform/clock.h"
#include "ui/controls.h"
#include "ui/dialogbox.h"
#include "ui/font.h"
#include "ui/hooks.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {

using adjust::TextRow;
using maintenance::FormatTimeText;
using maintenance::ParseTimeText;

constexpr int kClockText = 1315;
constexpr int kWarning = 1320;
constexpr int kFirstOption = 1321;  // 1321 + k beside edit 1329 + k
constexpr int kFirstEdit = 1329;
constexpr int kLastEdit = 1336;
constexpr ui::UINT kClockTimer = 1315;
constexpr ui::UINT kClockMs = 1000;
constexpr int kTimeChars = 5;  // "hh:mm"
constexpr int kNoTime = 0xFFFF;
constexpr std::size_t kMinTimes = 6;

// Whether the schedule the sheet read holds exactly the first `n` times and
// long flags.
bool HoldsSchedule(const RequestFacade& requests, std::size_t n, const std::array<int, kMaxCirculationEntries>& times,
                   const std::array<int, kMaxCirculationEntries>& longFlags) {
    std::array<int, kMaxCirculationEntries> held{};
    std::array<int, kMaxCirculationEntries> heldLong{};
    const int count = requests.GetCirculationSchedule(held, heldLong);
    using Entry = std::pair<int, bool>;
    std::vector<Entry> want;
    std::vector<Entry> have;
    for (std::size_t i = 0; i < n; ++i) want.emplace_back(times[i], longFlags[i] != 0);
    for (int i = 0; i < count; ++i) have.emplace_back(held[i], heldLong[i] != 0);
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    return want == have;
}

constexpr TextRow kTexts[] = {
    {1314, IDS_STEP_2, true},
    {1316, IDS_CIRC_TIMES_HEADING},
    {1317, IDS_CIRC_CURRENT_TIME},
    {1318, IDS_CIRC_START_TIME},
    {1319, IDS_CIRC_TIMES_NOTE},
    {kWarning, IDS_CIRC_CHECK_PC_TIME},
    {kFirstOption + 0, IDS_CIRC_SLOT_1},
    {kFirstOption + 1, IDS_CIRC_SLOT_2},
    {kFirstOption + 2, IDS_CIRC_SLOT_3},
    {kFirstOption + 3, IDS_CIRC_SLOT_4},
    {kFirstOption + 4, IDS_CIRC_SLOT_5},
    {kFirstOption + 5, IDS_CIRC_SLOT_6},
    {kFirstOption + 6, IDS_CIRC_SLOT_7},
    {kFirstOption + 7, IDS_CIRC_SLOT_8},
};

}  // namespace

CCirculationSchedule2Page::CCirculationSchedule2Page(PageContext& context) : AdjustPage(context, kCirculationSchedule2PageId, kTexts) {
    OnCommandRange(kFirstEdit, kLastEdit, ui::EN_CHANGE, [this](int id) { OnFieldChange(id - kFirstEdit); });
    OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) {
        if (id != kClockTimer) return Default();
        currentTime_ = LocalClockText();
        GetDlgItem(kClockText).SetWindowText(currentTime_);
        return ui::LRESULT{0};
    });
    OnMessage(ui::WM_CTLCOLORSTATIC,
              [](ui::WPARAM colours, ui::LPARAM id) { return PaintWarningRed(colours, id, kWarning); });
}

void CCirculationSchedule2Page::DoDataExchange(ui::DataExchange& dx) {
    AdjustPage::DoDataExchange(dx);
    ui::DDX_Text(dx, kClockText, currentTime_);
    for (int k = 0; k < kFields; ++k) ui::DDX_Text(dx, kFirstEdit + k, fields_[k]);
}

// The clock runs from here until the program ends, shown or not.
bool CCirculationSchedule2Page::OnInitDialog() {
    AdjustPage::OnInitDialog();
    Context().SetLargeBoldFont(GetDlgItem(kWarning));
    for (int k = 0; k < kFields; ++k) ui::Edit(GetDlgItem(kFirstEdit + k).widget()).SetLimitText(kTimeChars);
    SetTimer(kClockTimer, kClockMs);
    return true;
}

// The sheet's schedule fills the fields on the first activation, and again
// once it has been read back after a write the printer may have taken
// without answering; otherwise they keep what the user left in them. A
// schedule that may no longer be the printer's fills nothing.
bool CCirculationSchedule2Page::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    const RequestFacade& requests = Context().Requests();
    if ((loaded_ == 0 || reload_) && !requests.MayHaveChanged(Setting::Circulation)) {
        std::array<int, kMaxCirculationEntries> times{};
        std::array<int, kMaxCirculationEntries> longFlags{};
        const int count = requests.GetCirculationSchedule(times, longFlags);
        for (int k = 0; k < kFields; ++k) {
            fields_[k].clear();
            SetChecked(kFirstOption + k, false);
        }
        for (int k = 0; k < count && k < kFields; ++k) {
            if (times[k] == kNoTime) continue;
            fields_[k] = FormatTimeText(times[k]);
            if (longFlags[k] != 0) SetChecked(kFirstOption + k, true);
        }
        UpdateData(false);
        loaded_ = 1;
        reload_ = false;
    }
    SetButtons();
    return result;
}

ui::LRESULT CCirculationSchedule2Page::OnWizardBack() {
    Context().SetReturnPage(kCirculationSchedule2PageId);
    return 0;
}

bool CCirculationSchedule2Page::FormatTimeField(int k) { return FormatTimeEdit(fields_[k]); }

bool CCirculationSchedule2Page::NormaliseTimeFields() {
    bool last = false;
    for (int k = 0; k < kFields; ++k) {
        if (!fields_[k].empty()) last = FormatTimeField(k);
    }
    return last;
}

void CCirculationSchedule2Page::CollectCirculationTimes() {
    const int checked = GetCheckedRadioButton(kFirstOption, kFirstOption + kFields - 1);
    maintenance::CirculationTimes collected =
        maintenance::CollectCirculationTimes(fields_, checked == 0 ? -1 : checked - kFirstOption);
    times_ = std::move(collected.times);
    longTime_ = std::move(collected.longTime);
}

// A fourth digit, or a fifth character that makes a time, formats the field
// at once (so "0800" becomes "08:00" and "2500" is refused); shorter texts
// wait for Tab, Enter, a click or Next.
void CCirculationSchedule2Page::OnFieldChange(int k) {
    UpdateData(true);
    const std::u16string& text = fields_[k];
    if (IsTimeCharacters(text, 4, false) || (text.size() == 5 && ParseTimeText(text) >= 0)) {
        FormatTimeField(k);
        UpdateData(false);
    }
    SetButtons();
}

void CCirculationSchedule2Page::SetButtons() {
    bool any = false;
    for (const std::u16string& field : fields_) any = any || !field.empty();
    Context().SetWizardButtonsLater(any ? adjust::kBackNext : adjust::kBack);
}

int CCirculationSchedule2Page::FocusedField() const {
    const ui::HWND focus = ui::GetFocus();
    for (int k = 0; k < kFields; ++k) {
        if (focus == ui::HwndOf(GetDlgItem(kFirstEdit + k))) return k;
    }
    return -1;
}

// A mouse button released anywhere on the page formats every field. Tab and
// Enter are the page's own: in a field they format it and move round the
// eight fields (Shift+Tab backwards); elsewhere they do nothing.
bool CCirculationSchedule2Page::PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (message == ui::WM_LBUTTONUP || message == ui::WM_RBUTTONUP) {
        UpdateData(true);
        NormaliseTimeFields();
        UpdateData(false);
        return AdjustPage::PreTranslateMessage(message, wParam, lParam);
    }
    const bool tab = wParam == ui::VK_TAB;
    if (message != ui::WM_KEYDOWN || (!tab && wParam != ui::VK_RETURN)) {
        return AdjustPage::PreTranslateMessage(message, wParam, lParam);
    }
    const int k = FocusedField();
    const bool shift = (ui::GetKeyState(ui::VK_SHIFT) & 0x8000) != 0;
    if (k < 0 || (shift && !tab)) return true;
    UpdateData(true);
    FormatTimeField(k);
    UpdateData(false);
    const int next = shift ? (k + kFields - 1) % kFields : (k + 1) % kFields;
    GotoDlgCtrl(GetDlgItem(kFirstEdit + next));
    return true;
}

ui::LRESULT CCirculationSchedule2Page::OnWizardNext() {
    UpdateData(true);
    const bool lastFieldValid = NormaliseTimeFields();
    CollectCirculationTimes();
    const ui::LRESULT result = CheckAndWrite(lastFieldValid);
    PackFields();
    return result;
}

ui::LRESULT CCirculationSchedule2Page::CheckAndWrite(bool lastFieldValid) {
    const std::size_t n = times_.size();
    if (!lastFieldValid || n < kMinTimes) {
        wizardkit::ShowWarning(n < kMinTimes ? IDS_CIRC_TOO_FEW : IDS_CIRC_BAD_INTERVAL, 0);
        return -1;
    }
    // Every gap, the one from the last time round to the first included.
    for (std::size_t i = 0; i < n; ++i) {
        if (!maintenance::IsCirculationGapValid(ParseTimeText(times_[i]), ParseTimeText(times_[(i + 1) % n]))) {
            wizardkit::ShowWarning(IDS_CIRC_BAD_INTERVAL, 0);
            return -1;
        }
    }
    if (longTime_ == u"*") {
        wizardkit::ShowWarning(IDS_CIRC_NO_LONG, 0);
        return -1;
    }
    if (longTime_.empty()) {
        wizardkit::ShowWarning(IDS_CIRC_LONG_EMPTY, 0);
        return -1;
    }
    std::array<int, kMaxCirculationEntries> values{};
    std::array<int, kMaxCirculationEntries> longFlags{};
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = ParseTimeText(times_[i]);
        longFlags[i] = times_[i] == longTime_ ? 1 : 0;
    }
    PageContext& context = Context();
    RequestFacade& requests = context.Requests();
    if (requests.MayHaveChanged(Setting::Circulation)) {
        // The printer may hold what it took without answering: read it
        // back, and what it holds already is not sent again.
        if (!ReadOrStay(context, requests.ReadCirculationSchedule())) return -1;
        if (HoldsSchedule(requests, n, values, longFlags)) {
            reload_ = false;
            wizardkit::ShowInfo(IDS_CIRC_COMPLETE, nullptr);
            return kMainPageId;
        }
    }
    int code = requests.SetPrinterClock(qz::CurrentClock().now());
    if (code != 0) {
        context.ShowRequestError(code);
        return -1;
    }
    code = requests.WriteCirculationSchedule(static_cast<int>(n), values, longFlags);
    reload_ = requests.MayHaveChanged(Setting::Circulation);
    if (code != 0) {
        context.ShowRequestError(code);
        return -1;
    }
    wizardkit::ShowInfo(IDS_CIRC_COMPLETE, nullptr);
    return kMainPageId;
}

void CCirculationSchedule2Page::PackFields() {
    for (int k = 0; k < kFields; ++k) {
        const bool used = static_cast<std::size_t>(k) < times_.size();
        fields_[k] = used ? times_[k] : std::u16string();
        SetChecked(kFirstOption + k, used && times_[k] == longTime_);
    }
    UpdateData(false);
}

}  // namespace servicetool
