// The spooler's state on disk: <root>/spool/state.json (drivers, monitors,
// ports, printers, jobs, fault rules, the job-id counter), changed only under
// an exclusive flock of spool/.lock and replaced through a temporary file and
// a rename, so a reader never sees half a file.
#pragma once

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

    DriverRecord* FindDriver(std::u16string_view name);
    MonitorRecord* FindMonitor(std::u16string_view name);
    PortRecord* FindPort(std::u16string_view name);
    PrinterRecord* FindPrinter(std::u16string_view name);
    JobRecord* FindJob(std::uint32_t id);
    // The id for a new job: nextJobId, or the first id after it that no job
    // holds; nextJobId moves past it. After kMaxJobId the ids start again at
    // 1.
    std::uint32_t TakeJobId();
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

// Paths under <root>/spool.
std::filesystem::path SpoolDir();
std::filesystem::path JobFile(std::uint32_t id);         // jobs/<id>.spl
std::filesystem::path JobDeleteMark(std::uint32_t id);   // jobs/<id>.del
std::filesystem::path HistoryFile();

// Notes for `code` in the thread's error detail which file of the spool
// folder could not be used, the step ("write", "open", ...) and the system's
// cause (`error`, an errno value): "spool folder <dir>: cannot <step>
// <file>: <cause>".
void NoteSpoolFailure(std::uint32_t code, const std::filesystem::path& file, const char* step,
                      int error);

// Runs `change` on the state under the exclusive lock and writes the state
// back when it returns true (or when finished processes left jobs to tidy).
// Jobs of writers that ended are removed with their files; jobs whose
// deliverer ended get the error status. Throws StoreError.
void Update(const std::function<bool(State&)>& change);

// A copy of the state, tidied as by Update.
State Snapshot();

// history.jsonl: one record a line, appended; ReadHistory gives the last
// kHistoryLimit. A file that holds twice that many is replaced by its last
// records as the next one comes.
inline constexpr std::size_t kHistoryLimit = 1000;
using HistoryEntry = admin::HistoryRecord;
void AppendHistory(const HistoryEntry& entry);
std::vector<HistoryEntry> ReadHistory();

}  // namespace qz::spooler
