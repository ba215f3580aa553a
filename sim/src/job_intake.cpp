// Jobs as they come in over TCP. A print job, raw or framed, streams
// through one bounded buffer to where it is recorded (Options::openSink),
// held whole only while the history keeps jobs; a request is held whole, to
// be answered. No size a peer announces is taken before its bytes arrive.
#include <algorithm>

#include "append_bytes.h"
#include "connection.h"
#include "joblang/joblang.h"
#include "platform/clock.h"
#include "sim/simulator.h"

namespace qzsim {
namespace {

// What one read takes at most: a connection's whole buffer.
constexpr std::size_t kIntakeChunk = 64 * 1024;
// A framed job's bytes held before its start command says whether it is a
// request: the lead-in, the start command and a chunk of zeros beyond.
constexpr std::size_t kMaxHead = joblang::kLeadInZeros + joblang::kStartCommandSize + kIntakeChunk;

// What was decoded of a job's bytes, which began `base` bytes into what
// the connection brought.
void TakeDecoded(RecordedJob& job, DecodedJob decoded, std::size_t base) {
    job.type = decoded.type;
    job.id = decoded.id;
    job.items = std::move(decoded.items);
    for (Violation& v : decoded.violations) {
        v.offset += base;
        job.violations.push_back(std::move(v));
    }
}

}  // namespace

void Simulator::ServeRaw(detail::Connection& c, std::uint64_t connection) {
    RecordedJob job;
    job.transport = "raw";
    job.connection = connection;
    JobDecoder decoder(options_.history > 0 ? JobDecoder::Items::kAll : JobDecoder::Items::kJobName);
    StreamJob(c, job, decoder, {}, std::nullopt, 0);
    if (job.size != 0) Record(std::move(job));
}

bool Simulator::StreamJob(detail::Connection& c, RecordedJob& job, JobDecoder& decoder,
                          std::span<const std::uint8_t> head, std::optional<std::uint64_t> left, std::size_t base) {
    const bool keep = options_.history > 0;
    std::vector<std::uint8_t> kept;
    std::unique_ptr<JobSink> sink;
    std::uint64_t size = 0;
    const auto take = [&](std::span<const std::uint8_t> piece) {
        if (piece.empty()) return;
        if (size == 0) {
            job.number = TakeNumber();
            if (options_.openSink) sink = options_.openSink(job.number);
        }
        if (sink) sink->Write(piece);
        if (keep) detail::AppendBytes(kept, piece);
        size += piece.size();
    };
    take(head);

    std::vector<std::uint8_t> buffer(kIntakeChunk);
    bool cut = false;
    for (;;) {
        std::size_t want = buffer.size();
        if (left) {
            if (*left == 0) break;
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *left));
        }
        // A job in progress is waited for far longer than a connection
        // that brings none.
        const auto idle = decoder.InProgress() ? options_.jobIdle : options_.idle;
        const std::size_t got = c.Receive(buffer.data(), want, idle);
        if (got == 0) break;
        std::span<const std::uint8_t> piece(buffer.data(), got);
        if (!left && got > options_.jobBytes - size) {
            piece = piece.first(static_cast<std::size_t>(options_.jobBytes - size));
            cut = true;
        }
        decoder.Feed(piece);
        take(piece);
        if (left) *left -= got;
        if (cut) break;
    }
    if (size == 0) return !left || *left == 0;
    if (cut) {
        c.ResetOnClose();
        Notice(c.Where() + ": the job #" + std::to_string(job.number) + " from " + c.Peer() + " goes on past " +
               std::to_string(options_.jobBytes) + " bytes, the most a job may bring: it is cut there");
    }
    if (sink) sink->End();

    job.size = size;
    job.streamed = true;
    if (keep) job.raw = SharedBytes(std::move(kept));
    TakeDecoded(job, decoder.Finish(), base);
    if (cut) job.violations.push_back({rule::kJobLength, static_cast<std::size_t>(base + size)});
    return !left || *left == 0;
}

void Simulator::ServeFramed(detail::Connection& c, std::uint64_t connection) {
    using namespace joblang;
    RecordedJob job;
    job.transport = "tcp";
    job.connection = connection;

    std::uint8_t header[kFrameHeaderSize];
    const std::size_t got = c.ReceiveAll(header, sizeof header, options_.idle);
    if (got == 0) return;  // connected and closed (or idle) without a byte
    if (got < sizeof header) {
        job.violations.push_back({rule::kFrameShort, got});
        Record(std::move(job));
        return;
    }
    if (header[0] != kFrameMark || header[1] != kFrameMark) {
        job.violations.push_back({rule::kFrameMark, 0});
        Record(std::move(job));
        Drain(c);
        return;
    }
    if (header[2] != 0 || header[3] != 0) job.violations.push_back({rule::kFrameReserved, 2});
    const std::uint64_t length = LoadBe32(header + kFrameLengthOffset);
    if (length > options_.jobBytes) {
        job.violations.push_back({rule::kFrameLength, kFrameLengthOffset});
        Record(std::move(job));
        c.ResetOnClose();
        Notice(c.Where() + ": a frame from " + c.Peer() + " announces " + std::to_string(length) +
               " bytes, more than the " + std::to_string(options_.jobBytes) + " a job may bring: refused unread");
        return;
    }

    // The payload's start says which job it is: a request or a status
    // request is held whole, to be answered; any other job streams as it
    // comes.
    std::vector<std::uint8_t> bytes;
    JobDecoder decoder(options_.history > 0 ? JobDecoder::Items::kAll : JobDecoder::Items::kJobName);
    std::uint64_t left = length;
    bool ended = false;
    const auto receive = [&](std::size_t most) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, most));
        const std::size_t old = bytes.size();
        bytes.resize(old + want);
        const std::size_t n = c.Receive(bytes.data() + old, want, options_.idle);
        bytes.resize(old + n);
        left -= n;
        ended = n == 0;
        return std::span<const std::uint8_t>(bytes.data() + old, n);
    };
    while (left != 0 && !ended && !decoder.Started() && !decoder.Stopped() && bytes.size() < kMaxHead) {
        decoder.Feed(receive(kIntakeChunk));
    }
    // Requests and status requests are answered, so they are held whole;
    // every other job streams.
    const bool answered = decoder.Type() == static_cast<std::uint8_t>(JobType::kRequest) ||
                          decoder.Type() == static_cast<std::uint8_t>(JobType::kStatus);
    if (left != 0 && !ended && !answered) {
        const bool complete = StreamJob(c, job, decoder, bytes, left, kFrameHeaderSize);
        if (!complete) job.violations.push_back({rule::kFrameShort, static_cast<std::size_t>(kFrameHeaderSize + job.size)});
        Record(std::move(job));
        if (complete && Drain(c) != 0) RecordViolation({rule::kExtraFrame, static_cast<std::size_t>(kFrameHeaderSize + length)});
        return;
    }
    while (left != 0 && !ended) receive(kIntakeChunk);
    const bool complete = left == 0;
    job.raw = SharedBytes(std::move(bytes));
    if (!complete) job.violations.push_back({rule::kFrameShort, kFrameHeaderSize + job.raw.size()});

    TakeDecoded(job, DecodeJob(job.raw.span()), kFrameHeaderSize);

    const bool print = job.type == static_cast<std::uint8_t>(JobType::kPrint);
    std::vector<Item> answer;
    Faults faults;
    std::uint32_t id = job.id;
    if (!print && complete) {
        std::unique_lock lock(mutex_);
        if (const std::shared_ptr<Held> held = HoldLocked(job, {})) {
            // Stalled: the printer acts when it wakes (Wake records the job).
            changed_.wait(lock, [&] { return held->done || stopping_; });
            if (!held->done) return;
            id = held->id;
            answer = std::move(held->answer);
            faults = std::move(held->faults);
        } else {
            lock.unlock();
            answer = ActOn(job, faults);
            Record(std::move(job));
        }
    } else {
        Record(std::move(job));
        if (complete && Drain(c) != 0) RecordViolation({rule::kExtraFrame, static_cast<std::size_t>(kFrameHeaderSize + length)});
        return;
    }

    if (faults.closeWithoutReply) return;
    if (!faults.neverAnswer) {
        if (faults.delay.count() > 0 && !SleepUnlessStopped(qz::ScaledWait(faults.delay))) return;
        std::size_t cutAt = 0;
        const std::vector<std::uint8_t> reply = BuildReply(id, answer, faults, cutAt);
        std::size_t send = reply.size();
        if (faults.cutInsideItem) send = std::min(send, cutAt);
        if (faults.truncateTo) send = std::min(send, *faults.truncateTo);
        if (!c.Send(reply.data(), send, options_.idle)) return;
        // A cut or corrupt answer ends the conversation: close at once.
        if (send != reply.size() || faults.strayByteBetweenItems || faults.sharpThenOther) return;
    }
    if (Drain(c) != 0) RecordViolation({rule::kExtraFrame, static_cast<std::size_t>(kFrameHeaderSize + length)});
}

std::uint64_t Simulator::Drain(detail::Connection& c) {
    std::uint8_t buffer[4096];
    std::uint64_t total = 0;
    while (const std::size_t got = c.Receive(buffer, sizeof buffer, options_.idle)) total += got;
    return total;
}

}  // namespace qzsim
