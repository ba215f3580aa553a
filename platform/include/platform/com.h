// The component-object base that in-process plug-ins and their hosts share:
// GUIDs and their "{...}" text form, HRESULTs, IUnknown and IClassFactory,
// and a server loader that binds a plug-in module's two exports.
//
// Interfaces are abstract classes whose virtual functions are declared in the
// Windows slot order and that have no virtual destructor, so an object's
// vtable is the Windows interface table: slot 0 QueryInterface, 1 AddRef,
// 2 Release, then the interface's own methods. Objects free themselves in
// their last Release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/winerror.h"

namespace win {

using BOOL = int;  // zero is false, anything else true
using ULONG = std::uint32_t;

// A 128-bit identifier: Data1-3 are stored little-endian, Data4 as bytes, so
// "{6D6ABF26-9F38-11D1-882A-00C04FB961EC}" is the byte sequence
// 26 BF 6A 6D 38 9F D1 11 88 2A 00 C0 4F B9 61 EC.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
static_assert(offsetof(GUID, Data2) == 4 && offsetof(GUID, Data3) == 6 &&
                  offsetof(GUID, Data4) == 8,
              "GUID field offsets");

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Constants have internal linkage (no inline variables), so a plug-in that
// uses them exports no unique symbols and can really be unloaded.

// Results: negative is failure.
using HRESULT = std::int32_t;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// A Win32 error code as an HRESULT of facility 7: 5 -> 0x80070005; 0 stays 0
// (S_OK).
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t code) {
    return code == 0 ? 0
                     : static_cast<HRESULT>((code & 0xFFFFu) | (7u << 16) | 0x80000000u);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

// {00000000-0000-0000-C000-000000000046}, {00000001-0000-0000-C000-000000000046}
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000,
                                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

class IClassFactory : public IUnknown {
public:
    // An outer object (aggregation) is refused with CLASS_E_NOAGGREGATION by
    // every factory of this system.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    // Adds (TRUE) or removes (FALSE) one lock that keeps the module loaded.
    virtual HRESULT LockServer(BOOL lock) = 0;
};

// The two exports of a plug-in module, looked up by these names:
//   extern "C" HRESULT DllGetClassObject(REFCLSID, REFIID, void**);
//   extern "C" HRESULT DllCanUnloadNow();
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using LPFNCANUNLOADNOW = HRESULT (*)();

}  // namespace win

namespace qz::com {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string GuidToString(const win::GUID& guid);
std::u16string GuidToString16(const win::GUID& guid);

// The text form back: exactly 38 characters, braces and hyphens in place,
// hexadecimal digits in either case. Anything else: nullopt.
std::optional<win::GUID> ParseGuid(std::string_view text);
std::optional<win::GUID> ParseGuid(std::u16string_view text);

// One plug-in module loaded into the process (dlopen), with its
// DllGetClassObject and DllCanUnloadNow bound.
//
// The module is unloaded only when DllCanUnloadNow answers S_OK: Unload()
// and the destructor ask it, and a module that still has live objects or
// server locks stays loaded (for the rest of the process when the Server is
// destroyed), so no object ever outlives its code.
class Server {
public:
    Server() = default;
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Loads the module at `path` (unloading a module held before, if it can
    // be). Results: S_OK; HRESULT_FROM_WIN32(126) the module cannot be
    // loaded; HRESULT_FROM_WIN32(127) an export is missing (the module is
    // released again).
    win::HRESULT Load(const std::filesystem::path& path);
    bool loaded() const { return module_ != nullptr; }

    // The module's DllGetClassObject; E_UNEXPECTED when nothing is loaded.
    win::HRESULT GetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object);

    // Gets the class factory of `clsid`, asks it for a new object (no outer
    // object) with interface `iid`, releases the factory. The factory's or
    // the object's result is returned; *object is null on failure.
    win::HRESULT CreateInstance(win::REFCLSID clsid, win::REFIID iid, void** object);

    // The module's DllCanUnloadNow; S_OK when nothing is loaded.
    win::HRESULT CanUnloadNow();

    // Unloads the module when DllCanUnloadNow gives S_OK (true, or when
    // nothing was loaded); otherwise the module stays loaded and usable
    // (false).
    bool Unload();

private:
    void* module_ = nullptr;
    win::LPFNGETCLASSOBJECT getClassObject_ = nullptr;
    win::LPFNCANUNLOADNOW canUnloadNow_ = nullptr;
};

}  // namespace qz::com
