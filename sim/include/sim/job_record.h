// A record folder, as the program keeps it: every job's bytes as job-N.bin, N the job's
// number in the log, and each firmware part's data as
// fw-<update>-part<id>.bin. A simulator started on a folder that holds an
// earlier run's files numbers on after the highest job and update there, so
// that nothing recorded earlier is overwritten; a file that is there all the
// same (another simulator on the folder) is kept and the write refused. A
// name whose number is beyond kLargestRecordNumber, from which numbering
// could not go on, is passed over (and said), never counted from.
//
// A print job is written as it arrives (Begin), whole jobs at their end
// (Write).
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
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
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

// The largest job or update number a record file's name may carry: from
// there numbering goes on for more jobs than a simulator could ever take
// without passing 2^64.
inline constexpr std::uint64_t kLargestRecordNumber = (std::uint64_t{1} << 63) - 1;

class JobRecord {
public:
    // Creates `dir` when missing and reads the numbers taken in it; throws
    // std::filesystem::filesystem_error when it cannot.
    explicit JobRecord(std::filesystem::path dir, RecordBound bound = {});

    const std::filesystem::path& Dir() const { return dir_; }
    const RecordBound& Bound() const { return bound_; }
    // The number of this run's first job: one after the highest job-N.bin.
    std::uint64_t FirstJobNumber() const { return firstJob_; }
    // Lines for the log from reading the folder: each name passed over.
    const std::vector<std::string>& Notes() const { return notes_; }

    // Opens job-N.bin for a job whose bytes come piece by piece. Each line
    // for the log (a file removed to make room, one that cannot be written)
    // goes to `say` when it happens. A job that outgrows the bound, or one
    // whose file cannot be written whole, is not recorded: its file goes.
    std::unique_ptr<JobSink> Begin(std::uint64_t number, std::function<void(const std::string&)> say);

    // Writes `job` (a job without bytes, or one that streamed, has no file
    // written here) and its firmware parts,
    // removing the oldest files first where the bound asks for it; a job
    // larger than the whole bound is not written. Returns one line for the
    // log per file removed and per file that could not be written, empty
    // when all were written and none removed.
    std::vector<std::string> Write(const RecordedJob& job);

private:
    class Stream;
    struct Kept {
        std::filesystem::path path;
        std::uint64_t bytes = 0;
        bool open = false;  // being written: never removed to make room
    };

    // Removes the oldest files until `bytes` and `files` more fit, saying
    // each in `lines`; false when only files being written are left.
    bool MakeRoomLocked(std::uint64_t bytes, std::size_t files, std::vector<std::string>& lines);
    std::string BoundText() const;

    std::filesystem::path dir_;
    RecordBound bound_;
    std::uint64_t firstJob_ = 1;
    std::vector<std::string> notes_;
    std::atomic<std::uint64_t> updates_{0};  // the highest update number given
    std::mutex mutex_;                        // the files kept, for writers on several threads
    std::list<Kept> kept_;                    // oldest first
    std::uint64_t keptBytes_ = 0;
};

}  // namespace qzsim
