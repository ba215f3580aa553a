// A record folder, as the program keeps it: every job's bytes as job-N.bin, N the job's
// number in the log, and each firmware part's data as
// fw-<update>-part<id>.bin. A simulator started on a folder that holds an
// earlier run's files numbers on after the highest job and update there, so
// that nothing recorded earlier is overwritten; a file that is there all the
// same (another simulator on the folder) is kept and the write refused.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/simulator.h"

namespace qzsim {

class JobRecord {
public:
    // Creates `dir` when missing and reads the numbers taken in it; throws
    // std::filesystem::filesystem_error when it cannot.
    explicit JobRecord(std::filesystem::path dir);

    const std::filesystem::path& Dir() const { return dir_; }
    // The number of this run's first job: one after the highest job-N.bin.
    std::uint64_t FirstJobNumber() const { return firstJob_; }

    // Writes `job` (a job without bytes has no file) and its firmware parts.
    // Returns one line per file that could not be written, empty when all
    // were.
    std::vector<std::string> Write(const RecordedJob& job);

private:
    std::filesystem::path dir_;
    std::uint64_t firstJob_ = 1;
    std::atomic<std::uint64_t> updates_{0};  // the highest update number given
};

}  // namespace qzsim
