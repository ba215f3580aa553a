// The spooler's state on disk: <root>/spool/state.json (drivers, monitors,
// ports, printers, jobs, fault rules, the job-id counter, and the ends of
// jobs not yet carried out in full), changed only under an exclusive flock
// of spool/.lock and replaced through a temporary file and a rename, so a
// reader never sees half a file.
//
// Every change of a job is one such replacement: the job's new state and,
// for a job that ended (printed, failed, deleted), its history record go in
// together. What the change makes obsolete (the job's spool file and marks)
// is removed, and the record appended to history.jsonl, only once the new
// state is in place; the record stays in state.json until history.jsonl is
// seen to hold it, so a job is never gone from both the queue and the
// history, and whoever takes the lock next finishes what a process that
// ended left undone. Two marks that take no disk space stand in for a
// change the state cannot take (a full disk): marks/<id>.del (the job is
// being deleted) and marks/<id>.printed (the printer took the job whole).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace qz::spooler {

// A process as its pid and kernel start time, so a reused pid is not taken
// for the process that ended.
struct ProcessRef {
    int pid = 0;
    std::uint64_t start = 0;
};
ProcessRef ThisProcess();
bool IsAlive(const ProcessRef& process);

struct DriverRecord {
    std::u16string name;
    std::u16string environment;
    std::u16string dataFile;
    std::u16string renderPlugin;
    std::u16string uiPlugin;
    std::vector<std::u16string> dependentFiles;
    std::u16string monitor;  // language monitor; empty: none
    std::u16string inf;      // the oem INF that installed it; empty: none
};

struct MonitorRecord {
    std::u16string name;
    std::u16string environment;
    std::u16string library;  // empty: built in
};

struct PortRecord {
    std::u16string name;
    std::u16string monitor;
    std::u16string host;  // TCP/IP ports
    std::uint32_t portNumber = 0;
};

struct DataValue {
    std::u16string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;
};

struct PrinterRecord {
    std::u16string name;
    std::u16string port;
    std::u16string driver;
    std::u16string printProcessor;
    std::u16string dataType;
    std::vector<std::uint8_t> devMode;
    std::uint32_t attributes = 0;
    bool holdJobs = false;
    bool keepPrinted = false;
    bool managersEveryone = false;
    std::vector<DataValue> data;
};

struct JobRecord {
    std::uint32_t id = 0;
    std::u16string printer;
    std::u16string document;
    std::u16string dataType;
    std::uint32_t status = 0;
    std::uint32_t pages = 0;
    std::uint64_t size = 0;
    std::optional<ProcessRef> writer;     // while spooling
    std::optional<ProcessRef> deliverer;  // while printing
    std::vector<std::string> controls;
    std::u16string output;
    std::uint32_t error = 0;
    bool injected = false;
};

struct FaultRecord {
    std::uint32_t id = 0;
    std::string function;
    std::uint32_t nth = 1;
    std::uint32_t error = 0;
    std::optional<std::uint32_t> written;
};

using HistoryEntry = admin::HistoryRecord;

// A job's end as the state records it until it is carried out in full: the
// job's files removed (when `removeFiles`) and its history record, if any,
// in history.jsonl. `key` tells the record there from any other.
struct JobEnd {
    std::uint32_t jobId = 0;
    std::uint64_t key = 0;
    bool removeFiles = false;
    std::optional<HistoryEntry> record;
};

// Job ids run from 1 to kMaxJobId; 0 is the failure of StartDocPrinterW.
inline constexpr std::uint32_t kMaxJobId = 0xFFFFFFFFu;

struct State {
    std::uint32_t nextJobId = 1;  // 1 to kMaxJobId
    std::uint32_t nextFaultId = 1;
    std::vector<DriverRecord> drivers;
    std::vector<MonitorRecord> monitors;
    std::vector<PortRecord> ports;
    std::vector<PrinterRecord> printers;
    std::vector<JobRecord> jobs;
    std::vector<FaultRecord> faults;
    std::vector<JobEnd> ends;  // in the order they happened
    // Every change reaches the disk before the call returns (see
    // SyncChanges); a shop's setting.
    bool syncChanges = false;

    DriverRecord* FindDriver(std::u16string_view name);
    MonitorRecord* FindMonitor(std::u16string_view name);
    PortRecord* FindPort(std::u16string_view name);
    PrinterRecord* FindPrinter(std::u16string_view name);
    JobRecord* FindJob(std::uint32_t id);
    const PrinterRecord* FindPrinter(std::u16string_view name) const;
    const JobRecord* FindJob(std::uint32_t id) const;
    // The id for a new job: nextJobId, or the first id after it that no job
    // and no unfinished end holds; nextJobId moves past it. After kMaxJobId
    // the ids start again at 1.
    std::uint32_t TakeJobId();
    // Ends job `id`: takes it out of the queue with its files when `remove`
    // (else the caller sets its status), and adds `record` to the history.
    // Both happen with the change that ends it.
    void EndJob(std::uint32_t id, std::optional<HistoryEntry> record, bool remove);
};

// The state of a fresh root: the three built-in monitors, "FILE:" and "LPT1:".
State DefaultState();

// Thrown when state.json cannot be read or written; the file is left as it
// is. The thread's error detail names the file and why: a state.json that
// cannot be parsed (1009), or a file of the spool folder the system refused
// with its cause (1016).
struct StoreError {
    std::uint32_t code;  // ERROR_BADDB or ERROR_REGISTRY_IO_FAILED
};

inline constexpr char kBuiltInEnvironment[] = "Windows x64";

// Paths under <root>/spool (`spool`, where given, is SpoolDir()).
std::filesystem::path SpoolDir();
// Makes `spool` and its jobs/ folder again when they went while the process
// ran; false when they cannot be made.
bool RemakeSpoolFolders(const std::filesystem::path& spool);
std::filesystem::path JobFile(std::uint32_t id);          // jobs/<id>.spl
std::filesystem::path JobDeleteMark(std::uint32_t id);    // marks/<id>.del
std::filesystem::path JobSentMark(std::uint32_t id);      // marks/<id>.sent
std::filesystem::path JobPrintedMark(std::uint32_t id);   // marks/<id>.printed
std::filesystem::path JobFile(const std::filesystem::path& spool, std::uint32_t id);
std::filesystem::path JobDeleteMark(const std::filesystem::path& spool, std::uint32_t id);
std::filesystem::path JobSentMark(const std::filesystem::path& spool, std::uint32_t id);
std::filesystem::path JobPrintedMark(const std::filesystem::path& spool, std::uint32_t id);
std::filesystem::path HistoryFile();

// Makes an empty mark file (it takes no room on the disk); false with errno
// set when it cannot be made. The file is named for a job in the state.
bool MakeMark(const std::filesystem::path& mark);

// Whether the store syncs its changes, as the state this process last read
// or wrote says: state.json through a new file synced before it takes its
// place and its folder after; the history after each append; the marks'
// folder after a mark is made; a spool file before its job is queued.
// Without it a power loss may lose the last change: a state.json it leaves
// empty or cut falls back to the state before that change.
bool SyncChanges();

// Notes 1016 for `file` as NoteSpoolFailure does, and throws StoreError.
[[noreturn]] void ThrowSpoolFailure(const std::filesystem::path& file, const char* step, int error);

// The whole file; nullopt when there is none. Throws StoreError when it is
// there but cannot be read.
std::optional<std::string> ReadSpoolFile(const std::filesystem::path& path);
// The same into `text`, whose room is used again; false when there is none.
bool ReadSpoolFileInto(const std::filesystem::path& path, std::string* text);

// Reads the file open as `fd` from byte `offset` to its end, handing each
// piece read to `take`. When a read fails, closes `fd` and throws StoreError
// naming `path`; `fd` stays open otherwise.
void ReadPieces(int fd, const std::filesystem::path& path, off_t offset,
                const std::function<void(const char*, std::size_t)>& take);

// Notes for `code` in the thread's error detail which file of the spool
// folder could not be used, the step ("write", "open", ...) and the system's
// cause (`error`, an errno value): "spool folder <dir>: cannot <step>
// <file>: <cause>".
void NoteSpoolFailure(std::uint32_t code, const std::filesystem::path& file, const char* step,
                      int error);

// The error a job gets when the process that was to send it, or was
// sending it, ended before the job's end was recorded.
inline constexpr std::uint32_t kSenderEnded = win::ERROR_PROCESS_ABORTED;

// Runs `change` on the state under the exclusive lock and writes the state
// back when it returns true (or when processes that ended left jobs to
// tidy), then carries out the ends the new state records. Jobs of writers
// that ended are removed with their files; a job whose sender ended is
// deleted when it was being deleted, printed when it was marked printed,
// and otherwise fails with kSenderEnded. Throws StoreError when the state
// cannot be read, or cannot be written for a change; a tidy that cannot be
// written is left for the next change, and the change sees the tidied state.
void Update(const std::function<bool(State&)>& change);

// A copy of the state, tidied as by Update.
State Snapshot();

// history.jsonl: one record a line, appended; ReadHistory gives the last
// kHistoryLimit, with the records the state holds that the file does not
// yet. A file that holds twice that many is replaced by its last records as
// the next one comes. ReadHistory throws StoreError when the file is there
// but cannot be read.
inline constexpr std::size_t kHistoryLimit = admin::kHistoryKept;
void AppendHistory(const HistoryEntry& entry);
std::vector<HistoryEntry> ReadHistory();

// Words about the spool folder for the caller although nothing failed (its
// state.json missing beside earlier jobs' files); see TakeSpoolNotice.
void NoteSpoolNotice(std::string text);
// Syncs `folder`, so the names a change made, renamed or removed in it
// reach the disk. The change stands when that fails: the caller's user is
// told, in a notice, that a power loss may undo it.
void SyncSpoolFolder(const std::filesystem::path& folder);

}  // namespace qz::spooler
