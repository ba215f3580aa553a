// A plug-in module loaded with dlopen, its two exports bound.
#include <dlfcn.h>

#include "platform/com.h"

namespace qz::com {

Server::~Server() { Unload(); }

win::HRESULT Server::Load(const std::filesystem::path& path) {
    if (!Unload()) return win::E_UNEXPECTED;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return win::HRESULT_FROM_WIN32(win::ERROR_MOD_NOT_FOUND);
    auto getClassObject =
        reinterpret_cast<win::LPFNGETCLASSOBJECT>(dlsym(module, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<win::LPFNCANUNLOADNOW>(dlsym(module, "DllCanUnloadNow"));
    if (!getClassObject || !canUnloadNow) {
        dlclose(module);
        return win::HRESULT_FROM_WIN32(win::ERROR_PROC_NOT_FOUND);
    }
    module_ = module;
    getClassObject_ = getClassObject;
    canUnloadNow_ = canUnloadNow;
    return win::S_OK;
}

win::HRESULT Server::GetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object) {
    if (!object) return win::E_POINTER;
    *object = nullptr;
    if (!getClassObject_) return win::E_UNEXPECTED;
    return getClassObject_(clsid, iid, object);
}

win::HRESULT Server::CreateInstance(win::REFCLSID clsid, win::REFIID iid, void** object) {
    if (!object) return win::E_POINTER;
    *object = nullptr;
    void* factory = nullptr;
    win::HRESULT hr = GetClassObject(clsid, win::IID_IClassFactory, &factory);
    if (win::FAILED(hr)) return hr;
    if (!factory) return win::E_UNEXPECTED;
    auto* classFactory = static_cast<win::IClassFactory*>(factory);
    hr = classFactory->CreateInstance(nullptr, iid, object);
    classFactory->Release();
    if (win::FAILED(hr)) *object = nullptr;
    return hr;
}

win::HRESULT Server::CanUnloadNow() { return canUnloadNow_ ? canUnloadNow_() : win::S_OK; }

bool Server::Unload() {
    if (!module_) return true;
    if (canUnloadNow_() != win::S_OK) return false;
    dlclose(module_);
    module_ = nullptr;
    getClassObject_ = nullptr;
    canUnloadNow_ = nullptr;
    return true;
}

}  // namespace qz::com
