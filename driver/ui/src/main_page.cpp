// MainSettingDlgProc: the page's record, its eight operations and its messages.
#include "main_page.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "envhelpers/envhelpers.h"
#include "hoverhelp/hoverhelp.h"
#include "live_objects.h"
#include "library.h"
#include "page_rules.h"
#include "platenlist/platenlist.h"
#include "platform/text.h"
#include "plugin_strings.h"
#include "ui/controls.h"
#include "ui/hooks.h"

namespace drvui {

namespace {

using ui::HWND;

// One per page window, attached as its user data.
struct PageRecord {
    // OEMUIPSPARAM read back from the sheet's data block; its pOEMDM is the device mode that every
    // DevOf(r) reaches.
    win::OEMUIPSPARAM* param = nullptr;
    // Help group shown last, so moving within the same group does not reload the text.
    int lastHelp = kNoHelp;
    // For each help group, the union of its controls' rectangles, computed once at init.
    std::array<ui::Rect, kHelpCount> rects{};
    int userDefault = 0;
    HWND page = nullptr;
    // Advanced-dialog settings, loaded from the device mode and saved together with the page
    // state.
    AdvancedDlgParam adv{};
    std::vector<std::int32_t> platenIds;  // one per "Platen Size" item
    // Whether the HQ resolution button was the checked one at the last resolution click or state
    // write.
    bool hqFlag = false;
    // Last highlight position the user chose; restored when two-layer or any resolution button is
    // clicked.
    int highlightKept = 5;
    // Last state of the multiple-pass box, fed back to the page rules through ReadState.
    bool multiplePassKept = false;
};

// The page's texts: control, string.
constexpr std::pair<int, std::uint32_t> kTexts[] = {
    {1005, 303}, {1008, 223}, {1010, 307}, {1106, 1130}, {1102, 227}, {1071, 327}, {1072, 328},
    {1007, 304}, {1097, 222}, {1096, 218}, {1098, 220}, {1099, 221}, {1014, 311}, {1015, 313},
    {1039, 315}, {1040, 322}, {1113, 1131}, {1054, 316}, {1057, 318}, {1123, 1132}, {1061, 202},
    {1068, 204}, {1077, 203}, {1074, 205}, {1060, 320}, {1063, 323}, {1067, 325}, {1066, 324}};

// Null before LoadSettingsFromDevmode attaches the record and after WM_DESTROY clears it, so
// message handlers check for it.
PageRecord* RecordOf(HWND page) { return reinterpret_cast<PageRecord*>(ui::GetWindowLongPtrW(page, ui::GWLP_USERDATA)); }
// Requires r.param to be set, which LoadSettingsFromDevmode does before anything else uses the
// record.
OEMDEV& DevOf(const PageRecord& r) { return *static_cast<OEMDEV*>(r.param->pOEMDM); }
std::uint16_t Language(const PageRecord& r) { return static_cast<std::uint16_t>(DevOf(r).uiLanguage); }

ui::Wnd Item(HWND page, int control) { return ui::FromHandle(ui::GetDlgItem(page, control)); }
ui::SliderCtrl Slider(HWND page, int control) { return ui::SliderCtrl(Item(page, control).widget()); }
ui::ComboBox Combo(HWND page, int control) { return ui::ComboBox(Item(page, control).widget()); }
bool Checked(HWND page, int control) { return ui::IsDlgButtonChecked(page, control); }

// Looks up a plug-in string in the page's language through a full-size buffer; the result stops at
// the first null unit.
std::u16string Text(const PageRecord& r, std::uint32_t stringId) {
    char16_t buffer[kPluginTextBuffer];
    FindPluginString(stringId, buffer, kPluginTextBuffer, Language(r));
    return buffer;
}

void SetNumber(HWND page, int control, int value) {
    const std::string digits = std::to_string(value);
    ui::SetWindowTextW(ui::GetDlgItem(page, control), std::u16string(digits.begin(), digits.end()));
}

// Snapshot of the controls plus the values kept in the record; a combo with no selection reads as
// item 0 instead of -1.
PageState ReadState(HWND page, const PageRecord& r) {
    PageState s;
    s.ink = std::max(0, Combo(page, id::kInkList).GetCurSel());
    s.eco = Checked(page, id::kEco);
    s.resolutionButton = CheckedResolutionButton(page);
    s.hqFlag = r.hqFlag;
    s.fluid = Slider(page, id::kFluid).GetPos();
    s.highlight = Slider(page, id::kHighlight).GetPos();
    s.highlightKept = r.highlightKept;
    s.inkVolumeSlider = Slider(page, id::kInkVolume).GetPos();
    s.mask = Slider(page, id::kMask).GetPos();
    s.doublePrinting = Slider(page, id::kDoublePrinting).GetPos();
    s.whiteEnhance = Slider(page, id::kWhiteEnhance).GetPos();
    s.antiblur = Slider(page, id::kAntiblur).GetPos();
    s.twoLayer = Checked(page, id::kTwoLayer);
    s.twoLayerSpan = Slider(page, id::kTwoLayerSpan).GetPos();
    s.pause = Checked(page, id::kPause);
    s.pauseSpan = Slider(page, id::kPauseSpan).GetPos();
    s.backgroundBlack = Checked(page, id::kBackgroundBlack);
    s.multiplePass = Checked(page, id::kMultiplePass);
    s.multiplePassKept = r.multiplePassKept;
    s.platenHeightItem = std::max(0, Combo(page, id::kPlatenHeightList).GetCurSel());
    s.roll = RollFromDeveloperBlock(DevOf(r));
    return s;
}

// Pushes a state onto the controls: combos first, then radio buttons, check boxes and sliders, and
// finally the values kept in the record.
void WriteState(HWND page, PageRecord& r, const PageState& s) {
    Combo(page, id::kPlatenHeightList).SetCurSel(s.platenHeightItem);
    Combo(page, id::kInkList).SetCurSel(s.ink);
    Slider(page, id::kFluid).SetPos(s.fluid);
    ui::CheckRadioButton(page, id::kNormal, id::kEco, s.eco ? id::kEco : id::kNormal);
    ui::CheckRadioButton(page, id::kRes1200, id::kRes600, s.resolutionButton);
    ui::CheckDlgButton(page, id::kBackgroundBlack, s.backgroundBlack);
    Slider(page, id::kDoublePrinting).SetPos(s.doublePrinting);
    Slider(page, id::kWhiteEnhance).SetPos(s.whiteEnhance);
    Slider(page, id::kAntiblur).SetPos(s.antiblur);
    ui::CheckDlgButton(page, id::kMultiplePass, s.multiplePass);
    ui::CheckDlgButton(page, id::kTwoLayer, s.twoLayer);
    Slider(page, id::kTwoLayerSpan).SetPos(s.twoLayerSpan);
    ui::CheckDlgButton(page, id::kPause, s.pause);
    Slider(page, id::kPauseSpan).SetPos(s.pauseSpan);
    Slider(page, id::kMask).SetPos(s.mask);
    Slider(page, id::kHighlight).SetPos(s.highlight);
    Slider(page, id::kInkVolume).SetPos(s.inkVolumeSlider);
    r.hqFlag = s.hqFlag;
    r.highlightKept = s.highlightKept;
    r.multiplePassKept = s.multiplePassKept;
}

// Recomputes job settings from the current controls. Multiple pass stays enabled only when their
// resolution is 1 or 4, and the print-time and max-white texts are refreshed.
void UpdatePrintTimeAndMaxWhite(HWND page, const PageRecord& r) {
    const YMJobSettings j = BuildPageSettings(ReadState(page, r), r.adv);
    ui::EnableWindow(ui::GetDlgItem(page, id::kMultiplePass), j.resolution == 1 || j.resolution == 4);
    ui::SetWindowTextW(ui::GetDlgItem(page, id::kPrintTime), PrintTimeText(Text(r, 317), GetPrintTime(j)));
    ui::SetWindowTextW(ui::GetDlgItem(page, id::kMaxWhite), MaxWhiteText(Text(r, 319), GetMaxWhite(j)));
}

// Shows Value1038 of the current state, then refreshes print time and max white, which depend on
// the same sliders.
void Show1038(HWND page, const PageRecord& r) {
    SetNumber(page, id::kValue1038, Value1038(ReadState(page, r)));
    UpdatePrintTimeAndMaxWhite(page, r);
}
void Show1053(HWND page, const PageRecord& r) { SetNumber(page, id::kValue1053, Value1053(ReadState(page, r))); }
void ShowEnhance(HWND page) {
    ui::SetWindowTextW(ui::GetDlgItem(page, id::kWhiteEnhanceValue),
                       WhiteEnhanceText(Slider(page, id::kWhiteEnhance).GetPos()));
    SetNumber(page, id::kAntiblurValue, Slider(page, id::kAntiblur).GetPos());
}
void ShowAll(HWND page, const PageRecord& r) {
    Show1038(page, r);
    Show1053(page, r);
    SetNumber(page, id::kTwoLayerValue, Slider(page, id::kTwoLayerSpan).GetPos());
    SetNumber(page, id::kPauseValue, Slider(page, id::kPauseSpan).GetPos());
    SetNumber(page, id::kFluidValue, Slider(page, id::kFluid).GetPos());
    ShowEnhance(page);
}

// Applies the rule plan's enable and show lists and heading texts. The rules may also change the
// state, and only the fields found changed (resolution, highlight, enhance or antiblur) are
// written back with their read-outs.
void UpdateControlStates(HWND page, PageRecord& r) {
    PageState s = ReadState(page, r);
    const PageState before = s;
    const ControlPlan plan = drvui::UpdateControlStates(s);
    for (const auto& [control, on] : plan.enable) {
        ui::EnableWindow(ui::GetDlgItem(page, control), on);
    }
    for (const auto& [control, on] : plan.show) {
        ui::ShowWindow(ui::GetDlgItem(page, control), on ? ui::SW_SHOW : ui::SW_HIDE);
    }
    SetPluginText(ui::GetDlgItem(page, id::kInkHeading), plan.inkHeadingText, Language(r));
    SetPluginText(ui::GetDlgItem(page, id::kSliderLabel), plan.sliderLabelText, Language(r));
    if (s.resolutionButton != before.resolutionButton) {
        ui::CheckRadioButton(page, id::kRes1200, id::kRes600, s.resolutionButton);
    }
    if (s.highlight != before.highlight) {
        Slider(page, id::kHighlight).SetPos(s.highlight);
        Show1038(page, r);
    }
    if (s.whiteEnhance != before.whiteEnhance || s.antiblur != before.antiblur) {
        Slider(page, id::kWhiteEnhance).SetPos(s.whiteEnhance);
        Slider(page, id::kAntiblur).SetPos(s.antiblur);
        ShowEnhance(page);
    }
}

// Starts each group from kUnusedHelpRect and widens it with every control that exists; a group
// whose controls are all missing keeps that rectangle.
void ComputeHelpRects(HWND page, PageRecord& r) {
    for (int g = 0; g < kHelpCount; ++g) {
        ui::Rect u = kUnusedHelpRect;
        for (int control : HelpControls(g)) {
            ui::Rect c;
            if (!ui::GetChildRect(ui::GetDlgItem(page, control), &c)) continue;
            u = ui::Rect{std::min(u.left, c.left), std::min(u.top, c.top), std::max(u.right, c.right),
                         std::max(u.bottom, c.bottom)};
        }
        r.rects[static_cast<std::size_t>(g)] = u;
    }
}

// On a failed read, the list and platenIds are left as they were. Otherwise both are rebuilt
// together, so list item k maps to platenIds[k].
void FillPlatenList(HWND page, PageRecord& r) {
    OEMDEV& dev = DevOf(r);
    std::vector<PlatenEntry> entries;
    std::vector<std::int32_t> ids;
    std::int32_t count = 0;
    if (ReadPlatenList(entries, ids, count) != kPlatenListOk) {
        return;  // the list keeps its contents
    }
    ui::ComboBox list = Combo(page, id::kPlatenList);
    list.ResetContent();
    r.platenIds.clear();
    for (std::size_t k = 0; k < entries.size() && k < ids.size(); ++k) {
        // Names are read up to 36 bytes without needing a terminator, then cut to 31 characters.
        std::u16string name = qz::AnsiToUtf16(std::string_view(entries[k].name, strnlen(entries[k].name, 36)));
        if (name.size() > 31) name.resize(31);
        const int item = list.AddString(name);
        r.platenIds.push_back(ids[k]);
        // Ids are platenIndex + 200, so platenIndex 5 selects the item whose id is 205.
        if (ids[k] == dev.platenIndex + 200) {
            list.SetCurSel(item);  // the last match stays selected
        }
    }
}

// Runs from WM_INITDIALOG. It builds the record, attaches it, fills texts and lists, sets slider
// ranges, then writes the stored state, applies the rules and refreshes the read-outs.
void LoadSettingsFromDevmode(HWND page, win::OEMUIPSPARAM* param) {
    auto* r = new PageRecord;
    r->param = param;
    r->page = page;
    OEMDEV& dev = DevOf(*r);
    r->userDefault = dev.userDefault & 1;
    ComputeHelpRects(page, *r);
    // The command, scroll and mouse handlers ignore messages until this record is attached.
    ui::SetWindowLongPtrW(page, ui::GWLP_USERDATA, reinterpret_cast<ui::LONG_PTR>(r));
    const std::uint16_t language = Language(*r);
    for (const auto& [control, text] : kTexts) {
        SetPluginText(ui::GetDlgItem(page, control), text, language);
    }
    ui::ComboBox heights = Combo(page, id::kPlatenHeightList);
    heights.ResetContent();
    heights.AddString(Text(*r, 224));
    // Each character of string 225 becomes its own list item, after the item from string 224.
    for (char16_t letter : Text(*r, 225)) {
        heights.AddString(std::u16string(1, letter));
    }
    ui::ComboBox inks = Combo(page, id::kInkList);
    inks.ResetContent();
    // Four ink items in this order; ReadState and the help lookup use the list index.
    for (std::uint32_t text : {308u, 309u, 310u, 329u}) {
        inks.AddString(Text(*r, text));
    }
    r->adv = LoadAdvanced(dev);
    // The form selection of Unidrv's items, through the run-time token.
    std::int32_t form = 0;
    // Uses the block DocumentItems registered; if its token does not resolve, form stays 0. When
    // several items carry the form id, the last one's selection wins.
    if (const auto* items = static_cast<const win::OEMCUIPPARAM*>(ResolveLiveObject(dev.docUIParam))) {
        for (win::DWORD k = 0; items->pDrvOptItems != nullptr && k < items->cDrvOptItems; ++k) {
            if (items->pDrvOptItems[k].DMPubID == win::DMPUB_FORMNAME) {
                form = static_cast<std::int32_t>(items->pDrvOptItems[k].Sel);
            }
        }
    }
    // Overwritten before FillPlatenList, so the list selection follows the core driver's current
    // form.
    dev.platenIndex = form;
    FillPlatenList(page, *r);
    // The sliders take the ranges of the device mode's fields; Ink Volume
    // shows 10 less the stored value.
    const struct {
        int control;
        std::int32_t OEMDEV::*field;
    } ranges[] = {{id::kFluid, &OEMDEV::finishingFluid},        {id::kDoublePrinting, &OEMDEV::doublePrinting},
                  {id::kWhiteEnhance, &OEMDEV::whiteEnhance},   {id::kAntiblur, &OEMDEV::antiblurWidth},
                  {id::kTwoLayerSpan, &OEMDEV::twoLayerWhiteSpan}, {id::kPauseSpan, &OEMDEV::whiteColorPauseSpan},
                  {id::kMask, &OEMDEV::mask},                   {id::kHighlight, &OEMDEV::highlight}};
    for (const auto& range : ranges) {
        const OemDevRange& r = *RangeOf(range.field);
        Slider(page, range.control).SetRange(r.low, r.high);
    }
    const OemDevRange& volume = *RangeOf(&OEMDEV::inkVolume);
    // Inverted range: stored bounds 0..6 give slider bounds 4..10, so a higher slider position
    // means a lower stored value.
    Slider(page, id::kInkVolume).SetRange(10 - volume.high, 10 - volume.low);
    // State is written first, then the rules read those controls, then the read-outs are
    // refreshed.
    WriteState(page, *r, LoadPageState(dev));
    UpdateControlStates(page, *r);
    ShowAll(page, *r);
}

// Clears the device mode's developer block immediately rather than on Apply, selects platen item
// 3, and writes the default state and advanced settings.
void ResetToDefaults(HWND page, PageRecord& r) {
    OEMDEV& dev = DevOf(r);
    std::memset(dev.debugBlock, 0, sizeof dev.debugBlock);  // at once, marker included
    Combo(page, id::kPlatenList).SetCurSel(3);
    PageState s = DefaultPageState(false);
    s.hqFlag = false;  // from the HQ button, which is not checked now
    r.adv = DefaultAdvanced();
    WriteState(page, r, s);
    ShowAll(page, r);
    UpdateControlStates(page, r);
}

// Passes context words from the current page into the advanced settings and runs the dialog from
// the driver directory. The page is refreshed only after the library has been unloaded, and not at
// all if loading fails.
void OpenAdvancedDialog(HWND page, PageRecord& r) {
    SetContextWords(r.adv, ReadState(page, r));
    {
        // Loaded only for this call; the block ends and unloads it before the page is refreshed.
        const CallLibrary library(envhelpers::GetDriverDirW() + kAdvancedDlgFile);
        if (!library.loaded()) {
            return;
        }
        if (auto* dialog = reinterpret_cast<AdvancedDlgProc>(library.Find(kAdvancedDlgExport))) {
            dialog(&r.adv, Language(r));
        }
    }
    UpdateControlStates(page, r);
    UpdatePrintTimeAndMaxWhite(page, r);
}

using DeveloperDlgProc = void (*)(void* block, DeveloperDialogInfo* info);

void OpenDeveloperDialog(HWND page, PageRecord& r) {
    OEMDEV& dev = DevOf(r);
    // Only a block of the expected size gets the dialog. The marker is written before the library
    // loads, so it stays set even if loading or the lookup fails.
    if (dev.dwSize != OEMDEV_SIZE) {
        return;
    }
    debugblock::SetInt32At(dev, debugblock::kMarker, DEBUG_BLOCK_MARKER);
    // Only the driver directory's copy: a library of that name elsewhere on
    // the search path must never run inside the printing application.
    const CallLibrary library(envhelpers::GetDriverDirW() + kDeveloperDlgFile);
    if (!library.loaded()) {
        return;
    }
    auto* dialog = reinterpret_cast<DeveloperDlgProc>(library.Find(kDeveloperDlgExport));
    if (dialog == nullptr) {
        return;
    }
    DeveloperDialogInfo info = MakeDeveloperDialogInfo(ReadState(page, r), r.adv);
    // The dialog edits the device mode's debug block in place.
    dialog(dev.debugBlock, &info);
}

// Maps the point to a help group, swaps the group by ink selection, and loads the text only when
// the group differs from the last one shown; lastHelp changes only when SetPluginText returns 0.
void OnHover(HWND page, PageRecord& r, ui::Point p) {
    int g = HelpIndexAt(r.rects, p);
    if (g < 0) return;
    g = HelpIndexForInk(g, std::max(0, Combo(page, id::kInkList).GetCurSel()));
    if (g < 0 || g == r.lastHelp || g >= kHelpCount) return;
    if (SetPluginText(ui::GetDlgItem(page, id::kHelp), HelpStringId(g), Language(r)) == 0) {
        r.lastHelp = g;
    }
}

// Returns true for handled commands; the ink list's selection change is the only notification
// other than a click that is handled.
bool OnCommand(HWND page, PageRecord& r, int control, ui::UINT code) {
    if (control == id::kInkList && code == ui::CBN_SELCHANGE) {
        UpdateControlStates(page, r);
        Show1038(page, r);
        Show1053(page, r);
        return true;
    }
    if (code != ui::BN_CLICKED) return false;
    switch (control) {
        case id::kBackgroundBlack:
            // Black background sets the mask slider to 3 before the mask-dependent value is
            // recomputed.
            Slider(page, id::kMask).SetPos(3);
            Show1053(page, r);
            UpdateControlStates(page, r);
            return true;
        case id::kTwoLayer:
            // Restores the kept highlight value before the dependent values are recomputed.
            Slider(page, id::kHighlight).SetPos(r.highlightKept);
            Show1038(page, r);
            UpdateControlStates(page, r);
            UpdatePrintTimeAndMaxWhite(page, r);
            return true;
        case id::kPause:
            UpdateControlStates(page, r);
            UpdatePrintTimeAndMaxWhite(page, r);
            return true;
        case id::kMultiplePass:
            r.multiplePassKept = Checked(page, id::kMultiplePass);
            UpdatePrintTimeAndMaxWhite(page, r);
            return true;
        case id::kRes1200:
        case id::kRes1200HQ:
        case id::kRes900:
        case id::kRes600:
            // hqFlag records whether the HQ button is the checked one after this click; the kept
            // highlight is restored as well.
            r.hqFlag = Checked(page, id::kRes1200HQ);
            Slider(page, id::kHighlight).SetPos(r.highlightKept);
            Show1038(page, r);
            Show1053(page, r);
            UpdateControlStates(page, r);
            return true;
        case id::kAdvanced: OpenAdvancedDialog(page, r); return true;
        case id::kDefault:
            // Left Shift and Ctrl held down during the click open the developer dialog; otherwise
            // the page resets to defaults.
            if (ui::GetAsyncKeyState(ui::VK_LSHIFT) < 0 && ui::GetAsyncKeyState(ui::VK_CONTROL) < 0) {
                OpenDeveloperDialog(page, r);
            } else {
                ResetToDefaults(page, r);
            }
            return true;
        default: return false;
    }
}

// Each slider updates its own read-out and any values that depend on it; unknown ids are ignored.
void OnScroll(HWND page, PageRecord& r, int control) {
    switch (control) {
        case id::kHighlight:
            // Remembered so later two-layer or resolution clicks can restore it.
            r.highlightKept = Slider(page, id::kHighlight).GetPos();
            UpdateControlStates(page, r);
            Show1038(page, r);
            break;
        case id::kInkVolume: Show1038(page, r); break;
        case id::kMask:
        case id::kDoublePrinting: Show1053(page, r); break;
        case id::kTwoLayerSpan: SetNumber(page, id::kTwoLayerValue, Slider(page, control).GetPos()); break;
        case id::kPauseSpan: SetNumber(page, id::kPauseValue, Slider(page, control).GetPos()); break;
        case id::kFluid:
            SetNumber(page, id::kFluidValue, Slider(page, control).GetPos());
            UpdatePrintTimeAndMaxWhite(page, r);
            break;
        case id::kWhiteEnhance:
            Show1038(page, r);
            ShowEnhance(page);
            UpdateControlStates(page, r);
            break;
        case id::kAntiblur:
            ShowEnhance(page);
            UpdateControlStates(page, r);
            break;
        default: break;
    }
}

}  // namespace

// Returns the first checked button among the four, in this order, or 0 when none is checked.
int CheckedResolutionButton(HWND page) {
    for (int button : {id::kRes1200, id::kRes1200HQ, id::kRes900, id::kRes600}) {
        if (ui::IsDlgButtonChecked(page, button)) return button;
    }
    return 0;
}

// Returns false without a record or a selection, or when the selection lies outside platenIds.
bool SelectedPlatenId(HWND page, std::int32_t& platenId) {
    const PageRecord* r = RecordOf(page);
    if (r == nullptr) return false;
    const int item = Combo(page, id::kPlatenList).GetCurSel();
    if (item < 0 || static_cast<std::size_t>(item) >= r->platenIds.size()) return false;
    platenId = r->platenIds[static_cast<std::size_t>(item)];
    return true;
}

// Reports items applied even when no record is attached and nothing is saved.
long SaveSettingsToDevmode(OEMDEV& dev, HWND page) {
    if (const PageRecord* r = RecordOf(page)) {
        SavePageState(dev, ReadState(page, *r), r->adv);
    }
    return win::CPSUICB_ACTION_ITEMS_APPLIED;
}

ui::INT_PTR MainSettingDlgProc(HWND page, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    switch (message) {
        case ui::WM_INITDIALOG: {
            // The sheet keeps no context-help button.
            const HWND sheet = ui::GetRootWindow(page);
            const auto ex = ui::GetWindowLongPtrW(sheet, ui::GWL_EXSTYLE);
            ui::SetWindowLongPtrW(sheet, ui::GWL_EXSTYLE, ex & ~static_cast<ui::LONG_PTR>(ui::WS_EX_CONTEXTHELP));
            // SWP_FRAMECHANGED makes the cleared extended style take effect without moving,
            // resizing or reordering the sheet.
            ui::SetWindowPos(sheet, nullptr, 0, 0, 0, 0,
                             ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_FRAMECHANGED);
            const auto* info = reinterpret_cast<const win::PSPINFO*>(lParam);
            if (info != nullptr && info->pfnComPropSheet != nullptr) {
                win::OEMUIPSPARAM* param = nullptr;
                win::CPSUIDATABLOCK block{sizeof param, reinterpret_cast<win::BYTE*>(&param)};
                // Reads back the pointer AddMainPage stored. It is used only if exactly a
                // pointer's size came back and the pointer leads to an OEMUIPSPARAM of the
                // expected size with a device mode.
                const auto got = info->pfnComPropSheet(info->hComPropSheet, win::CPSFUNC_QUERY_DATABLOCK,
                                                       reinterpret_cast<win::LPARAM>(&block), 1);
                if (got == static_cast<win::LONG_PTR>(sizeof param) && param != nullptr &&
                    param->cbSize == sizeof(win::OEMUIPSPARAM) && param->pOEMDM != nullptr) {
                    LoadSettingsFromDevmode(page, param);
                }
            }
            // Hover help starts even when no record was loaded.
            hoverhelp::Start(page);
            return 1;
        }
        case ui::WM_DESTROY: {
            hoverhelp::Stop();
            // Frees the record and zeroes the slot, so later messages find no record.
            delete RecordOf(page);
            ui::SetWindowLongPtrW(page, ui::GWLP_USERDATA, 0);
            return 0;
        }
        case ui::WM_COMMAND: {
            PageRecord* r = RecordOf(page);
            // The command id is in the low word and the notification code in the high word.
            return r != nullptr && OnCommand(page, *r, static_cast<int>(ui::LoWord(wParam)), ui::HiWord(wParam)) ? 1 : 0;
        }
        case ui::WM_HSCROLL: {
            // The layer's scroll messages carry the control's id in lParam.
            if (PageRecord* r = RecordOf(page)) OnScroll(page, *r, static_cast<int>(lParam));
            return 0;
        }
        case ui::WM_MOUSEMOVE: {
            // The mouse position comes from lParam in client coordinates of the page.
            if (PageRecord* r = RecordOf(page)) OnHover(page, *r, ui::Point{ui::GetXLParam(lParam), ui::GetYLParam(lParam)});
            return 0;
        }
        default: return 0;
    }
}

}  // namespace drvui
