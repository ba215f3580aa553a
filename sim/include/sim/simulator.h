// The printer simulator: answers requests in the job language on TCP port
// 48000 of one loopback address, stores print jobs byte for byte (framed on
// that port, raw on the raw print port), checks everything it receives
// strictly and records every breach. One thread per connection; all state
// under one mutex.
//
// It serves for as long as it runs, whoever connects: connections are
// bounded in number and in idle time, a shortage of descriptors or memory
// pauses the taking of connections instead of ending it, no size a peer
// announces is held before its bytes arrive, and a print job streams
// through a bounded buffer to where it is recorded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "sim/codec.h"
#include "sim/printer_state.h"
#include "sim/shared_bytes.h"

namespace qzsim {

// What goes wrong with an answer. Every switch off gives the well-formed
// answer: one frame holding one job with every answer item, after which the
// simulator waits for the peer to close. After a cut or corrupt answer
// (truncateTo, cutInsideItem, strayByteBetweenItems, sharpThenOther) it
// closes at once.
struct Faults {
    std::optional<std::size_t> truncateTo;  // send only the first N bytes of the reply, then close
    std::set<std::uint16_t> drop;           // request codes whose answer is left out
    std::set<std::uint16_t> duplicate;      // request codes answered twice
    bool reorder = false;                   // answer items in reverse order
    bool separateJobs = false;              // one job per answer item, all in one frame
    bool separateFrames = false;            // one job per answer item, one frame each
    bool twoJobsInOneFrame = false;         // first item, then the rest: two jobs, then zeros
    bool zeroLengthFrameFirst = false;
    bool leadingForeignJob = false;         // a frame with a job of another id first
    bool leadingGarbage = false;            // bytes before the first "@@"
    bool frameReservedBytes = false;        // bytes 2-3 of the frame header non-zero
    bool strayByteBetweenItems = false;
    bool sharpThenOther = false;            // '#' 'x' after the first item
    bool endCutAfterIntroducer = false;
    bool cutInsideItem = false;             // the frame announces the whole job; bytes stop in an item
    bool noEndCommand = false;
    std::chrono::milliseconds delay{0};     // before answering; follows the process's time scale
    bool closeWithoutReply = false;
    bool neverAnswer = false;               // keep the connection open, answer nothing
    // The printer stalls, once, on the first request that holds an item of
    // this code: it takes the request whole (the USB write completes) and
    // then neither acts on it nor answers, nor on any request that comes
    // after it, until Simulator::Wake(). Held requests are recorded and
    // logged only when the printer acts on them.
    std::optional<std::uint16_t> stallOn;
};

// Names of the bounds a connection can break.
namespace rule {
inline constexpr const char* kFrameLength = "frame-length";  // a frame announcing more than a job may bring
inline constexpr const char* kJobLength = "job-length";      // a raw job going on past what a job may bring
}  // namespace rule

struct RecordedJob {
    std::string transport;  // "tcp" (framed, port 48000) or "raw" (raw print port)
    std::uint64_t number = 0;  // the job's number: its log line's #N, the record's job-N.bin
    std::uint64_t connection = 0;
    // The job's bytes as received (frame payload); recorded firmware parts
    // view them. A print job that streamed holds them only while the
    // simulator's history keeps jobs.
    SharedBytes raw;
    std::uint64_t size = 0;  // the bytes the job brought, held in raw or not
    bool streamed = false;   // its bytes went to Options::openSink as they came
    std::uint8_t type = 0;
    std::uint32_t id = 0;
    std::vector<Item> items;
    std::vector<Violation> violations;
    std::vector<std::uint16_t> answered;  // codes of the answer items sent
    std::vector<std::string> operations;  // each request item's name and fields
};

// Where a print job's bytes go while they arrive: Write with each piece in
// order, then End once the job has ended, whole or not.
class JobSink {
public:
    virtual ~JobSink() = default;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    virtual void End() = 0;
};

namespace detail {
class Connection;
}

class Simulator {
public:
    struct Options {
        std::string address = "127.0.0.1";
        std::uint16_t port = 48000;
        std::uint16_t rawPort = 9100;  // 0: no raw print port
        std::function<void(const std::string&)> log;  // one line per job
        std::function<void(const RecordedJob&)> onJob;  // every recorded job, outside the lock
        std::uint64_t firstNumber = 1;  // the first job's number; later ones count up from it
        // How many of the latest jobs, and of the latest breaches, the
        // recorder keeps for Jobs(), PrintJobs() and TakeViolations() (the
        // USB device's records and the printer's firmware parts, by update,
        // too); older ones are forgotten. 0 keeps none: a job is then gone
        // once its record and log line are written.
        std::size_t history = 1000;

        // The bounds of the server. At most `connections` are open at once
        // on the two ports together (fewer when the descriptor limit keeps
        // two for each beside 16 others); one more is closed at once. A
        // connection that sends nothing for `idle` is closed, and one whose
        // print job is in progress (its start command came, its end command
        // not yet) after the far longer `jobIdle`, which a host that is
        // still working never comes near; one that takes none of an answer
        // for `idle` is closed too.
        // A job brings at most `jobBytes`: a frame announcing more is
        // refused unread, and a raw job going on past it is cut there.
        std::size_t connections = 256;
        std::chrono::milliseconds idle{60000};
        std::chrono::milliseconds jobIdle{1800000};
        std::uint64_t jobBytes = std::uint64_t{1} << 30;
        // What the server says of itself, a line at a time: a shortage that
        // pauses the taking of connections, connections closed at once, idle
        // or cut.
        std::function<void(const std::string&)> notice;
        // A port can no longer be listened on (an accept error no pause
        // mends): the words, once; the other port goes on.
        std::function<void(const std::string&)> onFailure;
        // Where each print job that arrives on a TCP port streams, opened
        // with the job's number at its first byte; none: the job is kept
        // only as the history says.
        std::function<std::unique_ptr<JobSink>(std::uint64_t number)> openSink;
    };

    explicit Simulator(Options options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Binds and starts listening; throws std::system_error (EADDRINUSE...).
    void Start();
    // Closes the listening sockets; open connections go on.
    void StopListening();
    // Closes everything and joins every thread; requests held in a stall are
    // never acted on.
    void Stop();

    const std::string& Address() const { return options_.address; }
    // The connections being served on the two ports.
    std::size_t OpenConnections() const;

    // Answers. Status (22) is built in: item 48 with 16 bytes, the status
    // word first. A scripted code answers from its queue first, then with its
    // fixed answer.
    void SetStatusWord(std::uint32_t word);
    void SetAnswer(std::uint16_t requestCode, std::uint16_t answerCode, std::vector<std::uint8_t> payload);
    void QueueAnswer(std::uint16_t requestCode, std::uint16_t answerCode, std::vector<std::uint8_t> payload);
    void SetFaults(Faults faults);
    // The printer state and answer switches behind the maintenance and
    // firmware requests; `fn` runs under the simulator's lock.
    void WithPrinter(const std::function<void(PrinterModel&)>& fn);
    // The printer restarts: pending firmware parts take effect (or are
    // dropped, as the printer's settings say). Returns the version-table
    // entries that changed.
    std::map<std::uint16_t, std::uint32_t> RestartPrinter();
    // Waits (scaled) until the printer has stalled (Faults::stallOn).
    bool WaitForStall(std::chrono::milliseconds timeout) const;
    // Ends a stall: the printer acts on the requests it holds in the order
    // they came, as it would have, and answers each whose asker still waits
    // (a closed TCP connection takes nothing). Nothing when not stalled.
    void Wake();

    // The recorder: the latest Options::history jobs, oldest first.
    std::vector<RecordedJob> Jobs() const;
    std::vector<std::vector<std::uint8_t>> PrintJobs() const;
    // Every violation recorded since the last call (the latest
    // Options::history of them), and forgets them.
    std::vector<Violation> TakeViolations();
    // Waits (scaled) until at least `count` jobs were recorded in all, kept
    // or not.
    bool WaitForJobs(std::size_t count, std::chrono::milliseconds timeout) const;
    std::size_t History() const { return options_.history; }

    // Jobs that reach the printer another way (the USB printing device,
    // sim/usb_device.h). AnswerRequest checks and records a request as the
    // framed port does and returns the answer job's bytes (empty when the
    // faults leave nothing to send); a request the printer holds in a stall
    // returns nothing, and its answer's bytes go to `later` when it wakes
    // (`later` may run on the thread that calls Wake). RecordJob records any
    // other job; AddViolation records a breach outside a job.
    std::vector<std::uint8_t> AnswerRequest(RecordedJob job,
                                            const std::function<void(std::vector<std::uint8_t>)>& later = {});
    void RecordJob(RecordedJob job);
    void AddViolation(Violation violation);

private:
    struct Answer {
        std::uint16_t code;
        std::vector<std::uint8_t> payload;
    };
    // A request taken while the printer is stalled.
    struct Held {
        RecordedJob job;
        std::function<void(std::vector<std::uint8_t>)> later;  // USB: where the answer goes
        // TCP: what the serving thread sends once the printer has acted.
        bool done = false;
        std::uint32_t id = 0;
        std::vector<Item> answer;
        Faults faults;
    };

    // One listening socket: its port and whether it takes raw jobs.
    struct Listener {
        int fd = -1;
        std::uint16_t port = 0;
        bool raw = false;
    };

    void AcceptLoop(Listener listener);
    // Whether a connection just accepted may be served: false when the
    // bound is reached (the connection is then closed at once). `said`: a
    // line for the log when the bound is reached or left.
    bool AdmitLocked(const Listener& listener, int fd, std::string& said);
    void Serve(int fd, std::uint64_t connection, Listener listener);
    void ServeFramed(detail::Connection& c, std::uint64_t connection);
    void ServeRaw(detail::Connection& c, std::uint64_t connection);
    // Reads the rest of a print job that began with `head` (fed to the
    // decoder already) and streams it, numbering the job at its first byte:
    // `left` more bytes when a frame says how many, else until the peer
    // ends or the job bound cuts it. The job gets its bytes and what was
    // decoded (offsets `base` on); returns whether every byte announced came.
    bool StreamJob(detail::Connection& c, RecordedJob& job, JobDecoder& decoder, std::span<const std::uint8_t> head,
                   std::optional<std::uint64_t> left, std::size_t base);
    // Reads until the peer ends or idles; how many bytes came.
    std::uint64_t Drain(detail::Connection& c);
    void Notice(const std::string& line) const;
    std::vector<Item> AnswerItems(const RecordedJob& job, std::vector<Violation>& violations);
    // Under the lock: whether the printer holds `job` in a stall (the stall
    // begins when the job holds Faults::stallOn's code); a held job is queued.
    std::shared_ptr<Held> HoldLocked(RecordedJob& job,
                                     const std::function<void(std::vector<std::uint8_t>)>& later);
    // The printer acts on a request: its answer items and the faults then in
    // force; the codes answered are noted in the job.
    std::vector<Item> ActOn(RecordedJob& job, Faults& faults);
    // The USB answer job of a request the printer acted on.
    static std::vector<std::uint8_t> UsbAnswerBytes(std::uint32_t id, const std::vector<Item>& answer,
                                                    const Faults& faults);
    std::vector<std::uint8_t> BuildReply(std::uint32_t id, const std::vector<Item>& items,
                                         const Faults& faults, std::size_t& cutAt) const;
    // Records a job; one without a number takes the next.
    void Record(RecordedJob job);
    std::uint64_t TakeNumber();
    void RecordViolation(Violation violation);
    bool SleepUnlessStopped(std::chrono::milliseconds wait);

    Options options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    bool listening_ = false;
    std::vector<int> listenFds_;
    std::set<int> connections_;
    std::vector<std::thread> acceptThreads_;
    std::map<std::uint64_t, std::thread> connectionThreads_;
    std::vector<std::uint64_t> finished_;  // connection threads that have ended, to be joined
    std::uint64_t nextConnection_ = 1;
    std::size_t connectionBound_ = 0;  // Options::connections, within the descriptor limit
    bool full_ = false;               // the connection bound is reached
    std::uint64_t closedAtOnce_ = 0;  // connections closed at once since

    std::uint32_t statusWord_ = 0;
    std::map<std::uint16_t, Answer> answers_;
    std::map<std::uint16_t, std::deque<Answer>> queued_;
    Faults faults_;
    bool stalled_ = false;
    std::deque<std::shared_ptr<Held>> held_;
    PrinterModel printer_;

    std::deque<RecordedJob> jobs_;
    std::size_t recorded_ = 0;  // jobs recorded in all
    std::uint64_t nextNumber_;
    std::deque<Violation> violations_;
};

// Drops the oldest entries of `history` beyond the latest `keep`.
template <typename Entries>
void KeepLatest(Entries& history, std::size_t keep) {
    while (history.size() > keep) history.pop_front();
}

// A loopback address of its own for a simulator in a test process: in
// 127.64.0.0/10, from the process id and a counter (call again for the next
// one when the address is taken).
std::string NextTestAddress();

// A simulator started on a test address of its own, the next one while an
// address is taken (64 tries); what Start throws otherwise.
std::unique_ptr<Simulator> StartOnTestAddress(Simulator::Options options);

}  // namespace qzsim
