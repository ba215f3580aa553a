/*
 * Supplies the plug-in's side of the document and printer property sheets: it adjusts the core
 * driver's option items, adds option items of its own, registers callbacks and adds a dialog page
 * to the document sheet. On the init reason, DocumentSheets fills the module-level sheet
 * description, page description and ring item and passes them to the host's property-sheet
 * function. It stores the OEMUIPSPARAM pointer both as the sheet's data block and as its user
 * data, so MainSettingDlgProc and MainPageCallBack can reach the device mode. DocumentItems
 * registers its parameter block in the live-object table so the page can read the core driver's
 * form selection. OEMDocUICallBack and MainPageCallBack share OEMDEV's pageFlags and pageIndex to
 * decide which page the sheet moves to on activation. On destroy, the tokens stored in OEMDEV are
 * removed from the table.
 */
#include "doc_ui.h"

#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "drvcommon/oemdev.h"
#include "live_objects.h"
#include "main_page.h"
#include "page_rules.h"
#include "platform/clock.h"
#include "platform/fileversion.h"
#include "platform/resources.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/winerror.h"
#include "plugin.h"
#include "plugin_strings.h"
#include "ui/controls.h"
#include "ui/hwnd.h"
#include "ui/image.h"
#include "ui/propsheet.h"
#include "win/regtypes.h"

namespace drvui {

namespace {

// Dialog template id of the main settings page; the sheet description names this module as
// hInstCaller, so the template comes from its resources.
constexpr std::uint16_t kMainTemplate = 101;
// Bitmap resource id loaded from this module for the banner that DrawBanner places on the core
// driver's page.
constexpr std::uint16_t kBannerBitmap = 103;
// Number of OPTITEM records that AddMainPage cycles through; each init takes the next one, and the
// index wraps to 0 after the hundredth.
constexpr int kRingSize = 100;
// Capacity of each version-line row, terminator included, so a line holds at most 127 characters;
// VersionLine cuts its result to fit.
constexpr std::size_t kVersionLineSize = 128;

// Module state: one sheet description and page description, refilled for
// every page added; the ring of item records; the version lines.
win::COMPROPSHEETUI g_sheet{};
// Rebuilt from scratch by each AddMainPage; it lives at module scope because the sheet description
// handed to the host holds its address.
win::DLGPAGE g_page{};
// Supplies the single option item of each main page; the sheet description points into this array,
// so records are reused only after kRingSize inits.
std::array<win::OPTITEM, kRingSize> g_ring{};
// Index of the ring record the next AddMainPage takes; it stays in 0..kRingSize-1 because it is
// advanced modulo kRingSize.
int g_nextRing = 0;
// Text of the five version items built by PrinterItems; each item's pName points into a row here,
// so the rows stay valid after the call and are overwritten on the next one.
std::array<std::array<char16_t, kVersionLineSize>, 5> g_versionLines{};
// Tab caption of the main page: up to 30 characters plus a terminator, filled by AddMainPage.
char16_t g_tabName[31] = {};
char16_t g_callerName[] = u"Kestova QZK-8n Printer Driver";
char16_t g_itemName[] = u"QZK-8n Printer setting";
char16_t g_headerTitle[] = u"OEM UI Page";
// When set, StartPageThread returns without starting a thread; FailStartPageThreadForTesting is
// its only writer.
std::atomic<bool> g_failThread{false};

// Up-down arrow items take values 0-10000.
win::OPTPARAM g_udParams[2] = {{sizeof(win::OPTPARAM), 0, 0, nullptr, 0, 0, {0, 0}},
                               {sizeof(win::OPTPARAM), 0, 0, nullptr, 0, 10000, {0, 0}}};
// Up-down arrow type shared by the document item and every ring item; its two parameters supply
// the 0 and 10000 bounds above.
win::OPTTYPE g_udType{sizeof(win::OPTTYPE), win::TVOT_UDARROW, 0, 2, 0, g_udParams, 0, {0, 0, 0}, {0, 0, 0}};

// Reinterprets the plug-in device-mode pointer and performs no check of its own, so callers must
// have a non-null pointer.
OEMDEV* DevOf(void* block) { return static_cast<OEMDEV*>(block); }

// A copy of `text` in the host's heap; null when there is none.
char16_t* HeapString(win::OEMHEAP* heap, std::u16string_view text) {
    // Without a host heap or an allocator there is nowhere to put the copy, so the item ends up
    // with a null name.
    if (heap == nullptr || heap->Alloc == nullptr) return nullptr;
    // One extra unit is allocated for the terminator; a 5-character text takes (5 + 1) * 2 = 12
    // bytes.
    auto* copy = static_cast<char16_t*>(heap->Alloc(heap, (text.size() + 1) * sizeof(char16_t)));
    if (copy != nullptr) {
        std::copy(text.begin(), text.end(), copy);
        copy[text.size()] = u'\0';
    }
    return copy;
}

// Looks up plug-in string `id` in `language`. It passes max + 1 units as the size, capped at the
// local buffer's size, so a request for 20 characters passes 21.
std::u16string PluginText(std::uint32_t id, std::uint16_t language, std::size_t max) {
    std::array<char16_t, kPluginTextBuffer> buffer{};
    FindPluginString(id, buffer.data(), std::min(max + 1, buffer.size()), language);
    // Built from the terminated buffer, so the result stops at the first null unit.
    return buffer.data();
}

// Directory of the shared object that contains VersionLine, found through dladdr. When the lookup
// fails the path is empty, so a joined file name stays a bare relative name.
std::filesystem::path ModuleDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&VersionLine), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

// Decimal digits of `v` as UTF-16; the digits are ASCII, so widening each char gives the same
// characters.
std::u16string Digits(unsigned v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

// Asks the host's driver-UI service, resolved from the token stored in OEMDEV, to apply the item's
// new selection. Once the token no longer resolves, for example after destroy removed it, nothing
// is sent.
void UpdateItem(win::OEMCUIPPARAM& param, win::OPTITEM& item) {
    auto* service = static_cast<win::IPrintOemDriverUI*>(ResolveLiveObject(DevOf(param.pOEMDM)->driverUI));
    if (service != nullptr) {
        service->DrvUpdateUISetting(param.poemuiobj, &item, 0, 1);
    }
}

// Posts the page change to the sheet after 100 ms, then has it repaint.
void StartPageThread(ui::HWND sheet, int index) {
    if (g_failThread) return;
    ++g_liveObjects;  // the module stays while the thread runs
    // std::thread reports a failed start with std::system_error; the catch undoes the count taken
    // above, so the count stays balanced when no thread exists.
    try {
        // Captures the handle and index by value because the detached thread outlives this call.
        std::thread([sheet, index] {
            // Sleeps on qz::CurrentClock's clock and then posts rather than sends, so the sheet
            // handles the selection change on its own thread after this activation returns.
            qz::CurrentClock().sleep_for(std::chrono::milliseconds(100));
            ui::PostMessageW(sheet, ui::PSM_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
            ui::InvalidateRect(sheet, nullptr, true);
            --g_liveObjects;
        }).detach();
    } catch (const std::system_error&) {
        --g_liveObjects;
    }
}

// Hides four of the page's controls and covers the top with the banner bitmap in a 559 by 121
// static. It then places four text lines in the rectangles BannerLines derives from controls 1221
// and 1222.
void DrawBanner(ui::HWND page, const OEMDEV& dev) {
    for (int control : {1200, 1221, 1222, 8000}) {
        ui::ShowWindow(ui::GetDlgItem(page, control), ui::SW_HIDE);
    }
    const ui::HWND picture = ui::CreateStaticW(page, u"", ui::SS_BITMAP | ui::WS_CHILD | ui::WS_VISIBLE, 0, 0, 559,
                                              121, 0);
    ui::Static(ui::FromHandle(picture).widget()).SetBitmap(ui::LoadBitmap(qz::res::ThisModule(), kBannerBitmap));
    ui::Rect a;
    ui::Rect b;
    // Both anchor rectangles are needed; if either control is missing, the bitmap stays but no
    // text lines are added.
    if (!ui::GetChildRect(ui::GetDlgItem(page, 1221), &a) || !ui::GetChildRect(ui::GetDlgItem(page, 1222), &b)) {
        return;
    }
    const auto language = static_cast<std::uint16_t>(dev.uiLanguage);
    std::u16string version;
    qz::FileVersion product;
    // Reads drvui.dll's version from this module's directory; when it has none, the banner's
    // second line is empty.
    if (qz::ReadFileVersion(ModuleDirectory() / "drvui.dll", &product)) {
        // With major 3, minor 2 and build 15, this gives string 210, a space, then "3.2.15";
        // unlike VersionLine, it leaves out the revision.
        version = PluginText(210, language, 20) + u" " + Digits(product.major) + u"." + Digits(product.minor) + u"." +
                  Digits(product.build);
    }
    // Order matters because texts[k] goes into lines[k], which puts the version on the second
    // line.
    const std::u16string texts[4] = {PluginText(213, language, 599), version, PluginText(211, language, 599),
                                     PluginText(212, language, 599)};
    const auto lines = BannerLines(a, b);
    for (int k = 0; k < 4; ++k) {
        const ui::Rect& r = lines[static_cast<std::size_t>(k)];
        const ui::HWND line = ui::CreateStaticW(page, texts[k], ui::WS_CHILD | ui::WS_VISIBLE, r.left, r.top,
                                                r.Width(), r.Height(), 0);
        ui::SetDefaultGuiFont(line);
    }
}

}  // namespace

// Builds "<name>: <string 210> a.b.c.d" in the setup language. The system-directory path is built
// as a backslash-joined string and converted by qz::OsPath, while the module path is joined with
// std::filesystem.
std::u16string VersionLine(std::u16string_view fileName, bool systemDirectory) {
    const std::filesystem::path file = systemDirectory
                                           ? qz::OsPath(win::GetSystemDirectory() + u"\\" + std::u16string(fileName))
                                           : ModuleDirectory() / qz::Utf16ToUtf8(fileName);
    const auto v = qz::ReadFileVersion(file);
    // A missing file, or one without version data, gives an empty line, which PrinterItems shows
    // as an empty item name.
    if (!v) return {};
    std::u16string line = std::u16string(fileName) + u": " + PluginText(210, ReadSetupLangID(), 20) + u" " +
                          Digits(v->major) + u"." + Digits(v->minor) + u"." + Digits(v->build) + u"." +
                          Digits(v->revision);
    // Cuts the line to 127 units so it and its terminator fit a g_versionLines row; a 140-unit
    // line keeps its first 127 units.
    if (line.size() > kVersionLineSize - 1) line.resize(kVersionLineSize - 1);
    return line;
}

// Returns the record the next AddMainPage will take, without advancing the index.
const win::OPTITEM* NextRingItem() { return &g_ring[static_cast<std::size_t>(g_nextRing)]; }

void FailStartPageThreadForTesting(bool fail) { g_failThread = fail; }

// When pOEMOptItems is null, only the count of one is reported. Otherwise the supplied array is
// cleared, its first item filled, and the callback set. The core driver's items are adjusted in
// both cases.
win::HRESULT DocumentItems(win::OEMCUIPPARAM& param) {
    OEMDEV* dev = DevOf(param.pOEMDM);
    // Registers the block only when the stored token does not already resolve to it, so repeated
    // calls with the same block keep one token. A token copied with a device mode from elsewhere
    // resolves to nothing and is replaced.
    if (dev != nullptr && ResolveLiveObject(dev->docUIParam) != &param) {
        dev->docUIParam = RegisterLiveObject(&param);
    }
    // Hidden items with no public id get consecutive UserItemID values 0, 1, 2 in array order; the
    // BYTE counter wraps after 255.
    win::BYTE userId = 0;
    for (win::DWORD k = 0; param.pDrvOptItems != nullptr && k < param.cDrvOptItems; ++k) {
        win::OPTITEM& item = param.pDrvOptItems[k];
        switch (item.DMPubID) {
            case win::DMPUB_NONE:
                item.Flags |= win::OPTIF_HIDE;
                item.UserItemID = userId++;
                break;
            // Colour is both hidden and disabled; media type and quality stay as they are, and
            // every other item is hidden.
            case win::DMPUB_COLOR: item.Flags |= win::OPTIF_HIDE | win::OPTIF_DISABLED; break;
            case win::DMPUB_MEDIATYPE:
            case win::DMPUB_QUALITY: break;
            default: item.Flags |= win::OPTIF_HIDE; break;
        }
    }
    if (param.pOEMOptItems == nullptr) {
        // Size query: the plug-in needs one item.
        param.cOEMOptItems = 1;
        return win::S_OK;
    }
    param.OEMCUIPCallback = &OEMDocUICallBack;
    // Clears every item the host supplied, not just the first.
    std::memset(param.pOEMOptItems, 0, sizeof(win::OPTITEM) * param.cOEMOptItems);
    win::OPTITEM& item = param.pOEMOptItems[0];
    item.cbSize = sizeof(win::OPTITEM);
    item.Level = 1;
    item.Flags = win::OPTIF_COLLAPSE;
    // The name is copied into the host heap; without a heap it stays null.
    item.pName = HeapString(param.hOEMHeap, PluginText(206, ReadSetupLangID(), 599));
    item.Sel = 1;
    item.pOptType = &g_udType;
    return win::S_OK;
}

// Hides every core driver item and, given six slots, supplies a level-1 heading and five level-2
// lines carrying file versions; a null array only reports the count of six.
win::HRESULT PrinterItems(win::OEMCUIPPARAM& param) {
    for (win::DWORD k = 0; param.pDrvOptItems != nullptr && k < param.cDrvOptItems; ++k) {
        param.pDrvOptItems[k].Flags |= win::OPTIF_HIDE;
    }
    if (param.pOEMOptItems == nullptr) {
        param.cOEMOptItems = 6;
        return win::S_OK;
    }
    param.OEMCUIPCallback = &PrinterItemCallBack;
    std::memset(param.pOEMOptItems, 0, sizeof(win::OPTITEM) * param.cOEMOptItems);
    // With fewer than six slots, the cleared items are left empty rather than partly filled.
    if (param.cOEMOptItems < 6) return win::S_OK;
    win::OPTITEM* items = param.pOEMOptItems;
    items[0].cbSize = sizeof(win::OPTITEM);
    items[0].Level = 1;
    items[0].pName = HeapString(param.hOEMHeap, PluginText(201, ReadSetupLangID(), 599));
    // The last entry is looked up in the system directory; the other four are looked up beside
    // this module.
    const struct {
        const char16_t* file;
        bool system;
    } files[5] = {{u"drvui.dll", false},
                  {u"drvrender.dll", false},
                  {u"rasterprep.dll", false},
                  {u"advdlg.dll", false},
                  {u"langmon.dll", true}};
    for (int k = 0; k < 5; ++k) {
        auto& text = g_versionLines[static_cast<std::size_t>(k)];
        const std::u16string line = VersionLine(files[k].file, files[k].system);
        // Clearing the row first leaves it terminated after the copied line, which VersionLine
        // keeps at 127 units or fewer.
        text.fill(u'\0');
        std::copy(line.begin(), line.end(), text.begin());
        win::OPTITEM& item = items[k + 1];
        item.cbSize = sizeof(win::OPTITEM);
        item.Level = 2;
        // Points into module storage, so the name outlives this call; the next PrinterItems call
        // overwrites it.
        item.pName = text.data();
    }
    return win::S_OK;
}

// On Apply, stores the first OEM item's selection as the printer's OEMUI_VALUE DWORD; every path
// returns 0.
win::LONG PrinterItemCallBack(win::CPSUICBPARAM* cb, win::OEMCUIPPARAM* param) {
    if (cb != nullptr && param != nullptr && cb->Reason == win::CPSUICB_REASON_APPLYNOW &&
        param->pOEMOptItems != nullptr) {
        const win::DWORD value = static_cast<win::DWORD>(param->pOEMOptItems[0].Sel);
        win::SetPrinterDataW(param->hPrinter, u"OEMUI_VALUE", win::REG_DWORD,
                                   reinterpret_cast<const std::uint8_t*>(&value), sizeof value);
    }
    return 0;
}

// Apply copies the values saved from the main page into the core driver's items. Activation draws
// the banner and, while pageFlags bit 0 is set, schedules a move to the page after this one.
win::LONG OEMDocUICallBack(win::CPSUICBPARAM* cb, win::OEMCUIPPARAM* param) {
    if (cb == nullptr || param == nullptr || param->pOEMDM == nullptr) return 0;
    OEMDEV& dev = *DevOf(param->pOEMDM);
    switch (cb->Reason) {
        case win::CPSUICB_REASON_APPLYNOW: {
            // Bit 0 of userDefault is set by AddMainPage for a user-default device mode; Apply
            // clears it together with pageFlags, so the next activation starts from zero flags.
            if (dev.userDefault & 1) {
                dev.pageFlags = 0;
                dev.userDefault = 0;
            }
            for (win::DWORD k = 0; param->pDrvOptItems != nullptr && k < param->cDrvOptItems; ++k) {
                win::OPTITEM& item = param->pDrvOptItems[k];
                if (item.DMPubID == win::DMPUB_PRINTQUALITY) {
                    // Print quality takes the resolution stored when the main page was left, and
                    // the public device mode is then set to 600 by 600.
                    item.Sel = dev.resolution;
                    UpdateItem(*param, item);
                    if (param->pPublicDM != nullptr) {
                        param->pPublicDM->dmPrintQuality = 600;
                        param->pPublicDM->dmYResolution = 600;
                    }
                } else if (item.DMPubID == win::DMPUB_FORMNAME) {
                    // The form takes the platen index stored from the main page's list.
                    item.Sel = dev.platenIndex;
                    UpdateItem(*param, item);
                } else if (item.DMPubID == win::DMPUB_ICMMETHOD) {
                    // The ICM method always gets selection 2.
                    item.Sel = 2;
                    UpdateItem(*param, item);
                }
            }
            return 0;
        }
        case win::CPSUICB_REASON_SETACTIVE: {
            const ui::HWND page = cb->hDlg;
            const ui::HWND sheet = page != nullptr ? ui::GetRootWindow(page) : nullptr;
            // Bit 1 marks that this page has been set up; the banner is drawn and the page index
            // read only on the first activation that has a window.
            if (page != nullptr && (dev.pageFlags & 2) == 0) {
                DrawBanner(page, dev);
                dev.pageIndex = static_cast<std::int32_t>(
                    ui::SendMessageW(sheet, ui::PSM_HWNDTOINDEX, reinterpret_cast<ui::WPARAM>(page), 0));
            }
            // With no flags and page index 0, bit 0 is set so the sheet moves on; a first
            // activation at index 0 posts a switch to index 1.
            if (dev.pageFlags == 0 && dev.pageIndex == 0) dev.pageFlags |= 1;
            if (param->pOEMOptItems != nullptr && param->cOEMOptItems > 0) {
                // Marking the item changed matches the returned action, which asks the host to
                // refresh changed items.
                param->pOEMOptItems[0].Flags |= win::OPTIF_CHANGED;
            }
            if (dev.pageFlags & 1) {
                StartPageThread(sheet, dev.pageIndex + 1);
                // Bit 0 is consumed and 0x1000 is set; on its next activation MainPageCallBack
                // sees 0x1000, repaints the sheet and clears it.
                dev.pageFlags = (dev.pageFlags & ~1) | 0x1000;
            }
            dev.pageFlags |= 2;
            return win::CPSUICB_ACTION_OPTIF_CHANGED;
        }
        case win::CPSUICB_REASON_KILLACTIVE: return 1;
        default: return 0;
    }
}

// Reaches the device mode through the OEMUIPSPARAM that AddMainPage stored in the sheet's
// UserData.
win::LONG MainPageCallBack(win::CPSUICBPARAM* cb) {
    if (cb == nullptr) return 0;
    auto* param = reinterpret_cast<win::OEMUIPSPARAM*>(cb->UserData);
    if (param == nullptr || param->pOEMDM == nullptr) return 0;
    OEMDEV& dev = *DevOf(param->pOEMDM);
    const ui::HWND page = cb->hDlg;
    switch (cb->Reason) {
        case win::CPSUICB_REASON_APPLYNOW: return SaveSettingsToDevmode(dev, page);
        case win::CPSUICB_REASON_SETACTIVE: {
            const ui::HWND sheet = ui::GetRootWindow(page);
            // If the core page has already been set up (bit 1), bit 0 is cleared so no switch is
            // scheduled. Otherwise bit 0 is set and the selection moves to the page before this
            // one: index 2 becomes 1, and index 0 stays 0.
            if (dev.pageFlags & 2) {
                dev.pageFlags &= ~1;
            } else {
                dev.pageFlags |= 1;
                const auto index = static_cast<std::int32_t>(
                    ui::SendMessageW(sheet, ui::PSM_HWNDTOINDEX, reinterpret_cast<ui::WPARAM>(page), 0));
                dev.pageIndex = index > 0 ? index - 1 : index;
                ui::PostMessageW(sheet, ui::PSM_SETCURSEL, static_cast<ui::WPARAM>(dev.pageIndex), 0);
            }
            if (dev.pageFlags & 0x1000) {
                ui::InvalidateRect(sheet, nullptr, true);
                dev.pageFlags &= ~0x1000;
            }
            return 0;
        }
        case win::CPSUICB_REASON_KILLACTIVE: {
            std::int32_t platen = 0;
            // List ids are platenIndex + 200 (see FillPlatenList), so 200 is subtracted; with no
            // valid selection, platenIndex keeps its value.
            if (SelectedPlatenId(page, platen)) dev.platenIndex = platen - 200;
            // Stored when the page is left, so the next Apply in OEMDocUICallBack copies these
            // into the core driver's items.
            dev.resolution = ResolutionOfButton(CheckedResolutionButton(page));
            return 0;
        }
        default: return 0;
    }
}

namespace {

// Needs the OEMUIPSPARAM in lParamInit, its device mode and the host's function; if any is
// missing, nothing is added.
void AddMainPage(win::PROPSHEETUI_INFO& info, win::IPrintOemDriverUI* driverUI) {
    auto* param = reinterpret_cast<win::OEMUIPSPARAM*>(info.lParamInit);
    if (param == nullptr || param->pOEMDM == nullptr || info.pfnComPropSheet == nullptr) return;
    OEMDEV& dev = *DevOf(param->pOEMDM);
    // Stores a token rather than the pointer because OEMDEV travels with the device mode; 0 means
    // there is no service.
    dev.driverUI = driverUI != nullptr ? RegisterLiveObject(driverUI) : 0;
    dev.pageFlags = 0;
    dev.uiLanguage = ReadSetupLangID();
    // The data block holds the pointer itself (sizeof param bytes), which MainSettingDlgProc reads
    // back with CPSFUNC_QUERY_DATABLOCK.
    win::CPSUIDATABLOCK block{sizeof param, reinterpret_cast<win::BYTE*>(&param)};
    info.pfnComPropSheet(info.hComPropSheet, win::CPSFUNC_SET_DATABLOCK, reinterpret_cast<win::LPARAM>(&block), 1);
    dev.userDefault &= ~1;
    win::OSVERSIONINFOEXW os{};
    os.dwOSVersionInfoSize = sizeof os;
    // Bit 0 is set only when RtlGetVersion succeeds, reports anything other than version 5.0, and
    // the device mode is a user default.
    if (win::RtlGetVersion(&os) == 0 && !(os.dwMajorVersion == 5 && os.dwMinorVersion == 0) &&
        (param->dwFlags & win::DM_USER_DEFAULT)) {
        dev.userDefault |= 1;
    }
    const std::u16string tab = PluginText(209, static_cast<std::uint16_t>(dev.uiLanguage), 30);
    std::fill(std::begin(g_tabName), std::end(g_tabName), u'\0');
    // Copies at most 30 characters, so the last of the 31 units stays a terminator.
    std::copy_n(tab.begin(), std::min<std::size_t>(tab.size(), 30), g_tabName);
    g_page = win::DLGPAGE{};
    g_page.cbSize = sizeof(win::DLGPAGE);
    g_page.DlgProc = &MainSettingDlgProc;
    g_page.pTabName = g_tabName;
    g_page.DlgTemplateID = kMainTemplate;
    // Takes the next ring record and advances the index modulo 100, so the 101st call reuses the
    // first record.
    win::OPTITEM& item = g_ring[static_cast<std::size_t>(g_nextRing)];
    g_nextRing = (g_nextRing + 1) % kRingSize;
    item = win::OPTITEM{};
    item.cbSize = sizeof(win::OPTITEM);
    item.Level = 1;
    item.Flags = win::OPTIF_COLLAPSE;
    item.pName = reinterpret_cast<char16_t*>(win::IDS_CPSUI_DEVICEOPTIONS);  // a text id of the library
    item.Sel = 1;
    item.pOptType = &g_udType;
    item.DMPubID = win::DMPUB_NONE;
    g_sheet = win::COMPROPSHEETUI{};
    g_sheet.cbSize = sizeof(win::COMPROPSHEETUI);
    g_sheet.Flags = win::CPSUIF_UPDATE_PERMISSION;
    g_sheet.hInstCaller = &qz::res::ThisModule();
    g_sheet.pCallerName = g_callerName;
    // UserData carries the OEMUIPSPARAM for MainPageCallBack.
    g_sheet.UserData = reinterpret_cast<win::ULONG_PTR>(param);
    g_sheet.pfnCallBack = &MainPageCallBack;
    g_sheet.pOptItem = &item;
    g_sheet.pDlgPage = &g_page;
    g_sheet.cOptItem = 1;
    g_sheet.cDlgPage = 1;
    g_sheet.pOptItemName = g_itemName;
    g_sheet.CallerVersion = 0x0100;
    g_sheet.OptItemVersion = 0x0100;
    // Adds the sheet built above, then sets the sheet's start page to SSP_STDPAGE2.
    info.pfnComPropSheet(info.hComPropSheet, win::CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<win::LPARAM>(&g_sheet),
                         0);
    info.pfnComPropSheet(info.hComPropSheet, win::CPSFUNC_SET_HSTARTPAGE, 0, win::SSP_STDPAGE2);
}

// Rejects a null pointer or a mismatched structure version, setting ERROR_INVALID_PARAMETER as the
// last error; callers then return E_FAIL.
bool CheckInfo(const win::PROPSHEETUI_INFO* info) {
    if (info == nullptr || info->Version != win::PROPSHEETUI_INFO_VERSION) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

}  // namespace

// Dispatches on the sheet reason; every accepted call returns S_OK and reports its outcome in
// info->Result.
win::HRESULT DocumentSheets(win::PROPSHEETUI_INFO* info, win::LPARAM lParam, win::IPrintOemDriverUI* driverUI) {
    if (!CheckInfo(info)) return win::E_FAIL;
    switch (info->Reason) {
        case win::PROPSHEETUI_REASON_INIT:
            AddMainPage(*info, driverUI);
            info->Result = 1;
            break;
        case win::PROPSHEETUI_REASON_GET_INFO_HEADER: {
            if (auto* header = reinterpret_cast<win::PROPSHEETUI_INFO_HEADER*>(lParam)) {
                header->pTitle = g_headerTitle;
                // Also selects the page at index 1 of the header's parent window.
                ui::SendMessageW(header->hWndParent, ui::PSM_SETCURSEL, 1, 0);
            }
            info->Result = 1;
            break;
        }
        case win::PROPSHEETUI_REASON_DESTROY: {
            // The sheet ends: its run-time objects go from the table.
            if (auto* param = reinterpret_cast<win::OEMUIPSPARAM*>(info->lParamInit); param && param->pOEMDM) {
                RemoveLiveObject(DevOf(param->pOEMDM)->driverUI);
                RemoveLiveObject(DevOf(param->pOEMDM)->docUIParam);
            }
            info->Result = 1;
            break;
        }
        case win::PROPSHEETUI_REASON_SET_RESULT: {
            const auto* result = reinterpret_cast<const win::SETRESULT_INFO*>(lParam);
            // Passes on the result from SETRESULT_INFO, or 0 when none is given.
            info->Result = result != nullptr ? static_cast<win::ULONG_PTR>(result->Result) : 0;
            break;
        }
        case win::PROPSHEETUI_REASON_GET_ICON: info->Result = 0; break;
        default: info->Result = 1; break;
    }
    return win::S_OK;
}

// Device sheets add no page: init and destroy succeed, the header gets its title, and the
// set-result value is passed on.
win::HRESULT DeviceSheets(win::PROPSHEETUI_INFO* info, win::LPARAM lParam) {
    if (!CheckInfo(info)) return win::E_FAIL;
    switch (info->Reason) {
        case win::PROPSHEETUI_REASON_INIT:
        case win::PROPSHEETUI_REASON_DESTROY: info->Result = 1; break;
        case win::PROPSHEETUI_REASON_GET_INFO_HEADER:
            if (auto* header = reinterpret_cast<win::PROPSHEETUI_INFO_HEADER*>(lParam)) header->pTitle = g_headerTitle;
            info->Result = 1;
            break;
        case win::PROPSHEETUI_REASON_SET_RESULT: {
            const auto* result = reinterpret_cast<const win::SETRESULT_INFO*>(lParam);
            info->Result = result != nullptr ? static_cast<win::ULONG_PTR>(result->Result) : 0;
            break;
        }
        // Unknown reasons report 0 here, whereas DocumentSheets reports 1.
        default: info->Result = 0; break;
    }
    return win::S_OK;
}

}  // namespace drvui
