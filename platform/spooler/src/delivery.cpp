// Delivering a spooled job in the calling thread: the job waits for its port
// (as a queued job, its controls taking effect at once), then goes in pieces
// of at most 64 KiB through the language monitor (when the driver names one)
// to the port monitor, the sender looking at the job's marks between its
// waits on the printer; then the job's outcome in its record and the
// history.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common.h"
#include "errors.h"
#include "jobs.h"
#include "monitors.h"
#include "platform/text.h"
#include "port_sessions.h"
#include "portlock.h"
#include "send_wait.h"

namespace qz::spooler {

namespace {

constexpr std::size_t kPiece = 64 * 1024;
// How often a job waiting for its port tries the port; a port monitor whose
// write took nothing and came back sooner than this is called again after
// it, not at once.
constexpr std::chrono::milliseconds kRetryPause{100};

thread_local std::uint32_t tDelivering = 0;

struct Outputs {
    std::mutex mutex;
    std::map<std::uint32_t, std::u16string> byJob;
    std::map<std::uint32_t, std::uint32_t> failures;  // error codes by job
    std::map<std::uint32_t, std::uint64_t> delivered;  // bytes by job, while delivered here
};

Outputs& TheOutputs() {
    static Outputs* outputs = new Outputs;
    return *outputs;
}

std::u16string TakeOutput(std::uint32_t id) {
    Outputs& o = TheOutputs();
    std::lock_guard lock(o.mutex);
    auto it = o.byJob.find(id);
    if (it == o.byJob.end()) return {};
    std::u16string path = std::move(it->second);
    o.byJob.erase(it);
    return path;
}

// The failure a port monitor noted for the job; 0 when none.
std::uint32_t TakeFailure(std::uint32_t id) {
    Outputs& o = TheOutputs();
    std::lock_guard lock(o.mutex);
    const auto it = o.failures.find(id);
    if (it == o.failures.end()) return 0;
    const std::uint32_t error = it->second;
    o.failures.erase(it);
    return error;
}

// The bytes handed to the port so far; nullopt: the delivery ended.
void NoteDelivered(std::uint32_t id, std::optional<std::uint64_t> bytes) {
    Outputs& o = TheOutputs();
    std::lock_guard lock(o.mutex);
    if (bytes) {
        o.delivered[id] = *bytes;
    } else {
        o.delivered.erase(id);
    }
}

struct Route {
    std::u16string printer;
    std::u16string port;
    std::u16string document;
    win::MONITOR* portMonitor = nullptr;
    win::MONITOR* languageMonitor = nullptr;
};

// Resolves the monitors a job of `printer` goes through: 0, or an error.
win::DWORD Resolve(const State& state, const PrinterRecord& printer, Route* route) {
    route->printer = printer.name;
    route->port = printer.port;
    MonitorTable pm = PortMonitorTable(state, printer.port);
    if (pm.table == nullptr) return pm.error;
    if (IsLanguageMonitor(*pm.table)) return win::ERROR_INVALID_PRINT_MONITOR;
    route->portMonitor = pm.table;
    const DriverRecord* driver = nullptr;
    for (const auto& d : state.drivers) {
        if (EqualsNoCase(d.name, printer.driver)) driver = &d;
    }
    if (driver != nullptr && !driver->monitor.empty()) {
        for (const auto& m : state.monitors) {
            if (!EqualsNoCase(m.name, driver->monitor)) continue;
            MonitorTable lm = TableOf(m);
            if (lm.table == nullptr) return lm.error;
            if (!IsLanguageMonitor(*lm.table)) return win::ERROR_INVALID_PRINT_MONITOR;
            route->languageMonitor = lm.table;
        }
        if (route->languageMonitor == nullptr) return win::ERROR_UNKNOWN_PRINT_MONITOR;
    }
    return 0;
}

// Sends the job file through the open port: 0, or the error that stopped it.
// A port monitor may take fewer bytes than offered, none at all while the
// printer takes nothing: the sender calls it again, looking at the job
// between the calls, for as long as the port monitor reports no failure (it
// decides when a printer has gone).
win::DWORD Stream(PortSession& session, std::uint32_t id, std::uint64_t* sent, bool* deleted) {
    int fd = ::open(JobFile(id).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return win::ERROR_FILE_NOT_FOUND;
    std::vector<std::uint8_t> piece(kPiece);
    MarkWatch marks(id);
    win::DWORD error = 0;
    for (;;) {
        if (marks.Stop()) {
            *deleted = true;
            break;
        }
        ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = win::ERROR_GEN_FAILURE;
            break;
        }
        if (n == 0) break;
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(n)) {
            win::DWORD written = 0;
            win::SetLastError(0);
            const auto called = std::chrono::steady_clock::now();
            win::BOOL ok = session.table->pfnWritePort(
                session.handle, piece.data() + done, static_cast<win::DWORD>(n - done), &written);
            if (!ok) {
                error = win::GetLastError() != 0 ? win::GetLastError() : win::ERROR_GEN_FAILURE;
                break;
            }
            written = std::min<win::DWORD>(written, static_cast<win::DWORD>(n - done));
            if (written == 0) {
                if (marks.Stop()) {
                    *deleted = true;
                    break;
                }
                const auto spent = std::chrono::steady_clock::now() - called;
                if (spent < kRetryPause) std::this_thread::sleep_for(kRetryPause - spent);
                continue;
            }
            done += written;
            *sent += written;
            NoteDelivered(id, *sent);
        }
        if (error != 0 || *deleted) break;
    }
    ::close(fd);
    return error;
}

bool SameProcess(const ProcessRef& a, const ProcessRef& b) { return a.pid == b.pid && a.start == b.start; }

bool ClaimedHere(const JobRecord& job) { return job.deliverer && SameProcess(*job.deliverer, ThisProcess()); }

enum class PortWait {
    kHeld,     // the port is this job's: it prints
    kLeft,     // paused or removed meanwhile: it is no longer this sender's
    kDeleted,  // to be deleted by this sender
    kFailed,   // the port's lock cannot be had (last error set)
};

// Waits for the port of claimed job `id` while the job stays queued (no
// printing status), its controls taking effect at once: a job removed or
// paused meanwhile is left as the control made it, the claim given up. Once
// the port is free, the job is printing in the same change of the store
// that looks at its controls one last time.
PortWait AwaitPort(std::uint32_t id, PortLock& port) {
    for (;;) {
        const bool held = port.TryAcquire();
        if (!held && win::GetLastError() != err::kBusy) return PortWait::kFailed;
        std::optional<PortWait> outcome;
        Update([&](State& state) {
            JobRecord* job = state.FindJob(id);
            if (job == nullptr || !ClaimedHere(*job)) {
                outcome = PortWait::kLeft;
                return false;
            }
            if ((job->status & win::JOB_STATUS_DELETING) != 0 || DeleteRequested(id)) {
                outcome = PortWait::kDeleted;
                return false;
            }
            if ((job->status & win::JOB_STATUS_PAUSED) != 0) {
                // Whoever resumes it delivers it.
                job->deliverer.reset();
                outcome = PortWait::kLeft;
                return true;
            }
            if (!held) return false;
            job->status |= win::JOB_STATUS_PRINTING;
            outcome = PortWait::kHeld;
            return true;
        });
        if (outcome) {
            if (*outcome != PortWait::kHeld) port.Release();
            return *outcome;
        }
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(CurrentSenderTimes().step, kRetryPause));
    }
}

// Every byte of the job went to the port: a sender that ends before the
// printer has confirmed the job leaves it marked printed as well as failed,
// since the printer may hold it whole.
void NoteSentWhole(std::uint32_t id) {
    try {
        Update([&](State& state) {
            JobRecord* job = state.FindJob(id);
            if (job == nullptr || !ClaimedHere(*job)) return false;
            job->status |= win::JOB_STATUS_PRINTED;
            return true;
        });
    } catch (const StoreError&) {
        // Only the mark is missing; the delivery goes on.
    }
}

}  // namespace

void NoteJobOutput(std::uint32_t jobId, std::u16string_view path) {
    Outputs& o = TheOutputs();
    std::lock_guard lock(o.mutex);
    o.byJob[jobId] = path;
}

void NoteJobFailure(std::uint32_t jobId, std::uint32_t error) {
    Outputs& o = TheOutputs();
    std::lock_guard lock(o.mutex);
    o.failures[jobId] = error;
}

std::uint64_t DeliveredBytes(std::uint32_t jobId) {
    Outputs& o = TheOutputs();
    std::lock_guard lock(o.mutex);
    const auto it = o.delivered.find(jobId);
    return it == o.delivered.end() ? 0 : it->second;
}

std::uint32_t CurrentDelivery() { return tDelivering; }

bool Deliverable(const JobRecord& job) {
    constexpr std::uint32_t kNotNow = win::JOB_STATUS_PAUSED | win::JOB_STATUS_ERROR |
                                      win::JOB_STATUS_DELETING | win::JOB_STATUS_SPOOLING |
                                      win::JOB_STATUS_PRINTING | win::JOB_STATUS_PRINTED;
    // A deliverer's claim (a job waiting for its port) counts only while
    // its process lives; the store forgets the claims of ended ones.
    return !job.injected && (job.status & kNotNow) == 0 && !job.deliverer;
}

void DeliverJob(std::uint32_t id) {
    Route route;
    win::DWORD error = 0;
    bool claimed = false;
    State seen;
    Update([&](State& state) {
        JobRecord* job = state.FindJob(id);
        if (job == nullptr || !Deliverable(*job)) return false;
        claimed = true;
        // Claimed, and waiting for its port as a queued job.
        job->status = 0;
        job->deliverer = ThisProcess();
        job->error = 0;
        route.document = job->document;
        seen = state;
        return true;
    });
    if (!claimed) return;
    // Monitor libraries load outside the state lock: their entries may call
    // back into the spooler.
    const JobRecord* claimedJob = seen.FindJob(id);
    const PrinterRecord* printer = seen.FindPrinter(claimedJob->printer);
    error = printer == nullptr ? win::ERROR_INVALID_PRINTER_NAME : Resolve(seen, *printer, &route);

    std::uint64_t sent = 0;
    bool deleted = false;
    // Held to the end of the delivery; the port monitor's document takes it
    // again at once in this thread.
    std::optional<PortLock> port;
    if (error == 0) {
        port.emplace(route.port);
        switch (AwaitPort(id, *port)) {
            case PortWait::kHeld: break;
            case PortWait::kLeft: return;
            case PortWait::kDeleted: deleted = true; break;
            case PortWait::kFailed: error = win::GetLastError(); break;
        }
    }
    std::uint32_t saved = tDelivering;
    tDelivering = id;
    if (error == 0 && !deleted) {
        PortUse use(route.port, route.printer, route.portMonitor, route.languageMonitor);
        if (!use.ok()) {
            error = use.error();
        } else {
            PortSession& session = use.session();
            std::lock_guard document(session.document);
            std::u16string docName = route.document;
            std::u16string raw = u"RAW";
            win::DOC_INFO_1W info{docName.data(), nullptr, raw.data()};
            std::u16string printerName = route.printer;
            win::SetLastError(0);
            if (!session.table->pfnStartDocPort(session.handle, printerName.data(), id, 1,
                                                reinterpret_cast<std::uint8_t*>(&info))) {
                error = win::GetLastError() != 0 ? win::GetLastError() : win::ERROR_GEN_FAILURE;
            } else {
                error = Stream(session, id, &sent, &deleted);
                if (error == 0 && !deleted) NoteSentWhole(id);
                if (session.table->pfnEndDocPort != nullptr) {
                    session.table->pfnEndDocPort(session.handle);
                }
            }
        }
    }
    tDelivering = saved;
    NoteDelivered(id, std::nullopt);
    if (port) port->Release();
    // A port monitor may fail the document after its last byte (a printer
    // that did not take it whole, a file that could not be handed on); it
    // says so in a note, since a language monitor between drops
    // EndDocPort's result.
    if (const std::uint32_t failed = TakeFailure(id); error == 0) error = failed;

    HistoryEntry entry;
    entry.id = id;
    entry.printer = route.printer;
    entry.document = route.document;
    entry.bytes = sent;
    entry.error = error;
    entry.output = TakeOutput(id);
    bool present = false;
    Update([&](State& state) {
        JobRecord* job = state.FindJob(id);
        if (job == nullptr) return false;
        present = true;
        entry.controls = job->controls;
        job->deliverer.reset();
        job->output = entry.output;
        const PrinterRecord* printer = state.FindPrinter(job->printer);
        if (deleted || (job->status & win::JOB_STATUS_DELETING) != 0) {
            entry.status = job->status | win::JOB_STATUS_DELETING;
            std::erase_if(state.jobs, [&](const JobRecord& j) { return j.id == id; });
            std::error_code ec;
            std::filesystem::remove(JobFile(id), ec);
            std::filesystem::remove(JobDeleteMark(id), ec);
            return true;
        }
        if (error != 0) {
            job->status = win::JOB_STATUS_ERROR;
            if (error == win::ERROR_DEVICE_NOT_CONNECTED) job->status |= win::JOB_STATUS_OFFLINE;
            job->error = error;
            entry.status = job->status;
            return true;
        }
        entry.status = win::JOB_STATUS_PRINTED | win::JOB_STATUS_COMPLETE;
        if (printer != nullptr && printer->keepPrinted) {
            job->status = entry.status;
            return true;
        }
        std::erase_if(state.jobs, [&](const JobRecord& j) { return j.id == id; });
        std::error_code ec;
        std::filesystem::remove(JobFile(id), ec);
        return true;
    });
    if (present) AppendHistory(entry);
}

}  // namespace qz::spooler
