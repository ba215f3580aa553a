/*
 * Hosts a printer driver's UI plug-in outside the spooler. Run opens the printer with the least
 * access it needs, Load creates the plug-in and hands it the DriverUIService, MakeDevMode builds
 * the public and private device mode, and then a document or printer sheet is shown. The plug-in
 * calls back through ComPropSheet, whose handle is this PropsHost, to add pages, keep data blocks
 * and pick the start page. The public_, private_, item and cui_ members are read by the plug-in's
 * callbacks while the sheet is open, so they must stay in place until its DESTROY call. On Apply,
 * the document sheet's Store writes the combined device mode to a file, to the user's defaults or
 * to the printer's defaults.
 */
#include "props_host.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "envhelpers/envhelpers.h"
#include "hostcommon/devmode_file.h"
#include "platform/error_detail.h"
#include "platform/replace_file.h"
#include "platform/resources.h"
#include "platform/root.h"
#include "platform/text.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/modal.h"
#include "ui/propsheet.h"

namespace qzprops {

namespace {

// {ABCE80D7-9F46-11D1-882A-00C04FB961EC}: the plug-in's class.
constexpr win::CLSID kPluginClass = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
// Dialog template ids in this module's resources for the Advanced page, the Device Settings page
// and the hidden header window.
constexpr std::uint16_t kUnidrvPage = 200;
constexpr std::uint16_t kPrinterPage = 201;
constexpr std::uint16_t kHeaderWindow = 202;
// The smallest private device-mode size accepted from the plug-in, and the smallest stored private
// block that is merged.
constexpr std::uint16_t kPrivateHeader = 12;

// Unidrv's document items: DMPubID and name.
const std::pair<win::BYTE, const char16_t*> kDocumentItems[] = {
    {0, u"Pages per Sheet"}, {5, u"Print Quality"},  {0, u"Scaling"},
    {6, u"Color"},           {9, u"Paper Size"},     {10, u"Image Color Management"},
    {12, u"Media Type"},     {15, u"Quality Settings"}, {3, u"Copies"}};

// OEMHEAP allocator: each block is zeroed and owned by the Heap, and is freed only when the Heap
// is destroyed, so pointers the plug-in keeps stay valid until then.
void* HeapAlloc(win::OEMHEAP* heap, std::size_t bytes) {
    auto* self = static_cast<Heap*>(heap);
    self->blocks.push_back(std::make_unique<unsigned char[]>(bytes));  // zeroed
    return self->blocks.back().get();
}

// Reads the whole file as bytes and returns false only when it cannot be opened, so an empty file
// yields an empty vector.
bool ReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The window that receives the sheet header's messages; it records them.
class HeaderWindow final : public ui::Dialog {
public:
    // Collects the wParam of each PSM_SETCURSEL sent to this window into the caller's vector,
    // which must outlive the window.
    explicit HeaderWindow(std::vector<win::LPARAM>& seen) : Dialog(qz::res::ThisModule(), kHeaderWindow) {
        OnMessage(ui::PSM_SETCURSEL, [&seen](ui::WPARAM w, ui::LPARAM) {
            seen.push_back(static_cast<win::LPARAM>(w));
            return 1;
        });
    }
};

// A failure the user must hear of before anything else happens.
void ShowFailure(const std::string& text) {
    ui::MessageBox(nullptr, qz::Utf8ToUtf16(text), u"Printing Preferences", ui::MB_OK | ui::MB_ICONERROR);
}

// Something the user must know before the sheet opens, which does not end
// the run.
void ShowWarning(const std::string& text) {
    ui::MessageBox(nullptr, qz::Utf8ToUtf16(text), u"Printing Preferences", ui::MB_OK | ui::MB_ICONWARNING);
}

// Maps a property-sheet notification to the callback reason; every code other than SETACTIVE and
// KILLACTIVE reads as APPLYNOW.
win::WORD ReasonOf(ui::UINT code) {
    if (code == ui::PSN_SETACTIVE) return win::CPSUICB_REASON_SETACTIVE;
    if (code == ui::PSN_KILLACTIVE) return win::CPSUICB_REASON_KILLACTIVE;
    return win::CPSUICB_REASON_APPLYNOW;
}

}  // namespace

// ---- Services ------------------------------------------------------------------------

win::HRESULT DriverUIService::QueryInterface(win::REFIID iid, void** object) {
    // Hands out the same object for IUnknown and IPrintOemDriverUI, adding a reference as COM
    // requires.
    if (object == nullptr) return win::E_POINTER;
    if (iid == win::IID_IUnknown || iid == win::IID_IPrintOemDriverUI) {
        *object = static_cast<win::IPrintOemDriverUI*>(this);
        AddRef();
        return win::S_OK;
    }
    *object = nullptr;
    return win::E_NOINTERFACE;
}

// Records each setting change the plug-in reports, with its item's current selection; nothing on
// the sheet is changed.
win::HRESULT DriverUIService::DrvUpdateUISetting(void*, win::OPTITEM* item, win::DWORD previous, win::DWORD mode) {
    if (item == nullptr) return win::E_POINTER;
    updates.push_back({item->DMPubID, item->Sel, previous, mode});
    return win::S_OK;
}

Heap::Heap() { Alloc = &HeapAlloc; }

// ---- The library's entry -----------------------------------------------------------------

win::LONG_PTR PropsHost::ComPropSheet(win::HANDLE sheet, win::UINT function, win::LPARAM l1, win::LPARAM l2) {
    // The handle is the PropsHost passed as hComPropSheet or in PSPINFO, so a null one is refused
    // with 0.
    auto* host = reinterpret_cast<PropsHost*>(sheet);
    if (host == nullptr) return 0;
    auto* block = reinterpret_cast<win::CPSUIDATABLOCK*>(l1);
    switch (function) {
        case win::CPSFUNC_SET_DATABLOCK:
            if (block == nullptr || block->pbData == nullptr) return 0;
            // Data blocks are keyed by l2: setting one again replaces it, and the stored size is
            // returned.
            host->blocks_[l2].assign(block->pbData, block->pbData + block->cbData);
            return block->cbData;
        case win::CPSFUNC_QUERY_DATABLOCK: {
            const auto it = host->blocks_.find(l2);
            // Returns 0 and writes nothing for an unknown key or a buffer smaller than the block;
            // for example, a 16-byte block with cbData 8 gives 0.
            if (block == nullptr || it == host->blocks_.end() || it->second.size() > block->cbData) return 0;
            std::memcpy(block->pbData, it->second.data(), it->second.size());
            return static_cast<win::LONG_PTR>(it->second.size());
        }
        case win::CPSFUNC_ADD_PCOMPROPSHEETUIW: {
            const auto* ui = reinterpret_cast<const win::COMPROPSHEETUI*>(l1);
            // A description of another size is refused. Its pages are copied so the host does not
            // depend on the plug-in's array after this call.
            if (ui == nullptr || ui->cbSize != sizeof(win::COMPROPSHEETUI)) return 0;
            Added added{*ui, {}};
            for (win::WORD k = 0; ui->pDlgPage != nullptr && k < ui->cDlgPage; ++k) added.pages.push_back(ui->pDlgPage[k]);
            host->added_.push_back(added);
            host->log_.push_back("add sheet");
            // The handle returned is the 1-based count of added sheets, so it never collides with
            // the 0 that means failure.
            return static_cast<win::LONG_PTR>(host->added_.size());
        }
        // Kept for RunDocumentSheet, which maps SSP_STDPAGE2 to the Advanced page.
        case win::CPSFUNC_SET_HSTARTPAGE: host->startPage_ = l2; return 1;
        default: return 0;
    }
}

// ---- Run ----------------------------------------------------------------------------------

PropsHost::PropsHost() = default;

// Releases the one reference Load took from CreateInstance and closes the printer Run opened;
// either may be null after an early failure.
PropsHost::~PropsHost() {
    if (plugin_ != nullptr) plugin_->Release();
    if (printer_ != nullptr) win::ClosePrinter(printer_);
}

std::optional<std::string> PropsHost::Load(const Options& o) {
    std::filesystem::path file;
    // --plugin names the library directly; otherwise the driver directory is tried first and then
    // the directory of the running executable.
    if (o.plugin) {
        file = *o.plugin;
    } else {
        file = qz::OsPath(envhelpers::GetDriverDirW() + u"drvui.dll");
        if (!std::filesystem::exists(file)) {
            file = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "drvui.dll";
        }
    }
    if (server_.Load(file) != win::S_OK) return "cannot load " + file.string();
    void* object = nullptr;
    if (server_.CreateInstance(kPluginClass, win::IID_IPrintOemUI, &object) != win::S_OK || object == nullptr) {
        return "the plug-in has no IPrintOemUI";
    }
    plugin_ = static_cast<win::IPrintOemUI*>(object);
    win::DWORD signature = 0;
    win::DWORD needed = 0;
    // Only whether the call succeeds is checked; the signature value itself is not used.
    if (plugin_->GetInfo(win::OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed) != win::S_OK) {
        return "the plug-in gives no signature";
    }
    // The service is a member, so it lives as long as the host that holds the plug-in.
    plugin_->PublishDriverInterface(&service_);
    return std::nullopt;
}

std::optional<std::string> PropsHost::MakeDevMode(const std::vector<std::uint8_t>& stored) {
    // Starts from zeros, so fields missing from a short stored public part stay 0.
    std::memset(&public_, 0, sizeof public_);
    std::vector<std::uint8_t> storedPrivate;
    if (!stored.empty()) {
        // PrivateBlockOf splits off the stored private block and returns a non-empty text when the
        // stored bytes cannot be used.
        const std::string bad = hostcommon::PrivateBlockOf(stored, storedPrivate);
        if (!bad.empty()) return "device mode: " + bad;
        // A stored public part longer than this struct is cut to its size, and dmSize is then
        // forced to ours.
        std::memcpy(&public_, stored.data(), std::min(stored.size(), sizeof public_));
    }
    public_.dmSize = sizeof public_;
    win::OEMDMPARAM p{};
    p.hPrinter = printer_;
    p.pPublicDMIn = &public_;
    p.pPublicDMOut = &public_;
    // OEMDM_SIZE asks for the private size, OEMDM_DEFAULT fills a zeroed buffer of that size, and
    // OEMDM_MERGE folds in the stored private block only when it is at least kPrivateHeader bytes;
    // an 8-byte stored block is ignored and the defaults stand.
    if (plugin_->DevMode(win::OEMDM_SIZE, &p) != win::S_OK || p.cbBufSize < kPrivateHeader) {
        return "the plug-in gives no device-mode size";
    }
    private_.assign(p.cbBufSize, 0);
    p.pOEMDMOut = private_.data();
    plugin_->DevMode(win::OEMDM_DEFAULT, &p);
    if (storedPrivate.size() >= kPrivateHeader) {
        p.pOEMDMIn = storedPrivate.data();
        plugin_->DevMode(win::OEMDM_MERGE, &p);
    }
    // dmDriverExtra tells whoever reads the combined bytes how much private data follows the
    // public part.
    public_.dmDriverExtra = static_cast<win::WORD>(private_.size());
    return std::nullopt;
}

std::optional<std::string> PropsHost::Store(const Options& o) {
    // The stored bytes are the public struct followed directly by the private block, whose length
    // dmDriverExtra carries.
    public_.dmDriverExtra = static_cast<win::WORD>(private_.size());
    stored_.assign(reinterpret_cast<const std::uint8_t*>(&public_),
                   reinterpret_cast<const std::uint8_t*>(&public_) + sizeof public_);
    stored_.insert(stored_.end(), private_.begin(), private_.end());
    // Destinations are tried in order: the file when given, else the user's own default when
    // KeepsUserDefault holds, else the printer's default, which needs the administer access Run
    // asked for.
    if (o.devmodeFile) {
        // Replaced whole or not at all: a failed write leaves the earlier file.
        const std::string_view bytes(reinterpret_cast<const char*>(stored_.data()), stored_.size());
        if (!qz::ReplaceFileContents(*o.devmodeFile, bytes)) return "cannot write " + o.devmodeFile->string();
        return std::nullopt;
    }
    if (KeepsUserDefault(o)) {
        win::PRINTER_INFO_9W mine;
        // Level 9 holds the per-user device mode, and level 2 the printer's own.
        mine.pDevMode = stored_;
        if (!win::SetPrinterW(printer_, 9, mine, 0)) {
            return "your device mode for the printer cannot be stored: " + qz::DescribeError(win::GetLastError());
        }
        return std::nullopt;
    }
    win::PRINTER_INFO_2W info;
    info.pDevMode = stored_;
    if (!win::SetPrinterW(printer_, 2, info, 0)) {
        return "the printer's device mode cannot be stored: " + qz::DescribeError(win::GetLastError());
    }
    return std::nullopt;
}

void PropsHost::CommonUIProp(win::DWORD mode) {
    // Rebuilt from zero on each call. The plug-in's callback later receives this same cui_, so it
    // must stay a member rather than a local.
    cui_ = win::OEMCUIPPARAM{};
    cui_.cbSize = sizeof cui_;
    cui_.hPrinter = printer_;
    cui_.pPrinterName = printerName_.data();
    cui_.hOEMHeap = &heap_;
    cui_.pPublicDM = &public_;
    cui_.pOEMDM = private_.data();
    cui_.pDrvOptItems = unidrvItems_.data();
    cui_.cDrvOptItems = static_cast<win::DWORD>(unidrvItems_.size());
    // Two passes: the first, with no OEM item array, lets the plug-in set cOEMOptItems; the second
    // hands it that many zeroed items to fill.
    plugin_->CommonUIProp(mode, &cui_);  // how many items the plug-in needs
    pluginItems_.assign(cui_.cOEMOptItems, win::OPTITEM{});
    cui_.pOEMOptItems = pluginItems_.data();
    plugin_->CommonUIProp(mode, &cui_);
}

Outcome PropsHost::Run(const Options& o) {
    Outcome outcome;
    // A doc run with neither a printer nor a file has nowhere to keep its result.
    if (!o.printer && !o.devmodeFile) {
        outcome.message = "doc needs --devmode FILE or --printer NAME, where it keeps the preferences";
        return outcome;
    }
    if (o.printer) {
        printerName_ = *o.printer;
        // The least access the run needs: a device mode kept in a file or
        // as the user's own needs only the use of the printer; storing the
        // printer's own defaults (or properties) needs administer access.
        const bool administers = !o.devmodeFile && !KeepsUserDefault(o);
        win::PRINTER_DEFAULTSW defaults;
        defaults.DesiredAccess = administers ? win::PRINTER_ALL_ACCESS : win::PRINTER_ACCESS_USE;
        if (!win::OpenPrinterW(printerName_.c_str(), &printer_, &defaults)) {
            // Say what the run would do before the right it lacks, and what
            // the user can do instead.
            const std::uint32_t code = win::GetLastError();
            const std::string name = "\"" + qz::Utf16ToUtf8(printerName_) + "\"";
            // Only a refused administer open gets the longer text naming the other choices; any
            // other error, including a refused use open, is reported with its cause.
            if (administers && code == win::ERROR_ACCESS_DENIED) {
                outcome.message =
                    o.document ? "doc --printer " + name +
                                     " keeps the preferences as the printer's defaults for every user, which needs "
                                     "the administrator right (QZ_ELEVATED=1); --user-default keeps them as yours "
                                     "alone, --devmode FILE in a file"
                               : "printer --printer " + name +
                                     " shows and keeps the printer's properties, which needs the administrator "
                                     "right (QZ_ELEVATED=1)";
            } else {
                // An unknown printer name also points the user to the list command.
                outcome.message = "cannot open the printer " + name + ": " + qz::DescribeError(code) +
                                  (code == win::ERROR_INVALID_PRINTER_NAME ? "; qzspool list names the printers" : "");
            }
            return outcome;
        }
    }
    // The plug-in is loaded after the printer is opened, so MakeDevMode and the sheets can pass it
    // the open printer handle, which is null for a file-only run.
    if (auto e = Load(o)) {
        outcome.message = *e;
        return outcome;
    }
    std::vector<std::uint8_t> stored;
    if (o.devmodeFile) {
        // A missing file is not an error: stored stays empty, the plug-in's defaults are used, and
        // the file is written at Apply.
        if (std::filesystem::exists(*o.devmodeFile) && !ReadFile(*o.devmodeFile, stored)) {
            outcome.message = "cannot read " + o.devmodeFile->string();
            return outcome;
        }
    } else if (printer_ != nullptr) {
        // The user's own preferences start from what they kept, else from
        // the printer's defaults; kept ones that cannot be read end the run
        // (the printer's defaults in their place would overwrite them at OK).
        win::PRINTER_INFO_9W mine;
        if (KeepsUserDefault(o)) {
            if (!win::GetPrinterW(printer_, 9, &mine)) {
                const std::string cause = qz::DescribeError(win::GetLastError());
                const std::string name = qz::Utf16ToUtf8(printerName_);
                ShowFailure("Your printing preferences for " + name + " cannot be read, so they are not shown.\n\n" +
                            cause);
                outcome.message = "your printing preferences for " + name + " cannot be read: " + cause;
                return outcome;
            }
            // A damaged set does not end the run: the warning is shown and the run goes on with
            // what level 9 returned, and an empty result falls back to the printer's defaults just
            // below.
            if (mine.damaged) {
                const std::string name = qz::Utf16ToUtf8(printerName_);
                ShowWarning("Your printing preferences for " + name +
                            " are damaged and cannot be read. The printer's defaults are shown in their place; "
                            "OK stores them as your preferences, Cancel leaves the damaged ones as they are.");
            }
            stored = mine.pDevMode;
        }
        win::PRINTER_INFO_2W info;
        // This is also the path for printer runs and plain doc runs; a failed level-2 read leaves
        // stored empty, so the plug-in's defaults apply.
        if (stored.empty() && win::GetPrinterW(printer_, 2, &info)) stored = info.pDevMode;
    }
    if (auto e = MakeDevMode(stored)) {
        outcome.message = *e;
        return outcome;
    }
    const int result = o.document ? RunDocumentSheet(o) : RunPrinterSheet(o);
    if (result == ui::IDOK) {
        outcome.exitCode = 0;
    } else if (result == ui::IDCANCEL) {
        outcome.exitCode = 1;
    } else {
        // -2 comes only from RunDocumentSheet after a failed Store and carries the text Store
        // gave; any other result, such as a sheet that could not be shown, gets the generic text.
        outcome.message = result == -2 ? storeFailure_ : "the sheet cannot be shown";
    }
    return outcome;
}

int PropsHost::RunDocumentSheet(const Options& o) {
    // Both lists are rebuilt from kDocumentItems, and the names are pointed to only after every
    // push_back, since growing the vectors could move them.
    unidrvItems_.clear();
    unidrvNames_.clear();
    for (const auto& [id, name] : kDocumentItems) {
        unidrvNames_.push_back(name);
        win::OPTITEM item{};
        item.cbSize = sizeof item;
        item.Level = 1;
        item.DMPubID = id;
        unidrvItems_.push_back(item);
    }
    for (std::size_t k = 0; k < unidrvItems_.size(); ++k) unidrvItems_[k].pName = unidrvNames_[k].data();
    // Fills cui_ and pluginItems_ before the sheet is built; the Advanced page's procedure uses
    // cui_.OEMCUIPCallback.
    CommonUIProp(win::OEMCUIP_DOCPROP);

    sheetParam_ = win::OEMUIPSPARAM{};
    sheetParam_.cbSize = sizeof sheetParam_;
    sheetParam_.hPrinter = printer_;
    sheetParam_.pPrinterName = printerName_.data();
    sheetParam_.pPublicDM = &public_;
    sheetParam_.pOEMDM = private_.data();
    // DM_USER_DEFAULT reaches the plug-in only with --user-default.
    sheetParam_.dwFlags = o.userDefault ? win::DM_USER_DEFAULT : 0;
    win::PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = win::PROPSHEETUI_INFO_VERSION;
    info.Reason = win::PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = reinterpret_cast<win::HANDLE>(this);
    info.pfnComPropSheet = &ComPropSheet;
    info.lParamInit = reinterpret_cast<win::LPARAM>(&sheetParam_);
    // INIT is where the plug-in adds its pages and sets the start page through ComPropSheet, so
    // added_ and startPage_ are read only after this call.
    plugin_->DocumentPropertySheets(&info, 0);

    // A hidden window serves as the header's parent, and PSM_SETCURSEL messages sent to it are
    // kept in headerMessages_.
    HeaderWindow header(headerMessages_);
    if (header.Create()) header.ShowWindow(ui::SW_HIDE);
    win::PROPSHEETUI_INFO_HEADER infoHeader{};
    infoHeader.cbSize = sizeof infoHeader;
    infoHeader.hWndParent = ui::HwndOf(header);
    info.Reason = win::PROPSHEETUI_REASON_GET_INFO_HEADER;
    plugin_->DocumentPropertySheets(&info, reinterpret_cast<win::LPARAM>(&infoHeader));

    ui::SheetHeader sheet;
    sheet.caption = (infoHeader.pTitle != nullptr ? std::u16string(infoHeader.pTitle) : u"Printing Preferences");
    sheet.parent = nullptr;
    // Page 0: Unidrv's page; its items' callback hears SETACTIVE and KILLACTIVE.
    ui::SheetPage unidrv;
    unidrv.module = &qz::res::ThisModule();
    unidrv.templateId = kUnidrvPage;
    unidrv.proc = [this](ui::HWND page, ui::UINT m, ui::WPARAM, ui::LPARAM l) -> ui::INT_PTR {
        if (m == ui::WM_INITDIALOG) {
            // Control 1200 lists the names of the items the plug-in did not hide with OPTIF_HIDE.
            ui::ListBox tree(ui::FromHandle(ui::GetDlgItem(page, 1200)).widget());
            for (const auto& item : unidrvItems_) {
                if (!(item.Flags & win::OPTIF_HIDE) && item.pName != nullptr) tree.AddString(item.pName);
            }
            return 1;
        }
        // Only SETACTIVE and KILLACTIVE reach the plug-in from here; APPLYNOW goes through
        // onApply.
        if (m == ui::WM_NOTIFY && cui_.OEMCUIPCallback != nullptr) {
            const auto code = reinterpret_cast<const ui::NMHDR*>(l)->code;
            if (code == ui::PSN_SETACTIVE || code == ui::PSN_KILLACTIVE) {
                win::CPSUICBPARAM cb{};
                cb.cbSize = sizeof cb;
                cb.Reason = ReasonOf(code);
                cb.hDlg = page;
                cb.pOptItem = unidrvItems_.data();
                cb.cOptItem = static_cast<win::WORD>(unidrvItems_.size());
                // Items the plug-in marks changed make the sheet's Apply
                // available, as the common property-sheet library does.
                if (cui_.OEMCUIPCallback(&cb, &cui_) == win::CPSUICB_ACTION_OPTIF_CHANGED) {
                    ui::SendMessageW(ui::GetRootWindow(page), ui::PSM_CHANGED,
                                     reinterpret_cast<ui::WPARAM>(page), 0);
                }
                return 1;
            }
        }
        return 0;
    };
    unidrv.title = u"Advanced";
    sheet.pages.push_back(unidrv);
    // The plug-in's pages, told by its sheet description's callback.
    for (const Added& added : added_) {
        for (const win::DLGPAGE& dlgPage : added.pages) {
            ui::SheetPage page;
            // hInstCaller is taken as the module holding the page templates, and a page whose
            // description has none is dropped at the end.
            page.module = static_cast<const qz::res::Module*>(added.sheet.hInstCaller);
            page.templateId = dlgPage.DlgTemplateID;
            page.title = dlgPage.pTabName != nullptr ? std::u16string(dlgPage.pTabName) : u"";
            const win::DLGPROC proc = dlgPage.DlgProc;
            const win::COMPROPSHEETUI description = added.sheet;
            // The PSPINFO is shared by the copies of the page's procedure, so the pointer given at
            // WM_INITDIALOG stays valid as long as the procedure lives.
            auto pspinfo = std::make_shared<win::PSPINFO>();
            pspinfo->cbSize = sizeof(win::PSPINFO);
            pspinfo->hComPropSheet = reinterpret_cast<win::HANDLE>(this);
            pspinfo->pfnComPropSheet = &ComPropSheet;
            page.proc = [proc, description, pspinfo](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::INT_PTR {
                if (m == ui::WM_INITDIALOG) {
                    return proc(h, m, w, reinterpret_cast<ui::LPARAM>(pspinfo.get()));
                }
                // Every notification, whatever its code, goes to the description's callback and is
                // answered with PSNRET_NOERROR; the page's own procedure does not see it.
                if (m == ui::WM_NOTIFY && description.pfnCallBack != nullptr) {
                    win::CPSUICBPARAM cb{};
                    cb.cbSize = sizeof cb;
                    cb.Reason = ReasonOf(reinterpret_cast<const ui::NMHDR*>(l)->code);
                    cb.hDlg = h;
                    cb.pOptItem = description.pOptItem;
                    cb.cOptItem = description.cOptItem;
                    cb.pCurItem = description.pOptItem;
                    cb.UserData = description.UserData;
                    description.pfnCallBack(&cb);
                    ui::SetWindowLongPtrW(h, ui::DWLP_MSGRESULT, ui::PSNRET_NOERROR);
                    return 1;
                }
                return proc(h, m, w, l);
            };
            if (page.module != nullptr) sheet.pages.push_back(page);
        }
    }
    // SSP_STDPAGE2 names the standard page, here the Advanced page at index 0; any other value is
    // taken as a page index.
    sheet.startPage = startPage_ == win::SSP_STDPAGE2 ? 0 : static_cast<int>(startPage_);
    bool storeFailed = false;
    // The plug-in hears APPLYNOW before Store copies public_ and private_, so anything it writes
    // there in that callback is kept.
    sheet.onApply = [this, &o, &storeFailed] {
        if (cui_.OEMCUIPCallback != nullptr) {
            win::CPSUICBPARAM cb{};
            cb.cbSize = sizeof cb;
            cb.Reason = win::CPSUICB_REASON_APPLYNOW;
            cb.pOptItem = unidrvItems_.data();
            cb.cOptItem = static_cast<win::WORD>(unidrvItems_.size());
            cui_.OEMCUIPCallback(&cb, &cui_);
        }
        if (auto e = Store(o)) {
            log_.push_back(*e);
            storeFailed = true;
            storeFailure_ = *e;
            std::string text = *e;
            // Error texts start in lower case for the command line, so the box gets the first
            // letter raised and a full stop added.
            text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
            ShowFailure(text + ".");
            // Returns false to the sheet, and storeFailed marks the failure for the result below.
            return false;
        }
        log_.push_back("stored");
        return true;
    };
    int result = ui::PropertySheet(sheet);
    // A failed store turns any result but OK into -2 so that Run reports the store error; for
    // example, Cancel after a failed Apply gives -2, while a later successful OK still gives OK.
    if (storeFailed && result != ui::IDOK) result = -2;

    win::SETRESULT_INFO setResult{};
    setResult.cbSize = sizeof setResult;
    // The plug-in is told 1 only for OK, and DESTROY then ends its sheet before the header window
    // is destroyed.
    setResult.Result = result == ui::IDOK ? 1 : 0;
    info.Reason = win::PROPSHEETUI_REASON_SET_RESULT;
    plugin_->DocumentPropertySheets(&info, reinterpret_cast<win::LPARAM>(&setResult));
    info.Reason = win::PROPSHEETUI_REASON_DESTROY;
    plugin_->DocumentPropertySheets(&info, 0);
    header.DestroyWindow();
    return result;
}

int PropsHost::RunPrinterSheet(const Options&) {
    // Three fixed items, named and sized in a second loop once both vectors are complete.
    unidrvItems_.assign(3, win::OPTITEM{});
    unidrvNames_ = {u"Installable Options", u"Paper Sources", u"Form To Tray Assignment"};
    for (std::size_t k = 0; k < unidrvItems_.size(); ++k) {
        unidrvItems_[k].cbSize = sizeof(win::OPTITEM);
        unidrvItems_[k].pName = unidrvNames_[k].data();
    }
    CommonUIProp(win::OEMCUIP_PRNPROP);
    sheetParam_ = win::OEMUIPSPARAM{};
    sheetParam_.cbSize = sizeof sheetParam_;
    sheetParam_.hPrinter = printer_;
    sheetParam_.pPublicDM = &public_;
    sheetParam_.pOEMDM = private_.data();
    win::PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = win::PROPSHEETUI_INFO_VERSION;
    info.Reason = win::PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = reinterpret_cast<win::HANDLE>(this);
    info.pfnComPropSheet = &ComPropSheet;
    info.lParamInit = reinterpret_cast<win::LPARAM>(&sheetParam_);
    // Unlike the document sheet, no header and no plug-in pages are built; only this host's Device
    // Settings page is shown.
    plugin_->DevicePropertySheets(&info, 0);

    ui::SheetHeader sheet;
    sheet.caption = u"Printer Properties";
    ui::SheetPage page;
    page.module = &qz::res::ThisModule();
    page.templateId = kPrinterPage;
    page.title = u"Device Settings";
    page.proc = [this](ui::HWND h, ui::UINT m, ui::WPARAM, ui::LPARAM) -> ui::INT_PTR {
        if (m == ui::WM_INITDIALOG) {
            ui::ListBox tree(ui::FromHandle(ui::GetDlgItem(h, 1200)).widget());
            for (const auto& item : pluginItems_) {
                // Items above level 1 are indented by four spaces to show nesting.
                if (item.pName != nullptr) tree.AddString(std::u16string(item.Level > 1 ? u"    " : u"") + item.pName);
            }
            return 1;
        }
        return 0;
    };
    sheet.pages.push_back(page);
    // Apply runs the plug-in's callback over the plug-in's own items and always succeeds.
    sheet.onApply = [this] {
        if (cui_.OEMCUIPCallback != nullptr) {
            win::CPSUICBPARAM cb{};
            cb.cbSize = sizeof cb;
            cb.Reason = win::CPSUICB_REASON_APPLYNOW;
            cb.pOptItem = pluginItems_.data();
            cb.cOptItem = static_cast<win::WORD>(pluginItems_.size());
            cui_.OEMCUIPCallback(&cb, &cui_);
        }
        log_.push_back("printer items applied");
        return true;
    };
    const int result = ui::PropertySheet(sheet);
    info.Reason = win::PROPSHEETUI_REASON_DESTROY;
    // DESTROY follows whatever the sheet returned, and the result goes back to Run unchanged.
    plugin_->DevicePropertySheets(&info, 0);
    return result;
}

}  // namespace qzprops
