// A job's life. Its states are its status bits; the events move it:
//
//   StartDocPrinterW
//        |
//        v          its writer closes the handle, or ends, first
//    SPOOLING ----------------------------------------------------> (gone)
//        |
//        | EndDocPrinter; PAUSED when the printer holds jobs
//        v
//    queued (0) <-------- resume, restart ------- PAUSED, ERROR, PRINTED|COMPLETE
//        |
//        | claimed by a sender: PRINTING at once when its port is free,
//        | else queued until it is (a job paused meanwhile is let go)
//        v
//    PRINTING ----- every byte went (a mark) -----> PRINTING|PRINTED
//        |                                             |
//        +---------------- the delivery ends ----------+
//        |
//        +-- taken whole ------> printed: PRINTED|COMPLETE when its printer
//        |                       keeps printed jobs, else (gone)
//        +-- a delete asked ---> (gone), recorded deleted
//        +-- failed -----------> ERROR (|OFFLINE), its error kept
//
//   A sender that ends before it recorded the end leaves the job to the next
//   tidy: printed when it is marked printed, deleted when a delete was
//   asked, else ERROR (|PRINTED when every byte went) with error 1067.
//
//   A delete ends any job at once, recorded deleted, but one being sent: that
//   one gets DELETING and a mark, and its sender ends it (deleted when it was
//   cut off, printed when its port took it whole). Once every byte went
//   (PRINTING|PRINTED) the printer is told the job's end, and a delete is
//   refused: the job prints. A pause adds PAUSED to any job.
//
//   Every end but a spooling job's is recorded in the history with the
//   change that makes it; a failed job stays for a restart.
#include "job_life.h"

#include <filesystem>

#include "errors.h"
#include "platform/error_detail.h"
#include "spool_files.h"

namespace qz::spooler {

namespace {

// The statuses of a job on its way: it cannot start again now.
constexpr std::uint32_t kOnItsWay =
    win::JOB_STATUS_SPOOLING | win::JOB_STATUS_PRINTING | win::JOB_STATUS_DELETING;
// The marks of a delivery's end, which a restart clears.
constexpr std::uint32_t kDone = win::JOB_STATUS_ERROR | win::JOB_STATUS_OFFLINE |
                                win::JOB_STATUS_PRINTED | win::JOB_STATUS_COMPLETE;
// The statuses in which a job is not sent now.
constexpr std::uint32_t kNotNow = win::JOB_STATUS_PAUSED | win::JOB_STATUS_ERROR | win::JOB_STATUS_DELETING |
                                  win::JOB_STATUS_SPOOLING | win::JOB_STATUS_PRINTING | win::JOB_STATUS_PRINTED;
constexpr std::uint32_t kPrintedWhole = win::JOB_STATUS_PRINTED | win::JOB_STATUS_COMPLETE;

HistoryEntry RecordOf(const JobRecord& job, std::uint32_t status, std::uint64_t bytes, std::uint32_t error) {
    HistoryEntry entry;
    entry.id = job.id;
    entry.printer = job.printer;
    entry.document = job.document;
    entry.bytes = bytes;
    entry.status = status;
    entry.controls = job.controls;
    entry.output = job.output;
    entry.error = error;
    return entry;
}

// The ends a job comes to. Each records it in the history with the change.

// The printer took the job whole: it stays, printed, on a printer that
// keeps printed jobs unless a delete was asked; else it leaves.
JobOutcome::Kind Printed(State& state, JobRecord& job, bool deleteAsked) {
    const HistoryEntry entry = RecordOf(job, kPrintedWhole, job.size, 0);
    const PrinterRecord* printer = state.FindPrinter(job.printer);
    const bool keep = printer != nullptr && printer->keepPrinted && !deleteAsked;
    if (keep) {
        job.status = kPrintedWhole;
        job.error = 0;
    }
    state.EndJob(job.id, entry, !keep);
    return JobOutcome::Kind::kPrinted;
}

// A delete ends the job; of a job that was being sent, PRINTED told only
// that every byte went, and goes.
JobOutcome::Kind Deleted(State& state, const JobRecord& job, std::uint64_t bytes) {
    std::uint32_t status = job.status | win::JOB_STATUS_DELETING;
    if ((status & win::JOB_STATUS_PRINTING) != 0) status &= ~win::JOB_STATUS_PRINTED;
    std::optional<HistoryEntry> entry;
    if (!job.injected) entry = RecordOf(job, status, bytes, 0);
    state.EndJob(job.id, std::move(entry), true);
    return JobOutcome::Kind::kDeleted;
}

// Failed with `error`: the job stays with `status` for a restart.
JobOutcome::Kind Failed(State& state, JobRecord& job, std::uint32_t status, std::uint32_t error,
                        std::uint64_t bytes) {
    job.status = status;
    job.error = error;
    state.EndJob(job.id, RecordOf(job, status, bytes, error), false);
    return JobOutcome::Kind::kFailed;
}

bool BeingSent(const JobRecord& job) {
    return (job.status & win::JOB_STATUS_PRINTING) != 0 && job.deliverer && IsAlive(*job.deliverer);
}

}  // namespace

JobMarks SenderMarks(std::uint32_t id) {
    std::error_code ec;
    JobMarks marks;
    marks.deleting = std::filesystem::exists(JobDeleteMark(id), ec);
    return marks;
}

bool TakenWhole(const Delivery& delivery, std::uint64_t size) {
    return delivery.started && delivery.error == 0 && delivery.bytes == size;
}

bool DeleteAsked(const JobRecord& job, const JobMarks& marks) {
    return marks.deleting || (!job.injected && (job.status & win::JOB_STATUS_DELETING) != 0);
}

bool Deliverable(const JobRecord& job) {
    // A deliverer's claim (a job waiting for its port) counts only while
    // its process lives; the store forgets the claims of ended ones.
    return !job.injected && (job.status & kNotNow) == 0 && !job.deliverer;
}

JobChange JobChange::Spooled(std::uint64_t size, std::uint32_t pages) {
    JobChange change(Event::kSpooled);
    change.size = size;
    change.pages = pages;
    return change;
}

JobChange JobChange::Claimed(bool portTaken) {
    JobChange change(Event::kClaimed);
    change.portTaken = portTaken;
    return change;
}

JobChange JobChange::Delivered(Delivery delivery, JobMarks marks) {
    JobChange change(Event::kDelivered);
    change.delivery = std::move(delivery);
    change.marks = marks;
    return change;
}

JobChange JobChange::SenderEnded(JobMarks marks) {
    JobChange change(Event::kSenderEnded);
    change.marks = marks;
    return change;
}

JobRecord& StartJob(State& state, std::uint32_t id, std::u16string printer, std::u16string document) {
    JobRecord job;
    job.id = id;
    job.printer = std::move(printer);
    job.document = std::move(document);
    job.dataType = u"RAW";
    job.status = win::JOB_STATUS_SPOOLING;
    job.writer = ThisProcess();
    state.jobs.push_back(std::move(job));
    return state.jobs.back();
}

JobChanged ChangeJob(State& state, std::uint32_t id, const JobChange& change) {
    using Event = JobChange::Event;
    JobChanged result;
    JobRecord* found = state.FindJob(id);
    if (found == nullptr) return result;
    JobRecord& job = *found;
    result.changed = true;
    switch (change.event) {
        case Event::kSpooled: {
            job.size = change.size;
            job.pages = change.pages;
            job.writer.reset();
            job.status &= ~win::JOB_STATUS_SPOOLING;
            const PrinterRecord* printer = state.FindPrinter(job.printer);
            if (printer != nullptr && printer->holdJobs) job.status |= win::JOB_STATUS_PAUSED;
            break;
        }
        case Event::kAbandoned:
            state.EndJob(id, std::nullopt, true);
            break;
        case Event::kPaused:
            job.status |= win::JOB_STATUS_PAUSED;
            break;
        case Event::kResumed:
            job.status &= ~win::JOB_STATUS_PAUSED;
            break;
        case Event::kRestarted:
            if ((job.status & kOnItsWay) != 0) {
                result.changed = false;
                result.error = err::kBusy;
                break;
            }
            job.controls.emplace_back("RESTART");
            if (job.injected) break;
            // Failed or printed: from its first byte again, on the next
            // delivery. A held job stays held until resumed.
            job.status &= ~kDone;
            job.error = 0;
            break;
        case Event::kDeleteAsked:
            if (BeingSent(job) && (job.status & win::JOB_STATUS_PRINTED) != 0) {
                // Every byte went, and the printer has been told the job's
                // end: it prints, and the delete is refused in words.
                result.changed = false;
                result.error = err::kBusy;
                NoteErrorDetail(result.error, "every byte of job " + std::to_string(id) +
                                                  " went to its printer already, which has it whole; it prints");
                break;
            }
            result.kind = JobOutcome::Kind::kDeleted;
            if (BeingSent(job)) {
                // The sender stops at its next piece and ends the job; the
                // mark tells it even when the status cannot be written.
                result.marked = MakeMark(JobDeleteMark(id));
                job.status |= win::JOB_STATUS_DELETING;
                break;
            }
            // Any other job (spooling, held, failed, waiting for its port)
            // leaves undelivered, a sender waiting for the port finding it
            // gone. Its mark (which takes no room on the disk) comes first
            // and its spool file goes before the change is written, so a
            // full disk gets the job's room for it; a change that cannot be
            // written even then leaves the mark, and the next call ends it.
            result.marked = MakeMark(JobDeleteMark(id));
            if (result.marked) files::Remove(JobFile(id));
            Deleted(state, job, 0);
            break;
        case Event::kClaimed:
            job.status = change.portTaken ? win::JOB_STATUS_PRINTING : 0;
            job.deliverer = ThisProcess();
            job.error = 0;
            break;
        case Event::kPortTaken:
            job.status |= win::JOB_STATUS_PRINTING;
            break;
        case Event::kLetGo:
            job.deliverer.reset();
            break;
        case Event::kSentWhole:
            job.status |= win::JOB_STATUS_PRINTED;
            break;
        case Event::kDelivered: {
            const Delivery& sent = change.delivery;
            job.deliverer.reset();
            job.output = sent.output;
            const bool deleteAsked = sent.stopped || DeleteAsked(job, change.marks);
            if (TakenWhole(sent, job.size)) {
                result.kind = Printed(state, job, deleteAsked);
            } else if (deleteAsked) {
                result.kind = Deleted(state, job, sent.bytes);
            } else {
                std::uint32_t status = win::JOB_STATUS_ERROR;
                if (sent.error == win::ERROR_DEVICE_NOT_CONNECTED) status |= win::JOB_STATUS_OFFLINE;
                result.kind = Failed(state, job, status, sent.error, sent.bytes);
            }
            break;
        }
        case Event::kSenderEnded: {
            job.deliverer.reset();
            const bool deleteAsked = DeleteAsked(job, change.marks);
            if (change.marks.printed) {
                // The printer took the job whole; its sender could not record it.
                result.kind = Printed(state, job, deleteAsked);
            } else if (deleteAsked) {
                result.kind = Deleted(state, job, 0);
            } else {
                // One whose every byte went may be held by its printer whole.
                std::uint32_t status = (job.status & ~(win::JOB_STATUS_PRINTING | win::JOB_STATUS_DELETING)) |
                                       win::JOB_STATUS_ERROR;
                if (change.marks.sent) status |= win::JOB_STATUS_PRINTED;
                const std::uint64_t bytes = (status & win::JOB_STATUS_PRINTED) != 0 ? job.size : 0;
                result.kind = Failed(state, job, status, kSenderEnded, bytes);
            }
            break;
        }
        case Event::kDeleteMarked:
            result.kind = Deleted(state, job, 0);
            break;
    }
    return result;
}

}  // namespace qz::spooler
