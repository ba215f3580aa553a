// A page path for tests: logs every call and writes the rows of each
// non-blank band through the host's spool stream. The log is read through
// the module's export QzPagePathLog.
#include <mutex>
#include <string>

#include "oempdev.h"
#include "pagepath.h"

namespace drvrender {
namespace {

std::mutex g_mutex;
std::string g_log;

void Log(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log += line;
    g_log += '\n';
}

}  // namespace

win::HRESULT ProcessBand(win::PDEVOBJ pdevobj, win::BYTE* rows, BITMAPINFOHEADER* header,
                         win::BYTE*, win::DWORD, win::IPPARAMS* params, win::BOOL* result,
                         win::IPrintOemDriverUni* driver) {
    if (result != nullptr) *result = 0;
    if (header == nullptr || params == nullptr || driver == nullptr) {
        Log("band refused");
        return win::E_FAIL;
    }
    Log("band top=" + std::to_string(params->ptOffset.y) + " width=" + std::to_string(header->biWidth) +
        " height=" + std::to_string(header->biHeight) + " blank=" + std::to_string(params->bBlankBand));
    if (params->bBlankBand == 0 && rows != nullptr && header->biWidth > 0 && header->biHeight > 0) {
        const auto size = static_cast<win::DWORD>(header->biWidth) * 3u * static_cast<win::DWORD>(header->biHeight);
        win::DWORD written = 0;
        if (win::FAILED(driver->DrvWriteSpoolBuf(pdevobj, rows, size, &written)) || written != size)
            return win::E_FAIL;
    }
    if (result != nullptr) *result = 1;
    return win::S_OK;
}

std::int32_t EndPageProcessing(win::PDEVOBJ, OEMPDEV& pdev, win::IPrintOemDriverUni*) {
    Log("end page platen=" + std::to_string(pdev.platenId));
    return 0;
}

void ReleasePage(OEMPDEV&) { Log("release page"); }

void PageMoved(OEMPDEV&, OEMPDEV&, win::PDEVOBJ) { Log("page moved"); }

}  // namespace drvrender

// The log so far; the text stays valid until the next page-path call.
extern "C" [[gnu::visibility("default")]] const char* QzPagePathLog() {
    std::lock_guard<std::mutex> lock(drvrender::g_mutex);
    return drvrender::g_log.c_str();
}
