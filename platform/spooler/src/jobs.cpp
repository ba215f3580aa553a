// Spooling a document through a printer handle, and the job records: reading,
// listing, controlling.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>

#include "common.h"
#include "errors.h"
#include "faults.h"
#include "host_printer.h"
#include "job_life.h"
#include "jobs.h"
#include "monitors.h"
#include "platform/error_detail.h"
#include "platform/fileops.h"
#include "platform/text.h"
#include "spool_files.h"

namespace qz::spooler {

namespace {

// The only data type a document may name; StartDocPrinterW compares it without regard to case, and
// a null or empty data type is taken as this one.
constexpr char16_t kRaw[] = u"RAW";

// Gives the handle's data only for a printer handle; an unknown handle or one of another kind
// gives null, which every caller turns into ERROR_INVALID_HANDLE.
std::shared_ptr<HandleData> PrinterHandle(win::HANDLE printer) {
    auto data = FindHandle(printer);
    if (data == nullptr || data->kind != HandleData::Kind::Printer) return nullptr;
    return data;
}

// Whether a job `id` of the printer on `port` would find an output of an
// earlier job there (a Local Port's file): an id of a job the state lost.
bool OutputThere(std::u16string_view port, std::uint32_t id) {
    // The error_code overload does not throw: a file that cannot be looked at counts as absent, so
    // its id is used.
    std::error_code ec;
    return std::filesystem::exists(LocalPortOutput(port, id), ec);
}

win::JOB_INFO_2W Info(const JobRecord& job) {
    win::JOB_INFO_2W info;
    info.JobId = job.id;
    info.pPrinterName = job.printer;
    info.pDocument = job.document;
    info.pDatatype = job.dataType;
    info.Status = job.status;
    info.TotalPages = job.pages;
    info.Size = job.size;
    return info;
}

// The error a job that failed before keeps; 0 for any other.
std::uint32_t FailedWith(const JobRecord& job) {
    // Only a job with ERROR in its status keeps its error; a job whose error field is set but
    // whose status was cleared reports 0.
    return (job.status & win::JOB_STATUS_ERROR) != 0 ? job.error : 0;
}

}  // namespace

// Does nothing without an open document. The descriptor is closed and the document dropped before
// the state is touched, so a failing Update still leaves the handle free for a new
// StartDocPrinterW; kAbandoned removes the record with no history entry, and Update writes only
// when the job was still there.
void AbandonDocument(HandleData& handle) {
    if (!handle.document) return;
    std::uint32_t id = handle.document->jobId;
    if (handle.document->fd >= 0) ::close(handle.document->fd);
    handle.document.reset();
    Update([&](State& state) { return ChangeJob(state, id, JobChange::Event::kAbandoned).changed; });
}

}  // namespace qz::spooler

namespace win {

using namespace qz::spooler;

DWORD StartDocPrinterW(HANDLE printer, DWORD level, const DOC_INFO_1W* info) {
    if (auto host = HostHandle(printer)) return HostStartDoc(*host, level, info);
    return Guarded<DWORD>(0, [&]() -> DWORD {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        if (level != 1) return Fail(ERROR_INVALID_LEVEL);
        if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER);
        std::lock_guard lock(data->mutex);
        // A handle holds one document at a time; a second start before EndDocPrinter is refused.
        if (data->document) return Fail(ERROR_INVALID_PRINTER_STATE);
        if (info->pDatatype != nullptr && *info->pDatatype != 0 &&
            !qz::EqualsNoCase(info->pDatatype, kRaw)) {
            return Fail(ERROR_INVALID_DATATYPE);
        }
        if (info->pOutputFile != nullptr && *info->pOutputFile != 0) {
            return Fail(ERROR_NOT_SUPPORTED);
        }
        DWORD error = 0;
        std::uint32_t id = 0;
        int fd = -1;
        // The spool file is made before the state names it; a state that
        // cannot be written takes it away again.
        struct Undo {
            std::uint32_t& id;
            int& fd;
            bool done = false;
            ~Undo() {
                if (done || fd < 0) return;
                ::close(fd);
                files::Remove(JobFile(id));
            }
        } undo{id, fd};
        Update([&](State& state) {
            // A hit makes the call fail with its error before any id is taken or file made.
            if (auto hit = CountCall("StartDocPrinterW")) {
                error = hit->error;
                return false;
            }
            const PrinterRecord* p = state.FindPrinter(data->printer);
            if (p == nullptr) {
                error = ERROR_INVALID_PRINTER_NAME;
                return false;
            }
            // An id whose spool file or output is there already is one the
            // state lost track of: it is passed over, its files kept.
            for (;;) {
                id = state.TakeJobId();
                if (OutputThere(p->port, id)) continue;
                fd = files::Create(JobFile(id), O_WRONLY | O_EXCL | O_APPEND);
                // A missing folder (ENOENT) is remade once and the create tried again; a second
                // failure ends the loop with its errno.
                if (fd < 0 && errno == ENOENT && RemakeSpoolFolders(SpoolDir())) {
                    fd = files::Create(JobFile(id), O_WRONLY | O_EXCL | O_APPEND);
                }
                if (fd >= 0 || errno != EEXIST) break;
            }
            // Whatever errno the last create left, the caller sees ERROR_ACCESS_DENIED; the cause
            // goes only into the spool failure detail.
            if (fd < 0) {
                error = ERROR_ACCESS_DENIED;
                NoteSpoolFailure(error, JobFile(id), "make", errno);
                return false;
            }
            // The new record is SPOOLING with this process as its writer, so a tidy in another
            // process can abandon it if this one ends.
            StartJob(state, id, p->name, Text(info->pDocName));
            return true;
        });
        undo.done = true;
        if (error != 0) return Fail(error);
        // Set only after the state that names the job is written, so the handle never points at a
        // job the state lacks.
        data->document = OpenDocument{id, fd, 0, 0, false};
        return id;
    });
}

BOOL StartPagePrinter(HANDLE printer) {
    auto data = PrinterHandle(printer);
    if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard lock(data->mutex);
    // StartPagePrinter only opens a page; EndPagePrinter does the counting.
    if (!data->document) return Fail(ERROR_SPL_NO_STARTDOC);
    if (auto hit = CountCall("StartPagePrinter")) return Fail(hit->error);
    data->document->pageOpen = true;
    return 1;
}

BOOL WritePrinter(HANDLE printer, const void* bytes, DWORD size, DWORD* written) {
    if (auto host = HostHandle(printer)) return HostWrite(*host, bytes, size, written);
    auto data = PrinterHandle(printer);
    if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
    // A null buffer is allowed only for a zero-byte write. The written count is zeroed before any
    // later failure, so a failed call reports 0.
    if (written == nullptr || (bytes == nullptr && size > 0)) return Fail(ERROR_INVALID_PARAMETER);
    *written = 0;
    std::lock_guard lock(data->mutex);
    if (!data->document) return Fail(ERROR_SPL_NO_STARTDOC);
    DWORD count = size;
    // A hit with a written count makes a short write: size 100 with a count of 40 writes and
    // reports 40. A hit without one fails the call outright.
    if (auto hit = CountCall("WritePrinter")) {
        if (!hit->written) return Fail(hit->error);
        count = std::min(size, *hit->written);
    }
    // Every write failure is reported as a full disk; the errno goes only into the detail.
    if (!qz::WriteAll(data->document->fd, bytes, count)) {
        NoteSpoolFailure(qz::spooler::err::kDiskFull, JobFile(data->document->jobId), "write", errno);
        return Fail(qz::spooler::err::kDiskFull);
    }
    data->document->bytes += count;
    *written = count;
    return 1;
}

BOOL EndPagePrinter(HANDLE printer) {
    auto data = PrinterHandle(printer);
    if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard lock(data->mutex);
    if (!data->document) return Fail(ERROR_SPL_NO_STARTDOC);
    if (auto hit = CountCall("EndPagePrinter")) return Fail(hit->error);
    data->document->pageOpen = false;
    // Each EndPagePrinter adds one page; a page left open at EndDocPrinter adds one more there.
    ++data->document->pages;
    return 1;
}

BOOL EndDocPrinter(HANDLE printer) {
    if (auto host = HostHandle(printer)) return HostEndDoc(*host);
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        std::unique_lock lock(data->mutex);
        if (!data->document) return Fail(ERROR_SPL_NO_STARTDOC);
        if (auto hit = CountCall("EndDocPrinter")) return Fail(hit->error);
        // With the sync setting the job's bytes, and its spool file's name,
        // are on the disk before it is queued. A disk that cannot take them
        // fails the end, and the document goes: a second sync after a
        // failed one may say nothing of bytes lost, so the job is never
        // queued on its word.
        const std::filesystem::path file = JobFile(data->document->jobId);
        // Both the file's data and its folder entry must sync; either failure abandons the
        // document, whose job then leaves with its files.
        if (SyncChanges() && (files::Sync(data->document->fd) != 0 || files::SyncFolder(file.parent_path()) != 0)) {
            const int cause = errno;
            const std::uint32_t code = FileError(cause);
            NoteSpoolFailure(code, file, "sync", cause);
            AbandonDocument(*data);
            return Fail(code);
        }
        // A copy, because the handle's document is dropped next; the descriptor is closed before
        // the state changes.
        OpenDocument doc = *data->document;
        SetLastOutcome(OutcomeOf(doc.jobId));
        if (doc.pageOpen) ++doc.pages;
        ::close(doc.fd);
        data->document.reset();
        bool present = false;
        std::optional<ClaimedJob> claimed;
        // The spooled change and the claim go into one write, so no other sender can take the job
        // between them. The change is false when the job was already gone.
        Update([&](State& state) {
            present = ChangeJob(state, doc.jobId, JobChange::Spooled(doc.bytes, doc.pages)).changed;
            if (present) ClaimJob(state, *state.FindJob(doc.jobId), &claimed);
            return present;
        });
        // The job was deleted while it spooled.
        if (!present) {
            SetLastOutcome(OutcomeOf(doc.jobId, qz::spooler::JobOutcome::Kind::kDeleted));
            return Fail(ERROR_PRINT_CANCELLED);
        }
        // The delivery runs without the handle's lock, so other calls on this handle are not held
        // for its length.
        lock.unlock();
        if (claimed) SetLastOutcome(DeliverJob(doc.jobId, *claimed));
        return 1;
    });
}

BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, JOB_INFO_2W* job) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        if (level != 2) return Fail(ERROR_INVALID_LEVEL);
        if (job == nullptr) return Fail(ERROR_INVALID_PARAMETER);
        State state = Snapshot();
        const JobRecord* record = state.FindJob(jobId);
        // A job of another printer reads as no job at all, and printer names are compared without
        // case.
        if (record == nullptr || !qz::EqualsNoCase(record->printer, data->printer)) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        *job = Info(*record);
        return 1;
    });
}

BOOL EnumJobsW(HANDLE printer, DWORD firstJob, DWORD count, DWORD level,
               std::vector<JOB_INFO_2W>* jobs) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        if (level != 2) return Fail(ERROR_INVALID_LEVEL);
        if (jobs == nullptr) return Fail(ERROR_INVALID_PARAMETER);
        State state = Snapshot();
        jobs->clear();
        DWORD index = 0;
        for (const auto& j : state.jobs) {
            if (!qz::EqualsNoCase(j.printer, data->printer)) continue;
            // firstJob counts only this printer's jobs. With firstJob 2 and count 3, the first two
            // matching jobs are passed over and the next three listed; a count of 0 lists none but
            // still succeeds.
            if (index++ < firstJob) continue;
            if (jobs->size() >= count) break;
            jobs->push_back(Info(j));
        }
        return 1;
    });
}

BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, const void* info, DWORD command) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        // Only level 0 with no info is taken: commands alone, never new job fields.
        if (level != 0 || info != nullptr) return Fail(ERROR_INVALID_LEVEL);
        DWORD error = 0;
        std::optional<ClaimedJob> claimed;
        bool marked = false;  // a delete's mark is made: the delete stands
        std::uint32_t failedWith = 0;  // a job left failed: the error it keeps
        // Set before anything else, so a call that fails still leaves this job's outcome, not the
        // previous call's.
        qz::spooler::JobOutcome outcome = OutcomeOf(jobId);
        SetLastOutcome(outcome);
        try {
        Update([&](State& state) {
            JobRecord* job = state.FindJob(jobId);
            if (job == nullptr || !qz::EqualsNoCase(job->printer, data->printer)) {
                error = ERROR_INVALID_PARAMETER;
                return false;
            }
            using Event = JobChange::Event;
            switch (command) {
            case JOB_CONTROL_PAUSE:
                return ChangeJob(state, jobId, Event::kPaused).changed;
            case JOB_CONTROL_RESUME:
                // A resume is always written. A job no sender could claim keeps and reports the
                // error of an earlier failure, if it has one.
                ChangeJob(state, jobId, Event::kResumed);
                if (!ClaimJob(state, *job, &claimed)) failedWith = FailedWith(*job);
                return true;
            case JOB_CONTROL_CANCEL:
            case JOB_CONTROL_DELETE: {
                // A delete of a job being sent only marks it and sets DELETING; its sender ends it
                // later.
                const JobChanged deleted = ChangeJob(state, jobId, Event::kDeleteAsked);
                error = deleted.error;
                outcome.kind = deleted.kind;
                marked = deleted.marked;
                return deleted.changed;
            }
            case JOB_CONTROL_RESTART: {
                const JobChanged restarted = ChangeJob(state, jobId, Event::kRestarted);
                error = restarted.error;
                if (error != 0) return false;
                if (!ClaimJob(state, *job, &claimed)) failedWith = FailedWith(*job);
                return true;
            }
            case JOB_CONTROL_SENT_TO_PRINTER:
            case JOB_CONTROL_LAST_PAGE_EJECTED: {
                // The control's name is looked up by the command's value and kept in the job's
                // controls; nothing else about the job changes.
                static const char* const kNames[] = {"", "", "", "", "RESTART", "", "SENT_TO_PRINTER",
                                                     "LAST_PAGE_EJECTED"};
                job->controls.emplace_back(kNames[command]);
                return true;
            }
            default:
                error = ERROR_INVALID_PARAMETER;
                return false;
            }
        });
        } catch (const StoreError& e) {
            // A store failure is passed on unless the delete's mark was made. With the mark in
            // place, the next tidy ends the job, so the call succeeds and the write error travels
            // in the outcome.
            if (!marked) throw;
            // Deleted all the same: the mark stands for the change.
            outcome.recordError = e.code;
            outcome.recordDetail = qz::ErrorDetail(e.code);
        }
        // A refusal fails the call even when Update wrote the state.
        if (error != 0) return Fail(error);
        outcome.error = failedWith;
        SetLastOutcome(outcome);
        // A job claimed by the resume or restart is delivered here, after the write, and the
        // delivery's outcome replaces the control's.
        if (claimed) SetLastOutcome(DeliverJob(jobId, *claimed));
        return 1;
    });
}

}  // namespace win

namespace qz::spooler::admin {

// Lists jobs whose printer the state no longer holds. A store failure comes back as its code
// rather than as an exception, and the list is cleared only after the snapshot is read.
std::uint32_t JobsOfUnknownPrinters(std::vector<win::JOB_INFO_2W>* jobs) {
    if (jobs == nullptr) return win::ERROR_INVALID_PARAMETER;
    try {
        const State state = Snapshot();
        jobs->clear();
        for (const JobRecord& job : state.jobs) {
            if (state.FindPrinter(job.printer) == nullptr) jobs->push_back(Info(job));
        }
        return 0;
    } catch (const StoreError& e) {
        return e.code;
    }
}

// Only failed jobs with a nonzero error are listed; if the snapshot fails, the map comes back
// empty.
std::map<std::uint32_t, std::uint32_t> JobErrors() {
    std::map<std::uint32_t, std::uint32_t> errors;
    try {
        for (const JobRecord& job : Snapshot().jobs) {
            if ((job.status & win::JOB_STATUS_ERROR) != 0 && job.error != 0) errors[job.id] = job.error;
        }
    } catch (const StoreError&) {
        // A listing shows what it has; the state's own failure is said by
        // the call that listed the jobs.
    }
    return errors;
}

std::uint32_t DeleteJobOfUnknownPrinter(std::u16string_view printer, std::uint32_t id) {
    JobOutcome outcome = OutcomeOf(id);
    SetLastOutcome(outcome);
    std::uint32_t error = 0;
    bool marked = false;
    try {
        Update([&](State& state) {
            const JobRecord* job = state.FindJob(id);
            // Only a job whose printer is named and no longer exists may go this way; a job of a
            // known printer is refused and must be deleted through its printer handle.
            if (job == nullptr || !EqualsNoCase(job->printer, printer) || state.FindPrinter(printer) != nullptr) {
                error = win::ERROR_INVALID_PARAMETER;
                return false;
            }
            const JobChanged deleted = ChangeJob(state, id, JobChange::Event::kDeleteAsked);
            error = deleted.error;
            outcome.kind = deleted.kind;
            marked = deleted.marked;
            return deleted.changed;
        });
    } catch (const StoreError& e) {
        if (!marked) return e.code;
        outcome.recordError = e.code;
        outcome.recordDetail = ErrorDetail(e.code);
    }
    // The outcome is set only for a delete that was not refused; a refused one leaves the earlier
    // outcome, which names this job with no end.
    if (error == 0) SetLastOutcome(outcome);
    return error;
}

}  // namespace qz::spooler::admin
