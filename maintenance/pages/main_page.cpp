/*
 * Builds the wizard's first page: a combo box of printers and a scrolling child panel of procedure
 * option buttons. The combo is filled from the bidi enumeration, or with one virtual entry in demo
 * mode. A selection change runs OnPrinterChanged, which enables or disables the IP address option
 * from the entry's kind flags and posts the Next button; RefreshPrinters ends with the same call,
 * so every relisting updates the panel. OnWizardNext stores the chosen printer in the sheet state
 * and returns the first page of the first checked procedure, in kFirstPages order. The panel's
 * window must exist before any Option call, since the option buttons are the panel's controls.
 */
#include "maintenance/pages/main_page.h"

#include <string>

#include "bidi/printers.h"
#include "envhelpers/envhelpers_ui.h"
#include "maintenance/pages/main_page_ids.h"
#include "maintenance/context/page_context.h"
#include "maintenance/context/printer_read.h"
#include "maintenance/strings.h"
#include "platform/resources.h"
#include "ui/hooks.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {

// The title of each procedure's option button.
constexpr struct {
    int button;
    std::uint32_t text;
} kOptionTitles[] = {
    {kOptionHeadReplacement, IDS_MENU_HEAD_REPLACEMENT},
    {kOptionColor, IDS_MENU_COLOR},
    {kOptionFiring, IDS_MENU_FIRING},
    {kOptionSameColor, IDS_MENU_SAME_COLOR},
    {kOptionPlatenRolling, IDS_MENU_PLATEN_ROLLING},
    {kOptionAlignment, IDS_MENU_ALIGNMENT},
    {kOptionClock, IDS_MENU_CLOCK},
    {kOptionCirculation, IDS_MENU_CIRCULATION},
    {kOptionHumidification, IDS_MENU_HUMIDIFICATION},
    {kOptionIpAddress, IDS_MENU_IP},
    {kOptionLog, IDS_MENU_LOG},
};

// The first page of each procedure, in the order Next tests the buttons; the
// firing adjustment when none of them is checked.
constexpr struct {
    int button;
    int page;
} kFirstPages[] = {
    {kOptionAlignment, kPos1PageId}, {kOptionColor, kColor1PageId},         {kOptionSameColor, kSame0PageId},
    {kOptionIpAddress, kIp3PageId}, {kOptionLog, kLog1PageId},           {kOptionHeadReplacement, kVRating1PageId},
    {kOptionPlatenRolling, kImpactPreCheckPageId}, {kOptionHumidification, kHumid1PageId}, {kOptionClock, kLocalTimeSetting1PageId},
    {kOptionCirculation, kCirculationSchedule1PageId},
};

// The single entry RefreshPrinters lists in demo mode; the flags below become its item data, which
// OnPrinterChanged then tests.
constexpr char16_t kVirtualPrinter[] = u"Virtual printer";
constexpr std::uint32_t kVirtualPrinterFlags = QzBidi::PRINTER_KIND_LOCAL | QzBidi::PRINTER_KIND_QZK8N;

// What a combo box answers for the item data of no entry (CB_ERR): every bit.
constexpr std::uint32_t kNoEntryFlags = 0xFFFFFFFF;

wizardkit::WizardApp* App() { return wizardkit::WizardApp::Current(); }

// A missing wizard application counts as not demo.
bool IsDemo() {
    const wizardkit::WizardApp* app = App();
    return app != nullptr && app->IsDemo();
}

// A key is held while its state is negative, that is, while its high bit is set.
bool IsDown(int vk) { return ui::GetKeyState(vk) < 0; }

}  // namespace

// In a sorted list the returned index is where the name landed, so the flags are attached by that
// index. A failed AddString (negative index) leaves nothing to tag, but the function still returns
// 1 so the enumeration goes on.
int AddPrinterToCombo(unsigned kind, const char16_t* queue, void* context) {
    auto* combo = static_cast<ui::ComboBox*>(context);
    const int index = combo->AddString(queue);
    if (index >= 0) combo->SetItemData(index, kind);
    return 1;
}

// The handlers are bound before the dialog exists; panel_ gets this page as its parent, but its
// window is made only in CreatePanelChild.
CMainPage::CMainPage(PageContext& context)
    : PropertyPage(qz::res::ThisModule(), kMainPageId), context_(context), panel_(this) {
    OnCommand(kSearchButton, ui::BN_CLICKED, [this] { OnSearch(); });
    OnCommand(kPrinterList, ui::CBN_SELCHANGE, [this] { OnPrinterChanged(); });
}

CMainPage::~CMainPage() = default;

void CMainPage::DoDataExchange(ui::DataExchange& dx) {
    PropertyPage::DoDataExchange(dx);
    // Attaches printers_ to the combo control; every later printers_ call depends on this having
    // run.
    ui::DDX_Control(dx, kPrinterList, printers_);
}

bool CMainPage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    // The panel must be created before the loops below give its controls fonts and texts, since
    // panel_.GetDlgItem needs its window.
    CreatePanelChild();

    context_.SetBoldFont(GetDlgItem(kSelectItemText));
    for (int i = 0; i < kDescriptionCount; ++i) context_.SetSmallFont(panel_.GetDlgItem(kFirstDescription + i));

    using envhelpers::SetLangText;
    SetLangText(GetDlgItem(kPowerText), IDS_MAIN_PRINTER_ON);
    SetLangText(GetDlgItem(kSelectPrinterText), IDS_MAIN_SELECT_PRINTER);
    SetLangText(GetDlgItem(kSelectItemText), IDS_MAIN_SELECT_ITEM);
    for (int i = 0; i < kDescriptionCount; ++i) {
        // The descriptions take consecutive string ids from IDS_DESC_FIRING, so controls and
        // strings must stay in the same order.
        SetLangText(panel_.GetDlgItem(kFirstDescription + i), IDS_DESC_FIRING + static_cast<std::uint32_t>(i));
    }
    SetLangText(GetDlgItem(kSearchButton), IDS_SEARCH);
    for (const auto& row : kOptionTitles) SetLangText(panel_.GetDlgItem(row.button), row.text);

    // Head replacement is the default choice; OnPrinterChanged also falls back to it when it
    // unchecks the IP option.
    Option(kOptionHeadReplacement).SetCheck(ui::BST_CHECKED);
    return true;
}

void CMainPage::CreatePanelChild() {
    ui::Rect frame = GetDlgItem(kPanelFrame).GetWindowRect();
    ScreenToClient(frame);
    // If the child cannot be created, the page goes on without a panel or scroll setup.
    if (!panel_.CreateChild(*this)) return;
    // The panel's whole height, taken before it is fitted into the frame.
    const int fullHeight = panel_.GetClientRect().Height();
    panel_.MoveWindow(frame);
    ui::ScrollInfo info;
    info.fMask = ui::SIF_RANGE | ui::SIF_PAGE | ui::SIF_POS;
    info.nMin = 0;
    // The range runs from 0 to the panel's full height, with a page of its fitted height. For
    // example, a 600-pixel panel fitted into a frame of about 200 pixels gets a range of 0 to 600
    // and a page of about 200, so the bar scrolls the part that does not fit.
    info.nMax = fullHeight;
    info.nPage = static_cast<ui::UINT>(panel_.GetClientRect().Height());
    info.nPos = 0;
    panel_.SetScrollInfo(ui::SB_VERT, info);
    panel_.ShowWindow(ui::SW_SHOW);
}

bool CMainPage::OnSetActive() {
    RefreshPrinters();
    // Next is offered only while at least one printer is listed.
    context_.SetWizardButtonsLater(printers_.GetCount() > 0 ? ui::PSWIZB_NEXT : 0);
    // On every activation Cancel is re-enabled and labelled Close; OnWizardNext labels it Cancel
    // again when a procedure starts.
    ui::Wnd cancel = context_.Window().GetDlgItem(ui::IDCANCEL);
    cancel.EnableWindow(true);
    context_.SetCancelText(IDS_CLOSE);
    // Brings into view the end of the panel that holds whichever option is still checked.
    panel_.ShowChoice();
    return PropertyPage::OnSetActive();
}

int CMainPage::RefreshPrinters() {
    // The selected name is read before ResetContent clears the list, so that it can be selected
    // again after relisting.
    const int selected = printers_.GetCurSel();
    const std::u16string remembered = selected >= 0 ? printers_.GetLBText(selected) : std::u16string();
    printers_.ResetContent();
    int result = 0;
    if (IsDemo()) {
        AddPrinterToCombo(kVirtualPrinterFlags, kVirtualPrinter, &printers_);
    } else {
        result = QzBidi::EnumTargetPrinters(QzBidi::kServicePrinterMask, AddPrinterToCombo, &printers_);
    }
    // The list's own case-insensitive prefix search, from its first entry.
    if (selected < 0 || printers_.SelectString(-1, remembered) < 0) printers_.SetCurSel(0);
    // Updates the IP option and the buttons for the new selection, including the case of an empty
    // list.
    OnPrinterChanged();
    return result;
}

void CMainPage::OnSearch() {
    // With Ctrl and Shift held, Search switches demo mode on before relisting, so only the virtual
    // printer is then listed.
    if (IsDown(ui::VK_CONTROL) && IsDown(ui::VK_SHIFT)) {
        if (wizardkit::WizardApp* app = App()) app->SetDemo();
    }
    RefreshPrinters();
    // The buttons are posted again from the count alone, after whatever OnPrinterChanged posted
    // from the flags.
    PostButtons(printers_.GetCount() > 0 ? ui::PSWIZB_NEXT : 0);
}

std::uint32_t CMainPage::SelectedFlags() const {
    const int selected = printers_.GetCurSel();
    // The item data is the kind flags that AddPrinterToCombo stored.
    return selected >= 0 ? static_cast<std::uint32_t>(printers_.GetItemData(selected)) : kNoEntryFlags;
}

void CMainPage::OnPrinterChanged() {
    // With an empty list nothing is selected, so flags equals kNoEntryFlags and the network bit
    // tests true. The empty branch then enables the IP option and posts no buttons, and the code
    // goes on to uncheck the IP option if it was checked. A listed entry with neither the network
    // nor the local bit changes nothing here.
    const std::uint32_t flags = SelectedFlags();
    const bool empty = printers_.GetCount() == 0;
    const bool network = (flags & QzBidi::PRINTER_KIND_NETWORK) != 0;
    ui::Wnd ipOption = panel_.GetDlgItem(kOptionIpAddress);
    ui::Wnd ipDescription = panel_.GetDlgItem(kIpAddressDescription);
    // The IP address of a printer can only be set over a local connection.
    if (network && !empty) {
        ipOption.EnableWindow(false);
        ipDescription.EnableWindow(false);
        PostButtons(ui::PSWIZB_NEXT);
    } else {
        if ((flags & QzBidi::PRINTER_KIND_LOCAL) != 0 && !empty) {
            ipOption.EnableWindow(true);
            ipDescription.EnableWindow(true);
            PostButtons(ui::PSWIZB_NEXT);
        } else if (empty) {
            ipOption.EnableWindow(true);
            ipDescription.EnableWindow(true);
            PostButtons(0);
        }
        if (!network) return;
    }
    // After a network printer or an empty list, a checked IP option is moved to head replacement,
    // so one option stays checked.
    if (Option(kOptionIpAddress).GetCheck() == ui::BST_CHECKED) {
        Option(kOptionIpAddress).SetCheck(ui::BST_UNCHECKED);
        Option(kOptionHeadReplacement).SetCheck(ui::BST_CHECKED);
    }
}

ui::LRESULT CMainPage::OnWizardNext() {
    // Next is shown only while a printer is chosen; a procedure starts only
    // then, however Next was reached.
    const int selected = printers_.GetCurSel();
    // -1 keeps the sheet on this page.
    if (selected < 0) return -1;
    const std::u16string storedName = context_.State().GetPrinterName();
    const std::uint32_t storedFlags = context_.State().GetPrinterFlags();
    const std::u16string name = printers_.GetLBText(selected);
    const std::uint32_t flags = SelectedFlags();
    // The new printer is stored first. When its name or flags differ from those stored before,
    // progress is reset, so progress recorded for the previous printer is not kept.
    context_.State().SetPrinter(name, flags);
    if (name != storedName || flags != storedFlags) context_.State().ResetProgress();

    int chosen = 0;
    // Firing has no row in kFirstPages, so it reaches its page only as this default, which also
    // applies when no option is checked.
    int page = kFire0PageId;
    for (const auto& row : kFirstPages) {
        if (Option(row.button).GetCheck() == ui::BST_CHECKED) {
            chosen = row.button;
            page = row.page;
            break;
        }
    }
    // The IP address pages begin with the method the printer uses now.
    if (chosen == kOptionIpAddress) {
        // When the read fails, the sheet stays on this page.
        if (!ReadOrStay(context_, context_.Requests().ReadIpMethod())) return -1;
    }
    // The return page is recorded as this page, and Cancel relabelled, before the sheet moves on.
    context_.SetReturnPage(kMainPageId);
    context_.SetCancelText(IDS_CANCEL);
    return page;
}

void CMainPage::PostButtons(ui::LPARAM flags) { context_.SetWizardButtons(flags); }

// The option buttons belong to the panel, not the page, so they are reached through panel_.
ui::Button CMainPage::Option(int id) const { return ui::Button(panel_.GetDlgItem(id).widget()); }

}  // namespace servicetool
