// A record folder, as the program keeps it: every job's bytes as job-N.bin, N the job's
// number in the log, and each firmware part's data as
// fw-<update>-part<id>.bin. A simulator started on a folder that holds an
// earlier run's files numbers on after the highest job and update there, so
// that nothing recorded earlier is overwritten; a file that is there all the
// same (another simulator on the folder) is kept and the write refused.
//
// The folder keeps the newest jobs within a bound, so that whoever reaches
// the simulator's ports cannot fill the disk: before a job's files are
// written, the oldest record files (earlier runs' first, by their time) are
// removed until the new ones fit, each removal said. Only the record's own
// files count and are removed; the folder and its files are private (0700,
// 0600).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "sim/simulator.h"

namespace qzsim {

// The most a record folder holds: bytes of its files, and files.
struct RecordBound {
    std::uint64_t bytes = std::uint64_t{1} << 30;
    std::size_t files = 10000;
};

class JobRecord {
public:
    // Creates `dir` when missing and reads the numbers taken in it; throws
    // std::filesystem::filesystem_error when it cannot.
    explicit JobRecord(std::filesystem::path dir, RecordBound bound = {});

    const std::filesystem::path& Dir() const { return dir_; }
    const RecordBound& Bound() const { return bound_; }
    // The number of this run's first job: one after the highest job-N.bin.
    std::uint64_t FirstJobNumber() const { return firstJob_; }

    // Writes `job` (a job without bytes has no file) and its firmware parts,
    // removing the oldest files first where the bound asks for it; a job
    // larger than the whole bound is not written. Returns one line for the
    // log per file removed and per file that could not be written, empty
    // when all were written and none removed.
    std::vector<std::string> Write(const RecordedJob& job);

private:
    struct Kept {
        std::filesystem::path path;
        std::uint64_t bytes = 0;
    };

    std::filesystem::path dir_;
    RecordBound bound_;
    std::uint64_t firstJob_ = 1;
    std::atomic<std::uint64_t> updates_{0};  // the highest update number given
    std::mutex mutex_;                        // the files kept, for writers on several threads
    std::deque<Kept> kept_;                   // oldest first
    std::uint64_t keptBytes_ = 0;
};

}  // namespace qzsim
