// Graphics hooks. Each finds the plug-in's PDEV through its first argument
// (a surface whose dhpdev is the host's PDEV, or that device handle itself),
// calls the host's stored function with the arguments unchanged and returns
// its result. A missing host function gives that function's failure value
// (FALSE, 0 or null) without a call.
#include "hooks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "drvrender/jobrecords.h"
#include "platform/text.h"

namespace drvrender {
namespace {

OEMPDEV* PdevFrom(win::DHPDEV dhpdev) {
    return dhpdev != nullptr ? PdevOf(static_cast<win::PDEVOBJ>(dhpdev)) : nullptr;
}
OEMPDEV* PdevFrom(win::SURFOBJ* pso) { return pso != nullptr ? PdevFrom(pso->dhpdev) : nullptr; }

template <std::size_t Slot, typename Fn>
struct PassThrough;

template <std::size_t Slot, typename R, typename First, typename... Rest>
struct PassThrough<Slot, R (*)(First, Rest...)> {
    static R Call(First first, Rest... rest) {
        OEMPDEV* pdev = PdevFrom(first);
        if (pdev == nullptr || pdev->unidrv[Slot] == nullptr) return R{};
        return reinterpret_cast<R (*)(First, Rest...)>(pdev->unidrv[Slot])(first, rest...);
    }
};

// The brush is realised by nobody: the plug-in answers TRUE itself.
win::BOOL RealizeBrush(win::BRUSHOBJ*, win::SURFOBJ*, win::SURFOBJ*, win::SURFOBJ*, win::XLATEOBJ*,
                       win::ULONG) {
    return 1;
}

constexpr std::size_t kStartDocSlot = 14;

// Keeps the job id and the document name (Windows-1252, cut to 128 bytes)
// in the job record, then passes on.
win::BOOL StartDoc(win::SURFOBJ* pso, char16_t* docName, win::DWORD jobId) {
    OEMPDEV* pdev = PdevFrom(pso);
    if (pdev != nullptr) {
        pdev->jobId = jobId;
        pdev->jobDropped = 0;
    }
    if (pdev != nullptr && docName != nullptr) {
        try {
            const std::string ansi = DocumentJobName(std::u16string_view(docName));
            std::memset(pdev->jobParam.jobName, 0, sizeof pdev->jobParam.jobName);
            std::memcpy(pdev->jobParam.jobName, ansi.data(), ansi.size());
        } catch (const std::bad_alloc&) {
            // The name cannot be converted: the stored one stays.
        }
    }
    return PassThrough<kStartDocSlot, win::PFN_DrvStartDoc>::Call(pso, docName, jobId);
}

template <std::size_t Slot, typename Fn>
win::DRVFN Entry(win::ULONG index) {
    return {index, reinterpret_cast<win::PFN>(&PassThrough<Slot, Fn>::Call)};
}

}  // namespace

const win::DRVFN kHookTable[kHookCount] = {
    {win::INDEX_DrvRealizeBrush, reinterpret_cast<win::PFN>(&RealizeBrush)},
    Entry<1, win::PFN_DrvDitherColor>(win::INDEX_DrvDitherColor),
    Entry<2, win::PFN_DrvCopyBits>(win::INDEX_DrvCopyBits),
    Entry<3, win::PFN_DrvBitBlt>(win::INDEX_DrvBitBlt),
    Entry<4, win::PFN_DrvStretchBlt>(win::INDEX_DrvStretchBlt),
    Entry<5, win::PFN_DrvTextOut>(win::INDEX_DrvTextOut),
    Entry<6, win::PFN_DrvStrokePath>(win::INDEX_DrvStrokePath),
    Entry<7, win::PFN_DrvFillPath>(win::INDEX_DrvFillPath),
    Entry<8, win::PFN_DrvStrokeAndFillPath>(win::INDEX_DrvStrokeAndFillPath),
    Entry<9, win::PFN_DrvPaint>(win::INDEX_DrvPaint),
    Entry<10, win::PFN_DrvLineTo>(win::INDEX_DrvLineTo),
    Entry<11, win::PFN_DrvStartPage>(win::INDEX_DrvStartPage),
    Entry<12, win::PFN_DrvSendPage>(win::INDEX_DrvSendPage),
    Entry<13, win::PFN_DrvEscape>(win::INDEX_DrvEscape),
    {win::INDEX_DrvStartDoc, reinterpret_cast<win::PFN>(&StartDoc)},
    Entry<15, win::PFN_DrvEndDoc>(win::INDEX_DrvEndDoc),
    Entry<16, win::PFN_DrvNextBand>(win::INDEX_DrvNextBand),
    Entry<17, win::PFN_DrvStartBanding>(win::INDEX_DrvStartBanding),
    Entry<18, win::PFN_DrvQueryFont>(win::INDEX_DrvQueryFont),
    Entry<19, win::PFN_DrvQueryFontTree>(win::INDEX_DrvQueryFontTree),
    Entry<20, win::PFN_DrvQueryFontData>(win::INDEX_DrvQueryFontData),
    Entry<21, win::PFN_DrvQueryAdvanceWidths>(win::INDEX_DrvQueryAdvanceWidths),
    Entry<22, win::PFN_DrvFontManagement>(win::INDEX_DrvFontManagement),
    Entry<23, win::PFN_DrvGetGlyphMode>(win::INDEX_DrvGetGlyphMode),
    Entry<24, win::PFN_DrvStretchBltROP>(win::INDEX_DrvStretchBltROP),
    Entry<25, win::PFN_DrvPlgBlt>(win::INDEX_DrvPlgBlt),
    Entry<26, win::PFN_DrvTransparentBlt>(win::INDEX_DrvTransparentBlt),
    Entry<27, win::PFN_DrvAlphaBlend>(win::INDEX_DrvAlphaBlend),
    Entry<28, win::PFN_DrvGradientFill>(win::INDEX_DrvGradientFill),
};

void TakeHostFunctions(OEMPDEV& pdev, const win::DRVENABLEDATA* hostData) {
    for (std::size_t slot = 0; slot < kHookCount; ++slot) {
        pdev.unidrv[slot] = nullptr;
        if (hostData == nullptr || hostData->pdrvfn == nullptr) continue;
        for (win::ULONG k = 0; k < hostData->c; ++k) {
            if (hostData->pdrvfn[k].iFunc == kHookTable[slot].iFunc) {
                pdev.unidrv[slot] = hostData->pdrvfn[k].pfn;
                break;
            }
        }
    }
}

}  // namespace drvrender
