/*
 * Turns each job taken from a connection into answers and a record. AnswerItems runs the request's
 * items through the printer model, then lets queued or fixed answers and the fault switches change
 * what goes back, and BuildReply lays those answers out as framed reply bytes, bent by the faults.
 * Record numbers each job, builds a log line with Describe and keeps the latest jobs and
 * violations, which Jobs, PrintJobs, TakeViolations and WaitForJobs read back. mutex_ guards the
 * printer, the scripted answers, the faults and the records, and changed_ wakes both the waits for
 * jobs and the pauses of SleepUnlessStopped. NextTestAddress and StartOnTestAddress pick loopback
 * addresses for simulators, trying another while one is in use.
 */
#include "sim/simulator.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <system_error>

#include "append_bytes.h"
#include "joblang/joblang.h"
#include "platform/clock.h"

namespace qzsim {
namespace {

// A request item with this code is only checked by the printer model, never answered by it; unless
// a scripted answer replaces it, its answer is a kStatusAnswer item of kStatusAnswerSize bytes
// whose first four carry statusWord_.
constexpr std::uint16_t kStatusRequest = 22;
constexpr std::uint16_t kStatusAnswer = 48;
constexpr std::size_t kStatusAnswerSize = 16;

// One log line: number, transport, address, the job type as its character, then for a print job
// its size and name, for any other job its id, each item's code and data size, the answered codes
// and the operations, and last each violation as !name@offset.
std::string Describe(std::uint64_t n, const std::string& address, const RecordedJob& job) {
    std::ostringstream line;
    line << '#' << n << ' ' << job.transport << ' ' << address << ' ';
    // A type byte outside 0x20..0x7E shows as '?', so the line holds no control byte.
    if (job.type >= 0x20 && job.type < 0x7F) {
        line << static_cast<char>(job.type);
    } else {
        line << '?';
    }
    if (job.type == static_cast<std::uint8_t>(joblang::JobType::kPrint)) {
        line << ' ' << job.size << " bytes";
        // The job name as the panel shows it, up to the first NUL; control
        // bytes, quotes and backslashes as \xNN so that the line stays one.
        for (const Item& item : job.items) {
            // Only the first job-name item is shown; the break below ends the search.
            if (item.code != joblang::CodeOf(joblang::Command::kJobName)) continue;
            const auto end = std::find(item.data.begin(), item.data.end(), std::uint8_t{0});
            line << " name=\"";
            for (auto it = item.data.begin(); it != end; ++it) {
                // Name bytes A, ", B, 0, C give name="A\x22B": the quote is escaped and everything
                // from the NUL on is dropped.
                if (*it < 0x20 || *it == 0x7F || *it == '"' || *it == '\\') {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02X", *it);
                    line << escaped;
                } else {
                    line << static_cast<char>(*it);
                }
            }
            line << '"';
            break;
        }
    } else {
        char id[16];
        // The id as eight zero-padded hex digits: 255 gives 0x000000FF.
        std::snprintf(id, sizeof id, "0x%08X", job.id);
        line << " id=" << id;
        for (const Item& item : job.items) line << ' ' << item.code << '/' << item.data.size();
        line << " ->";
        for (std::uint16_t code : job.answered) line << ' ' << code;
        for (const std::string& operation : job.operations) line << " [" << operation << ']';
    }
    for (const Violation& v : job.violations) line << " !" << v.name << '@' << v.offset;
    return line.str();
}

}  // namespace

// Numbers begin at 1 at the least: 0 is a job not numbered yet.
Simulator::Simulator(Options options)
    : options_(std::move(options)), nextNumber_(std::max<std::uint64_t>(options_.firstNumber, 1)) {
    // The printer model's firmware history takes the same bound, options_.history, that trims
    // jobs_ and violations_.
    printer_.firmwareHistory = options_.history;
}

// Stop shuts the listeners and connections and joins their threads, so no thread still uses this
// object once it is destroyed.
Simulator::~Simulator() { Stop(); }

// Locks nothing itself, though it reads printer_, queued_, answers_, faults_ and statusWord_,
// which the setters change under mutex_. Violation offsets are the item's offset plus the frame
// header size. The item list is checked and the request begun before any item is applied, and
// EndRequest comes last, with the status the finished answers carry.
std::vector<Item> Simulator::AnswerItems(const RecordedJob& job, std::vector<Violation>& violations) {
    std::vector<Item> out;
    const std::size_t base = joblang::kFrameHeaderSize;
    printer_.CheckItemList(job.items, base, violations);
    printer_.BeginRequest(job.raw);
    // Read before the items are applied, so only a wait for restart already in place when the
    // request begins rewrites this request's answers.
    const bool awaitingRestart = printer_.AwaitingRestart();
    for (const Item& request : job.items) {
        // The printer state checks and applies every item; a scripted answer
        // still replaces what it would answer.
        std::optional<std::vector<Item>> answer;
        if (request.code == kStatusRequest) {
            printer_.CheckStatusItem(request, base, violations);
        } else {
            answer = printer_.Answer(request, base, violations);
        }
        // A queued answer is used once and wins over a fixed one from SetAnswer, which stays until
        // replaced; both win over the status answer and the printer's own. Two items with one code
        // in a request take two queued answers in turn.
        if (auto q = queued_.find(request.code); q != queued_.end() && !q->second.empty()) {
            answer = std::vector<Item>{Item{q->second.front().code, std::move(q->second.front().payload), 0}};
            q->second.pop_front();
        } else if (auto a = answers_.find(request.code); a != answers_.end()) {
            answer = std::vector<Item>{Item{a->second.code, a->second.payload, 0}};
        } else if (request.code == kStatusRequest) {
            Item status{kStatusAnswer, std::vector<std::uint8_t>(kStatusAnswerSize, 0), 0};
            joblang::PutBe32(status.data.data(), statusWord_);
            answer = std::vector<Item>{std::move(status)};
        }
        // An item nothing answers is a violation and adds nothing to the reply.
        if (!answer) {
            violations.push_back({rule::kNoHandler, base + request.offset});
            continue;
        }
        // The drop fault skips the answer only after the printer has applied the item, so the
        // model's state moves on while no answer goes back.
        if (faults_.drop.count(request.code) != 0) continue;
        for (const Item& item : *answer) {
            out.push_back(item);
            if (faults_.duplicate.count(request.code) != 0) out.push_back(item);
        }
    }
    // Reversal takes the whole list, duplicates included: answers A and B, with B duplicated, go
    // back as B, B, A.
    if (faults_.reorder) std::reverse(out.begin(), out.end());
    // Between a firmware update and the restart the printer is busy: every
    // answer's status word says so. An update's parts wait for the restart
    // only when its own answer said 0.
    if (awaitingRestart) {
        for (Item& item : out) {
            // Items shorter than four bytes keep their data unchanged.
            if (item.data.size() >= 4) {
                joblang::PutBe32(item.data.data(), printer_.switches.firmwareUpdate.afterUpdateStatus);
            }
        }
    }
    // The first status answer decides: one whose data begins 00 00 00 00 passes 0 to EndRequest.
    std::uint32_t answered = 1;  // no status item: not an accepted update
    for (const Item& item : out) {
        if (item.code == kStatusAnswer && item.data.size() >= 4) {
            answered = joblang::LoadBe32(item.data.data());
            break;
        }
    }
    printer_.EndRequest(answered);
    return out;
}

// Locks mutex_ around the printer's restart and returns its map as is.
std::map<std::uint16_t, std::uint32_t> Simulator::RestartPrinter() {
    std::lock_guard lock(mutex_);
    return printer_.Restart();
}

// Lays out in order: optional garbage, an empty frame, a frame with a job of id + 1, then the
// reply's own frames. Items go into one job, one job each in one frame (separateJobs), one frame
// each (separateFrames), or a job of the first item and one of the rest in one frame followed by
// kRequestTailZeros zero bytes. cutAt, when 0 on entry, is set once to an offset inside the first
// own frame; a nonzero cutAt is left as given.
std::vector<std::uint8_t> Simulator::BuildReply(std::uint32_t id, const std::vector<Item>& items,
                                                const Faults& faults, std::size_t& cutAt) const {
    const std::uint16_t reserved = faults.frameReservedBytes ? 0x1234 : 0;
    const EncodeOptions encode{faults.strayByteBetweenItems, faults.sharpThenOther,
                               faults.endCutAfterIntroducer, faults.noEndCommand};
    std::vector<std::uint8_t> out;
    if (faults.leadingGarbage) {
        const std::uint8_t garbage[] = {'g', 'a', 'r', 'b', 'a', 'g', 'e', '!'};
        detail::AppendBytes(out, garbage);
    }
    if (faults.zeroLengthFrameFirst) detail::AppendBytes(out, FrameHeader(0, reserved));
    if (faults.leadingForeignJob) {
        // The foreign job is encoded without the encode options that the reply's own jobs get.
        const auto foreign = EncodeAnswer(id + 1, items);
        detail::AppendBytes(out, FrameHeader(static_cast<std::uint32_t>(foreign.size()), reserved));
        detail::AppendBytes(out, foreign);
    }

    std::vector<std::vector<Item>> groups;
    if (faults.separateJobs || faults.separateFrames) {
        for (const Item& item : items) groups.push_back({item});
    } else if (faults.twoJobsInOneFrame && !items.empty()) {
        groups.push_back({items.front()});
        groups.emplace_back(items.begin() + 1, items.end());
    } else {
        groups.push_back(items);
    }
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> shared;
    for (const auto& group : groups) {
        auto job = EncodeAnswer(id, group, encode);
        if (faults.separateFrames) {
            frames.push_back(std::move(job));
        } else {
            detail::AppendBytes(shared, job);
        }
    }
    if (!faults.separateFrames) {
        if (faults.twoJobsInOneFrame) shared.resize(shared.size() + joblang::kRequestTailZeros, 0);
        frames.push_back(std::move(shared));
    }
    for (const auto& frame : frames) {
        detail::AppendBytes(out, FrameHeader(static_cast<std::uint32_t>(frame.size()), reserved));
        // Inside the first item's length field, or the start command.
        if (cutAt == 0) {
            cutAt = out.size() + (items.empty() ? joblang::kStartCommandSize / 2
                                                : joblang::kStartCommandSize + 6);
        }
        detail::AppendBytes(out, frame);
    }
    return out;
}

// The job gets its number and onJob sees it before the lock is taken, and the log line is built
// under the lock but written after it, so neither callback runs with mutex_ held.
void Simulator::Record(RecordedJob job) {
    // Request jobs without operations get one description per item from the printer model.
    if (job.type == static_cast<std::uint8_t>(joblang::JobType::kRequest) && job.operations.empty()) {
        for (const Item& item : job.items) job.operations.push_back(PrinterModel::Describe(item));
    }
    // A streamed job keeps the size it counted.
    if (!job.streamed) job.size = job.raw.size();
    // Every job its number, those that brought no bytes too, so that the
    // log and the record count alike; a job that streamed took its own at
    // its first byte.
    if (job.number == 0) job.number = TakeNumber();
    if (options_.onJob) options_.onJob(job);
    std::string line;
    {
        std::lock_guard lock(mutex_);
        violations_.insert(violations_.end(), job.violations.begin(), job.violations.end());
        KeepLatest(violations_, options_.history);
        if (options_.log) line = Describe(job.number, options_.address, job);
        // recorded_ counts every job ever recorded, while jobs_ keeps only the latest, so
        // WaitForJobs goes by the count and not by what is kept.
        ++recorded_;
        jobs_.push_back(std::move(job));
        KeepLatest(jobs_, options_.history);
        changed_.notify_all();
    }
    if (!line.empty()) options_.log(line);
}

// Taken under mutex_, so threads never share a number and none is skipped.
std::uint64_t Simulator::TakeNumber() {
    std::lock_guard lock(mutex_);
    return nextNumber_++;
}

void Simulator::RecordViolation(Violation violation) {
    std::lock_guard lock(mutex_);
    violations_.push_back(std::move(violation));
    KeepLatest(violations_, options_.history);
}

// True after the whole wait; false as soon as stopping_ is set, which Stop announces through
// changed_.
bool Simulator::SleepUnlessStopped(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, wait, [this] { return stopping_; });
}

void Simulator::SetStatusWord(std::uint32_t word) {
    std::lock_guard lock(mutex_);
    statusWord_ = word;
}

void Simulator::SetAnswer(std::uint16_t requestCode, std::uint16_t answerCode,
                          std::vector<std::uint8_t> payload) {
    std::lock_guard lock(mutex_);
    answers_[requestCode] = Answer{answerCode, std::move(payload)};
}

void Simulator::QueueAnswer(std::uint16_t requestCode, std::uint16_t answerCode,
                            std::vector<std::uint8_t> payload) {
    std::lock_guard lock(mutex_);
    // Answers for one request code come out in the order they were queued.
    queued_[requestCode].push_back(Answer{answerCode, std::move(payload)});
}

void Simulator::WithPrinter(const std::function<void(PrinterModel&)>& fn) {
    // fn runs with mutex_ held, so no locked setter changes the simulator while it works.
    std::lock_guard lock(mutex_);
    fn(printer_);
}

void Simulator::SetFaults(Faults faults) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

std::vector<RecordedJob> Simulator::Jobs() const {
    std::lock_guard lock(mutex_);
    // A copy, oldest first, so the caller holds no reference into the kept records.
    return {jobs_.begin(), jobs_.end()};
}

std::vector<std::vector<std::uint8_t>> Simulator::PrintJobs() const {
    std::lock_guard lock(mutex_);
    std::vector<std::vector<std::uint8_t>> out;
    for (const RecordedJob& job : jobs_) {
        // Only print jobs, each as its raw bytes.
        if (job.type == static_cast<std::uint8_t>(joblang::JobType::kPrint)) out.emplace_back(job.raw.begin(), job.raw.end());
    }
    return out;
}

// Drains: a second call with no violation in between returns an empty list.
std::vector<Violation> Simulator::TakeViolations() {
    std::lock_guard lock(mutex_);
    std::vector<Violation> out(violations_.begin(), violations_.end());
    violations_.clear();
    return out;
}

bool Simulator::WaitForJobs(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // True once recorded_ reaches count, false when the scaled timeout passes first; Record's
    // notify_all wakes the wait.
    return changed_.wait_for(lock, qz::ScaledWait(timeout), [&] { return recorded_ >= count; });
}

std::string NextTestAddress() {
    static std::atomic<std::uint32_t> counter{0};
    const std::uint32_t index =
        (static_cast<std::uint32_t>(::getpid()) * 131u + counter.fetch_add(1)) & 0x3FFFFFu;
    // Each index an address of its own: the last byte 1..255 (a host
    // address, never .0), the index above it in the two bytes before.
    const std::uint32_t last = index % 255u + 1u;
    const std::uint32_t above = index / 255u;
    return "127." + std::to_string(64 + (above >> 8)) + "." + std::to_string(above & 0xFFu) + "." +
           std::to_string(last);
}

// Tries up to 64 addresses, each with a new Simulator built from a copy of options. Only
// EADDRINUSE leads to another try; any other failure, or the 64th address in use, is rethrown.
std::unique_ptr<Simulator> StartOnTestAddress(Simulator::Options options) {
    for (int attempt = 1;; ++attempt) {
        options.address = NextTestAddress();
        auto sim = std::make_unique<Simulator>(options);
        try {
            sim->Start();
            return sim;
        } catch (const std::system_error& e) {
            if (e.code().value() != EADDRINUSE || attempt == 64) throw;
        }
    }
}

}  // namespace qzsim
