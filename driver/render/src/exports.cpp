// The module's two exports.
#include <new>

#include "module.h"
#include "oemuni.h"

namespace drvrender {
std::atomic<long> g_liveObjects{0};
std::atomic<long> g_serverLocks{0};
}  // namespace drvrender

extern "C" [[gnu::visibility("default")]] win::HRESULT DllGetClassObject(win::REFCLSID clsid,
                                                                          win::REFIID iid,
                                                                          void** object) {
    if (object == nullptr) return win::E_POINTER;
    *object = nullptr;
    if (clsid != drvrender::CLSID_OEMRENDER) return win::CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) drvrender::IOemCF();
    if (factory == nullptr) return win::E_OUTOFMEMORY;
    const win::HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

extern "C" [[gnu::visibility("default")]] win::HRESULT DllCanUnloadNow() {
    return drvrender::g_liveObjects == 0 && drvrender::g_serverLocks == 0 ? win::S_OK : win::S_FALSE;
}
