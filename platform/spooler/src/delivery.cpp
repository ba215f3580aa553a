// Delivering a spooled job in the calling thread: the job waits for its port
// (as a queued job, its controls taking effect at once), then goes in pieces
// of at most 64 KiB through the language monitor (when the driver names one)
// to the port monitor, the sender looking at the job's marks between its
// waits on the printer; then the job's outcome and its history record, in
// one change of the store.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common.h"
#include "errors.h"
#include "job_life.h"
#include "jobs.h"
#include "monitors.h"
#include "platform/error_detail.h"
#include "platform/text.h"
#include "port_sessions.h"
#include "portlock.h"
#include "send_wait.h"

namespace qz::spooler {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPiece = 64 * 1024;
// The error of a job whose spool file does not hold its bytes.
constexpr win::DWORD kSpoolFileDamaged = win::ERROR_FILE_CORRUPT;
// How often a job waiting for its port tries the port; a port monitor whose
// write took nothing and came back sooner than this is called again after
// it, not at once.
constexpr std::chrono::milliseconds kRetryPause{100};

thread_local std::uint32_t tDelivering = 0;
thread_local JobOutcome tOutcome;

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

// Sends the `size` bytes of the job file open as `fd` through the open
// port: 0, or the error that stopped it. A port monitor may take fewer bytes
// than offered, none at all while the printer takes nothing: the sender
// calls it again, looking at the job between the calls, for as long as the
// port monitor reports no failure (it decides when a printer has gone). A
// file that ends before its size (cut while it was sent) fails the job.
win::DWORD Stream(PortSession& session, int fd, std::uint32_t id, std::uint64_t size, std::uint64_t* sent,
                  bool* deleted) {
    std::vector<std::uint8_t> piece(kPiece);
    MarkWatch marks(id);
    while (*sent < size) {
        if (marks.Stop()) {
            *deleted = true;
            return 0;
        }
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - *sent));
        const ssize_t n = ::read(fd, piece.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            NoteSpoolFailure(win::ERROR_GEN_FAILURE, JobFile(id), "read", errno);
            return win::ERROR_GEN_FAILURE;
        }
        if (n == 0) {
            NoteErrorDetail(kSpoolFileDamaged, "spool folder " + SpoolDir().native() + ": jobs/" +
                                                   std::to_string(id) + ".spl ended after " + std::to_string(*sent) +
                                                   " of the job's " + std::to_string(size) + " bytes");
            return kSpoolFileDamaged;
        }
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(n)) {
            win::DWORD written = 0;
            win::SetLastError(0);
            const auto called = std::chrono::steady_clock::now();
            win::BOOL ok = session.table->pfnWritePort(
                session.handle, piece.data() + done, static_cast<win::DWORD>(n - done), &written);
            if (!ok) return win::GetLastError() != 0 ? win::GetLastError() : win::ERROR_GEN_FAILURE;
            written = std::min<win::DWORD>(written, static_cast<win::DWORD>(n - done));
            if (written == 0) {
                if (marks.Stop()) {
                    *deleted = true;
                    return 0;
                }
                const auto spent = std::chrono::steady_clock::now() - called;
                if (spent < kRetryPause) std::this_thread::sleep_for(kRetryPause - spent);
                continue;
            }
            done += written;
            *sent += written;
            NoteDelivered(id, *sent);
        }
    }
    return 0;
}

bool SameProcess(const ProcessRef& a, const ProcessRef& b) { return a.pid == b.pid && a.start == b.start; }

bool ClaimedHere(const JobRecord& job) { return job.deliverer && SameProcess(*job.deliverer, ThisProcess()); }

enum class PortWait {
    kHeld,     // the port is this job's: it prints
    kPaused,   // paused meanwhile: whoever resumes it sends it
    kGone,     // deleted meanwhile, or claimed by another sender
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
                outcome = PortWait::kGone;
                return false;
            }
            if (DeleteAsked(*job, SenderMarks(id))) {
                outcome = PortWait::kDeleted;
                return false;
            }
            if ((job->status & win::JOB_STATUS_PAUSED) != 0) {
                // Whoever resumes it delivers it.
                outcome = PortWait::kPaused;
                return ChangeJob(state, id, JobChange::Event::kLetGo).changed;
            }
            if (!held) return false;
            outcome = PortWait::kHeld;
            return ChangeJob(state, id, JobChange::Event::kPortTaken).changed;
        });
        if (outcome) {
            if (*outcome != PortWait::kHeld) port.Release();
            return *outcome;
        }
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(CurrentSenderTimes().step, kRetryPause));
    }
}

// Every byte of the job went to the port: its mark says so (the job shows
// printing and printed while it waits for the printer), without a change of
// the state, and on a full disk too. A sender that ends before the printer
// has confirmed the job leaves it printed as well as failed, since the
// printer may hold it whole.
void NoteSentWhole(std::uint32_t id) { MakeMark(JobSentMark(id)); }

// Opens the spool file of job `id` for its send into `*fd`: 0, or the
// error that fails the job, its cause noted with the file named. A file
// that is not the job's `size` bytes (cut short by a full disk or a power
// loss, changed by hand, a folder in its place) is never sent.
win::DWORD OpenSpoolFile(std::uint32_t id, std::uint64_t size, int* fd) {
    const fs::path file = JobFile(id);
    *fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (*fd < 0 || ::fstat(*fd, &info) != 0) {
        const int cause = errno;
        const win::DWORD error = FileError(cause);
        NoteSpoolFailure(error, file, "open", cause);
        return error;
    }
    std::string wrong;
    if (!S_ISREG(info.st_mode)) {
        wrong = S_ISDIR(info.st_mode) ? " is a folder, not a file" : " is not a file";
    } else if (static_cast<std::uint64_t>(info.st_size) != size) {
        wrong = " holds " + std::to_string(info.st_size) + " bytes, but the job has " + std::to_string(size);
    }
    if (wrong.empty()) return 0;
    ::close(*fd);
    *fd = -1;
    NoteErrorDetail(kSpoolFileDamaged, "spool folder " + file.parent_path().parent_path().native() + ": jobs/" +
                                           file.filename().native() + wrong + "; it is not sent");
    return kSpoolFileDamaged;
}

// Records the end of job `id`'s delivery of a job of `size` bytes, in one
// change of the store that holds the job's new state and its history
// record (job_life.h). When the store cannot take the change, a job the
// printer took whole is marked printed (a mark takes no room on the disk),
// so the next call records it so; the outcome tells that the record could
// not be written.
JobOutcome RecordDeliveryEnd(std::uint32_t id, std::uint64_t size, Delivery delivery) {
    using Kind = JobOutcome::Kind;
    const bool whole = TakenWhole(delivery, size);
    const bool cut = delivery.stopped || delivery.error == win::ERROR_PRINT_CANCELLED;
    JobOutcome outcome = OutcomeOf(id, whole ? Kind::kPrinted : cut ? Kind::kDeleted : Kind::kFailed);
    delivery.output = TakeOutput(id);
    try {
        Update([&](State& state) {
            const JobChanged ended =
                ChangeJob(state, id, JobChange::Delivered(delivery, SenderMarks(id)));
            if (ended.changed) outcome.kind = ended.kind;
            return ended.changed;
        });
    } catch (const StoreError& e) {
        outcome.recordError = e.code;
        outcome.recordDetail = ErrorDetail(e.code);
        if (whole) MakeMark(JobPrintedMark(id));
    }
    if (outcome.kind == Kind::kFailed) {
        outcome.error = delivery.error;
        outcome.errorDetail = ErrorDetail(delivery.error);
    }
    return outcome;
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

JobOutcome LastJobOutcome() { return tOutcome; }

void SetLastOutcome(JobOutcome outcome) { tOutcome = std::move(outcome); }

bool ClaimJob(State& state, JobRecord& job, std::optional<ClaimedJob>* claim) {
    if (!Deliverable(job)) return false;
    claim->emplace();
    // A port that is free now is the job's at once: it is printing in this
    // same change, with no wait and no change of its own for that.
    if (const PrinterRecord* printer = state.FindPrinter(job.printer); printer != nullptr) {
        auto port = std::make_unique<PortLock>(printer->port);
        if (port->TryAcquire()) (*claim)->port = std::move(port);
    }
    ChangeJob(state, job.id, JobChange::Claimed((*claim)->port != nullptr));
    (*claim)->state = state;
    return true;
}

JobOutcome DeliverJob(std::uint32_t id, ClaimedJob& claim) {
    Route route;
    win::DWORD error = 0;
    const State& claimed = claim.state;
    const JobRecord* claimedJob = claimed.FindJob(id);
    route.document = claimedJob->document;
    // Monitor libraries load outside the state lock: their entries may call
    // back into the spooler.
    const PrinterRecord* printer = claimed.FindPrinter(claimedJob->printer);
    error = printer == nullptr ? win::ERROR_INVALID_PRINTER_NAME : Resolve(claimed, *printer, &route);

    Delivery sent;
    const std::uint64_t size = claimedJob->size;
    // Held to the end of the delivery; the port monitor's document takes it
    // again at once in this thread.
    std::unique_ptr<PortLock> port = std::move(claim.port);
    if (error == 0 && port == nullptr) {
        port = std::make_unique<PortLock>(route.port);
        switch (AwaitPort(id, *port)) {
            case PortWait::kHeld: break;
            case PortWait::kPaused: return OutcomeOf(id, JobOutcome::Kind::kNotSent);
            case PortWait::kGone: return OutcomeOf(id, JobOutcome::Kind::kDeleted);
            case PortWait::kDeleted: sent.stopped = true; break;
            case PortWait::kFailed: error = win::GetLastError(); break;
        }
    }
    // The job's bytes are in hand before the port is opened: a job whose
    // spool file is gone, or holds other than the job's bytes, fails
    // without touching what the port holds.
    int fd = -1;
    if (error == 0 && !sent.stopped) error = OpenSpoolFile(id, size, &fd);
    std::uint32_t saved = tDelivering;
    tDelivering = id;
    if (error == 0 && !sent.stopped) {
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
                sent.started = true;
                error = Stream(session, fd, id, size, &sent.bytes, &sent.stopped);
                if (error == 0 && !sent.stopped) NoteSentWhole(id);
                if (session.table->pfnEndDocPort != nullptr) {
                    session.table->pfnEndDocPort(session.handle);
                }
            }
        }
    }
    if (fd >= 0) ::close(fd);
    tDelivering = saved;
    NoteDelivered(id, std::nullopt);
    if (port) port->Release();
    // A port monitor may fail the document after its last byte (a printer
    // that did not take it whole, a file that could not be handed on); it
    // says so in a note, since a language monitor between drops
    // EndDocPort's result.
    if (const std::uint32_t failed = TakeFailure(id); error == 0) error = failed;
    sent.error = error;
    return RecordDeliveryEnd(id, size, std::move(sent));
}

}  // namespace qz::spooler
