// The test server's one class and its private interface, shared by the
// plug-in and the tests that load it.
#pragma once

#include "platform/com.h"

namespace comtest {

// {0B1D3A5C-2E4F-4A6B-8C9D-0E1F2A3B4C5D}
constexpr win::CLSID kClassId = {0x0B1D3A5C, 0x2E4F, 0x4A6B,
                                 {0x8C, 0x9D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D}};
// {0B1D3A5D-2E4F-4A6B-8C9D-0E1F2A3B4C5D}
constexpr win::IID kIidCounter = {0x0B1D3A5D, 0x2E4F, 0x4A6B,
                                  {0x8C, 0x9D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D}};

// Reports the number of the module's live objects (factories included).
class ICounter : public win::IUnknown {
public:
    virtual long LiveObjects() = 0;
};

}  // namespace comtest
