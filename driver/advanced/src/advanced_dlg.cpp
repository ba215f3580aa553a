// The advanced settings dialog: opening, the message map, OK, hover help.
#include "advanced_dlg.h"

#include <string>

#include "colour_item_draw.h"
#include "drvcommon/oemdev.h"
#include "envhelpers/envhelpers.h"
#include "envhelpers/envhelpers_ui.h"
#include "hoverhelp/hoverhelp.h"
#include "platform/resources.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "ui/drawitem.h"
#include "ui/hwnd.h"
#include "ui/modal.h"

namespace advdlg {

namespace {

// The texts of the template, from the module's string table.
struct TextOf {
    int control;
    std::uint32_t string;
};
// SetTexts walks this table in order, giving each control id the paired string id's text in the
// dialog's language; the caption comes separately from kCaptionString.
constexpr TextOf kTexts[] = {
    {1001, 103}, {1002, 104}, {1004, 105}, {1005, 106}, {1026, 107}, {1022, 108}, {1093, 109},
    {1094, 110}, {1042, 112}, {1048, 113}, {1052, 114}, {1056, 115}, {1088, 116}, {1060, 117},
    {1072, 118}, {1076, 119}, {1080, 120}, {1084, 121}, {1091, 122}, {1092, 123},
};
constexpr std::uint32_t kCaptionString = 102;

// Pairs each slider with the static control that shows its position; ShowValue searches these
// rows, and the constructor registers one scroll handler per row.
struct SliderValue {
    int slider;
    int value;
};
constexpr SliderValue kValueOf[] = {
    {id::kTolerance, id::kToleranceValue}, {id::kWhiteness, id::kWhitenessValue}, {id::kChoke, id::kChokeValue},
    {1049, 1051}, {1053, 1055}, {1057, 1059}, {1073, 1075}, {1077, 1079}, {1081, 1083}, {1085, 1087},
};

// The sliders take the ranges of the device mode's fields.
std::int32_t OEMDEV::* const kColourSliderFields[7] = {
    &OEMDEV::saturation,     &OEMDEV::brightness,    &OEMDEV::contrast,     &OEMDEV::balanceCyan,
    &OEMDEV::balanceMagenta, &OEMDEV::balanceYellow, &OEMDEV::balanceBlack,
};

void SetSliderRange(ui::SliderCtrl& slider, std::int32_t OEMDEV::*field, int shift = 0) {
    const OemDevRange& range = *RangeOf(field);
    slider.SetRange(range.low + shift, range.high + shift);
}

// Widens each character of the decimal text to one UTF-16 unit, which holds because digits and the
// minus sign are ASCII; -3 gives u"-3".
std::u16string Decimal(int value) {
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

// Builds the custom item's label from the red, green and blue bytes of a 0x00BBGGRR value;
// 0x00FF8000 gives "Custom (0,128,255)".
std::u16string CustomItemText(std::uint32_t c) {
    const std::string s = "Custom (" + std::to_string(ui::GetRValue(c)) + "," + std::to_string(ui::GetGValue(c)) + "," +
                          std::to_string(ui::GetBValue(c)) + ")";
    return std::u16string(s.begin(), s.end());
}

}  // namespace

// The module is looked up from the address of this function, so the path is that of the library
// holding this code, and kColourListFileName is placed in the same directory.
std::filesystem::path DefaultColourListPath() {
    const std::u16string module = qz::ModuleFileName(reinterpret_cast<const void*>(&DefaultColourListPath));
    return std::filesystem::path(qz::Utf16ToUtf8(module)).parent_path() / qz::Utf16ToUtf8(kColourListFileName);
}

// Only handlers are registered here; no control exists until OnInitDialog, so every handler reads
// its controls when its message arrives.
CAdvancedDlg::CAdvancedDlg(ui::Wnd* parent)
    : Dialog(qz::res::ThisModule(), kTemplateId, parent), listPath_(DefaultColourListPath()) {
    // Toggling the box stores it in state_ and reruns the enable rules, which read the box itself.
    OnCommand(id::kTransparent, ui::BN_CLICKED, [this] {
        state_.transparentOn = ui::Button(GetDlgItem(id::kTransparent).widget()).GetCheck() == ui::BST_CHECKED;
        ApplyEnableRules();
    });
    OnCommand(id::kCustom, ui::BN_CLICKED, [this] { OnCustom(); });
    // Both radio buttons rebuild the whiteness range and ticks, so a toggle also puts the slider
    // back at 1.
    OnCommand(id::kNormal, ui::BN_CLICKED, [this] { SetWhitenessRange(); });
    OnCommand(id::kSpecial, ui::BN_CLICKED, [this] { SetWhitenessRange(); });
    OnCommand(id::kOk, ui::BN_CLICKED, [this] { OnOkButton(); });
    OnCommand(id::kCancel, ui::BN_CLICKED, [this] { EndDialog(ui::IDCANCEL); });
    OnCommand(ui::IDOK, ui::BN_CLICKED, [] {});
    // Each slider in kValueOf gets a scroll handler that captures its own id by value, so every
    // lambda updates its own value text; only whiteness also reruns the enable rules.
    for (const SliderValue& sv : kValueOf) {
        const int slider = sv.slider;
        OnScroll(ui::WM_HSCROLL, slider, [this, slider](ui::UINT, int) {
            ShowValue(slider);
            if (slider == id::kWhiteness) {
                ApplyEnableRules();
            }
        });
    }
    OnMessage(ui::WM_DRAWITEM, [this](ui::WPARAM wParam, ui::LPARAM lParam) -> ui::LRESULT {
        // Only the colour list is drawn here; other controls and a null structure get 0, while 1
        // reports the item as drawn.
        if (wParam != static_cast<ui::WPARAM>(id::kColourList) || lParam == 0) {
            return 0;
        }
        DrawColourItem(*reinterpret_cast<const ui::DRAWITEMSTRUCT*>(lParam), state_, entries_);
        return 1;
    });
    OnMessage(ui::WM_MOUSEMOVE, [this](ui::WPARAM, ui::LPARAM lParam) -> ui::LRESULT {
        // helpRects_ are in dialog client coordinates, like the mouse position in lParam; repeated
        // moves over one area keep calling ShowHelp, which skips a repeat.
        if (const auto g = HelpIndexAt(helpRects_, ui::GetXLParam(lParam), ui::GetYLParam(lParam))) {
            ShowHelp(*g);
        }
        return 0;
    });
    OnMessage(ui::WM_DESTROY, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
        OnDestroy();
        return 0;
    });
}

CAdvancedDlg::~CAdvancedDlg() {
    // A dialog destroyed without its window's WM_DESTROY leaves no hook behind.
    hoverhelp::Stop();
}

bool CAdvancedDlg::OnInitDialog() {
    // 1. The framework's start; this dialog receives the hover help.
    Dialog::OnInitDialog();
    hoverhelp::Start(ui::HwndOf(*this));
    // setupMode_ must be read before SetWhitenessRange below, which passes it to
    // MinimumWhitenessRange.
    setupMode_ = envhelpers::ReadToolsDword(envhelpers::kToolsKeyPath, envhelpers::kSetupModeValue);

    // 2. Texts and help rectangles.
    SetTexts();
    // The help rectangles are measured from the controls' current window positions, once the texts
    // are set.
    ComputeHelpRects();
    ui::Button(GetDlgItem(id::kTransparent).widget()).SetCheck(state_.transparentOn ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    ui::Button(GetDlgItem(id::kUniDirectional).widget())
        .SetCheck(state_.uniDirectional ? ui::BST_CHECKED : ui::BST_UNCHECKED);

    // 3. The colour list.
    entries_ = ReadColourList(listPath_);
    list_.Attach(GetDlgItem(id::kColourList).widget());
    ui::SetOwnerDrawList(list_);
    FillColourList(state_.selectedIndex);
    // The custom flag is not taken from the record; OnOkButton recomputes it from the selected
    // item.
    state_.customSelected = false;

    // 4. Tolerance.
    ui::SliderCtrl tolerance(GetDlgItem(id::kTolerance).widget());
    SetSliderRange(tolerance, &OEMDEV::tolerance, -1);  // the slider shows "Tolerance", the value less 1
    // Tolerance is stored as the value plus 1: the default 31 puts the slider at 30, and
    // OnOkButton adds the 1 back.
    tolerance.SetPos(state_.tolerancePlus1 - 1);
    ShowValue(id::kTolerance);

    // 5. Minimum whiteness: the range resets the position to 1, then the
    // stored value is set (the slider keeps it within the range).
    const bool special = OpensSpecial(state_.minimumWhiteness);
    ui::Button(GetDlgItem(id::kNormal).widget()).SetCheck(special ? ui::BST_UNCHECKED : ui::BST_CHECKED);
    ui::Button(GetDlgItem(id::kSpecial).widget()).SetCheck(special ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    SetWhitenessRange();
    ui::SliderCtrl whiteness(GetDlgItem(id::kWhiteness).widget());
    whiteness.SetPos(state_.minimumWhiteness);
    // A page size of 1 makes each page step move one position.
    whiteness.SetPageSize(1);
    ShowValue(id::kWhiteness);

    // 6. Choke width, colour processing and colour balance.
    ui::SliderCtrl choke(GetDlgItem(id::kChoke).widget());
    SetSliderRange(choke, &OEMDEV::chokeWidth);
    choke.SetPos(state_.chokeWidth);
    choke.SetPageSize(1);
    ShowValue(id::kChoke);
    // Slider i, its device mode field in kColourSliderFields and colourValues[i] share one order,
    // so the index alone ties them together.
    for (int i = 0; i < 7; ++i) {
        ui::SliderCtrl slider(GetDlgItem(id::kColourSliders[i]).widget());
        SetSliderRange(slider, kColourSliderFields[i]);
        slider.SetPos(state_.colourValues[i]);
        ShowValue(id::kColourSliders[i]);
    }

    // 7. Enable rules; the list's own procedure shows its help.
    ApplyEnableRules();
    const ui::HWND list = ui::HwndOf(list_);
    // The dialog pointer goes into the list's user data before the procedure is replaced, so
    // ListProc can find it from the first message it receives.
    ui::SetWindowLongPtrW(list, ui::GWLP_USERDATA, reinterpret_cast<ui::LONG_PTR>(this));
    // The old procedure is kept, both to forward every message to it and to put it back in
    // OnDestroy.
    previousListProc_ = reinterpret_cast<ui::WNDPROC>(
        ui::SetWindowLongPtrW(list, ui::GWLP_WNDPROC, reinterpret_cast<ui::LONG_PTR>(&CAdvancedDlg::ListProc)));
    return true;
}

void CAdvancedDlg::SetTexts() {
    envhelpers::SetLangText(*this, kCaptionString);
    for (const TextOf& t : kTexts) {
        envhelpers::SetLangText(GetDlgItem(t.control), t.string);
    }
}

void CAdvancedDlg::ComputeHelpRects() {
    // Every slot is cleared first, so an area whose controls are all missing stays empty.
    helpRects_.fill(HelpRect{});
    // Each help area becomes the bounding box of its controls in client coordinates; controls at
    // (10,10)-(50,30) and (40,20)-(90,60) give (10,10)-(90,60).
    for (const HelpArea& area : HelpAreas()) {
        HelpRect u;
        bool any = false;
        for (int control : area.controls) {
            const ui::Wnd w = GetDlgItem(control);
            // Controls absent from the template are skipped rather than counted.
            if (w.IsNull()) {
                continue;
            }
            ui::Rect r = w.GetWindowRect();
            ScreenToClient(r);
            if (!any) {
                u = HelpRect{r.left, r.top, r.right, r.bottom};
                any = true;
            } else {
                u = HelpRect{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                             std::max(u.bottom, r.bottom)};
            }
        }
        if (any) {
            helpRects_[static_cast<std::size_t>(area.index)] = u;
        }
    }
}

void CAdvancedDlg::FillColourList(int select) {
    // The list is rebuilt from scratch; a custom colour comes first and shifts each entry down one
    // item, the same numbering that ItemColour and DrawColourItem use.
    list_.ResetContent();
    if (state_.customExists) {
        list_.AddString(CustomItemText(state_.customColour));
    }
    for (const ColourEntry& e : entries_) {
        list_.AddString(EntryText(e));
    }
    // An index beyond the items leaves the list without a selection.
    list_.SetCurSel(select);
}

void CAdvancedDlg::SetWhitenessRange() {
    // The radio button's current state picks the range, so this runs at opening and on every
    // toggle of either button.
    const bool special = ui::Button(GetDlgItem(id::kSpecial).widget()).GetCheck() == ui::BST_CHECKED;
    const WhitenessRange range = MinimumWhitenessRange(setupMode_, special);
    ui::SliderCtrl slider(GetDlgItem(id::kWhiteness).widget());
    slider.SetRange(range.low, range.high);
    slider.SetPos(1);
    ShowValue(id::kWhiteness);

    // Left edges of ticks "0" and "6" in client coordinates.
    const auto leftOf = [this](int control) {
        ui::Rect r = GetDlgItem(control).GetWindowRect();
        ScreenToClient(r);
        return r;
    };
    // Both edges are measured before this loop moves any tick, giving TickX fixed ends for all
    // seven ticks.
    const int x0 = leftOf(id::kWhitenessTick0).left;
    const int x6 = leftOf(id::kWhitenessTick6).left;
    // Tick k has the control id kWhitenessTick0 + k; ticks that TickShown rejects are hidden, and
    // the rest keep their top and size and move only horizontally.
    for (int k = 0; k <= 6; ++k) {
        ui::Wnd tick = GetDlgItem(id::kWhitenessTick0 + k);
        if (!TickShown(k, range)) {
            tick.ShowWindow(ui::SW_HIDE);
            continue;
        }
        const ui::Rect r = leftOf(id::kWhitenessTick0 + k);
        tick.MoveWindow(TickX(k, range, x0, x6), r.top, r.Width(), r.Height());
        tick.ShowWindow(ui::SW_SHOW);
    }
}

void CAdvancedDlg::ShowValue(int sliderId) {
    // A slider without a row in kValueOf leaves every value text unchanged.
    for (const SliderValue& sv : kValueOf) {
        if (sv.slider == sliderId) {
            GetDlgItem(sv.value).SetWindowText(Decimal(ui::SliderCtrl(GetDlgItem(sliderId).widget()).GetPos()));
            return;
        }
    }
}

void CAdvancedDlg::ApplyEnableRules() {
    // The box is read live rather than from state_, so the rules follow the box as it is
    // displayed.
    const bool transparent = ui::Button(GetDlgItem(id::kTransparent).widget()).GetCheck() == ui::BST_CHECKED;
    for (const ControlState& s : EnableStates(EnableInputsOf(state_, transparent))) {
        GetDlgItem(s.id).EnableWindow(s.enabled);
    }
}

void CAdvancedDlg::ShowHelp(int g) {
    // lastHelp_ makes repeated mouse moves over one area do nothing.
    if (g == lastHelp_) {
        return;
    }
    // A text missing in the language leaves the help area as it is.
    if (envhelpers::SetLangText(GetDlgItem(id::kHelp), static_cast<std::uint32_t>(kHelpStringBase + g)) == 0) {
        // lastHelp_ changes only on success, so a text that failed is tried again on the next
        // move.
        lastHelp_ = g;
    }
}

ui::LRESULT CAdvancedDlg::ListProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    // The procedure is static, so the dialog comes from the list's user data; a null pointer
    // returns 0 without forwarding the message.
    auto* self = reinterpret_cast<CAdvancedDlg*>(ui::GetWindowLongPtrW(hwnd, ui::GWLP_USERDATA));
    if (self == nullptr) {
        return 0;
    }
    // Mouse moves over the list reach the list rather than the dialog, so its help is shown here
    // before the message is forwarded.
    if (message == ui::WM_MOUSEMOVE) {
        self->ShowHelp(1);  // string 125, "Transparent Color"
    }
    return ui::CallWindowProcW(self->previousListProc_, hwnd, message, wParam, lParam);
}

void CAdvancedDlg::OnCustom() {
    // The chooser starts at black; a cancel leaves both the list and state_ untouched.
    const std::optional<ui::COLORREF> chosen = ui::ChooseColour(this, ui::Rgb(0, 0, 0));
    if (!chosen) {
        return;
    }
    // The first custom colour adds an item; item 0 shows it from now on.
    state_.customColour = *chosen & 0x00FFFFFFu;
    state_.customExists = true;
    FillColourList(0);
}

void CAdvancedDlg::OnOkButton() {
    state_.transparentOn = ui::Button(GetDlgItem(id::kTransparent).widget()).GetCheck() == ui::BST_CHECKED;
    state_.uniDirectional = ui::Button(GetDlgItem(id::kUniDirectional).widget()).GetCheck() == ui::BST_CHECKED;
    // The selection is read before ChosenColour, which needs selectedIndex and customSelected;
    // item 0 counts as custom only when a custom item exists.
    state_.selectedIndex = list_.GetCurSel();
    state_.customSelected = state_.customExists && state_.selectedIndex == 0;
    state_.chosenColour = ChosenColour(state_, entries_);
    state_.tolerancePlus1 = ui::SliderCtrl(GetDlgItem(id::kTolerance).widget()).GetPos() + 1;
    state_.minimumWhiteness = ui::SliderCtrl(GetDlgItem(id::kWhiteness).widget()).GetPos();
    state_.chokeWidth = ui::SliderCtrl(GetDlgItem(id::kChoke).widget()).GetPos();
    for (int i = 0; i < 7; ++i) {
        state_.colourValues[i] = ui::SliderCtrl(GetDlgItem(id::kColourSliders[i]).widget()).GetPos();
    }
    EndDialog(ui::IDOK);
}

void CAdvancedDlg::OnDestroy() {
    hoverhelp::Stop();
    const ui::HWND list = ui::HwndOf(list_);
    // The old procedure and user data are restored only when the list was subclassed; cleared user
    // data makes ListProc return 0 if it still runs.
    if (previousListProc_ != nullptr && list != nullptr) {
        ui::SetWindowLongPtrW(list, ui::GWLP_WNDPROC, reinterpret_cast<ui::LONG_PTR>(previousListProc_));
        ui::SetWindowLongPtrW(list, ui::GWLP_USERDATA, 0);
    }
    previousListProc_ = nullptr;
    list_.Detach();
    entries_.clear();
}

}  // namespace advdlg
