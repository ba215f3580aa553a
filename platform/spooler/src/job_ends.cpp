// Carrying out the ends of jobs, and finishing the jobs of processes that
// ended.
#include "job_ends.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <unordered_set>

#include "history_file.h"
#include "job_life.h"
#include "platform/spooler.h"
#include "spool_files.h"

namespace qz::spooler {

namespace fs = std::filesystem;

namespace {

// The keys of ends this process carried out in full (or found so) that may
// still be in the state: the next write leaves them out, and a read does
// not look for their records again.
struct Carried {
    std::mutex mutex;
    std::unordered_set<std::uint64_t> keys;
};

Carried& TheCarried() {
    static Carried* carried = new Carried;
    return *carried;
}

void NoteCarried(std::uint64_t key) {
    Carried& c = TheCarried();
    const std::lock_guard lock(c.mutex);
    // Ends leave the state at the next write, so few are ever kept; a bound
    // all the same, past which they are looked for in the file again.
    if (c.keys.size() >= 4 * kHistoryLimit) c.keys.clear();
    c.keys.insert(key);
}

// The marks in marks/, by job id. A folder that cannot be read is an
// error, never "no marks": the changes they stand for would be lost.
std::map<std::uint32_t, JobMarks> ReadMarks(const fs::path& spool) {
    std::map<std::uint32_t, JobMarks> marks;
    const fs::path folder = spool / "marks";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        if (errno == ENOENT) return marks;
        ThrowSpoolFailure(folder, "read", errno);
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        std::uint32_t id = 0;
        const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), id);
        if (parsed != std::errc() || id == 0) continue;
        const std::string_view kind = name.substr(static_cast<std::size_t>(end - name.data()));
        if (kind == ".del") marks[id].deleting = true;
        if (kind == ".sent") marks[id].sent = true;
        if (kind == ".printed") marks[id].printed = true;
    }
    ::closedir(dir);
    if (error != 0) ThrowSpoolFailure(folder, "read", error);
    return marks;
}

bool RemoveMarks(const fs::path& spool, std::uint32_t id) {
    bool removed = true;
    for (const fs::path& mark : {JobDeleteMark(spool, id), JobSentMark(spool, id), JobPrintedMark(spool, id)}) {
        removed = files::Remove(mark) == 0 && removed;
    }
    return removed;
}

}  // namespace

std::uint64_t NewEndKey() {
    // From the kernel each time: a forked child must not repeat its
    // parent's keys.
    std::uint64_t key = 0;
    while (key == 0) {
        if (::getrandom(&key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) {
            key = std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32);
        }
    }
    return key;
}

void State::EndJob(std::uint32_t id, std::optional<HistoryEntry> record, bool remove) {
    if (remove) std::erase_if(jobs, [&](const JobRecord& j) { return j.id == id; });
    ends.push_back({id, NewEndKey(), remove, std::move(record)});
    // A history that cannot be written for a long time: the oldest records
    // give way.
    if (ends.size() > kHistoryLimit) ends.erase(ends.begin());
}

std::vector<bool> CarryOut(const State& state, std::size_t count, std::size_t firstFresh, const fs::path& spool) {
    std::vector<bool> done(count, true);
    if (count == 0) return done;
    // Until a job is first marked, there is no mark to remove.
    std::error_code ec;
    const bool marks = fs::exists(spool / "marks", ec) || ec;
    std::vector<std::size_t> unsure;  // records that may be in the file already
    std::vector<std::size_t> append;
    for (std::size_t i = 0; i < count; ++i) {
        const JobEnd& end = state.ends[i];
        const bool fresh = i >= firstFresh;
        if (!fresh && IsCarried(end.key)) continue;
        const bool leaves = end.removeFiles && (fresh || std::none_of(state.jobs.begin(), state.jobs.end(), [&](const JobRecord& job) {
                                                                return job.id == end.jobId;
                                                            }));
        if (leaves && files::Remove(JobFile(spool, end.jobId)) != 0) done[i] = false;
        if ((fresh || leaves) && marks && !RemoveMarks(spool, end.jobId)) done[i] = false;
        if (end.record) (fresh ? append : unsure).push_back(i);
    }
    if (!unsure.empty()) {
        // Records are appended in the order of their ends, so those the file
        // holds are among its last lines.
        std::vector<std::string> lines;
        std::size_t bytes = 1 << 16;
        for (const std::size_t i : unsure) {
            lines.push_back(HistoryLine(*state.ends[i].record, state.ends[i].key));
            bytes += 2 * lines.back().size();
        }
        try {
            const std::string tail = HistoryText(bytes);
            const std::vector<std::string_view> last = LastLines(tail, static_cast<std::size_t>(-1));
            const std::unordered_set<std::string_view> held(last.begin(), last.end());
            std::vector<std::size_t> missing;
            for (std::size_t k = 0; k < unsure.size(); ++k) {
                if (!held.contains(lines[k])) missing.push_back(unsure[k]);
            }
            append.insert(append.begin(), missing.begin(), missing.end());
        } catch (const StoreError&) {
            for (const std::size_t i : unsure) done[i] = false;
            for (const std::size_t i : append) done[i] = false;
            append.clear();
        }
    }
    if (!append.empty()) {
        std::vector<std::string> lines;
        for (const std::size_t i : append) lines.push_back(HistoryLine(*state.ends[i].record, state.ends[i].key));
        try {
            AppendHistoryLines(lines);
        } catch (const StoreError&) {
            for (const std::size_t i : append) done[i] = false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (done[i]) NoteCarried(state.ends[i].key);
    }
    return done;
}

bool IsCarried(std::uint64_t key) {
    Carried& c = TheCarried();
    const std::lock_guard lock(c.mutex);
    return c.keys.contains(key);
}

void ForgetEnds(const std::vector<std::uint64_t>& keys) {
    Carried& c = TheCarried();
    const std::lock_guard lock(c.mutex);
    for (const std::uint64_t key : keys) c.keys.erase(key);
}

bool Tidy(State& state, const fs::path& spool) {
    using Event = JobChange::Event;
    const std::map<std::uint32_t, JobMarks> marks = ReadMarks(spool);
    const auto marksOf = [&](std::uint32_t id) {
        const auto it = marks.find(id);
        return it == marks.end() ? JobMarks{} : it->second;
    };
    std::vector<std::uint32_t> stale;  // printed or sent marks beside jobs nobody sends
    bool changed = false;
    for (std::size_t i = 0; i < state.jobs.size();) {
        const JobRecord& job = state.jobs[i];
        const std::uint32_t id = job.id;
        const std::size_t count = state.jobs.size();
        if ((job.status & win::JOB_STATUS_SPOOLING) != 0 && job.writer && !IsAlive(*job.writer)) {
            changed = ChangeJob(state, id, Event::kAbandoned).changed || changed;
        } else if (job.deliverer && !IsAlive(*job.deliverer)) {
            if (job.status & win::JOB_STATUS_DELETING) {
                files::Remove(spool / "jobs" / (std::to_string(id) + ".del"));  // an earlier layout's mark
            }
            changed = ChangeJob(state, id, JobChange::SenderEnded(marksOf(id))).changed || changed;
        } else if (job.deliverer) {
            // Its sender says every byte went: the job shows so. Not a change
            // to write: the mark holds it until the job's end.
            if (marksOf(id).sent) ChangeJob(state, id, Event::kSentWhole);
        } else {
            const JobMarks mark = marksOf(id);
            if (mark.printed || mark.sent) stale.push_back(id);
            // A delete that the control itself could not write.
            if (mark.deleting) {
                changed = ChangeJob(state, id, Event::kDeleteMarked).changed || changed;
            }
        }
        // A job that left takes its place with the next one.
        if (state.jobs.size() == count) ++i;
    }
    // Marks left over: a printed or sent mark beside a job that nobody
    // sends (its end was recorded), and the marks of a job that is gone with
    // nothing of its end left to carry out.
    for (const std::uint32_t id : stale) {
        files::Remove(JobPrintedMark(spool, id));
        files::Remove(JobSentMark(spool, id));
    }
    for (const auto& [id, mark] : marks) {
        const std::uint32_t job = id;
        const bool ending = std::any_of(state.ends.begin(), state.ends.end(),
                                        [&](const JobEnd& end) { return end.jobId == job && end.removeFiles; });
        if (state.FindJob(job) == nullptr && !ending) RemoveMarks(spool, job);
    }
    return changed;
}

}  // namespace qz::spooler
