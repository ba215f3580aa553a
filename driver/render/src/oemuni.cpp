// The plug-in object: its 27 slots.
#include "oemuni.h"

#include <cstring>
#include <new>
#include <string_view>

#include "drvcommon/oemdev.h"
#include "drvrender/jobrecords.h"
#include "hooks.h"
#include "module.h"
#include "pagepath.h"

namespace drvrender {
namespace {

constexpr std::string_view kImplemented[] = {
    "CommandCallback", "Compression",     "DisableDriver",     "DisablePDEV",     "DriverDMS",
    "DevMode",         "DownloadFontHeader", "DownloadCharGlyph", "EnablePDEV",   "EnableDriver",
    "FilterGraphics",  "GetInfo",         "HalftonePattern",   "ImageProcessing", "MemoryUsage",
    "OutputCharStr",   "ResetPDEV",       "SendFontCmd",       "TextOutAsBitmap", "TTYGetInfo",
    "TTDownloadMethod", "WritePrinter"};

// Callback ids of the driver's printer description.
constexpr win::DWORD kCmdJobEnd = 11;
constexpr win::DWORD kCmdPageEnd = 21;
constexpr win::DWORD kCmdPlatenFirst = 200;

bool IsResolutionCommand(win::DWORD id) {
    return id == 100 || id == 105 || id == 108 || id == 110 || id == 111;
}

// OEMDEV.resolution of the device object's private block (which need not be
// aligned), or 0 without one.
std::int32_t StoredResolution(win::PDEVOBJ pdevobj) {
    std::int32_t value = 0;
    if (pdevobj->pOEMDM != nullptr)
        std::memcpy(&value, static_cast<const std::uint8_t*>(pdevobj->pOEMDM) + offsetof(OEMDEV, resolution),
                    sizeof value);
    return value;
}

}  // namespace

IOemUni::IOemUni(OutputBuffer::Writer writer) : output_(writer) { ++g_liveObjects; }

IOemUni::~IOemUni() {
    DropDriver();
    --g_liveObjects;
}

void IOemUni::DropDriver() {
    if (driver_ != nullptr) {
        driver_->Release();
        driver_ = nullptr;
    }
}

// A job that lost bytes on their way to the spooler would reach the printer
// cut short, or with a gap: a shirt printed wrong. It is deleted through the
// spooler at the first failed write, so that the port sends nothing of it;
// the message the user sees comes from where the write failed.
void IOemUni::DropJob(win::PDEVOBJ pdevobj) {
    OEMPDEV* pdev = PdevOf(pdevobj);
    if (pdev == nullptr || pdev->jobDropped != 0) return;
    pdev->jobDropped = 1;
    if (pdev->jobId != 0) win::SetJobW(pdevobj->hPrinter, pdev->jobId, 0, nullptr, win::JOB_CONTROL_DELETE);
}

win::HRESULT IOemUni::QueryInterface(win::REFIID iid, void** object) {
    if (object == nullptr) return win::E_POINTER;
    if (iid == win::IID_IUnknown || iid == win::IID_IPrintOemUni2) {
        *object = static_cast<win::IPrintOemUni2*>(this);
        AddRef();
        return win::S_OK;
    }
    *object = nullptr;
    return win::E_NOINTERFACE;
}

win::ULONG IOemUni::AddRef() { return static_cast<win::ULONG>(++refs_); }

win::ULONG IOemUni::Release() {
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<win::ULONG>(left);
}

win::HRESULT IOemUni::GetInfo(win::DWORD mode, void* buffer, win::DWORD size, win::DWORD* needed) {
    if (needed == nullptr) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return win::E_FAIL;
    }
    switch (mode) {
        case win::OEMGI_GETSIGNATURE:
        case win::OEMGI_GETVERSION: {
            *needed = sizeof(win::DWORD);
            if (buffer == nullptr || size < sizeof(win::DWORD)) {
                win::SetLastError(win::ERROR_INSUFFICIENT_BUFFER);
                return win::E_FAIL;
            }
            const win::DWORD value = mode == win::OEMGI_GETSIGNATURE ? OEM_SIGNATURE : OEMDEV_VERSION;
            std::memcpy(buffer, &value, sizeof value);
            return win::S_OK;
        }
        case win::OEMGI_GETPUBLISHERINFO:
            *needed = 8;
            return win::E_FAIL;
        default:
            win::SetLastError(win::ERROR_INVALID_PARAMETER);
            return win::E_FAIL;
    }
}

win::HRESULT IOemUni::DevMode(win::DWORD mode, win::OEMDMPARAM* param) {
    try {
        return hrOEMDevMode(mode, param, DefaultsFor::Render);
    } catch (...) {
        return win::E_FAIL;
    }
}

win::HRESULT IOemUni::EnableDriver(win::DWORD, win::DWORD, win::DRVENABLEDATA* ded) {
    if (ded == nullptr) return win::E_POINTER;
    ded->iDriverVersion = win::PRINTER_OEMINTF_VERSION;
    ded->c = kHookCount;
    ded->pdrvfn = const_cast<win::DRVFN*>(kHookTable);
    return win::S_OK;
}

win::HRESULT IOemUni::DisableDriver() {
    DropDriver();
    return win::S_OK;
}

win::HRESULT IOemUni::EnablePDEV(win::PDEVOBJ, char16_t*, win::ULONG, win::HSURF*, win::ULONG,
                                 win::GDIINFO*, win::ULONG, win::DEVINFO* devInfo,
                                 win::DRVENABLEDATA* ded, void** pdevOEM) {
    if (pdevOEM == nullptr) return win::E_POINTER;
    *pdevOEM = nullptr;
    auto* pdev = static_cast<OEMPDEV*>(::operator new(sizeof(OEMPDEV), std::nothrow));
    if (pdev == nullptr) return win::E_FAIL;
    std::memset(pdev, 0, sizeof *pdev);
    if (devInfo != nullptr) devInfo->flGraphicsCaps |= win::GCAPS_ICM;
    pdev->firstBand = 1;
    pdev->pageEnded = 0;
    pdev->platenId = 0;
    TakeHostFunctions(*pdev, ded);
    *pdevOEM = pdev;
    return win::S_OK;
}

win::HRESULT IOemUni::DisablePDEV(win::PDEVOBJ pdevobj) {
    if (pdevobj == nullptr) return win::S_OK;
    output_.Release(pdevobj->hPrinter);
    if (OEMPDEV* pdev = PdevOf(pdevobj)) {
        try {
            ReleasePage(*pdev);
        } catch (...) {
        }
        ::operator delete(pdev);
        pdevobj->pdevOEM = nullptr;
    }
    return win::S_OK;
}

win::HRESULT IOemUni::ResetPDEV(win::PDEVOBJ oldObj, win::PDEVOBJ newObj) {
    OEMPDEV* from = PdevOf(oldObj);
    OEMPDEV* to = PdevOf(newObj);
    if (from == nullptr || to == nullptr || from == to) return win::S_OK;
    std::memcpy(to, from, sizeof *to);
    from->processParam = nullptr;
    from->sink = nullptr;
    from->transferWriter = nullptr;
    try {
        PageMoved(*from, *to, newObj);
    } catch (...) {
    }
    return win::S_OK;
}

win::HRESULT IOemUni::PublishDriverInterface(win::IUnknown* driver) {
    if (driver_ != nullptr) return win::S_OK;
    if (driver == nullptr) return win::E_FAIL;
    void* held = nullptr;
    if (win::FAILED(driver->QueryInterface(win::IID_IPrintOemDriverUni, &held)) || held == nullptr)
        return win::E_FAIL;
    driver_ = static_cast<win::IPrintOemDriverUni*>(held);
    return win::S_OK;
}

win::HRESULT IOemUni::GetImplementedMethod(const char* methodName) {
    if (methodName == nullptr) return win::S_FALSE;
    for (std::string_view name : kImplemented)
        if (name == methodName) return win::S_OK;
    return win::S_FALSE;
}

win::HRESULT IOemUni::DriverDMS(void*, void*, win::DWORD, win::DWORD*) { return win::E_NOTIMPL; }

win::HRESULT IOemUni::CommandCallback(win::PDEVOBJ pdevobj, win::DWORD callbackId, win::DWORD,
                                      win::DWORD*, int* result) {
    if (result != nullptr) *result = 0;
    OEMPDEV* pdev = PdevOf(pdevobj);
    if (callbackId == kCmdJobEnd) {
        // The last bytes of the job go out here; if they cannot, the job is
        // as incomplete as after any other failed write.
        if (!output_.Write(pdevobj != nullptr ? pdevobj->hPrinter : nullptr, nullptr, 0, nullptr) &&
            pdevobj != nullptr)
            DropJob(pdevobj);
    } else if (callbackId == kCmdPageEnd) {
        if (driver_ != nullptr && pdev != nullptr) {
            try {
                EndPageProcessing(pdevobj, *pdev, driver_);
            } catch (...) {
            }
        }
    } else if (IsResolutionCommand(callbackId)) {
        if (pdev != nullptr) pdev->printParam.resolution = ResolutionModes(StoredResolution(pdevobj));
    } else if (callbackId >= kCmdPlatenFirst) {
        if (pdev != nullptr) pdev->platenId = static_cast<std::int32_t>(callbackId);
    }
    // The page and job ends tell the host when the job was deleted, so that
    // it does not report the document as printed.
    const bool ending = callbackId == kCmdJobEnd || callbackId == kCmdPageEnd;
    return ending && pdev != nullptr && pdev->jobDropped != 0 ? win::E_FAIL : win::S_OK;
}

win::HRESULT IOemUni::ImageProcessing(win::PDEVOBJ pdevobj, win::BYTE* color, BITMAPINFOHEADER* header,
                                      win::BYTE* colorTable, win::DWORD callbackId,
                                      win::IPPARAMS* params, win::BOOL* result) {
    try {
        return ProcessBand(pdevobj, color, header, colorTable, callbackId, params, result, driver_);
    } catch (...) {
        if (result != nullptr) *result = 0;
        return win::E_FAIL;
    }
}

win::HRESULT IOemUni::FilterGraphics(win::PDEVOBJ pdevobj, win::BYTE* buffer, win::DWORD length) {
    if (driver_ == nullptr) return win::S_FALSE;
    win::DWORD written = 0;
    const win::HRESULT hr = driver_->DrvWriteSpoolBuf(pdevobj, buffer, length, &written);
    return win::SUCCEEDED(hr) && written == length ? win::S_OK : win::S_FALSE;
}

win::HRESULT IOemUni::Compression(win::PDEVOBJ, win::BYTE*, win::BYTE*, win::DWORD, win::DWORD, int*) {
    return win::E_NOTIMPL;
}
win::HRESULT IOemUni::HalftonePattern(win::PDEVOBJ, win::BYTE*, win::DWORD, win::DWORD, win::DWORD,
                                      win::DWORD) {
    return win::E_NOTIMPL;
}
win::HRESULT IOemUni::MemoryUsage(win::PDEVOBJ, win::OEMMEMORYUSAGE*) { return win::E_NOTIMPL; }
win::HRESULT IOemUni::TTYGetInfo(win::PDEVOBJ, win::DWORD, void*, win::DWORD, win::DWORD*) {
    return win::E_NOTIMPL;
}
win::HRESULT IOemUni::DownloadFontHeader(win::PDEVOBJ, win::UNIFONTOBJ*, win::DWORD*) {
    return win::E_NOTIMPL;
}
win::HRESULT IOemUni::DownloadCharGlyph(win::PDEVOBJ, win::UNIFONTOBJ*, win::HGLYPH, win::DWORD*,
                                        win::DWORD*) {
    return win::E_NOTIMPL;
}
win::HRESULT IOemUni::TTDownloadMethod(win::PDEVOBJ, win::UNIFONTOBJ*, win::DWORD*) {
    return win::E_NOTIMPL;
}
win::HRESULT IOemUni::OutputCharStr(win::PDEVOBJ, win::UNIFONTOBJ*, win::DWORD, win::DWORD, void*) {
    return win::E_NOTIMPL;
}
win::HRESULT IOemUni::SendFontCmd(win::PDEVOBJ, win::UNIFONTOBJ*, win::FINVOCATION*) {
    return win::E_NOTIMPL;
}
win::HRESULT IOemUni::TextOutAsBitmap(win::SURFOBJ*, win::STROBJ*, win::FONTOBJ*, win::CLIPOBJ*,
                                      win::RECTL*, win::RECTL*, win::BRUSHOBJ*, win::BRUSHOBJ*,
                                      win::POINTL*, win::MIX) {
    return win::E_NOTIMPL;
}

win::HRESULT IOemUni::WritePrinter(win::PDEVOBJ pdevobj, void* buffer, win::DWORD length,
                                   win::DWORD* written) {
    if (pdevobj == nullptr || buffer == nullptr || length == 0) {
        if (written != nullptr) *written = 0;
        return win::S_OK;
    }
    if (output_.Write(pdevobj->hPrinter, buffer, length, written)) return win::S_OK;
    DropJob(pdevobj);
    return win::E_FAIL;
}

}  // namespace drvrender
