/*
 * Checks the job record's compression, stream mode, head-move mode, job name and platen name
 * against what the header writer accepts, and returns the first failing code so a refused job
 * writes nothing.
 */
#include "lifecycle/header_checks.h"

#include <cstring>

#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

constexpr std::size_t kMaxPlatenName = 32;

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) {
    return value >= low && value <= high;
}

}  // namespace

std::int32_t CheckHeaderInputs(const YMJobParam& job) {
    if (!InRange(job.compression, 0, 2)) return kErrCompression;
    if (!InRange(job.streamMode, 0, 1)) return kErrStreamMode;
    if (!InRange(job.headMoveMode, 0, 1)) return kErrHeadMoveMode;
    // memchr searches only within the field, so an unterminated name is caught without reading
    // past it.
    if (std::memchr(job.jobName, 0, sizeof job.jobName) == nullptr) return kErrJobName;
    // An unterminated name counts as its whole field, which is too long.
    if (strnlen(job.platen.name, sizeof job.platen.name) > kMaxPlatenName) return kErrPlatenName;
    return 0;
}

}  // namespace rasterprep
