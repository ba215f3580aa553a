// The COM frame: factory, object, GetInfo, the device-mode service and the
// driver interface.
#include "plugin.h"

#include <cstring>

#include "doc_ui.h"
#include "drvcommon/oemdev.h"
#include "platform/winerror.h"

namespace drvui {

// Counts every live object of this module: each IOemUI adds one in its constructor and removes it
// in its destructor. The class factory type IOemCF is built over this count and g_serverLocks.
std::atomic<long> g_liveObjects{0};
std::atomic<long> g_serverLocks{0};

// ---- IOemUI ------------------------------------------------------------------------

IOemUI::IOemUI() { ++g_liveObjects; }

// Gives back the driver UI service reference that PublishDriverInterface stored. This is the one
// reference the object took.
IOemUI::~IOemUI() {
    if (driverUI_ != nullptr) driverUI_->Release();
    --g_liveObjects;
}

win::HRESULT IOemUI::QueryInterface(win::REFIID iid, void** object) {
    if (object == nullptr) return win::E_POINTER;
    if (iid == win::IID_IUnknown || iid == win::IID_IPrintOemUI) {
        *object = static_cast<win::IPrintOemUI*>(this);
        AddRef();
        return win::S_OK;
    }
    *object = nullptr;
    return win::E_NOINTERFACE;
}

win::ULONG IOemUI::AddRef() { return static_cast<win::ULONG>(++refs_); }

// The decremented value is kept in a local because refs_ must not be read after delete this. The
// returned count comes from that local.
win::ULONG IOemUI::Release() {
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<win::ULONG>(left);
}

// Checks run in a fixed order. A null needed pointer or an unknown mode fails with
// ERROR_INVALID_PARAMETER before anything is written. Then needed becomes 4 and a null or short
// buffer fails, so a caller passing size 2 learns it needs 4. Publisher info resets needed to 0
// and is refused.
win::HRESULT IOemUI::GetInfo(win::DWORD mode, void* buffer, win::DWORD size, win::DWORD* needed) {
    if (needed == nullptr ||
        (mode != win::OEMGI_GETSIGNATURE && mode != win::OEMGI_GETVERSION && mode != win::OEMGI_GETPUBLISHERINFO)) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return win::E_FAIL;
    }
    *needed = 4;
    // The buffer is checked before the mode.
    if (buffer == nullptr || size < 4) {
        win::SetLastError(win::ERROR_INSUFFICIENT_BUFFER);
        return win::E_FAIL;
    }
    if (mode == win::OEMGI_GETPUBLISHERINFO) {
        *needed = 0;
        win::SetLastError(win::ERROR_NOT_SUPPORTED);
        return win::E_FAIL;
    }
    // The signature request answers OEM_SIGNATURE and the version request answers 1. memcpy writes
    // the four bytes into the untyped buffer without assuming its alignment.
    const win::DWORD value = mode == win::OEMGI_GETSIGNATURE ? OEM_SIGNATURE : 1;
    std::memcpy(buffer, &value, sizeof value);
    return win::S_OK;
}

win::HRESULT IOemUI::DevMode(win::DWORD mode, win::OEMDMPARAM* param) {
    return hrOEMDevMode(mode, param, DefaultsFor::UserInterface);
}

// Only the first published service is kept: later calls return S_OK without a new query, so at
// most one reference is held for the destructor to release. The reference that QueryInterface
// added becomes owned by driverUI_.
win::HRESULT IOemUI::PublishDriverInterface(win::IUnknown* driver) {
    if (driverUI_ != nullptr) return win::S_OK;
    void* service = nullptr;
    if (driver == nullptr || driver->QueryInterface(win::IID_IPrintOemDriverUI, &service) != win::S_OK ||
        service == nullptr) {
        return win::E_FAIL;
    }
    driverUI_ = static_cast<win::IPrintOemDriverUI*>(service);
    return win::S_OK;
}

win::HRESULT IOemUI::CommonUIProp(win::DWORD mode, win::OEMCUIPPARAM* param) {
    if (param == nullptr || (mode != win::OEMCUIP_DOCPROP && mode != win::OEMCUIP_PRNPROP)) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return win::E_FAIL;
    }
    return mode == win::OEMCUIP_DOCPROP ? DocumentItems(*param) : PrinterItems(*param);
}

// driverUI_ is passed as it stands, so it is null when no driver interface has been published.
win::HRESULT IOemUI::DocumentPropertySheets(win::PROPSHEETUI_INFO* info, win::LPARAM lParam) {
    return DocumentSheets(info, lParam, driverUI_);
}

win::HRESULT IOemUI::DevicePropertySheets(win::PROPSHEETUI_INFO* info, win::LPARAM lParam) {
    return DeviceSheets(info, lParam);
}

}  // namespace drvui

// Exported entry point that serves only CLSID_OEMUI, through the factory built over this module's
// counts.
extern "C" [[gnu::visibility("default")]] win::HRESULT DllGetClassObject(win::REFCLSID clsid, win::REFIID iid,
                                                                          void** object) {
    return drvui::IOemCF::GetClassObject(clsid, drvui::CLSID_OEMUI, iid, object);
}

extern "C" [[gnu::visibility("default")]] win::HRESULT DllCanUnloadNow() { return drvui::IOemCF::CanUnloadNow(); }
