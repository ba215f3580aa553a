// The page path until the job builder lands: no band is taken.
#include "../pagepath.h"

namespace drvrender {

win::HRESULT ProcessBand(win::PDEVOBJ, win::BYTE*, BITMAPINFOHEADER*, win::BYTE*, win::DWORD,
                         win::IPPARAMS*, win::BOOL* result, win::IPrintOemDriverUni*) {
    if (result != nullptr) *result = 0;
    return win::E_FAIL;
}

std::int32_t EndPageProcessing(win::PDEVOBJ, OEMPDEV&, win::IPrintOemDriverUni*) { return 0; }

void ReleasePage(OEMPDEV&) {}

void PageMoved(OEMPDEV&, OEMPDEV&) {}

}  // namespace drvrender
