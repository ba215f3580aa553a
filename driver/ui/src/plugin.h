// The plug-in's COM frame: the class factory IOemCF and the object IOemUI
// (IPrintOemUI), and the module's counts of live objects and locks.
#pragma once

#include <atomic>

#include "platform/com.h"
#include "win/classfactory.h"
#include "win/printoem.h"

namespace drvui {

// {ABCE80D7-9F46-11D1-882A-00C04FB961EC}
inline constexpr win::CLSID CLSID_OEMUI = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

// Live objects (factories, plug-in objects, start-page threads) and server locks.
extern std::atomic<long> g_liveObjects;
extern std::atomic<long> g_serverLocks;

// The plug-in object keeps its own reference count and deletes itself when Release reaches zero.
// Each method with an inline body below answers E_NOTIMPL without reading its arguments.
class IOemUI final : public win::IPrintOemUI {
public:
    IOemUI();
    ~IOemUI();
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override;
    win::ULONG Release() override;
    win::HRESULT GetInfo(win::DWORD mode, void* buffer, win::DWORD size, win::DWORD* needed) override;
    win::HRESULT DevMode(win::DWORD mode, win::OEMDMPARAM* param) override;
    win::HRESULT PublishDriverInterface(win::IUnknown* driver) override;
    win::HRESULT CommonUIProp(win::DWORD mode, win::OEMCUIPPARAM* param) override;
    win::HRESULT DocumentPropertySheets(win::PROPSHEETUI_INFO* info, win::LPARAM lParam) override;
    win::HRESULT DevicePropertySheets(win::PROPSHEETUI_INFO* info, win::LPARAM lParam) override;
    win::HRESULT DevQueryPrintEx(void*, void*, win::DEVMODEW*, void*) override { return win::E_NOTIMPL; }
    win::HRESULT DeviceCapabilities(void*, win::HANDLE, char16_t*, win::WORD, void*, win::DEVMODEW*, void*, win::DWORD,
                                    win::DWORD*) override {
        return win::E_NOTIMPL;
    }
    win::HRESULT UpgradePrinter(win::DWORD, win::BYTE*) override { return win::E_NOTIMPL; }
    win::HRESULT PrinterEvent(char16_t*, int, win::DWORD, win::LPARAM) override { return win::E_NOTIMPL; }
    win::HRESULT DriverEvent(win::DWORD, win::DWORD, win::BYTE*, win::LPARAM) override { return win::E_NOTIMPL; }
    win::HRESULT QueryColorProfile(win::HANDLE, void*, win::DEVMODEW*, void*, win::ULONG, void*, win::ULONG*,
                                   win::FLONG*) override {
        return win::E_NOTIMPL;
    }
    win::HRESULT FontInstallerDlgProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM) override { return win::E_NOTIMPL; }
    win::HRESULT UpdateExternalFonts(win::HANDLE, win::HANDLE, char16_t*) override { return win::E_NOTIMPL; }

    // Null until PublishDriverInterface succeeds. The object keeps ownership, and no AddRef is
    // made for the caller.
    win::IPrintOemDriverUI* driverUI() const { return driverUI_; }

private:
    // Starts at 1, so the creator holds the first reference without calling AddRef. A Release with
    // no matching AddRef deletes the object.
    std::atomic<long> refs_{1};
    // An owned reference from PublishDriverInterface, released in the destructor.
    win::IPrintOemDriverUI* driverUI_ = nullptr;
};

// The plug-in's class factory, counting into this module's counts.
using IOemCF = qz::com::ClassFactory<IOemUI, g_liveObjects, g_serverLocks>;

}  // namespace drvui
