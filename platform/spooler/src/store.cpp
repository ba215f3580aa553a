// state.json: reading, writing, locking, and the change that carries a job's
// end.
#include "store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "faults.h"
#include "history_file.h"
#include "job_ends.h"
#include "monitors.h"
#include "platform/error_detail.h"
#include "platform/file_lock.h"
#include "platform/fileops.h"
#include "platform/private_files.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/text_bounds.h"
#include "spool_files.h"
#include "state_file.h"

namespace qz::spooler {

namespace fs = std::filesystem;

namespace {

// Beside state.json: the state before its last change, and a state.json
// that did not parse, once a state from before it has replaced it.
constexpr char kStateBefore[] = "state.before.json";
constexpr char kStateDamaged[] = "state.damaged.json";

// The record named `name` in `list` (const or not), or nullptr.
template <typename List>
auto FindByName(List& list, std::u16string_view name) -> decltype(&list.front()) {
    for (auto& item : list) {
        if (EqualsNoCase(item.name, name)) return &item;
    }
    return nullptr;
}

template <typename List>
auto FindById(List& list, std::uint32_t id) -> decltype(&list.front()) {
    for (auto& item : list) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// The exclusive lock of spool/.lock for one change.
class Lock {
public:
    Lock() {
        const fs::path spool = SpoolDir();
        const fs::path path = spool / ".lock";
        fd_ = OpenPrivateFile(path, O_RDWR | O_CREAT);
        if (fd_ < 0 && errno == ENOENT && RemakeSpoolFolders(spool)) fd_ = OpenPrivateFile(path, O_RDWR | O_CREAT);
        if (fd_ < 0) ThrowSpoolFailure(path, "open", errno);
        std::string words;
        if (const int error = LockWithinBound(fd_, path, &words); error != 0) {
            ::close(fd_);
            NoteErrorDetail(1016, "spool folder " + path.parent_path().string() + ": " + words);
            throw StoreError{1016};
        }
    }
    ~Lock() { ::close(fd_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    int fd_ = -1;
};

// The state as this process last read or wrote it, with the bytes of
// state.json that hold it. Under the lock, a change whose file still holds
// exactly those bytes takes the state from here instead of parsing it again;
// any other writer (another process, a hand edit) changes the bytes. The
// bytes are compared whole: no stamp of the file (inode, size, time) can be
// fooled by a reused inode or two writes in one clock tick.
struct CachedState {
    std::mutex mutex;  // threads of this process, each under its own flock
    bool valid = false;
    std::string text;
    State state;
    // The file as read now, to hold against `text`. Kept, as the text a
    // write replaces is, so that reading and writing a state of many jobs
    // does not ask the allocator for a block that large on every change.
    std::string read;
};

CachedState& Cache() {
    static CachedState cache;
    return cache;
}

struct Notice {
    std::mutex mutex;
    std::string text;
};

Notice& TheNotice() {
    static Notice* notice = new Notice;
    return *notice;
}

// A file size limit makes a write fail with EFBIG, which is told like a
// full disk, instead of ending the process halfway through a change.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            ::signal(SIGXFSZ, SIG_IGN);
        }
    });
}

// The job id a file name of the spool folder starts with ("12.spl",
// "12.prn"); 0 when none.
std::uint32_t IdOfFile(std::string_view name) {
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    return error == std::errc() && end != name.data() + name.size() && *end == '.' ? id : 0;
}

// Calls `take` with the name of every entry of `dir`.
template <typename Take>
void ForEachEntry(const fs::path& dir, Take take) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") take(name);
    }
    ::closedir(d);
}

// The state when there is no state.json: a new machine's, unless earlier
// jobs left files (spool files, marks, outputs, the history). Then the
// state is gone, not new: it is said in words, and new jobs take ids past
// every id those files hold, so none of them is reused or overwritten.
State StateWithoutFile() {
    State state = DefaultState();
    const fs::path spool = SpoolDir();
    std::uint32_t highest = 0;
    std::size_t files = 0;
    const auto seen = [&](std::uint32_t id) {
        if (id == 0) return;
        highest = std::max(highest, id);
        ++files;
    };
    for (const char* dir : {"jobs", "marks"}) {
        ForEachEntry(spool / dir, [&](std::string_view name) { seen(IdOfFile(name)); });
    }
    ForEachEntry(spool / "output", [&](std::string_view port) {
        ForEachEntry(spool / "output" / port, [&](std::string_view name) { seen(IdOfFile(name)); });
    });
    std::size_t records = 0;
    try {
        const std::string text = HistoryText();
        for (const std::string_view line : LastLines(text, static_cast<std::size_t>(-1))) {
            if (const auto entry = ParseHistoryLine(line)) {
                highest = std::max(highest, entry->id);
                ++records;
            }
        }
    } catch (const StoreError&) {
        // A history that cannot be read holds no id to pass.
    }
    if (files == 0 && records == 0) return state;
    state.nextJobId = highest == kMaxJobId ? 1 : highest + 1;
    const auto counted = [](std::size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    NoteSpoolNotice("spool folder " + spool.native() + ": state.json is missing, but earlier jobs left " +
                    counted(files, "file") + " and " + counted(records, "history record") +
                    " there; the printers, ports and queue start afresh, new jobs take ids from " +
                    std::to_string(state.nextJobId) + ", and those files stay as they are");
    return state;
}

// The store's sync setting as last read or written.
std::atomic<bool> gSync{false};

// What a read of state.json found beside the state it gives.
struct Loaded {
    bool cached = false;    // this process wrote or read those very bytes before
    bool fellBack = false;  // state.json was damaged: the state before it is used
};

// The state state.before.json holds; nullopt when it does not parse either
// (or is not there).
std::optional<State> StateBefore(const fs::path& spool, std::string* problem) {
    const fs::path path = spool / kStateBefore;
    std::string text;
    if (!ReadSpoolFileInto(path, &text)) {
        *problem = "there is no " + std::string(kStateBefore);
        return std::nullopt;
    }
    try {
        return StateFromJson(text);
    } catch (const std::exception& e) {
        *problem = std::string(kStateBefore) + " does not parse either: " + ShortMessage(e.what());
        return std::nullopt;
    }
}

// The state on disk. A state.json that is gone beside state.before.json,
// empty or damaged (cut by a power loss, changed by hand) gives way to the
// state before its last change, in words.
State Load(const fs::path& spool, Loaded* loaded) {
    *loaded = {};
    const fs::path path = spool / "state.json";
    CachedState& cache = Cache();
    std::unique_lock lock(cache.mutex);
    std::string damage;
    if (!ReadSpoolFileInto(path, &cache.read)) {
        lock.unlock();
        std::string problem;
        if (std::optional<State> before = StateBefore(spool, &problem)) {
            loaded->fellBack = true;
            NoteSpoolNotice("spool folder " + spool.native() + ": state.json is missing; the state before its " +
                            "last change (" + kStateBefore + ") is used, so that change may be lost");
            return std::move(*before);
        }
        return StateWithoutFile();
    }
    *loaded = {cache.valid && cache.text == cache.read, false};
    if (loaded->cached) return cache.state;
    try {
        State state = StateFromJson(cache.read);
        std::swap(cache.text, cache.read);
        cache.state = state;
        cache.valid = true;
        return state;
    } catch (const std::exception& e) {
        damage = cache.read.empty() ? "is empty" : "does not parse: " + ShortMessage(e.what());
    }
    cache.valid = false;
    // The damaged text goes before the state before it is read, so a
    // damaged pair never takes twice a file's size.
    std::string().swap(cache.read);
    lock.unlock();
    std::string problem;
    std::optional<State> before = StateBefore(spool, &problem);
    if (!before) {
        NoteErrorDetail(1009, "spooler state " + path.string() + " " + damage + ", and " + problem);
        throw StoreError{1009};
    }
    loaded->fellBack = true;
    NoteSpoolNotice("spool folder " + spool.native() + ": state.json " + damage + "; the state before its last " +
                    "change (" + kStateBefore + ") is used, so that change may be lost, and the damaged file " +
                    "is kept as " + kStateDamaged);
    return std::move(*before);
}

// Writes `state` as state.json in one step (a new file renamed over it),
// the file it replaces kept as state.before.json, or, after a fall back, as
// state.damaged.json; the text written.
std::string Save(const State& state, const fs::path& spool, bool fellBack) {
    CachedState& cache = Cache();
    std::size_t hint = 0;
    {
        const std::lock_guard lock(cache.mutex);
        // Room for a little more than the text it replaces.
        hint = cache.text.size() + cache.text.size() / 8;
    }
    const fs::path path = spool / "state.json";
    std::string text;
    try {
        text = StateToJson(state, hint);
    } catch (const std::exception& e) {
        NoteErrorDetail(1016, "spool folder " + spool.native() + ": cannot write state.json: " + e.what());
        throw StoreError{1016};
    }
    if (!files::Replace(path, text, state.syncChanges, spool / (fellBack ? kStateDamaged : kStateBefore))) {
        ThrowSpoolFailure(path, "write", errno);
    }
    if (state.syncChanges) SyncSpoolFolder(spool);
    gSync = state.syncChanges;
    return text;
}

// Keeps `state`, as written in `text`, as the cached one.
void Remember(std::string&& text, State&& state) {
    CachedState& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    std::swap(cache.text, text);
    cache.read = std::move(text);
    cache.state = std::move(state);
    cache.valid = true;
}

// Temporary files of writes a process did not finish (killed, or the disk
// full): every write of these files runs under the lock, so under it no
// temporary file is anyone's work in progress.
void RemoveTemporaries(const fs::path& spool) {
    ForEachEntry(spool, [&](std::string_view entry) {
        const std::string name(entry);
        if (files::IsReplacementOf(name, "state.json") || files::IsReplacementOf(name, kStateBefore) ||
            files::IsReplacementOf(name, kStateDamaged) || files::IsReplacementOf(name, "history.jsonl")) {
            files::Remove(spool / name);
        }
    });
}

// A Local Port's document is written to a replacement file beside its
// output (".<id>.prn.XXXXXX") under the port's lock. One whose job is not
// being sent while the port is free was left by a process that ended on
// the way (its document is never finished): it goes.
void RemoveReplacements(const State& state) {
    for (const PortRecord& port : state.ports) {
        if (!EqualsNoCase(port.monitor, u"Local Port")) continue;
        const fs::path folder = LocalPortOutput(port.name, 0).parent_path();
        std::vector<std::string> left;
        ForEachEntry(folder, [&](std::string_view name) {
            if (name.size() < 2 || name[0] != '.') return;
            const std::uint32_t id = IdOfFile(name.substr(1));
            if (id == 0 || !files::IsReplacementOf(std::string(name), std::to_string(id) + ".prn")) return;
            const JobRecord* job = state.FindJob(id);
            if (job != nullptr && job->deliverer && IsAlive(*job->deliverer)) return;
            left.emplace_back(name);
        });
        if (left.empty()) continue;
        PortLock lock(port.name);
        if (!lock.TryAcquire()) continue;
        for (const std::string& name : left) files::Remove(folder / name);
        lock.Release();
    }
}

// The ids of the empty spool files that no job names, nor a job's end that
// still has its files to remove: a print killed before the state that names
// its file was written leaves one.
std::vector<std::uint32_t> EmptySpoolFiles(const State& state, const fs::path& spool) {
    std::vector<std::uint32_t> ids;
    ForEachEntry(spool / "jobs", [&](std::string_view name) {
        const std::uint32_t id = IdOfFile(name);
        if (id == 0 || name != std::to_string(id) + ".spl" || state.FindJob(id) != nullptr) return;
        if (std::any_of(state.ends.begin(), state.ends.end(),
                        [&](const JobEnd& end) { return end.jobId == id && end.removeFiles; })) {
            return;
        }
        struct stat info {};
        if (::lstat((spool / "jobs" / std::string(name)).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_size == 0) {
            ids.push_back(id);
        }
    });
    return ids;
}

// New jobs take ids past those of `ids` (whose files go once the state is
// written), as they would while the files were there. True when the state
// changed.
bool PassIds(State& state, const std::vector<std::uint32_t>& ids) {
    bool changed = false;
    for (const std::uint32_t id : ids) {
        // An id taken by a print that never recorded it lies at or past the
        // next id (the ids start again at 1 only past kMaxJobId).
        if (id >= state.nextJobId) {
            state.nextJobId = id == kMaxJobId ? 1 : id + 1;
            changed = true;
        }
    }
    return changed;
}

}  // namespace

DriverRecord* State::FindDriver(std::u16string_view name) { return FindByName(drivers, name); }
MonitorRecord* State::FindMonitor(std::u16string_view name) { return FindByName(monitors, name); }
PortRecord* State::FindPort(std::u16string_view name) { return FindByName(ports, name); }
PrinterRecord* State::FindPrinter(std::u16string_view name) { return FindByName(printers, name); }
JobRecord* State::FindJob(std::uint32_t id) { return FindById(jobs, id); }
const PrinterRecord* State::FindPrinter(std::u16string_view name) const { return FindByName(printers, name); }
const JobRecord* State::FindJob(std::uint32_t id) const { return FindById(jobs, id); }

std::uint32_t State::TakeJobId() {
    auto after = [](std::uint32_t id) { return id == kMaxJobId ? 1u : id + 1; };
    // Fewer jobs than ids: the search ends.
    std::uint32_t id = nextJobId;
    while (FindJob(id) != nullptr) id = after(id);
    nextJobId = after(id);
    return id;
}

State DefaultState() {
    State s;
    for (const char16_t* name : {u"Local Port", u"TCPMON.DLL", u"Dynamic Print Monitor"}) {
        s.monitors.push_back({name, u"Windows x64", u""});
    }
    s.ports.push_back({u"FILE:", u"Local Port", u"", 0});
    s.ports.push_back({u"LPT1:", u"Local Port", u"", 0});
    return s;
}

namespace {

struct StatFields {
    char state = '?';
    std::uint64_t start = 0;
};

// The state letter and start time of /proc/<pid>/stat; nullopt when gone.
// Read with plain calls: a process that ends between the open and the read
// fails the read (ESRCH), which is its end, not an exception.
std::optional<StatFields> ReadStat(int pid) {
    std::string text;
    if (ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", &text) != 0 || text.empty()) return std::nullopt;
    // Fields count from the one after the command's ')': state is field 3,
    // starttime field 22.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
    std::istringstream rest(text.substr(close + 2));
    StatFields out;
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i) {
        if (i == 3) out.state = field[0];
        if (i == 22) out.start = std::strtoull(field.c_str(), nullptr, 10);
    }
    return out;
}

}  // namespace

ProcessRef ThisProcess() {
    // A process's start time never changes; a forked child has a pid of its
    // own, so the pid tells whether the one kept is this process's. Kept per
    // thread: no lock that a fork could leave taken in the child.
    thread_local ProcessRef kept;
    const int pid = static_cast<int>(::getpid());
    if (kept.pid != pid) {
        const auto stat = ReadStat(pid);
        kept = ProcessRef{pid, stat ? stat->start : 0};
    }
    return kept;
}

bool IsAlive(const ProcessRef& process) {
    auto stat = ReadStat(process.pid);
    if (!stat || stat->state == 'Z' || stat->state == 'X' || stat->state == 'x') return false;
    return stat->start == process.start;
}

void NoteSpoolFailure(std::uint32_t code, const fs::path& file, const char* step, int error) {
    NoteErrorDetail(code, "spool folder " + file.parent_path().string() + ": cannot " + step + " " +
                              file.filename().string() + ": " + std::generic_category().message(error));
}

void ThrowSpoolFailure(const fs::path& file, const char* step, int error) {
    NoteSpoolFailure(1016, file, step, error);
    throw StoreError{1016};
}

bool ReadSpoolFileInto(const fs::path& path, std::string* text) {
    const int error = ReadWholeFile(path, text);
    if (error == ENOENT) return false;
    if (error != 0) ThrowSpoolFailure(path, "read", error);
    return true;
}

void ReadPieces(int fd, const fs::path& path, off_t offset, const std::function<void(const char*, std::size_t)>& take) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n > 0) {
            take(buffer, static_cast<std::size_t>(n));
            offset += static_cast<off_t>(n);
        } else if (n == 0) {
            return;
        } else if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            ThrowSpoolFailure(path, "read", error);
        }
    }
}

std::optional<std::string> ReadSpoolFile(const fs::path& path) {
    std::string text;
    if (!ReadSpoolFileInto(path, &text)) return std::nullopt;
    return text;
}

fs::path SpoolDir() {
    fs::path dir = MachineRoot() / "spool";
    // Made once per root and thread; a folder removed while the process runs
    // is made again where a file cannot be made for want of it.
    thread_local std::string made;
    if (made != dir.native()) {
        std::error_code ec;
        if (MakePrivateFolders(dir / "jobs", ec)) made = dir.native();
    }
    return dir;
}

bool RemakeSpoolFolders(const fs::path& spool) {
    std::error_code ec;
    return MakePrivateFolders(spool / "jobs", ec);
}

fs::path JobFile(const fs::path& spool, std::uint32_t id) { return spool / "jobs" / (std::to_string(id) + ".spl"); }
fs::path JobDeleteMark(const fs::path& spool, std::uint32_t id) {
    return spool / "marks" / (std::to_string(id) + ".del");
}
fs::path JobSentMark(const fs::path& spool, std::uint32_t id) {
    return spool / "marks" / (std::to_string(id) + ".sent");
}
fs::path JobPrintedMark(const fs::path& spool, std::uint32_t id) {
    return spool / "marks" / (std::to_string(id) + ".printed");
}
fs::path JobFile(std::uint32_t id) { return JobFile(SpoolDir(), id); }
fs::path JobDeleteMark(std::uint32_t id) { return JobDeleteMark(SpoolDir(), id); }
fs::path JobSentMark(std::uint32_t id) { return JobSentMark(SpoolDir(), id); }
fs::path JobPrintedMark(std::uint32_t id) { return JobPrintedMark(SpoolDir(), id); }
fs::path HistoryFile() { return SpoolDir() / "history.jsonl"; }

bool MakeMark(const fs::path& mark) {
    std::error_code ec;
    MakePrivateFolders(mark.parent_path(), ec);
    const int fd = files::Create(mark, O_WRONLY);
    if (fd < 0) return false;
    ::close(fd);
    // Made all the same when the folder cannot be synced: the mark stands.
    if (SyncChanges()) SyncSpoolFolder(mark.parent_path());
    return true;
}

bool SyncChanges() { return gSync.load(std::memory_order_relaxed); }

void SyncSpoolFolder(const fs::path& folder) {
    if (files::SyncFolder(folder) == 0) return;
    NoteSpoolNotice("spool folder " + folder.native() + ": cannot sync it (" + std::strerror(errno) +
                    "): the last change is made, but a power loss may undo it");
}

void NoteSpoolNotice(std::string text) {
    Notice& notice = TheNotice();
    const std::lock_guard lock(notice.mutex);
    // Said once however often it is found.
    for (std::size_t at = 0; at < notice.text.size();) {
        const std::size_t end = std::min(notice.text.find('\n', at), notice.text.size());
        if (std::string_view(notice.text).substr(at, end - at) == text) return;
        at = end + 1;
    }
    if (!notice.text.empty()) notice.text += '\n';
    notice.text += text;
}

std::string TakeSpoolNotice() {
    Notice& notice = TheNotice();
    const std::lock_guard lock(notice.mutex);
    return std::exchange(notice.text, {});
}

void Update(const std::function<bool(State&)>& change) {
    IgnoreFileSizeSignal();
    Lock lock;
    const fs::path spool = SpoolDir();
    Loaded loaded;
    State state = Load(spool, &loaded);
    gSync = state.syncChanges;
    // Another process wrote since this one did (or this one starts): one of
    // them may have ended half way through a write.
    std::vector<std::uint32_t> emptySpoolFiles;
    if (!loaded.cached) {
        RemoveTemporaries(spool);
        RemoveReplacements(state);
        emptySpoolFiles = EmptySpoolFiles(state, spool);
    }
    RememberFaults(state.faults);
    std::vector<std::uint64_t> stored;  // the keys of the ends state.json holds
    for (const JobEnd& end : state.ends) stored.push_back(end.key);
    // A state that fell back is written again at once, and so is one that
    // passes the ids of empty spool files before they go.
    bool tidied = Tidy(state, spool);
    tidied = PassIds(state, emptySpoolFiles) || tidied;
    tidied = tidied || loaded.fellBack;
    const bool changed = change(state);
    // New ends follow those stored; the oldest may have given way.
    std::size_t firstFresh = 0;
    while (firstFresh < state.ends.size() &&
           std::find(stored.begin(), stored.end(), state.ends[firstFresh].key) != stored.end()) {
        ++firstFresh;
    }
    if (!changed && !tidied) {
        // The state on disk passes the ids of the empty spool files already.
        for (const std::uint32_t id : emptySpoolFiles) files::Remove(JobFile(spool, id));
        if (firstFresh > 0) CarryOut(state, firstFresh, firstFresh, spool);
        return;
    }
    // Ends carried out in full leave the state with this write.
    std::vector<std::uint64_t> gone;
    for (std::size_t i = 0; i < firstFresh;) {
        if (IsCarried(state.ends[i].key)) {
            gone.push_back(state.ends[i].key);
            state.ends.erase(state.ends.begin() + static_cast<std::ptrdiff_t>(i));
            --firstFresh;
        } else {
            ++i;
        }
    }
    std::string text;
    try {
        text = Save(state, spool, loaded.fellBack);
    } catch (const StoreError&) {
        if (changed) throw;
        // Only a tidy: it waits for a later write, and the caller sees the
        // tidied state. What the file holds is carried out all the same.
        if (firstFresh > 0) CarryOut(state, firstFresh, firstFresh, spool);
        return;
    }
    ForgetEnds(gone);
    for (const std::uint32_t id : emptySpoolFiles) files::Remove(JobFile(spool, id));
    if (!state.ends.empty()) CarryOut(state, state.ends.size(), firstFresh, spool);
    Remember(std::move(text), std::move(state));
}

void AppendHistory(const HistoryEntry& entry) {
    IgnoreFileSizeSignal();
    Lock lock;
    AppendHistoryLines({HistoryLine(entry, NewEndKey())});
}

State Snapshot() {
    State copy;
    Update([&](State& s) {
        copy = s;
        return false;
    });
    return copy;
}

}  // namespace qz::spooler
