/*
 * Stands in for the printer driver around a rendering plug-in: Bind loads it and swaps interfaces,
 * MakeDevMode fills the private device mode, EnablePdev, StartDoc, PrintPage and EndDoc carry one
 * document, and Unbind takes it all down in reverse. The graphics functions are reached through
 * Dispatch, which prefers the plug-in's hooks and otherwise falls back to the host's table. In
 * that table, four functions (page start and send, document start and end) turn into
 * CommandCallback calls with ids taken from the description, and the others only log. Every spool
 * write, whether the plug-in's or the host's own, passes through DriverObject::DrvWriteSpoolBuf.
 */
#include "unidrv_host.h"

#include <cstring>
#include <type_traits>

#include "drvcommon/oemdevfields.h"
#include "platform/text.h"

namespace qzprint {
namespace {

// Graphics-engine functions by index, with their names for the log.
struct EngineFunction {
    // The engine's function index, the same value DRVFN::iFunc carries.
    win::ULONG index;
    const char* name;
};
// Lists the same indices as HostFunctions, so that every host function has a name to log.
constexpr EngineFunction kEngineFunctions[] = {
    {12, "DrvRealizeBrush"}, {13, "DrvDitherColor"}, {14, "DrvStrokePath"}, {15, "DrvFillPath"},
    {16, "DrvStrokeAndFillPath"}, {17, "DrvPaint"}, {18, "DrvBitBlt"}, {19, "DrvCopyBits"},
    {20, "DrvStretchBlt"}, {23, "DrvTextOut"}, {24, "DrvEscape"}, {26, "DrvQueryFont"},
    {27, "DrvQueryFontTree"}, {28, "DrvQueryFontData"}, {31, "DrvLineTo"}, {32, "DrvSendPage"},
    {33, "DrvStartPage"}, {34, "DrvEndDoc"}, {35, "DrvStartDoc"}, {37, "DrvGetGlyphMode"},
    {47, "DrvFontManagement"}, {53, "DrvQueryAdvanceWidths"}, {57, "DrvStartBanding"},
    {58, "DrvNextBand"}, {68, "DrvGradientFill"}, {69, "DrvStretchBltROP"}, {70, "DrvPlgBlt"},
    {71, "DrvAlphaBlend"}, {74, "DrvTransparentBlt"}};

// Scans the table linearly; an index that is not listed is logged as "?".
const char* EngineName(win::ULONG index) {
    for (const auto& f : kEngineFunctions)
        if (f.index == index) return f.name;
    return "?";
}

// A null surface yields null, which makes every host function below return failure instead of
// dereferencing it.
HostPdev* HostOf(win::SURFOBJ* pso) {
    return pso != nullptr ? static_cast<HostPdev*>(pso->dhpdev) : nullptr;
}
// NewPdev stores the HostPdev itself as dhpdev, which is why the cast back is direct.
HostPdev* HostOf(win::DHPDEV dhpdev) { return static_cast<HostPdev*>(dhpdev); }

// The host's own graphics function of `Index`: logged; a success value.
template <win::ULONG Index, typename Fn>
struct HostFunction;
// Splits the function pointer type into return and parameter types, so Call has exactly the
// signature the engine index expects and can be cast to PFN and back. Only the first argument is
// examined, to find the PDEV to log on.
template <win::ULONG Index, typename R, typename First, typename... Rest>
struct HostFunction<Index, R (*)(First, Rest...)> {
    // The remaining arguments are ignored.
    static R Call(First first, Rest...) {
        // Logs only when a PDEV with a host can be found, and returns success regardless.
        if (HostPdev* p = HostOf(first); p != nullptr && p->host != nullptr)
            p->host->Log(std::string("host ") + EngineName(Index));
        // Pointer-returning functions get nullptr; all others get R{1}, which for a BOOL means
        // TRUE.
        if constexpr (std::is_pointer_v<R>)
            return nullptr;
        else
            return R{1};
    }
};

// Does nothing without a PDEV or host, so a command id cannot reach a missing plug-in.
void Fire(HostPdev* p, win::DWORD id) {
    if (p != nullptr && p->host != nullptr) p->host->FireCallback(id);
}

// Reads the field by byte offset out of the private block that pOEMDM points to (devMode_, set in
// NewPdev), so a plug-in change to that block is seen here.
std::int32_t StoredResolution(const HostPdev* p) {
    std::int32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(p->devobj.pOEMDM) + offsetof(OEMDEV, resolution), 4);
    return value;
}
// Same byte-offset read as StoredResolution, for the platen index.
std::int32_t StoredPlatenIndex(const HostPdev* p) {
    std::int32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(p->devobj.pOEMDM) + offsetof(OEMDEV, platenIndex), 4);
    return value;
}

// The host's functions that send the description's commands.
win::BOOL HostStartDoc(win::SURFOBJ* pso, char16_t*, win::DWORD) {
    // Later lines call p->host without checking it; NewPdev always sets host.
    HostPdev* p = HostOf(pso);
    if (p == nullptr) return 0;
    p->host->Log("host DrvStartDoc");
    // Sends the job-start command, then the command the description picks for the stored
    // resolution.
    Fire(p, p->host->description().startJob);
    Fire(p, p->host->description().ResolutionCommand(StoredResolution(p)));
    return 1;
}
win::BOOL HostStartPage(win::SURFOBJ* pso) {
    HostPdev* p = HostOf(pso);
    if (p == nullptr) return 0;
    p->host->Log("host DrvStartPage");
    // The platen command id is the base plus the stored index: for example, base 100 and index 2
    // fire id 102.
    Fire(p, p->host->description().platenBase + static_cast<win::DWORD>(StoredPlatenIndex(p)));
    return 1;
}
win::BOOL HostSendPage(win::SURFOBJ* pso) {
    HostPdev* p = HostOf(pso);
    if (p == nullptr) return 0;
    p->host->Log("host DrvSendPage");
    // A failed endPage callback sets jobFailed_ in FireCallback; the return value here ignores it.
    Fire(p, p->host->description().endPage);
    return 1;
}
win::BOOL HostEndDoc(win::SURFOBJ* pso, win::FLONG) {
    HostPdev* p = HostOf(pso);
    if (p == nullptr) return 0;
    p->host->Log("host DrvEndDoc");
    Fire(p, p->host->description().endJob);
    // Ends the spooler document after the job-end command, so the bytes that command writes still
    // land in the open document.
    return p->host->EndSpoolDocument() ? 1 : 0;
}

// Pairs an engine index with the HostFunction instance whose signature matches Fn.
template <win::ULONG Index, typename Fn>
win::DRVFN Host() {
    return {Index, reinterpret_cast<win::PFN>(&HostFunction<Index, Fn>::Call)};
}

// Built once, on first use. Indices 32 to 35 take the command-sending functions in place of the
// logging stubs.
const std::vector<win::DRVFN>& HostFunctions() {
    static const std::vector<win::DRVFN> table = {
        Host<12, win::PFN_DrvRealizeBrush>(), Host<13, win::PFN_DrvDitherColor>(),
        Host<14, win::PFN_DrvStrokePath>(), Host<15, win::PFN_DrvFillPath>(),
        Host<16, win::PFN_DrvStrokeAndFillPath>(), Host<17, win::PFN_DrvPaint>(),
        Host<18, win::PFN_DrvBitBlt>(), Host<19, win::PFN_DrvCopyBits>(), Host<20, win::PFN_DrvStretchBlt>(),
        Host<23, win::PFN_DrvTextOut>(), Host<24, win::PFN_DrvEscape>(), Host<26, win::PFN_DrvQueryFont>(),
        Host<27, win::PFN_DrvQueryFontTree>(), Host<28, win::PFN_DrvQueryFontData>(),
        Host<31, win::PFN_DrvLineTo>(), {32, reinterpret_cast<win::PFN>(&HostSendPage)},
        {33, reinterpret_cast<win::PFN>(&HostStartPage)}, {34, reinterpret_cast<win::PFN>(&HostEndDoc)},
        {35, reinterpret_cast<win::PFN>(&HostStartDoc)}, Host<37, win::PFN_DrvGetGlyphMode>(),
        Host<47, win::PFN_DrvFontManagement>(), Host<53, win::PFN_DrvQueryAdvanceWidths>(),
        Host<57, win::PFN_DrvStartBanding>(), Host<58, win::PFN_DrvNextBand>(),
        Host<68, win::PFN_DrvGradientFill>(), Host<69, win::PFN_DrvStretchBltROP>(),
        Host<70, win::PFN_DrvPlgBlt>(), Host<71, win::PFN_DrvAlphaBlend>(),
        Host<74, win::PFN_DrvTransparentBlt>()};
    // Returned by reference to the static table; NewPdev still copies it into a vector of its own.
    return table;
}

// The methods the host may call; "ImageProcessing" is required.
constexpr const char* kMethods[] = {"CommandCallback", "ImageProcessing", "FilterGraphics", "WritePrinter",
                                    "DevMode", "EnableDriver", "DisableDriver", "EnablePDEV", "DisablePDEV",
                                    "ResetPDEV"};

// Prints the HRESULT as its unsigned 32-bit pattern, in eight uppercase hex digits after "0x".
std::string Hex(win::HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace

// ---- Driver object ---------------------------------------------------------------------

win::HRESULT DriverObject::QueryInterface(win::REFIID iid, void** object) {
    // Validates the out pointer before touching it.
    if (object == nullptr) return win::E_POINTER;
    if (iid == win::IID_IUnknown || iid == win::IID_IPrintOemDriverUni) {
        *object = static_cast<win::IPrintOemDriverUni*>(this);
        // The caller gets a counted reference, on top of the initial count of 1 that the host
        // holds.
        AddRef();
        return win::S_OK;
    }
    *object = nullptr;
    return win::E_NOINTERFACE;
}

// Every spool write ends up here, from the plug-in and from WriteOwnBytes alike.
win::HRESULT DriverObject::DrvWriteSpoolBuf(win::PDEVOBJ pdevobj, void* buffer, win::DWORD size,
                                            win::DWORD* written) {
    // *written is cleared first, so the caller sees 0 even when the arguments are rejected.
    win::DWORD done = 0;
    if (written != nullptr) *written = 0;
    // A null buffer is allowed only for a zero-length write.
    if (pdevobj == nullptr || (buffer == nullptr && size != 0)) return win::E_INVALIDARG;
    bool ok = false;
    // When Bind found the plug-in's WritePrinter implemented, the bytes go back to the plug-in,
    // and CountSpoolWrite does not count them.
    if (host_.pluginWritesPrinter()) {
        ok = win::SUCCEEDED(host_.plugin()->WritePrinter(pdevobj, buffer, size, &done));
    } else {
        ok = win::WritePrinter(pdevobj->hPrinter, buffer, size, &done) != 0;
        // Only host-side writes that succeed are counted, with the number of bytes the spooler
        // actually accepted.
        if (ok) host_.CountSpoolWrite(done);
    }
    if (written != nullptr) *written = done;
    // A short write is a failure: for example, 2048 bytes asked for and 1024 written gives E_FAIL,
    // with *written set to 1024.
    return ok && done == size ? win::S_OK : win::E_FAIL;
}

// Only SVI_COPIES is answered; any other index is E_NOTIMPL.
win::HRESULT DriverObject::DrvGetStandardVariable(win::PDEVOBJ, win::DWORD index, void* buffer, win::DWORD size,
                                                  win::DWORD* needed) {
    if (index != win::SVI_COPIES) return win::E_NOTIMPL;
    // The required size is reported before any failure check, so a call with a null buffer still
    // learns that it needs sizeof(DWORD).
    if (needed != nullptr) *needed = sizeof(win::DWORD);
    if (host_.failCopies() || buffer == nullptr || size < sizeof(win::DWORD)) return win::E_FAIL;
    const win::DWORD copies = host_.copies();
    std::memcpy(buffer, &copies, sizeof copies);
    return win::S_OK;
}

// ---- Host ------------------------------------------------------------------------------

UnidrvHost::UnidrvHost(DriverDescription description, win::DWORD copies)
    : description_(description), copies_(copies) {
    // Zeroed so that the block is defined before MakeDevMode fills it.
    std::memset(&devMode_, 0, sizeof devMode_);
}

// Unbind's error result is dropped here; calling it again after an explicit Unbind finds plugin_
// already null.
UnidrvHost::~UnidrvHost() { Unbind(); }

// The plug-in's hook table (filled by EnableDriver) is searched first, then the host's; an index
// found in neither gives nullptr.
win::PFN UnidrvHost::Dispatch(win::ULONG index) const {
    for (win::ULONG k = 0; k < pluginHooks_.c && pluginHooks_.pdrvfn != nullptr; ++k)
        if (pluginHooks_.pdrvfn[k].iFunc == index) return pluginHooks_.pdrvfn[k].pfn;
    for (const win::DRVFN& fn : HostFunctions())
        if (fn.iFunc == index) return fn.pfn;
    return nullptr;
}

// Each failed step returns at once. Anything already acquired (plugin_, the loaded server) is left
// for Unbind to release.
std::optional<HostError> UnidrvHost::Bind(const std::filesystem::path& plugin) {
    Log("dlopen " + plugin.string());
    const win::HRESULT loaded = server_.Load(plugin);
    if (win::FAILED(loaded)) return HostError{2, plugin.string() + ": not a plug-in of this driver"};
    Log("DllGetClassObject " + qz::com::GuidToString(description_.renderClass));
    void* object = nullptr;
    Log("CreateInstance IPrintOemUni2");
    const win::HRESULT created = server_.CreateInstance(description_.renderClass, win::IID_IPrintOemUni2, &object);
    if (win::FAILED(created) || object == nullptr)
        return HostError{2, plugin.string() + ": not a plug-in of this driver"};
    // Stored before the later checks so that a failing signature or method check still gets
    // Release from Unbind.
    plugin_ = static_cast<win::IPrintOemUni2*>(object);

    win::DWORD signature = 0, version = 0, needed = 0;
    Log("GetInfo 1");
    // The signature must match before the plug-in gets the driver object.
    if (win::FAILED(plugin_->GetInfo(win::OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed)) ||
        signature != OEM_SIGNATURE)
        return HostError{2, plugin.string() + ": not a plug-in of this driver"};
    Log("GetInfo 3");
    plugin_->GetInfo(win::OEMGI_GETVERSION, &version, sizeof version, &needed);
    Log("PublishDriverInterface");
    if (win::FAILED(plugin_->PublishDriverInterface(&driver_)))
        return HostError{1, "qzprint: PublishDriverInterface failed"};
    for (const char* method : kMethods) {
        Log(std::string("GetImplementedMethod ") + method);
        // Only S_OK counts as implemented; any other result, including other success codes, does
        // not.
        const bool implemented = plugin_->GetImplementedMethod(method) == win::S_OK;
        if (std::strcmp(method, "ImageProcessing") == 0 && !implemented)
            return HostError{2, plugin.string() + ": does not implement ImageProcessing"};
        // This decides the branch DrvWriteSpoolBuf takes for every later spool write.
        if (std::strcmp(method, "WritePrinter") == 0) pluginWritesPrinter_ = implemented;
    }
    Log("EnableDriver");
    if (win::FAILED(plugin_->EnableDriver(win::PRINTER_OEMINTF_VERSION, sizeof pluginHooks_, &pluginHooks_)))
        return HostError{1, "qzprint: EnableDriver failed"};
    // Set only after success, so Unbind calls DisableDriver only on a driver that was actually
    // enabled.
    driverEnabled_ = true;
    return std::nullopt;
}

std::optional<HostError> UnidrvHost::MakeDevMode(const std::vector<std::uint8_t>& stored,
                                                 const std::vector<std::string>& settings) {
    win::OEMDMPARAM param;
    param.hPrinter = printer_;
    Log("DevMode 1");
    // devMode_ is a fixed OEMDEV, so a plug-in asking for any other size is refused.
    if (win::FAILED(plugin_->DevMode(win::OEMDM_SIZE, &param)) || param.cbBufSize != sizeof(OEMDEV))
        return HostError{1, "qzprint: DevMode failed to size the private block"};
    // Zeroed before OEMDM_DEFAULT, so fields the plug-in does not set stay 0.
    std::memset(&devMode_, 0, sizeof devMode_);
    param.pOEMDMOut = &devMode_;
    Log("DevMode 2");
    if (win::FAILED(plugin_->DevMode(win::OEMDM_DEFAULT, &param))) return HostError{1, "qzprint: DevMode failed"};
    // An empty stored block skips the merge and keeps the defaults.
    if (!stored.empty()) {
        param.pOEMDMIn = stored.data();
        Log("DevMode 4");
        if (win::FAILED(plugin_->DevMode(win::OEMDM_MERGE, &param))) return HostError{1, "qzprint: DevMode failed"};
    }
    // Settings are applied after the merge, so they override the stored values; the first bad
    // setting stops the run with exit code 2.
    for (const std::string& s : settings) {
        const std::string error = SetOemDevField(devMode_, s);
        if (!error.empty()) return HostError{2, "qzprint: --set " + s + ": " + error};
    }
    return std::nullopt;
}

// On failure the error is set and nullptr is returned; the caller checks error rather than the
// pointer.
std::unique_ptr<HostPdev> UnidrvHost::NewPdev(win::HANDLE printer, std::optional<HostError>& error) {
    auto pdev = std::make_unique<HostPdev>();
    pdev->host = this;
    pdev->devobj.hPrinter = printer;
    // Every PDEV shares the single devMode_, so a replacement PDEV sees the same settings.
    pdev->devobj.pOEMDM = &devMode_;
    // Lets HostOf recover this PDEV from the surface that the engine functions receive.
    pdev->surface.dhpdev = pdev.get();
    // hostData points into this local copy, which lives until NewPdev returns.
    std::vector<win::DRVFN> hostFns = HostFunctions();
    win::DRVENABLEDATA hostData;
    hostData.iDriverVersion = win::PRINTER_OEMINTF_VERSION;
    hostData.c = static_cast<win::ULONG>(hostFns.size());
    hostData.pdrvfn = hostFns.data();
    win::DEVINFO info;
    void* oem = nullptr;
    Log("EnablePDEV");
    if (win::FAILED(plugin_->EnablePDEV(&pdev->devobj, nullptr, 0, nullptr, 0, nullptr, sizeof info, &info,
                                        &hostData, &oem))) {
        error = HostError{1, "qzprint: EnablePDEV failed"};
        return nullptr;
    }
    // The plug-in's own PDEV pointer, kept for its later calls.
    pdev->devobj.pdevOEM = oem;
    return pdev;
}

// Null-safe, and leaves the caller's pointer empty, so a second call does nothing.
void UnidrvHost::DisablePdev(std::unique_ptr<HostPdev>& pdev) {
    if (pdev == nullptr) return;
    Log("DisablePDEV");
    plugin_->DisablePDEV(&pdev->devobj);
    pdev.reset();
}

std::optional<HostError> UnidrvHost::EnablePdev(win::HANDLE printer) {
    printer_ = printer;
    std::optional<HostError> error;
    pdev_ = NewPdev(printer, error);
    return error;
}

// pdev_ must already exist (EnablePdev) before this is called.
std::optional<HostError> UnidrvHost::StartDoc(const std::u16string& document) {
    win::DOC_INFO_1W info{const_cast<char16_t*>(document.c_str()), nullptr, const_cast<char16_t*>(u"RAW")};
    Log("StartDocPrinterW");
    const win::DWORD job = win::StartDocPrinterW(printer_, 1, &info);
    // A job id of 0 means StartDocPrinterW failed; no document is open at that point.
    if (job == 0) return HostError{3, "qzprint: StartDocPrinterW failed (" + std::to_string(win::GetLastError()) + ")"};
    // Marked open before DrvStartDoc, so that a failure there still leaves the document to
    // EndSpoolDocument or Unbind.
    docOpen_ = true;
    job_ = job;
    // Copied because DrvStartDoc takes a mutable char16_t pointer.
    std::u16string name = document;
    Log("DrvStartDoc");
    auto startDoc = reinterpret_cast<win::PFN_DrvStartDoc>(Dispatch(win::INDEX_DrvStartDoc));
    if (!startDoc(&pdev_->surface, name.data(), job)) return HostError{1, "qzprint: DrvStartDoc failed"};
    return std::nullopt;
}

// nextBand ends the page by returning nullopt with an empty error; a non-empty error ends the run
// with exit code 2, even if a band came with it.
std::optional<HostError> UnidrvHost::PrintPage(
    const std::function<std::optional<Band>(std::string& error)>& nextBand) {
    win::POINTL origin{0, 0};
    Log("DrvStartPage");
    if (!reinterpret_cast<win::PFN_DrvStartPage>(Dispatch(win::INDEX_DrvStartPage))(&pdev_->surface))
        return HostError{1, "qzprint: DrvStartPage failed"};
    Log("DrvStartBanding");
    if (!reinterpret_cast<win::PFN_DrvStartBanding>(Dispatch(win::INDEX_DrvStartBanding))(&pdev_->surface, &origin))
        return HostError{1, "qzprint: DrvStartBanding failed"};
    for (;;) {
        std::string error;
        std::optional<Band> band = nextBand(error);
        if (!error.empty()) return HostError{2, "qzprint: IMAGE: " + error};
        if (!band) break;
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = band->width;
        header.biHeight = band->height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        win::IPPARAMS params;
        // The band's place on the page goes to the plug-in as the vertical offset.
        params.ptOffset = {0, band->top};
        params.bBanding = 1;
        params.bBlankBand = band->blank ? 1 : 0;
        win::BOOL result = 0;
        Log("ImageProcessing top=" + std::to_string(band->top) + " height=" + std::to_string(band->height) +
            " blank=" + std::to_string(params.bBlankBand));
        // Counted before the call, so a band whose ImageProcessing fails is still counted.
        ++bands_;
        const win::HRESULT hr =
            plugin_->ImageProcessing(&pdev_->devobj, band->rows.data(), &header, nullptr, 0, &params, &result);
        if (win::FAILED(hr))
            return HostError{1, "qzprint: ImageProcessing failed for the band at line " + std::to_string(band->top)};
        Log("DrvNextBand");
        // Its result is not checked; the loop continues with the next band.
        reinterpret_cast<win::PFN_DrvNextBand>(Dispatch(win::INDEX_DrvNextBand))(&pdev_->surface, &origin);
    }
    Log("DrvSendPage");
    if (!reinterpret_cast<win::PFN_DrvSendPage>(Dispatch(win::INDEX_DrvSendPage))(&pdev_->surface))
        return HostError{1, "qzprint: DrvSendPage failed"};
    return std::nullopt;
}

// Returns true when no document is open, so both HostEndDoc and a later call may end it without a
// double EndDocPrinter.
bool UnidrvHost::EndSpoolDocument() {
    if (!docOpen_) return true;
    docOpen_ = false;
    Log("EndDocPrinter");
    return win::EndDocPrinter(printer_) != 0;
}

std::optional<HostError> UnidrvHost::EndDoc() {
    Log("DrvEndDoc");
    const bool ended = reinterpret_cast<win::PFN_DrvEndDoc>(Dispatch(win::INDEX_DrvEndDoc))(&pdev_->surface, 0) != 0;
    // Read right after DrvEndDoc, before any later call can overwrite the last error.
    const win::DWORD error = win::GetLastError();
    // A failed page or job end outweighs the end's own result, because the job is already lost.
    if (jobFailed_)
        return HostError{1, "qzprint: a spool write of the job failed: the driver deleted the job, nothing of it "
                            "is printed"};
    if (!ended) return HostError{3, "qzprint: the document could not be ended (" + std::to_string(error) + ")"};
    return std::nullopt;
}

// Tears down in reverse order of Bind: PDEV, driver, interface, then the library.
std::optional<HostError> UnidrvHost::Unbind() {
    if (plugin_ != nullptr) {
        DisablePdev(pdev_);
        if (driverEnabled_) {
            Log("DisableDriver");
            plugin_->DisableDriver();
            driverEnabled_ = false;
        }
        Log("Release");
        plugin_->Release();
        plugin_ = nullptr;
    }
    if (docOpen_) {
        // A document left open is deleted with its handle, never delivered.
        docOpen_ = false;
    }
    // DllCanUnloadNow is asked before unloading, but the unload happens either way; a refusal only
    // turns into exit code 1.
    if (server_.loaded()) {
        Log("DllCanUnloadNow");
        const win::HRESULT can = server_.CanUnloadNow();
        Log("dlclose");
        server_.Unload();
        if (can != win::S_OK) return HostError{1, "qzprint: the plug-in cannot be unloaded (" + Hex(can) + ")"};
    }
    return std::nullopt;
}

// Returns E_UNEXPECTED outside the PDEV's lifetime, without calling the plug-in.
win::HRESULT UnidrvHost::FireCallback(win::DWORD id) {
    if (plugin_ == nullptr || pdev_ == nullptr) return win::E_UNEXPECTED;
    Log("CommandCallback " + std::to_string(id));
    int result = 0;
    const win::HRESULT hr = plugin_->CommandCallback(&pdev_->devobj, id, 0, nullptr, &result);
    if (win::FAILED(hr)) {
        Log("CommandCallback " + std::to_string(id) + " failed " + Hex(hr));
        // Only failures of the page-end and job-end commands mark the job lost; other command
        // failures are logged alone.
        if (id == description_.endPage || id == description_.endJob) jobFailed_ = true;
    }
    return hr;
}

// Goes through DrvWriteSpoolBuf, so the same routing through the plug-in's WritePrinter and the
// same counting apply.
win::HRESULT UnidrvHost::WriteOwnBytes(const std::vector<std::uint8_t>& bytes) {
    if (pdev_ == nullptr) return win::E_UNEXPECTED;
    win::DWORD written = 0;
    return driver_.DrvWriteSpoolBuf(&pdev_->devobj, const_cast<std::uint8_t*>(bytes.data()),
                                    static_cast<win::DWORD>(bytes.size()), &written);
}

win::HRESULT UnidrvHost::FilterGraphics(const std::vector<std::uint8_t>& bytes) {
    if (plugin_ == nullptr || pdev_ == nullptr) return win::E_UNEXPECTED;
    Log("FilterGraphics");
    return plugin_->FilterGraphics(&pdev_->devobj, const_cast<std::uint8_t*>(bytes.data()),
                                   static_cast<win::DWORD>(bytes.size()));
}

// The new PDEV is enabled before the old one is disabled, so ResetPDEV sees both; if enabling
// fails, the old one stays in place.
std::optional<HostError> UnidrvHost::ResetPdev() {
    std::optional<HostError> error;
    std::unique_ptr<HostPdev> fresh = NewPdev(printer_, error);
    if (error) return error;
    Log("ResetPDEV");
    // Its HRESULT is ignored; the swap happens regardless.
    plugin_->ResetPDEV(&pdev_->devobj, &fresh->devobj);
    DisablePdev(pdev_);
    pdev_ = std::move(fresh);
    return std::nullopt;
}

}  // namespace qzprint
