#include "send_wait.h"

#include <filesystem>
#include <mutex>
#include <thread>

#include "job_life.h"
#include "store.h"

namespace qz::spooler {

namespace {

std::mutex gTimesMutex;
SenderTimes gTimes;

// What the job's controls ask of its sender, from the store: to stop (the
// job is being deleted, or is gone), or to hold (paused).
struct Asked {
    bool deleted = false;
    bool paused = false;
};

Asked ReadAsked(std::uint32_t id) {
    Asked marks;
    try {
        State state = Snapshot();
        const JobRecord* job = state.FindJob(id);
        marks.deleted = job == nullptr || DeleteAsked(*job, {});
        marks.paused = job != nullptr && (job->status & win::JOB_STATUS_PAUSED) != 0;
    } catch (const StoreError&) {
        // A store that cannot be read now asks nothing: the sender goes on
        // and looks again.
    }
    return marks;
}

}  // namespace

void SetSenderTimes(const SenderTimes& times) {
    std::lock_guard lock(gTimesMutex);
    gTimes = times;
}

SenderTimes CurrentSenderTimes() {
    std::lock_guard lock(gTimesMutex);
    return gTimes;
}

bool DeleteRequested(std::uint32_t id) {
    std::error_code ec;
    return std::filesystem::exists(JobDeleteMark(id), ec);
}

bool MarkWatch::Stop() {
    if (DeleteRequested(id_)) return true;
    const auto step = CurrentSenderTimes().step;
    auto now = std::chrono::steady_clock::now();
    if (now - lastLook_ < step) return false;
    for (;;) {
        lastLook_ = now;
        const Asked marks = ReadAsked(id_);
        if (marks.deleted) return true;
        if (!marks.paused) return false;
        // Held: nothing is sent until the job is resumed (or deleted).
        std::this_thread::sleep_for(step);
        now = std::chrono::steady_clock::now();
    }
}

}  // namespace qz::spooler
