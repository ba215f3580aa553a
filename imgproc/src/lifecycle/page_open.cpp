// Opening a page.
#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "imgproc/rasterprep_codes.h"
#include "lifecycle/page.h"
#include "lifecycle/page_setup.h"
#include "lifecycle/plane_layout.h"
#include "lifecycle/transfer_open.h"
#include "stages/stage_table.h"

namespace rasterprep {

namespace {

// Every stage the page will make must exist before anything is written.
bool StagesPresent(const StageTable& stages, const YMPrintParam& print) {
    // These four stages are needed by every page; the checks below add the stages that only some
    // print settings use.
    if (!stages.engine || !stages.jobWriter || !stages.planeEncoder || !stages.lineSet) return false;
    if (print.autoSetting != 0 && !stages.autoSetting) return false;
    if (print.outputTarget != 0 && !stages.preview) return false;
    if (print.transferMode == 2 && !stages.transferReader) return false;
    return true;
}

std::int32_t OpenTransferReader(ProcessRecord& record, const StageTable& stages) {
    const YMPrintParam& print = record.print;
    // The length is bounded by the field, so an unterminated path is read as the whole field.
    const std::string_view path(print.transferPath, strnlen(print.transferPath, sizeof print.transferPath));
    std::int32_t error = 0;
    std::optional<TransferFile> file = OpenYMTransferReader(path, error);
    // An empty optional comes with error set by OpenYMTransferReader.
    if (!file) return error;
    record.transferReader = stages.transferReader(std::move(*file), error);
    // A factory that gives no reader and no negative code counts as out of memory.
    if (!record.transferReader) return error < 0 ? error : kErrOutOfMemory;
    return 0;
}

// Open steps 2 to 7 on a record that holds the copies.
std::int32_t BuildPage(ProcessRecord& record, const StageTable& stages) {
    // Both counts come from the page's copies of the records, not the caller's.
    record.planeCount = PlaneCount(record.job.extraInk, record.print.white.whiteUsed);
    record.channelCount = ChannelCount(record.job.extraInk);
    if (record.print.autoSetting != 0) {
        // AutoSetting runs on the page's copies, so the caller's job and print records are left as
        // given.
        const std::int32_t code = stages.autoSetting(record.print, record.job);
        if (code < 0) return code;
    }
    std::int32_t code = SetUpPage(record, stages);
    if (code < 0) return code;

    // A page without graphics blocks has no stream at all unless the output
    // target is 1, and then nothing to print.
    const bool noStream0 = record.Stream(0) == nullptr;
    // Encoder 0 is demanded only when there are blocks; a transfer-file page has its block count
    // set to 0 during set-up.
    const bool noEncoder0 = record.blockCount > 0 && record.Encoder(0) == nullptr;
    if (noStream0 || noEncoder0) return kErrSetUpIncomplete;

    // Transfer mode 2 reads an existing transfer file; its reader is opened last, after the
    // headers have been written.
    if (record.print.transferMode == 2) return OpenTransferReader(record, stages);
    return 0;
}

}  // namespace

std::unique_ptr<ProcessRecord> OpenPage(const OpenArgs& args, std::int32_t& error) {
    // Start of the open time; it is stored only for an open that succeeds.
    const auto started = std::chrono::steady_clock::now();
    error = 0;
    // The user pointer may be null; a band width of 0 or less is refused.
    if (args.job == nullptr || args.print == nullptr || args.write == nullptr || args.bandWidth < 1) {
        error = kErrBadArgument;
        return nullptr;
    }
    const StageTable& stages = Stages();
    // This check comes before any allocation or write, so a missing stage leaves nothing on the
    // spool.
    if (!StagesPresent(stages, *args.print)) {
        error = kErrStageMissing;
        return nullptr;
    }

    std::unique_ptr<ProcessRecord> record;
    try {
        // Only bad_alloc is mapped here; any other exception from the record's construction
        // reaches the export's catch as kErrException.
        record = std::make_unique<ProcessRecord>();
    } catch (const std::bad_alloc&) {
        error = kErrOutOfMemory;
        return nullptr;
    }
    // The page works on its own copies from here on.
    record->job = *args.job;
    record->print = *args.print;
    record->bandWidth = args.bandWidth;
    record->user = args.user;
    record->write = args.write;

    try {
        error = BuildPage(*record, stages);
    } catch (...) {
        error = kErrException;
    }
    if (error < 0) {
        // ReleasePage frees whatever BuildPage got as far as making. Its own code is ignored so
        // the build's error stands, and the record itself is freed when this function returns.
        ReleasePage(*record);
        return nullptr;
    }
    // Covers argument checks, copying, set-up and header writing, from the start time above.
    record->times.open = std::chrono::steady_clock::now() - started;
    return record;
}

}  // namespace rasterprep
