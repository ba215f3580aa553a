// The C exports of the library. No exception leaves them.
#include "imgproc/rasterprep.h"
#include "imgproc/rasterprep_codes.h"
#include "lifecycle/page.h"

namespace rasterprep {

namespace {

// What GetInfoVersion answers: the version of this interface.
constexpr std::int32_t kInterfaceVersion = 4;

// 0 and all bits set mean no handle.
ProcessRecord* FromHandle(YMHandle handle) {
    if (handle == 0 || handle == -1) return nullptr;
    // Any other value is taken to be a record released by OpenYMImgProcessParam and not yet
    // closed.
    return reinterpret_cast<ProcessRecord*>(handle);
}

// Shared body of the three band exports, which differ only in the BandForm and whether a
// special-ink plane is passed.
std::int32_t Band(YMHandle handle, const BandCall& call) {
    ProcessRecord* record = FromHandle(handle);
    if (record == nullptr) return kErrBandNoHandle;
    return ProcessBand(*record, call);
}

}  // namespace

}  // namespace rasterprep

using namespace rasterprep;

extern "C" {

int32_t GetInfoVersion(void) { return kInterfaceVersion; }

YMHandle OpenYMImgProcessParam(const YMJobParam* job, const YMPrintParam* print, int32_t bandWidth,
                               void* user, YMWriteCallback write, int32_t* error) {
    std::int32_t code = 0;
    // On any failure the caller gets -1, which FromHandle turns back into no handle, so the other
    // exports answer it with their no-handle codes.
    YMHandle handle = -1;
    try {
        std::unique_ptr<ProcessRecord> record =
            OpenPage(OpenArgs{job, print, bandWidth, user, write}, code);
        // Ownership passes to the caller here and comes back only through CloseYMImgProcessParam.
        if (record) handle = reinterpret_cast<YMHandle>(record.release());
    } catch (...) {
        // Whatever the open had made is freed as the unique_ptr unwinds, and the handle stays -1.
        code = kErrException;
    }
    // The error pointer is optional; on success it receives 0.
    if (error != nullptr) *error = code;
    return handle;
}

int32_t CloseYMImgProcessParam(YMHandle handle) {
    ProcessRecord* record = FromHandle(handle);
    if (record == nullptr) return kErrCloseNoHandle;
    try {
        // The record goes back into a unique_ptr, so it is freed whether ClosePage returns or
        // throws; the handle must not be used again afterwards.
        return ClosePage(std::unique_ptr<ProcessRecord>(record));
    } catch (...) {
        return kErrException;
    }
}

int32_t YMImgProcess(YMHandle handle, const uint8_t* rows, const BITMAPINFOHEADER* header,
                     int32_t bandTop, int32_t altFlag, int32_t whiteCurve) {
    return Band(handle, BandCall{BandForm::kRgb, rows, nullptr, header, bandTop, altFlag, whiteCurve});
}

int32_t YMImgProcess_RGBA(YMHandle handle, const uint8_t* rows, const BITMAPINFOHEADER* header,
                          int32_t bandTop, int32_t altFlag, int32_t whiteCurve) {
    return Band(handle, BandCall{BandForm::kRgba, rows, nullptr, header, bandTop, altFlag, whiteCurve});
}

int32_t YMImgProcess_RGBA_SP(YMHandle handle, const uint8_t* rows, const uint8_t* special,
                             const BITMAPINFOHEADER* header, int32_t bandTop, int32_t altFlag,
                             int32_t whiteCurve) {
    return Band(handle,
                BandCall{BandForm::kRgbaSpecial, rows, special, header, bandTop, altFlag, whiteCurve});
}

int32_t YMEndPage(YMHandle handle, int32_t altFlag) {
    ProcessRecord* record = FromHandle(handle);
    if (record == nullptr) return kErrEndPageNoHandle;
    // EndPage returns 0 at once for a page already marked failed, so a repeated or late page end
    // after a failure reports success.
    return EndPage(*record, altFlag);
}

}  // extern "C"
