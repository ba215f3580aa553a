// The device-mode service of both plug-ins: size, defaults, convert and merge
// of the OEMDEV private block.
//
// The host's blocks need not be aligned for OEMDEV, so the service works on an
// aligned copy of the output block and writes it back whole: every byte the
// steps below leave alone (paddings included) goes back as it was.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "drvcommon/oemdev.h"
#include "envhelpers/envhelpers.h"
#include "platenlist/platenlist.h"
#include "platform/root.h"
#include "platform/winerror.h"

namespace {

std::uint32_t Uint32At(const void* block, std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, static_cast<const unsigned char*>(block) + offset, sizeof value);
    return value;
}

constexpr std::size_t kSignatureOffset = offsetof(OEMDEV, dwSignature);

// Defaults, then, when the input's signature equals the output's, the input's
// first min(2576, dwSize) bytes over them with dwSize and dwVersion set. The
// values are checked after the merge, not here.
void ConvertInto(OEMDEV& dev, const void* input, std::uint32_t outputSignature, DefaultsFor which) {
    const std::uint32_t inputSignature = Uint32At(input, kSignatureOffset);
    SetDefaultOEMDev(dev, which);
    if (inputSignature != outputSignature) return;
    const std::size_t count = std::min<std::size_t>(OEMDEV_SIZE, Uint32At(input, 0));
    std::memcpy(&dev, input, count);
    dev.dwSize = OEMDEV_SIZE;
    dev.dwVersion = OEMDEV_VERSION;
}

// The ids of the platen list; none when it cannot be read.
std::vector<std::int32_t> PlatenIds() {
    std::vector<PlatenEntry> entries;
    std::vector<std::int32_t> ids;
    std::int32_t count = 0;
    try {
        if (ReadPlatenList(entries, ids, count) < 0) ids.clear();
    } catch (const std::bad_alloc&) {
        ids.clear();
    }
    return ids;
}

// The entries of the transparent-colour list; -1 when there is none.
std::int32_t ColourEntries() {
    const std::u16string path = envhelpers::GetDriverDirW() + kColourListFileName;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(win::FileOpenW(path, "rb"), &std::fclose);
    if (!file) return -1;
    char line[100] = {};
    if (std::fgets(line, sizeof line, file.get()) == nullptr) return -1;
    return ColourListEntryCount(line);
}

// Every stored value the block brings in, in range: the fields of fixed
// range, which needs no memory, then the indexes the driver directory's lists
// bound. No exception leaves the plug-in's entry.
void CheckStoredValues(OEMDEV& dev) {
    std::size_t count = 0;
    const OemDevRange* ranges = OemDevRanges(count);
    for (std::size_t i = 0; i < count; ++i) dev.*ranges[i].field = CheckedValue(dev, ranges[i].field);
    try {
        BringIndexesIntoRange(dev, PlatenIds(), ColourEntries());
    } catch (const std::bad_alloc&) {
        // Without memory for the lists the indexes stay as they are.
    }
}

}  // namespace

win::HRESULT hrOEMDevMode(win::DWORD mode, win::OEMDMPARAM* param, DefaultsFor which) {
    if (param == nullptr || mode < win::OEMDM_SIZE || mode > win::OEMDM_MERGE) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return win::E_FAIL;
    }
    if (mode == win::OEMDM_SIZE) {
        param->cbBufSize = OEMDEV_SIZE;
        return win::S_OK;
    }
    if (param->pOEMDMOut == nullptr) return win::S_OK;

    OEMDEV dev;
    std::memcpy(&dev, param->pOEMDMOut, sizeof dev);
    if (mode == win::OEMDM_DEFAULT) {
        SetDefaultOEMDev(dev, which);
    } else {
        if (param->pOEMDMIn != nullptr)
            ConvertInto(dev, param->pOEMDMIn, Uint32At(param->pOEMDMOut, kSignatureOffset), which);
        if (mode == win::OEMDM_MERGE) {
            dev.dwSize = OEMDEV_SIZE;
            dev.dwSignature = OEM_SIGNATURE;
            dev.dwVersion = OEMDEV_VERSION;
        }
        CheckStoredValues(dev);
    }
    UpdateFileOutputFlag(dev, param->hPrinter);
    std::memcpy(param->pOEMDMOut, &dev, sizeof dev);
    return win::S_OK;
}
