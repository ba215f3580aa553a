// A document-property setup for the plug-in's tests: a device mode with its
// OEMDEV, the sheet's data blocks and the calls the plug-in makes into the
// common property-sheet library.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "drvcommon/oemdev.h"
#include "win/printoem.h"

namespace drvui_test {

struct FakeLibrary {
    std::map<win::LPARAM, std::vector<win::BYTE>> blocks;
    std::vector<win::UINT> calls;
    win::COMPROPSHEETUI added{};
    win::DLGPAGE addedPage{};
    win::OPTITEM addedItem{};
    win::LPARAM startPage = 0;
};

inline FakeLibrary* library = nullptr;

inline win::LONG_PTR ComPropSheet(win::HANDLE, win::UINT function, win::LPARAM l1, win::LPARAM l2) {
    library->calls.push_back(function);
    auto* block = reinterpret_cast<win::CPSUIDATABLOCK*>(l1);
    switch (function) {
        case win::CPSFUNC_SET_DATABLOCK:
            library->blocks[l2].assign(block->pbData, block->pbData + block->cbData);
            return block->cbData;
        case win::CPSFUNC_QUERY_DATABLOCK: {
            const auto it = library->blocks.find(l2);
            if (it == library->blocks.end() || it->second.size() > block->cbData) return 0;
            std::memcpy(block->pbData, it->second.data(), it->second.size());
            return static_cast<win::LONG_PTR>(it->second.size());
        }
        case win::CPSFUNC_ADD_PCOMPROPSHEETUIW: {
            library->added = *reinterpret_cast<win::COMPROPSHEETUI*>(l1);
            library->addedPage = *library->added.pDlgPage;
            library->addedItem = *library->added.pOptItem;
            return 1;
        }
        case win::CPSFUNC_SET_HSTARTPAGE: library->startPage = l2; return 1;
        default: return 0;
    }
}

// A public device mode followed by OEMDEV with the user-interface defaults.
struct DevMode {
    DevMode() {
        std::memset(&pub, 0, sizeof pub);
        pub.dmSize = sizeof pub;
        pub.dmDriverExtra = sizeof dev;
        std::memset(&dev, 0, sizeof dev);
        SetDefaultOEMDev(dev, DefaultsFor::UserInterface);
        dev.uiLanguage = 1033;  // as the sheet's INIT sets it
        std::memset(&param, 0, sizeof param);
        param.cbSize = sizeof param;
        param.pPublicDM = &pub;
        param.pOEMDM = &dev;
    }
    win::DEVMODEW pub;
    OEMDEV dev;
    win::OEMUIPSPARAM param;
};

}  // namespace drvui_test
