// The production page path: the first band builds the records, makes the
// sink and opens the image library; every band goes to the library (or to
// the transfer writer); the page end finishes and closes everything.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "drvcommon/oemdev.h"
#include "drvrender/jobrecords.h"
#include "imgproc/rasterprep_codes.h"
#include "messages.h"
#include "oempdev.h"
#include "pagepath.h"
#include "platform/root.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "spool_sink.h"

namespace drvrender {
namespace {

// Codes that a page end does not report: the image library's for a page
// without a handle, and the sink's for copies it could not mark.
constexpr std::int32_t kQuietEndCodes[] = {rasterprep::kErrEndPageNoHandle, rasterprep::kErrTransferCloseHandle,
                                           rasterprep::kErrCloseNoHandle, kBadCopies};

// Handles of the image library: 0 and -1 mean none.
bool IsHandle(const void* handle) {
    return handle != nullptr && handle != reinterpret_cast<const void*>(~std::uintptr_t{0});
}
YMHandle AsHandle(void* handle) { return static_cast<YMHandle>(reinterpret_cast<std::intptr_t>(handle)); }
void* FromHandle(std::intptr_t handle) { return reinterpret_cast<void*>(handle); }

// The device object's private block (which need not be aligned), copied.
bool ReadDevMode(win::PDEVOBJ pdevobj, OEMDEV& dev) {
    if (pdevobj->pOEMDM == nullptr) return false;
    std::memcpy(static_cast<void*>(&dev), pdevobj->pOEMDM, sizeof dev);
    return true;
}

// OEMDEV.transferPath up to its first NUL, at most 259 bytes, as the file
// system names it.
bool TransferFileExists(const OEMDEV& dev) {
    const std::string path(dev.transferPath,
                           strnlen(dev.transferPath, std::min(sizeof dev.transferPath, debugblock::kMaxStringLength)));
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(qz::OsPathA(path), ec);
}

// The plug-in's own directory as an ANSI path that names it (qz::AnsiPathOf),
// with its trailing separator; empty when no ANSI path can.
std::string PluginDirectory() {
    const std::optional<std::string> path =
        qz::AnsiPathOf(qz::ModuleFileName(reinterpret_cast<const void*>(&PluginDirectory)));
    const std::size_t slash = path ? path->find_last_of("/\\") : std::string::npos;
    return slash == std::string::npos ? std::string() : path->substr(0, slash + 1);
}

// The host's copy count; -1 when it cannot be read.
std::int32_t CopyCount(win::PDEVOBJ pdevobj, win::IPrintOemDriverUni* driver) {
    std::uint8_t buffer[256] = {};
    win::DWORD needed = 0;
    if (win::FAILED(driver->DrvGetStandardVariable(pdevobj, win::SVI_COPIES, buffer, sizeof buffer, &needed)))
        return -1;
    win::DWORD copies = 0;
    std::memcpy(&copies, buffer, sizeof copies);
    return static_cast<std::int32_t>(copies);
}

void ReleaseSink(OEMPDEV& pdev) {
    DestroySpoolSink(LiveSink(pdev.sink));
    pdev.sink = nullptr;
}

}  // namespace

std::int32_t StartPageProcessing(win::PDEVOBJ pdevobj, win::IPrintOemDriverUni* driver, std::int32_t width) {
    OEMPDEV& pdev = *PdevOf(pdevobj);
    OEMDEV dev;
    if (!ReadDevMode(pdevobj, dev)) return kMissingDriverFiles;
    OpenContext context;
    context.job.jobName.assign(pdev.jobParam.jobName, strnlen(pdev.jobParam.jobName, 128));
    context.job.platenId = pdev.platenId;
    context.job.hostProgram = qz::ProgramFileName();
    context.copies = CopyCount(pdevobj, driver);
    context.pluginDirectory = PluginDirectory();
    if (const std::int32_t code = BuildOpenRecords(dev, context, pdev.jobParam, pdev.printParam); code < 0)
        return code;

    std::int32_t code = 0;
    pdev.sink = CreateSpoolSink(pdevobj, driver, code);
    if (code < 0) return code;
    if (pdev.jobParam.copies <= 0) return kBadCopies;

    // The library copies both records at the open.
    const YMJobParam job = pdev.jobParam;
    const YMPrintParam print = pdev.printParam;
    std::int32_t error = 0;
    const YMHandle handle = OpenYMImgProcessParam(&job, &print, width, pdev.sink, &SpoolWriteCallback, &error);
    pdev.processParam = IsHandle(FromHandle(handle)) ? FromHandle(handle) : nullptr;
    return error;
}

win::HRESULT ProcessBand(win::PDEVOBJ pdevobj, win::BYTE* rows, BITMAPINFOHEADER* header, win::BYTE*,
                         win::DWORD, win::IPPARAMS* params, win::BOOL* result, win::IPrintOemDriverUni* driver) {
    if (result != nullptr) *result = 0;
    OEMPDEV* pdev = PdevOf(pdevobj);
    // Without the host's interface there is no copy count and no spool
    // stream: the band fails, nothing is reported, the page stays as it was.
    if (driver == nullptr || pdev == nullptr || header == nullptr || params == nullptr) return win::E_FAIL;
    OEMDEV dev;
    if (!ReadDevMode(pdevobj, dev)) return win::E_FAIL;

    std::int32_t code = 0;
    if (dev.outputMode == 2 && !TransferFileExists(dev)) {
        code = kTransferFileMissing;
    } else {
        if (pdev->firstBand != 0) {
            code = StartPageProcessing(pdevobj, driver, header->biWidth);
            if (code >= 0 && dev.outputMode == 1) {
                std::int32_t error = 0;
                const YMTransferHandle writer = OpenYMMakeTransFileParam(
                    AsHandle(pdev->processParam), header->biWidth, dev.resolution, dev.platenIndex, &error);
                pdev->transferWriter = IsHandle(FromHandle(writer)) ? FromHandle(writer) : nullptr;
                code = error;
            }
            pdev->firstBand = 0;
            if (code < 0) pdev->startFailed = 1;
        } else if (pdev->startFailed != 0 && pdev->pageEnded == 0) {
            // Reported once at the start; the page has nothing to process.
            return win::E_FAIL;
        }
        if (pdev->pageEnded == 0 && code >= 0) {
            const std::uint8_t* band = params->bBlankBand == 1 ? nullptr : rows;
            const std::int32_t top = params->ptOffset.y;
            if (pdev->transferWriter != nullptr)
                code = YMMakeTransFile(AsHandle(pdev->transferWriter), band, header, top);
            else
                code = YMImgProcess(AsHandle(pdev->processParam), band, header, top, pdev->jobParam.altStartFlags,
                                    pdev->printParam.whiteCurveMode);
        }
    }
    if (code < 0) {
        YMLog(code);
        return win::E_FAIL;
    }
    if (result != nullptr) *result = 1;
    return win::S_OK;
}

std::int32_t EndPageProcessing(win::PDEVOBJ, OEMPDEV& pdev, win::IPrintOemDriverUni*) {
    if (pdev.pageEnded != 0) return 0;
    pdev.pageEnded = 1;
    if (pdev.transferWriter != nullptr) {
        CloseYMMakeTransFileParam(AsHandle(pdev.transferWriter));
        pdev.transferWriter = nullptr;
    }
    const std::int32_t endCode = YMEndPage(AsHandle(pdev.processParam), pdev.jobParam.altStartFlags);
    std::int32_t closeCode = 0;
    if (pdev.processParam != nullptr) {
        closeCode = CloseYMImgProcessParam(AsHandle(pdev.processParam));
        pdev.processParam = nullptr;
    }
    const std::int32_t sinkCode = pdev.sink == kSinkMarkAllocationFailed ? kBadCopies : 0;
    ReleaseSink(pdev);

    const std::int32_t worst = std::min(closeCode, sinkCode);
    const std::int32_t code = worst < 0 ? worst : endCode;
    if (code >= 0 || std::find(std::begin(kQuietEndCodes), std::end(kQuietEndCodes), code) != std::end(kQuietEndCodes))
        return 0;
    // A page whose start failed was reported then.
    if (pdev.startFailed == 0) YMLog(code);
    return code;
}

void ReleasePage(OEMPDEV& pdev) {
    // The sink first: its files go and its spool stream closes, so whatever
    // the closes below still write is refused and nothing reaches the spool.
    if (SpoolSink* sink = LiveSink(pdev.sink)) {
        for (BlockFile& file : sink->files) file.Discard();
        sink->driver = nullptr;
    }
    if (pdev.transferWriter != nullptr) CloseYMMakeTransFileParam(AsHandle(pdev.transferWriter));
    if (pdev.processParam != nullptr) CloseYMImgProcessParam(AsHandle(pdev.processParam));
    pdev.transferWriter = nullptr;
    pdev.processParam = nullptr;
    ReleaseSink(pdev);
}

void PageMoved(OEMPDEV&, OEMPDEV& to, win::PDEVOBJ newObj) {
    if (SpoolSink* sink = LiveSink(to.sink)) sink->devobj = newObj;
}

}  // namespace drvrender
