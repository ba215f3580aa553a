// The class factory of an in-process server with one class, and the two
// exports' bodies, written once for every plug-in module.
//
// A module keeps its own counts of live objects (factories included) and
// server locks and names them as template arguments, so each instantiation
// counts into its own module. The template has no static data: a module that
// uses it exports no unique symbols and can still be unloaded.
#pragma once

#include <atomic>
#include <new>

#include "platform/com.h"

namespace qz::com {

// Creates `Object`s, each born with one reference. Counts itself among the
// module's live objects while it lives and frees itself in its last Release.
template <class Object, std::atomic<long>& LiveObjects, std::atomic<long>& ServerLocks>
class ClassFactory final : public win::IClassFactory {
public:
    ClassFactory() { ++LiveObjects; }
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
        if (object == nullptr) return win::E_POINTER;
        if (iid == win::IID_IUnknown || iid == win::IID_IClassFactory) {
            *object = static_cast<win::IClassFactory*>(this);
            AddRef();
            return win::S_OK;
        }
        *object = nullptr;
        return win::E_NOINTERFACE;
    }

    win::ULONG AddRef() override { return static_cast<win::ULONG>(++refs_); }

    win::ULONG Release() override {
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<win::ULONG>(left);
    }

    win::HRESULT CreateInstance(win::IUnknown* outer, win::REFIID iid, void** object) override {
        if (object == nullptr) return win::E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return win::CLASS_E_NOAGGREGATION;
        auto* created = new (std::nothrow) Object();
        if (created == nullptr) return win::E_OUTOFMEMORY;
        // The new object's own reference goes once the asked-for one is taken;
        // an interface it does not have frees it here.
        const win::HRESULT hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    }

    win::HRESULT LockServer(win::BOOL lock) override {
        if (lock != 0)
            ++ServerLocks;
        else
            --ServerLocks;
        return win::S_OK;
    }

    // DllGetClassObject of a module whose one class is `served`.
    static win::HRESULT GetClassObject(win::REFCLSID clsid, win::REFCLSID served, win::REFIID iid,
                                       void** object) {
        if (object == nullptr) return win::E_POINTER;
        *object = nullptr;
        if (clsid != served) return win::CLASS_E_CLASSNOTAVAILABLE;
        auto* factory = new (std::nothrow) ClassFactory();
        if (factory == nullptr) return win::E_OUTOFMEMORY;
        const win::HRESULT hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    }

    // DllCanUnloadNow: S_OK once no object lives and no lock is held.
    static win::HRESULT CanUnloadNow() {
        return LiveObjects == 0 && ServerLocks == 0 ? win::S_OK : win::S_FALSE;
    }

private:
    ~ClassFactory() { --LiveObjects; }

    std::atomic<long> refs_{1};
};

}  // namespace qz::com
