// A job's life: every change of a job's status, the end it comes to, its
// history record and whether a printed job stays in the queue, made by one
// function (job_life.cpp draws the states).
#pragma once

#include <cstdint>
#include <string>

#include "platform/spooler.h"
#include "store.h"

namespace qz::spooler {

// The marks a job may have in marks/ (store.h): they stand in for changes
// the state could not take.
struct JobMarks {
    bool deleting = false;  // <id>.del: a delete was asked
    bool sent = false;      // <id>.sent: every byte went to the port
    bool printed = false;   // <id>.printed: the printer took the job whole
};

// The mark of job `id` that its sender looks at: its delete mark (the
// others are the tidy's to read).
JobMarks SenderMarks(std::uint32_t id);

// Whether a delete was asked for `job`: its delete mark, or its status. An
// injected record's status asks nothing.
bool DeleteAsked(const JobRecord& job, const JobMarks& marks);

// Whether `job` may be sent to its port now: a job of its own (not
// injected) that is neither held, failed, being deleted, spooling, printing
// nor printed, and that no sender has claimed.
bool Deliverable(const JobRecord& job);

// What a delivery came to, as its sender saw it.
struct Delivery {
    bool started = false;     // the port took the document
    bool stopped = false;     // a delete stopped it
    std::uint64_t bytes = 0;  // taken by the port
    std::uint32_t error = 0;  // what failed it; 0: nothing
    std::u16string output;    // the file the port wrote, if any
};

// Whether the printer took a job of `size` bytes whole: the port took the
// document and every byte without an error (a delete that came after the
// last byte changes nothing).
bool TakenWhole(const Delivery& delivery, std::uint64_t size);

// One change of one job.
struct JobChange {
    enum class Event {
        kSpooled,       // its writer ended the document: `size` bytes, `pages` pages
        kAbandoned,     // its writer let the document go, or ended, before that
        kPaused,
        kResumed,
        kRestarted,     // refused (ERROR_BUSY) while the job is on its way
        kDeleteAsked,   // the delete control; refused (ERROR_BUSY) once every byte went
        kClaimed,       // a sender takes the job; `portTaken` when its port was free
        kPortTaken,     // the claimed job's sender has its port now
        kLetGo,         // its sender found the claimed job paused and lets it go
        kSentWhole,     // every byte went to the port (its mark says so)
        kDelivered,     // its sender's delivery ended: `delivery`, `marks`
        kSenderEnded,   // its sender ended before the end was recorded: `marks`
        kDeleteMarked,  // nobody sends it, and its delete mark stands for a delete
    };
    // An event that needs nothing more is a change of its own, so
    // ChangeJob(state, id, JobChange::Event::kPaused) reads as it does.
    JobChange(Event what) : event(what) {}
    static JobChange Spooled(std::uint64_t size, std::uint32_t pages);
    static JobChange Claimed(bool portTaken);
    static JobChange Delivered(Delivery delivery, JobMarks marks);
    static JobChange SenderEnded(JobMarks marks);

    Event event;
    std::uint64_t size = 0;
    std::uint32_t pages = 0;
    bool portTaken = false;
    Delivery delivery;
    JobMarks marks;
};

// What a change made of the job.
struct JobChanged {
    bool changed = false;     // the state changed: the caller writes it
    std::uint32_t error = 0;  // the control was refused: why
    // What became of the job (a delivery's end, a tidy, a delete).
    JobOutcome::Kind kind = JobOutcome::Kind::kNotSent;
    bool marked = false;  // kDeleteAsked: the delete's mark is made, so it stands
};

// Makes `change` to job `id` of `state` (which holds it): its new status,
// and for a job that ends its history record and whether it stays (a
// printed job of a printer that keeps them, a failed job) or leaves with its
// files. A delete makes the job's mark, and of a job that leaves at once
// removes its spool file, before the state is written.
JobChanged ChangeJob(State& state, std::uint32_t id, const JobChange& change);

// A new job being spooled by this process to `printer`, with the next id.
JobRecord& StartJob(State& state, std::uint32_t id, std::u16string printer, std::u16string document);

}  // namespace qz::spooler
