// The module's two exports.
#include "module.h"
#include "oemuni.h"

namespace drvrender {
std::atomic<long> g_liveObjects{0};
std::atomic<long> g_serverLocks{0};
}  // namespace drvrender

extern "C" [[gnu::visibility("default")]] win::HRESULT DllGetClassObject(win::REFCLSID clsid,
                                                                          win::REFIID iid,
                                                                          void** object) {
    return drvrender::IOemCF::GetClassObject(clsid, drvrender::CLSID_OEMRENDER, iid, object);
}

extern "C" [[gnu::visibility("default")]] win::HRESULT DllCanUnloadNow() {
    return drvrender::IOemCF::CanUnloadNow();
}
