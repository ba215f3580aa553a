// The ends a job comes to: for every way its delivery or its sender ends,
// the status it is left with (or that it leaves the queue), its history
// record, and whether a printed job stays on a printer that keeps them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "job_life.h"
#include "store.h"

namespace spooltest {
namespace {

using namespace qz::spooler;
using Kind = JobOutcome::Kind;
using Event = JobChange::Event;

// Status bits the cases start from: a job being sent, one whose every byte went (both printing and
// printed set), and a delete asked for; kSize is the job's size, and every whole delivery below
// sends exactly that many bytes.
constexpr std::uint32_t kPrinting = win::JOB_STATUS_PRINTING;
constexpr std::uint32_t kSentAll = win::JOB_STATUS_PRINTING | win::JOB_STATUS_PRINTED;
constexpr std::uint32_t kDeleting = win::JOB_STATUS_DELETING;
constexpr std::uint64_t kSize = 1000;

// Builds a delivery that started and sent `bytes`, ending with `error`; `stopped` marks one cut
// off before its end. The fixed output path is what the history record must carry for a delivered
// change and never for the other events.
Delivery Sent(std::uint64_t bytes, std::uint32_t error = 0, bool stopped = false) {
    Delivery delivery;
    delivery.started = true;
    delivery.stopped = stopped;
    delivery.bytes = bytes;
    delivery.error = error;
    delivery.output = u"/out/7.prn";
    return delivery;
}

// The marks a change carries when it is applied; in the table, {} stands for no mark at all, so
// neither a delete nor a sent or printed mark.
JobMarks Marked(bool deleting, bool sent = false, bool printed = false) { return {deleting, sent, printed}; }

// Each row starts one job in one state, applies one change through ChangeJob and checks three
// things: the outcome kind, whether the job stays and with what status, and the single history
// record it leaves.
TEST(JobLife, EveryEndIsRecordedAndAPrintedJobKeptAsItsPrinterSays) {
    const struct {
        const char* what;
        std::uint32_t status;  // before
        JobChange change;
        // Sets the printer's option, which decides whether a printed job stays (first row) or
        // leaves (second row) after the same delivery.
        bool keepPrinted;
        Kind kind;
        std::optional<std::uint32_t> stays;  // the status it stays with; none: it leaves
        std::uint32_t recorded;              // the history record's status, bytes and error
        std::uint64_t bytes;
        std::uint32_t error;
    } cases[] = {
        {"taken whole by a printer that keeps printed jobs", kSentAll, JobChange::Delivered(Sent(kSize), {}), true,
         Kind::kPrinted, 0x1080, 0x1080, kSize, 0},
        {"taken whole", kSentAll, JobChange::Delivered(Sent(kSize), {}), false, Kind::kPrinted, std::nullopt, 0x1080,
         kSize, 0},
        {"taken whole, a delete asked after its last byte", kSentAll, JobChange::Delivered(Sent(kSize), Marked(true)),
         true, Kind::kPrinted, std::nullopt, 0x1080, kSize, 0},
        {"stopped by a delete on the way", kPrinting | kDeleting,
         JobChange::Delivered(Sent(300, 0, true), Marked(true)), true, Kind::kDeleted, std::nullopt, 0x14, 300, 0},
        {"cut off by a delete after its last byte", kSentAll | kDeleting,
         JobChange::Delivered(Sent(kSize, win::ERROR_PRINT_CANCELLED), Marked(true)), true, Kind::kDeleted,
         std::nullopt, 0x14, kSize, 0},
        {"reset by its printer after its last byte", kSentAll, JobChange::Delivered(Sent(kSize, 10054), {}), true,
         Kind::kFailed, 0x2, 0x2, kSize, 10054},
        {"its device gone", kPrinting, JobChange::Delivered(Sent(0, win::ERROR_DEVICE_NOT_CONNECTED), {}), false,
         Kind::kFailed, 0x22, 0x22, 0, win::ERROR_DEVICE_NOT_CONNECTED},
        {"its sender ended, the job marked printed", kSentAll, JobChange::SenderEnded(Marked(false, true, true)),
         true, Kind::kPrinted, 0x1080, 0x1080, kSize, 0},
        {"its sender ended after every byte went", kSentAll, JobChange::SenderEnded({}), true, Kind::kFailed, 0x82,
         0x82, kSize, kSenderEnded},
        {"its sender ended after every byte went, the state full", kPrinting,
         JobChange::SenderEnded(Marked(false, true)), true, Kind::kFailed, 0x82, 0x82, kSize, kSenderEnded},
        {"its sender ended while it sent", kPrinting, JobChange::SenderEnded({}), true, Kind::kFailed, 0x2, 0x2, 0,
         kSenderEnded},
        {"its sender ended, a delete asked", kSentAll | kDeleting, JobChange::SenderEnded({}), true, Kind::kDeleted,
         std::nullopt, 0x14, 0, 0},
        {"held, its delete in a mark alone", win::JOB_STATUS_PAUSED, JobChange(Event::kDeleteMarked), true,
         Kind::kDeleted, std::nullopt, 0x5, 0, 0},
    };
    // A fresh State per row, so each change's end is the only one in state.ends.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State state;
        // The printer is named "P" while the job names "p": only a case-blind match lets the
        // kept-printed rows find the keepPrinted option.
        PrinterRecord printer;
        printer.name = u"P";
        printer.keepPrinted = c.keepPrinted;
        state.printers.push_back(printer);
        JobRecord job;
        job.id = 7;
        job.printer = u"p";  // names compare without regard to case
        job.document = u"doc";
        job.status = c.status;
        job.size = kSize;
        // A sender is set so that a job which stays can be checked to have lost it once its end is
        // applied.
        job.deliverer = ProcessRef{1, 1};
        // The controls travel into the history record unchanged, as the final checks show.
        job.controls = {"RESTART"};
        state.jobs.push_back(job);

        const JobChanged changed = ChangeJob(state, 7, c.change);
        EXPECT_TRUE(changed.changed);
        EXPECT_EQ(changed.kind, c.kind);
        const JobRecord* after = state.FindJob(7);
        // Asserted, so that a job which should have left but stayed, or the reverse, ends the row
        // before *c.stays is read.
        ASSERT_EQ(after != nullptr, c.stays.has_value());
        if (after != nullptr) {
            EXPECT_EQ(after->status, *c.stays);
            // A job that stays carries the same error as its record, as in the reset row, where
            // both hold 10054.
            EXPECT_EQ(after->error, c.error);
            EXPECT_FALSE(after->deliverer);
        }
        // Each applied change leaves exactly one end, whatever its kind.
        ASSERT_EQ(state.ends.size(), 1u);
        const JobEnd& end = state.ends[0];
        EXPECT_EQ(end.jobId, 7u);
        // Spool files go only with a job that leaves the queue; kept printed and failed jobs keep
        // theirs.
        EXPECT_EQ(end.removeFiles, !c.stays.has_value());
        ASSERT_TRUE(end.record);
        EXPECT_EQ(end.record->status, c.recorded);
        EXPECT_EQ(end.record->bytes, c.bytes);
        EXPECT_EQ(end.record->error, c.error);
        EXPECT_EQ(end.record->printer, u"p");
        EXPECT_EQ(end.record->controls, std::vector<std::string>{"RESTART"});
        // Only a delivery has an output; a sender's end or a delete mark alone records an empty
        // one.
        EXPECT_EQ(end.record->output, c.change.event == Event::kDelivered ? u"/out/7.prn" : u"");
    }
}

}  // namespace
}  // namespace spooltest
