/*
 * Switches, reads and times the stage timers of the page behind a processing handle, where the
 * handle is the address of the page's ProcessRecord. EngineOfHandle finds the page's engine and
 * RecordOf finds its record. ReadPageTimes merges the band-stage and drain times kept by the
 * engine with the open, preview and page-end times kept in the record.
 */
#include "lifecycle/page_timers.h"

#include <memory>

#include "imgproc/rasterprep_codes.h"
#include "lifecycle/engine_of_handle.h"
#include "lifecycle/page.h"

namespace rasterprep {

namespace {

ProcessRecord* RecordOf(YMHandle handle) {
    // Both 0 and -1 mean no page, so neither is ever cast to a record.
    if (handle == 0 || handle == -1) return nullptr;
    return reinterpret_cast<ProcessRecord*>(handle);
}

}  // namespace

bool SetPageTimers(YMHandle handle, bool on) {
    Engine* engine = EngineOfHandle(handle);
    if (engine == nullptr || !engine->SetStageTimers(on)) return false;
    // The record's flag changes only after the engine accepted the switch, so the flag and the
    // engine's timers agree.
    RecordOf(handle)->timersOn = on;
    return true;
}

bool ReadPageTimes(YMHandle handle, StageTimes& times) {
    const Engine* engine = EngineOfHandle(handle);
    StageTimes band;
    if (engine == nullptr || !engine->ReadStageTimes(band)) return false;
    const ProcessRecord& record = *RecordOf(handle);
    times.open = record.times.open;
    times.separation = band.separation;
    times.choke = band.choke;
    times.halftoning = band.halftoning;
    times.output = band.output;
    times.preview = record.times.preview;
    times.drain = band.drain;
    times.pageEnd = record.times.pageEnd;
    // The page is still open here, so the close time is zeroed; only ClosePageTimed fills it.
    times.close = {};
    return true;
}

std::int32_t ClosePageTimed(YMHandle handle, StageTimes& times) {
    ProcessRecord* record = RecordOf(handle);
    if (record == nullptr) return kErrCloseNoHandle;
    times.close = {};
    try {
        // The unique_ptr hands ownership of the record to ClosePage, so after this call the handle
        // must not be used again.
        return ClosePage(std::unique_ptr<ProcessRecord>(record), &times.close);
    } catch (...) {
        return kErrException;
    }
}

}  // namespace rasterprep
