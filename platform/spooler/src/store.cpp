// state.json and history.jsonl: reading, writing, locking, tidying.
#include "store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "faults.h"
#include "platform/error_detail.h"
#include "platform/file_lock.h"
#include "platform/private_files.h"
#include "platform/replace_file.h"
#include "platform/root.h"
#include "platform/text.h"
#include "state_file.h"

namespace qz::spooler {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }
std::u16string U16(const json& j) { return Utf8ToUtf16(j.get<std::string>()); }

template <typename T>
T* FindByName(std::vector<T>& list, std::u16string_view name) {
    for (auto& item : list) {
        if (EqualsNoCase(item.name, name)) return &item;
    }
    return nullptr;
}

// 1016 for a file of the spool folder that cannot be used, with its cause.
[[noreturn]] void ThrowIoFailure(const fs::path& file, const char* step, int error) {
    NoteSpoolFailure(1016, file, step, error);
    throw StoreError{1016};
}

// The exclusive lock of spool/.lock for one change.
class Lock {
public:
    Lock() {
        fs::path path = SpoolDir() / ".lock";
        fd_ = OpenPrivateFile(path, O_RDWR | O_CREAT);
        if (fd_ < 0) ThrowIoFailure(path, "open", errno);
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
};

CachedState& Cache() {
    static CachedState cache;
    return cache;
}

// Reads the file open as `fd` to its end through a buffer of 64 KiB,
// handing each piece to `take`. A failed read closes it and throws
// StoreError naming `path`; the caller closes it otherwise.
template <typename Take>
void ReadPieces(int fd, const fs::path& path, Take take) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            take(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return;
        } else if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            ThrowIoFailure(path, "read", error);
        }
    }
}

// The whole file; nullopt when there is none. Throws StoreError when it is
// there but cannot be read.
std::optional<std::string> ReadSpoolText(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        ThrowIoFailure(path, "read", errno);
    }
    std::string text;
    if (struct stat info {}; ::fstat(fd, &info) == 0 && info.st_size > 0) {
        text.reserve(static_cast<std::size_t>(info.st_size));
    }
    ReadPieces(fd, path, [&](const char* piece, std::size_t size) { text.append(piece, size); });
    ::close(fd);
    return text;
}

// Writes `bytes` at the end (`size`) of the file open as `fd`, then closes
// it; a write the disk does not take whole is cut off again, so the file
// stays as it was.
void AppendAt(int fd, const fs::path& path, std::size_t size, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(size + done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            const int error = n < 0 ? errno : ENOSPC;
            if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
                // Left cut: the next record starts on a line of its own.
            }
            ::close(fd);
            ThrowIoFailure(path, "write", error);
        }
    }
    if (::close(fd) != 0) ThrowIoFailure(path, "write", errno);
}

// The last `count` lines of `text` that hold anything, in order.
std::vector<std::string_view> LastLines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    std::size_t end = text.size();
    while (end > 0 && lines.size() < count) {
        const std::size_t cut = text.rfind('\n', end - 1);
        const std::size_t start = cut == std::string_view::npos ? 0 : cut + 1;
        if (end > start) lines.push_back(text.substr(start, end - start));
        end = cut == std::string_view::npos ? 0 : cut;
    }
    return {lines.rbegin(), lines.rend()};
}

State Load() {
    const fs::path path = SpoolDir() / "state.json";
    const std::optional<std::string> text = ReadSpoolText(path);
    if (!text) return DefaultState();
    CachedState& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    if (cache.valid && cache.text == *text) return cache.state;
    try {
        State state = StateFromJson(*text);
        cache.text = *text;
        cache.state = state;
        cache.valid = true;
        return state;
    } catch (const std::exception& e) {
        NoteErrorDetail(1009, "spooler state " + path.string() + ": " + e.what());
        throw StoreError{1009};
    }
}

void WriteFileAtomically(const fs::path& path, const std::string& text) {
    if (!qz::ReplaceFileContents(path, text)) ThrowIoFailure(path, "write", errno);
}

// Writes `state` and keeps it as the cached one.
void Save(State&& state) {
    CachedState& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    // Room for a little more than the text it replaces.
    std::string text = StateToJson(state, cache.text.size() + cache.text.size() / 8);
    WriteFileAtomically(SpoolDir() / "state.json", text);
    cache.text = std::move(text);
    cache.state = std::move(state);
    cache.valid = true;
}

// Jobs left behind by processes that ended.
bool Tidy(State& state) {
    bool changed = false;
    for (auto it = state.jobs.begin(); it != state.jobs.end();) {
        if ((it->status & 0x8) != 0 && it->writer && !IsAlive(*it->writer)) {
            std::error_code ec;
            fs::remove(JobFile(it->id), ec);
            it = state.jobs.erase(it);
            changed = true;
            continue;
        }
        if (it->deliverer && !IsAlive(*it->deliverer)) {
            it->deliverer.reset();
            it->status = (it->status & ~0x14u) | 0x2u;  // no longer printing or deleting
            changed = true;
        }
        ++it;
    }
    return changed;
}

}  // namespace

DriverRecord* State::FindDriver(std::u16string_view name) { return FindByName(drivers, name); }
MonitorRecord* State::FindMonitor(std::u16string_view name) { return FindByName(monitors, name); }
PortRecord* State::FindPort(std::u16string_view name) { return FindByName(ports, name); }
PrinterRecord* State::FindPrinter(std::u16string_view name) { return FindByName(printers, name); }
JobRecord* State::FindJob(std::uint32_t id) {
    for (auto& job : jobs) {
        if (job.id == id) return &job;
    }
    return nullptr;
}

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
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[1024];
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            failed = true;
            break;
        }
    }
    ::close(fd);
    if (failed || text.empty()) return std::nullopt;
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
    // Asked afresh each time: a forked child is a process of its own.
    int pid = static_cast<int>(::getpid());
    auto stat = ReadStat(pid);
    return ProcessRef{pid, stat ? stat->start : 0};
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

fs::path SpoolDir() {
    fs::path dir = MachineRoot() / "spool";
    std::error_code ec;
    MakePrivateFolders(dir / "jobs", ec);
    return dir;
}

fs::path JobFile(std::uint32_t id) { return SpoolDir() / "jobs" / (std::to_string(id) + ".spl"); }
fs::path JobDeleteMark(std::uint32_t id) {
    return SpoolDir() / "jobs" / (std::to_string(id) + ".del");
}
fs::path HistoryFile() { return SpoolDir() / "history.jsonl"; }

void Update(const std::function<bool(State&)>& change) {
    Lock lock;
    State state = Load();
    RememberFaults(state.faults);
    bool tidied = Tidy(state);
    bool changed = change(state);
    if (changed || tidied) Save(std::move(state));
}

State Snapshot() {
    State copy;
    Update([&](State& s) {
        copy = s;
        return false;
    });
    return copy;
}

namespace {

json HistoryJson(const HistoryEntry& e) {
    return {{"id", e.id},           {"printer", U8(e.printer)}, {"document", U8(e.document)},
            {"bytes", e.bytes},     {"status", e.status},       {"controls", e.controls},
            {"output", U8(e.output)}, {"error", e.error}};
}

}  // namespace

void AppendHistory(const HistoryEntry& entry) {
    // The record is appended; only a file of twice the records kept is
    // replaced by its last ones, so a delivery does not rewrite the whole
    // history. Counting the records reads the file through a small buffer.
    Lock lock;
    const fs::path path = HistoryFile();
    const std::string record = HistoryJson(entry).dump() + '\n';
    const int fd = OpenPrivateFile(path, O_RDWR | O_CREAT);
    if (fd < 0) ThrowIoFailure(path, "open", errno);
    std::size_t size = 0;
    std::size_t records = 0;
    char last = '\n';
    ReadPieces(fd, path, [&](const char* piece, std::size_t got) {
        for (const char* at = piece; (at = static_cast<const char*>(std::memchr(
                                          at, '\n', got - static_cast<std::size_t>(at - piece)))) != nullptr;
             ++at) {
            ++records;
        }
        size += got;
        last = piece[got - 1];
    });
    // A record the disk did not take whole has no line break: it counts, and
    // the new one starts on a line of its own.
    const bool cut = last != '\n';
    if (records + (cut ? 1 : 0) < 2 * kHistoryLimit) {
        AppendAt(fd, path, size, (cut ? "\n" : "") + record);
        return;
    }
    ::close(fd);
    std::string kept;
    const std::string text = ReadSpoolText(path).value_or(std::string());
    for (const std::string_view line : LastLines(text, kHistoryLimit - 1)) {
        kept.append(line);
        kept += '\n';
    }
    WriteFileAtomically(path, kept + record);
}

std::vector<HistoryEntry> ReadHistory() {
    std::string text;
    try {
        text = ReadSpoolText(HistoryFile()).value_or(std::string());
    } catch (const StoreError&) {
        return {};  // a history that cannot be read is an empty one
    }
    std::vector<HistoryEntry> out;
    for (const std::string_view line : LastLines(text, kHistoryLimit)) {
        try {
            json j = json::parse(line);
            HistoryEntry e;
            e.id = j.at("id").get<std::uint32_t>();
            e.printer = U16(j.at("printer"));
            e.document = U16(j.at("document"));
            e.bytes = j.at("bytes").get<std::uint64_t>();
            e.status = j.at("status").get<std::uint32_t>();
            e.controls = j.at("controls").get<std::vector<std::string>>();
            e.output = U16(j.at("output"));
            e.error = j.at("error").get<std::uint32_t>();
            out.push_back(std::move(e));
        } catch (const std::exception&) {
            // A damaged line is passed over; the others still count.
        }
    }
    return out;
}

}  // namespace qz::spooler
