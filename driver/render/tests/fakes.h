// Test doubles of the host side: the host's driver interface and its PDEV.
#pragma once

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "oempdev.h"
#include "win/printoem.h"

namespace drvrender::testing {

// The host's IPrintOemDriverUni; counts references and queries, records
// spool writes, can refuse the interface or fail writes.
class FakeDriver final : public win::IPrintOemDriverUni {
public:
    bool answersDriverUni = true;
    bool failWrites = false;
    bool answersCopies = false;  // SVI_COPIES answered with `copies`
    win::DWORD copies = 1;
    int writes = 0;
    int queries = 0;
    std::vector<std::uint8_t> spooled;

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
        ++queries;
        if (iid == win::IID_IUnknown || (answersDriverUni && iid == win::IID_IPrintOemDriverUni)) {
            *object = static_cast<win::IPrintOemDriverUni*>(this);
            AddRef();
            return win::S_OK;
        }
        *object = nullptr;
        return win::E_NOINTERFACE;
    }
    win::ULONG AddRef() override { return static_cast<win::ULONG>(++refs); }
    win::ULONG Release() override { return static_cast<win::ULONG>(--refs); }
    win::HRESULT DrvWriteSpoolBuf(win::PDEVOBJ, void* buffer, win::DWORD size, win::DWORD* written) override {
        ++writes;
        if (failWrites) {
            *written = 0;
            return win::E_FAIL;
        }
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        spooled.insert(spooled.end(), b, b + size);
        *written = size;
        return win::S_OK;
    }
    win::HRESULT DrvGetStandardVariable(win::PDEVOBJ, win::DWORD index, void* buffer, win::DWORD size,
                                        win::DWORD* needed) override {
        if (!answersCopies || index != win::SVI_COPIES || size < sizeof(win::DWORD)) return win::E_NOTIMPL;
        std::memcpy(buffer, &copies, sizeof copies);
        if (needed != nullptr) *needed = sizeof copies;
        return win::S_OK;
    }

    std::atomic<long> refs{1};
};

// A host PDEV: its first member is the device object.
struct HostPdev {
    win::DEVOBJ devobj;
};

}  // namespace drvrender::testing
