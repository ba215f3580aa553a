// Spooling a document through a printer handle, and the job records: reading,
// listing, controlling.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "common.h"
#include "errors.h"
#include "faults.h"
#include "host_printer.h"
#include "jobs.h"
#include "monitors.h"
#include "platform/error_detail.h"
#include "platform/fileops.h"
#include "platform/text.h"
#include "spool_files.h"

namespace qz::spooler {

namespace {

constexpr char16_t kRaw[] = u"RAW";
constexpr std::uint32_t kOnItsWay =
    win::JOB_STATUS_SPOOLING | win::JOB_STATUS_PRINTING | win::JOB_STATUS_DELETING;
// The marks of a delivery's end, which a restart clears.
constexpr std::uint32_t kDone = win::JOB_STATUS_ERROR | win::JOB_STATUS_OFFLINE |
                                win::JOB_STATUS_PRINTED | win::JOB_STATUS_COMPLETE;

std::shared_ptr<HandleData> PrinterHandle(win::HANDLE printer) {
    auto data = FindHandle(printer);
    if (data == nullptr || data->kind != HandleData::Kind::Printer) return nullptr;
    return data;
}

// Whether a job `id` of the printer on `port` would find an output of an
// earlier job there (a Local Port's file): an id of a job the state lost.
bool OutputThere(std::u16string_view port, std::uint32_t id) {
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

// The history record of a job deleted before it was delivered.
HistoryEntry DeletedEntry(const JobRecord& job) {
    HistoryEntry entry;
    entry.id = job.id;
    entry.printer = job.printer;
    entry.document = job.document;
    entry.status = job.status | win::JOB_STATUS_DELETING;
    entry.controls = job.controls;
    return entry;
}

}  // namespace

void AbandonDocument(HandleData& handle) {
    if (!handle.document) return;
    std::uint32_t id = handle.document->jobId;
    if (handle.document->fd >= 0) ::close(handle.document->fd);
    handle.document.reset();
    Update([&](State& state) {
        if (state.FindJob(id) == nullptr) return false;
        state.EndJob(id, std::nullopt, true);
        return true;
    });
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
                if (fd < 0 && errno == ENOENT && RemakeSpoolFolders(SpoolDir())) {
                    fd = files::Create(JobFile(id), O_WRONLY | O_EXCL | O_APPEND);
                }
                if (fd >= 0 || errno != EEXIST) break;
            }
            if (fd < 0) {
                error = ERROR_ACCESS_DENIED;
                NoteSpoolFailure(error, JobFile(id), "make", errno);
                return false;
            }
            JobRecord job;
            job.id = id;
            job.printer = p->name;
            job.document = Text(info->pDocName);
            job.dataType = kRaw;
            job.status = JOB_STATUS_SPOOLING;
            job.writer = ThisProcess();
            state.jobs.push_back(std::move(job));
            return true;
        });
        undo.done = true;
        if (error != 0) return Fail(error);
        data->document = OpenDocument{id, fd, 0, 0, false};
        return id;
    });
}

BOOL StartPagePrinter(HANDLE printer) {
    auto data = PrinterHandle(printer);
    if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard lock(data->mutex);
    if (!data->document) return Fail(ERROR_SPL_NO_STARTDOC);
    if (auto hit = CountCall("StartPagePrinter")) return Fail(hit->error);
    data->document->pageOpen = true;
    return 1;
}

BOOL WritePrinter(HANDLE printer, const void* bytes, DWORD size, DWORD* written) {
    if (auto host = HostHandle(printer)) return HostWrite(*host, bytes, size, written);
    auto data = PrinterHandle(printer);
    if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (written == nullptr || (bytes == nullptr && size > 0)) return Fail(ERROR_INVALID_PARAMETER);
    *written = 0;
    std::lock_guard lock(data->mutex);
    if (!data->document) return Fail(ERROR_SPL_NO_STARTDOC);
    DWORD count = size;
    if (auto hit = CountCall("WritePrinter")) {
        if (!hit->written) return Fail(hit->error);
        count = std::min(size, *hit->written);
    }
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
        OpenDocument doc = *data->document;
        SetLastOutcome(OutcomeOf(doc.jobId));
        if (doc.pageOpen) ++doc.pages;
        ::close(doc.fd);
        data->document.reset();
        bool present = false;
        std::optional<ClaimedJob> claimed;
        Update([&](State& state) {
            JobRecord* job = state.FindJob(doc.jobId);
            if (job == nullptr) return false;
            present = true;
            const PrinterRecord* p = state.FindPrinter(job->printer);
            job->size = doc.bytes;
            job->pages = doc.pages;
            job->writer.reset();
            job->status &= ~JOB_STATUS_SPOOLING;
            if (p != nullptr && p->holdJobs) job->status |= JOB_STATUS_PAUSED;
            ClaimJob(state, *job, &claimed);
            return true;
        });
        // The job was deleted while it spooled.
        if (!present) {
            SetLastOutcome(OutcomeOf(doc.jobId, qz::spooler::JobOutcome::Kind::kDeleted));
            return Fail(ERROR_PRINT_CANCELLED);
        }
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
        if (level != 0 || info != nullptr) return Fail(ERROR_INVALID_LEVEL);
        DWORD error = 0;
        std::optional<ClaimedJob> claimed;
        bool marked = false;  // a delete's mark is made: the delete stands
        qz::spooler::JobOutcome outcome = OutcomeOf(jobId);
        SetLastOutcome(outcome);
        try {
        Update([&](State& state) {
            JobRecord* job = state.FindJob(jobId);
            if (job == nullptr || !qz::EqualsNoCase(job->printer, data->printer)) {
                error = ERROR_INVALID_PARAMETER;
                return false;
            }
            switch (command) {
            case JOB_CONTROL_PAUSE:
                job->status |= JOB_STATUS_PAUSED;
                return true;
            case JOB_CONTROL_RESUME:
                job->status &= ~JOB_STATUS_PAUSED;
                ClaimJob(state, *job, &claimed);
                return true;
            case JOB_CONTROL_CANCEL:
            case JOB_CONTROL_DELETE: {
                outcome.kind = qz::spooler::JobOutcome::Kind::kDeleted;
                if ((job->status & JOB_STATUS_PRINTING) != 0 && job->deliverer && IsAlive(*job->deliverer)) {
                    // The sender stops at its next piece and ends the job; the
                    // mark tells it even when the status cannot be written.
                    marked = MakeMark(JobDeleteMark(jobId));
                    job->status |= JOB_STATUS_DELETING;
                    return true;
                }
                // A job that leaves the queue undelivered (spooling, held,
                // failed, waiting for its port) is recorded as deleted, with
                // nothing sent; a sender waiting for the port finds it gone. Its mark
                // (which takes no room on the disk) comes first and its spool
                // file goes before the change is written, so a full disk gets
                // the job's room for it; a change that cannot be written even
                // then leaves the mark, and the next call ends the job.
                std::optional<HistoryEntry> entry;
                if (!job->injected) entry = DeletedEntry(*job);
                marked = MakeMark(JobDeleteMark(jobId));
                if (marked) files::Remove(JobFile(jobId));
                state.EndJob(jobId, std::move(entry), true);
                return true;
            }
            case JOB_CONTROL_RESTART:
                // A job on its way (spooling, printing, being deleted)
                // cannot start again now.
                if ((job->status & kOnItsWay) != 0) {
                    error = err::kBusy;
                    return false;
                }
                job->controls.emplace_back("RESTART");
                if (job->injected) return true;
                // Failed or printed: from its first byte again, on the
                // next delivery. A held job stays held until resumed.
                job->status &= ~kDone;
                job->error = 0;
                ClaimJob(state, *job, &claimed);
                return true;
            case JOB_CONTROL_SENT_TO_PRINTER:
            case JOB_CONTROL_LAST_PAGE_EJECTED: {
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
            if (!marked) throw;
            // Deleted all the same: the mark stands for the change.
            outcome.recordError = e.code;
            outcome.recordDetail = qz::ErrorDetail(e.code);
        }
        if (error != 0) return Fail(error);
        SetLastOutcome(outcome);
        if (claimed) SetLastOutcome(DeliverJob(jobId, *claimed));
        return 1;
    });
}

}  // namespace win
