// Wall time spent in each stage of a page, summed over the page. Off unless
// asked for: a clock read per stage call is all it costs then.
//
// The engine times its band stages and the drain; the page times its open,
// the preview accumulation of every band, the page end (the drain, the
// page-end records and the preview PNG) and the close.
#pragma once

#include <chrono>

namespace rasterprep {

struct StageTimes {
    std::chrono::nanoseconds open{};
    std::chrono::nanoseconds separation{};
    std::chrono::nanoseconds choke{};
    std::chrono::nanoseconds halftoning{};
    std::chrono::nanoseconds output{};
    std::chrono::nanoseconds preview{};  // accumulation in the bands
    std::chrono::nanoseconds drain{};    // part of the page end
    std::chrono::nanoseconds pageEnd{};
    std::chrono::nanoseconds close{};
};

// Adds the time from its making to its end to `total`, when `on`.
class StageClock {
public:
    StageClock(bool on, std::chrono::nanoseconds& total)
        : total_(on ? &total : nullptr),
          start_(on ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{}) {}
    ~StageClock() {
        if (total_ != nullptr) *total_ += std::chrono::steady_clock::now() - start_;
    }
    StageClock(const StageClock&) = delete;
    StageClock& operator=(const StageClock&) = delete;

private:
    std::chrono::nanoseconds* total_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace rasterprep
