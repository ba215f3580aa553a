// OEMPDEV: the rendering plug-in's PDEV, one per host PDEV, kept in the
// device object's pdevOEM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgproc/rasterprep.h"
#include "win/printoem.h"

namespace drvrender {

inline constexpr std::size_t kHookCount = 29;

struct OEMPDEV {
    // The host's own function for each hooked graphics function, in the order
    // of the hook table; null when the host offers none.
    win::PFN unidrv[kHookCount];
    YMPrintParam printParam;
    YMJobParam jobParam;  // jobName: the document name kept at document start
    // Page state.
    std::int32_t firstBand;
    std::int32_t pageEnded;
    std::int32_t platenId;
    void* processParam;
    void* sink;
    void* transferWriter;
    // The page's start failed and was reported: its later bands fail quietly.
    std::int32_t startFailed;
    // The spooler's job of the document, as its start named it (0: unknown),
    // and whether that job was deleted because a spool write of it failed.
    std::uint32_t jobId;
    std::int32_t jobDropped;
};
static_assert(std::is_trivially_copyable_v<OEMPDEV>);

// The plug-in's PDEV of a device object; null when there is none.
inline OEMPDEV* PdevOf(win::PDEVOBJ pdevobj) {
    return pdevobj != nullptr ? static_cast<OEMPDEV*>(pdevobj->pdevOEM) : nullptr;
}

}  // namespace drvrender
