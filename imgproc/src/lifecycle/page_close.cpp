// Releasing a page, and the end of the job at close.
#include <algorithm>
#include <array>

#include "imgproc/rasterprep_codes.h"
#include "lifecycle/page.h"

namespace rasterprep {

namespace {

// Runs one release; a release that throws counts as failed, and the others
// still run.
template <class Release>
std::int32_t Guarded(Release&& release) {
    try {
        return release();
    } catch (...) {
        return kErrException;
    }
}

// A slot marked failed, because MakeStream gave nothing for it, reports kErrStream0Missing
// whatever its index; an empty slot counts as released.
std::int32_t ReleaseStream(ProcessRecord& record, std::int32_t k) {
    auto& slot = record.streams[static_cast<std::size_t>(k)];
    if (slot.failed) return kErrStream0Missing;
    if (!slot.object) return 0;
    return Guarded([&] { return record.writer->ReleaseStream(std::move(slot.object)); });
}

std::int32_t ReleaseEncoder(ProcessRecord& record, std::int32_t k) {
    auto& slot = record.encoders[static_cast<std::size_t>(k)];
    if (slot.failed) return kErrEncoderInvalid;
    if (!slot.object) return 0;
    const std::int32_t code = Guarded([&] { return slot.object->Release(); });
    // The encoder is dropped even when its Release fails or throws, so a later ReleasePage finds
    // the slot empty and returns 0 for it.
    slot.object.reset();
    return code;
}

std::int32_t WriteEndOfJob(ProcessRecord& record) {
    // Streams come from the writer, so without one no stream was made and there is nothing to end.
    if (!record.writer) return 0;
    std::array<JobStream*, kStageSlots> streams{};
    // Only the first streamsMade slots are filled, and the span below covers exactly those.
    for (std::int32_t k = 0; k < record.streamsMade; ++k) streams[static_cast<std::size_t>(k)] = record.Stream(k);
    EndOfJob end;
    end.stream0 = record.Stream(0);
    end.streams = std::span<JobStream* const>(streams.data(), static_cast<std::size_t>(record.streamsMade));
    end.blockCount = record.blockCount;
    end.extraInk = record.job.extraInk;
    end.outputTarget = record.print.outputTarget;
    end.previewSize = record.previewSize;
    return Guarded([&] { return record.writer->WriteEndCommand(end); });
}

}  // namespace

std::int32_t ReleasePage(ProcessRecord& record) {
    std::int32_t result = 0;
    // Only the first negative code is kept; later failures are dropped, but their releases still
    // run.
    const auto keepFirst = [&result](std::int32_t code) {
        if (result == 0 && code < 0) result = code;
    };

    if (record.transferReader) {
        keepFirst(Guarded([&] { return record.transferReader->Release(); }));
        record.transferReader.reset();
    }
    // Exactly what was made, from the highest slot down: stream k, then
    // encoder k.
    for (std::int32_t k = std::max(record.streamsMade, record.encodersMade) - 1; k >= 0; --k) {
        if (k < record.streamsMade) keepFirst(ReleaseStream(record, k));
        if (k < record.encodersMade) keepFirst(ReleaseEncoder(record, k));
    }
    // A failed engine was already released in MakeEngine, or was never made, so it is reported
    // instead of being released twice.
    if (record.engineFailed) {
        keepFirst(kErrEngineReleaseMissing);
    } else if (record.engine) {
        keepFirst(Guarded([&] { return record.engine->Release(); }));
    }
    // Everything is dropped whatever the codes were; the writer goes last because streams were
    // released through it.
    record.engine.reset();
    record.preview.reset();
    record.band.Clear();
    record.rawLine = {};
    record.writer.reset();
    return result;
}

std::int32_t ClosePage(std::unique_ptr<ProcessRecord> record, std::chrono::nanoseconds* closeTime) {
    std::chrono::nanoseconds untimed{};
    // Only a caller that passes closeTime is timed; untimed is a throwaway target for the untimed
    // case.
    const StageClock clock(closeTime != nullptr, closeTime != nullptr ? *closeTime : untimed);
    // A failed page gets no end command.
    const std::int32_t endOfJob = record->pageFailed ? 0 : WriteEndOfJob(*record);
    const std::int32_t released = ReleasePage(*record);
    record.reset();  // freed here, inside the timed span
    // A release failure outranks the end-of-job code; otherwise the end-of-job result is returned.
    return released < 0 ? released : endOfJob;
}

}  // namespace rasterprep
