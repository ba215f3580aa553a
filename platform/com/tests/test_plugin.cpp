// A one-class server on the shared class factory:
// {0B1D3A5C-2E4F-4A6B-8C9D-0E1F2A3B4C5D}, whose objects answer IUnknown and a
// private interface that reports the live object count.
#include <atomic>

#include "platform/com.h"
#include "test_counter.h"
#include "win/classfactory.h"

namespace {

using comtest::ICounter;
using comtest::kClassId;
using comtest::kIidCounter;

// gObjects is raised and lowered by Object's constructor and destructor. Both counters are handed
// to the shared factory template, whose results DllCanUnloadNow returns.
std::atomic<long> gObjects{0};
std::atomic<long> gLocks{0};

class Object final : public ICounter {
public:
    Object() { ++gObjects; }
    ~Object() { --gObjects; }

    // Both accepted ids return the same ICounter pointer with one reference added.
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
    // The result is taken from the decrement itself, so no member is read after delete.
    win::ULONG Release() override {
        win::ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }
    long LiveObjects() override { return gObjects; }

private:
    // Starts at 1 because the creator holds the first reference.
    std::atomic<win::ULONG> count_{1};
};

using Factory = qz::com::ClassFactory<Object, gObjects, gLocks>;

}  // namespace

// The default visibility and C linkage export this under the plain name that the host looks up.
// kClassId is the only class served.
extern "C" [[gnu::visibility("default")]] win::HRESULT DllGetClassObject(win::REFCLSID clsid,
                                                                          win::REFIID iid,
                                                                          void** out) {
    return Factory::GetClassObject(clsid, kClassId, iid, out);
}

extern "C" [[gnu::visibility("default")]] win::HRESULT DllCanUnloadNow() { return Factory::CanUnloadNow(); }
