// A one-class server: {0B1D3A5C-2E4F-4A6B-8C9D-0E1F2A3B4C5D}, whose objects
// answer IUnknown and a private interface that reports the live object count.
#include <atomic>
#include <new>

#include "platform/com.h"
#include "test_counter.h"

namespace {

using comtest::ICounter;
using comtest::kClassId;
using comtest::kIidCounter;

std::atomic<long> gObjects{0};
std::atomic<long> gLocks{0};

class Object final : public ICounter {
public:
    Object() { ++gObjects; }
    ~Object() { --gObjects; }

    win::HRESULT QueryInterface(win::REFIID iid, void** out) override {
        if (!out) return win::E_POINTER;
        if (iid == win::IID_IUnknown || iid == kIidCounter) {
            *out = static_cast<ICounter*>(this);
            AddRef();
            return win::S_OK;
        }
        *out = nullptr;
        return win::E_NOINTERFACE;
    }
    win::ULONG AddRef() override { return ++count_; }
    win::ULONG Release() override {
        win::ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }
    long LiveObjects() override { return gObjects; }

private:
    std::atomic<win::ULONG> count_{1};
};

class Factory final : public win::IClassFactory {
public:
    Factory() { ++gObjects; }
    ~Factory() { --gObjects; }

    win::HRESULT QueryInterface(win::REFIID iid, void** out) override {
        if (!out) return win::E_POINTER;
        if (iid == win::IID_IUnknown || iid == win::IID_IClassFactory) {
            *out = static_cast<win::IClassFactory*>(this);
            AddRef();
            return win::S_OK;
        }
        *out = nullptr;
        return win::E_NOINTERFACE;
    }
    win::ULONG AddRef() override { return ++count_; }
    win::ULONG Release() override {
        win::ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }
    win::HRESULT CreateInstance(win::IUnknown* outer, win::REFIID iid, void** out) override {
        if (!out) return win::E_POINTER;
        *out = nullptr;
        if (outer) return win::CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) Object;
        if (!object) return win::E_OUTOFMEMORY;
        win::HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    win::HRESULT LockServer(win::BOOL lock) override {
        if (lock) ++gLocks;
        else --gLocks;
        return win::S_OK;
    }

private:
    std::atomic<win::ULONG> count_{1};
};

}  // namespace

extern "C" [[gnu::visibility("default")]] win::HRESULT DllGetClassObject(win::REFCLSID clsid,
                                                                          win::REFIID iid,
                                                                          void** out) {
    if (!out) return win::E_POINTER;
    *out = nullptr;
    if (clsid != kClassId) return win::CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) Factory;
    if (!factory) return win::E_OUTOFMEMORY;
    win::HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

extern "C" [[gnu::visibility("default")]] win::HRESULT DllCanUnloadNow() {
    return gObjects == 0 && gLocks == 0 ? win::S_OK : win::S_FALSE;
}
