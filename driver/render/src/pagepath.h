// The page path of the rendering plug-in: what the frame calls for the bands
// and the page end. One implementation is linked into each plug-in module.
#pragma once

#include <cstdint>

#include "win/printoem.h"

namespace drvrender {

struct OEMPDEV;

// ImageProcessing: one band of the page. S_OK or E_FAIL; `result` receives
// TRUE when the band was taken, FALSE otherwise.
win::HRESULT ProcessBand(win::PDEVOBJ pdevobj, win::BYTE* rows, BITMAPINFOHEADER* header,
                         win::BYTE* colorTable, win::DWORD callbackId, win::IPPARAMS* params,
                         win::BOOL* result, win::IPrintOemDriverUni* driver);

// The page-end command: finishes the page. 0 or a negative code.
std::int32_t EndPageProcessing(win::PDEVOBJ pdevobj, OEMPDEV& pdev, win::IPrintOemDriverUni* driver);

// The PDEV goes away (DisablePDEV): what the page still holds is released.
void ReleasePage(OEMPDEV& pdev);

// ResetPDEV moved the open page from `from` to `to` (the PDEV of `newObj`);
// `from` no longer holds its handles.
void PageMoved(OEMPDEV& from, OEMPDEV& to, win::PDEVOBJ newObj);

}  // namespace drvrender
