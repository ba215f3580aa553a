#include "sim/simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>

#include "joblang/joblang.h"
#include "platform/clock.h"

namespace qzsim {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::uint16_t kStatusRequest = 22;
constexpr std::uint16_t kStatusAnswer = 48;
constexpr std::size_t kStatusAnswerSize = 16;

// Reads up to `n` bytes, fewer only at the end of the connection.
std::size_t ReadUpTo(int fd, std::uint8_t* dst, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::recv(fd, dst + done, n - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Appends up to `n` bytes, growing with what arrives.
std::size_t ReadGrowing(int fd, std::vector<std::uint8_t>& out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const std::size_t step = std::min(n - done, kReadChunk);
        const std::size_t old = out.size();
        out.resize(old + step);
        const std::size_t got = ReadUpTo(fd, out.data() + old, step);
        out.resize(old + got);
        done += got;
        if (got < step) break;
    }
    return done;
}

// Reads until the peer closes; returns how many bytes came.
std::size_t Drain(int fd) {
    std::uint8_t buf[4096];
    std::size_t total = 0;
    for (;;) {
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return total;
        total += static_cast<std::size_t>(got);
    }
}

void SendAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n != 0) {
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return;
        p += sent;
        n -= static_cast<std::size_t>(sent);
    }
}

// resize + memcpy rather than a range insert, which GCC 12 at -O2 misreads
// as an overflow when the vector is empty (-Wstringop-overflow).
void Append(std::vector<std::uint8_t>& out, const std::uint8_t* p, std::size_t n) {
    if (n == 0) return;
    const std::size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
    Append(out, bytes.data(), bytes.size());
}

std::string Describe(std::uint64_t n, const std::string& address, const RecordedJob& job) {
    std::ostringstream line;
    line << '#' << n << ' ' << job.transport << ' ' << address << ' ';
    if (job.type >= 0x20 && job.type < 0x7F) {
        line << static_cast<char>(job.type);
    } else {
        line << '?';
    }
    if (job.type == static_cast<std::uint8_t>(joblang::JobType::kPrint)) {
        line << ' ' << job.raw.size() << " bytes";
        // The job name as the panel shows it, up to the first NUL; control
        // bytes, quotes and backslashes as \xNN so that the line stays one.
        for (const Item& item : job.items) {
            if (item.code != joblang::CodeOf(joblang::Command::kJobName)) continue;
            const auto end = std::find(item.data.begin(), item.data.end(), std::uint8_t{0});
            line << " name=\"";
            for (auto it = item.data.begin(); it != end; ++it) {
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

Simulator::Simulator(Options options) : options_(std::move(options)), nextNumber_(options_.firstNumber) {
    printer_.firmwareHistory = options_.history;
}

Simulator::~Simulator() { Stop(); }

void Simulator::Start() {
    std::vector<std::pair<std::uint16_t, bool>> ports = {{options_.port, false}};
    if (options_.rawPort != 0) ports.push_back({options_.rawPort, true});
    std::vector<std::pair<int, bool>> opened;
    for (const auto& [port, raw] : ports) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        int error = 0;
        if (::inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr) != 1) {
            error = EINVAL;
        } else if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
                   ::listen(fd, 16) != 0) {
            error = errno;
        }
        if (error != 0) {
            ::close(fd);
            for (const auto& o : opened) ::close(o.first);
            throw std::system_error(error, std::generic_category(),
                                    "listen on " + options_.address + ":" + std::to_string(port));
        }
        opened.push_back({fd, raw});
    }
    std::lock_guard lock(mutex_);
    stopping_ = false;
    for (const auto& [fd, raw] : opened) {
        listenFds_.push_back(fd);
        acceptThreads_.emplace_back([this, fd = fd, raw = raw] { AcceptLoop(fd, raw); });
    }
}

void Simulator::StopListening() {
    std::lock_guard lock(mutex_);
    // Wakes the accept loops, which close their sockets.
    for (int fd : listenFds_) ::shutdown(fd, SHUT_RDWR);
    listenFds_.clear();
}

void Simulator::Stop() {
    StopListening();
    std::vector<std::thread> acceptThreads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
        changed_.notify_all();
        acceptThreads.swap(acceptThreads_);
    }
    // Once the accept loops have ended no connection thread starts.
    for (std::thread& t : acceptThreads) t.join();
    std::map<std::uint64_t, std::thread> connectionThreads;
    {
        std::lock_guard lock(mutex_);
        connectionThreads.swap(connectionThreads_);
        finished_.clear();
    }
    for (auto& [id, t] : connectionThreads) t.join();
}

void Simulator::AcceptLoop(int listenFd, bool raw) {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;
        }
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                break;
            }
            for (std::uint64_t id : finished_) {
                auto it = connectionThreads_.find(id);
                if (it == connectionThreads_.end()) continue;
                ended.push_back(std::move(it->second));
                connectionThreads_.erase(it);
            }
            finished_.clear();
            connections_.insert(fd);
            const std::uint64_t connection = nextConnection_++;
            connectionThreads_.emplace(
                connection, std::thread([this, fd, connection, raw] { Serve(fd, connection, raw); }));
        }
        for (std::thread& t : ended) t.join();
    }
    ::close(listenFd);
}

void Simulator::Serve(int fd, std::uint64_t connection, bool raw) {
    if (raw) {
        ServeRaw(fd, connection);
    } else {
        ServeFramed(fd, connection);
    }
    std::lock_guard lock(mutex_);
    connections_.erase(fd);
    ::close(fd);
    finished_.push_back(connection);
}

void Simulator::ServeRaw(int fd, std::uint64_t connection) {
    RecordedJob job;
    job.transport = "raw";
    job.connection = connection;
    std::vector<std::uint8_t> bytes;
    ReadGrowing(fd, bytes, static_cast<std::size_t>(-1));
    if (bytes.empty()) return;
    job.raw = SharedBytes(std::move(bytes));
    DecodedJob decoded = DecodeJob(job.raw);
    job.type = decoded.type;
    job.id = decoded.id;
    job.items = std::move(decoded.items);
    job.violations = std::move(decoded.violations);
    Record(std::move(job));
}

void Simulator::ServeFramed(int fd, std::uint64_t connection) {
    using namespace joblang;
    RecordedJob job;
    job.transport = "tcp";
    job.connection = connection;

    std::uint8_t header[kFrameHeaderSize];
    const std::size_t got = ReadUpTo(fd, header, sizeof header);
    if (got == 0) return;  // connected and closed without a byte
    if (got < sizeof header) {
        job.violations.push_back({rule::kFrameShort, got});
        Record(std::move(job));
        return;
    }
    if (header[0] != kFrameMark || header[1] != kFrameMark) {
        job.violations.push_back({rule::kFrameMark, 0});
        Record(std::move(job));
        Drain(fd);
        return;
    }
    if (header[2] != 0 || header[3] != 0) job.violations.push_back({rule::kFrameReserved, 2});
    const std::size_t length = LoadBe32(header + kFrameLengthOffset);
    std::vector<std::uint8_t> bytes;
    const bool complete = ReadGrowing(fd, bytes, length) == length;
    job.raw = SharedBytes(std::move(bytes));
    if (!complete) job.violations.push_back({rule::kFrameShort, kFrameHeaderSize + job.raw.size()});

    DecodedJob decoded = DecodeJob(job.raw);
    job.type = decoded.type;
    job.id = decoded.id;
    job.items = std::move(decoded.items);
    for (Violation& v : decoded.violations) {
        v.offset += kFrameHeaderSize;
        job.violations.push_back(std::move(v));
    }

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
        if (complete && Drain(fd) != 0) RecordViolation({rule::kExtraFrame, kFrameHeaderSize + length});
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
        SendAll(fd, reply.data(), send);
        // A cut or corrupt answer ends the conversation: close at once.
        if (send != reply.size() || faults.strayByteBetweenItems || faults.sharpThenOther) return;
    }
    if (Drain(fd) != 0) RecordViolation({rule::kExtraFrame, kFrameHeaderSize + length});
}

std::vector<Item> Simulator::AnswerItems(const RecordedJob& job, std::vector<Violation>& violations) {
    std::vector<Item> out;
    const std::size_t base = joblang::kFrameHeaderSize;
    printer_.CheckItemList(job.items, base, violations);
    printer_.BeginRequest(job.raw);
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
        if (!answer) {
            violations.push_back({rule::kNoHandler, base + request.offset});
            continue;
        }
        if (faults_.drop.count(request.code) != 0) continue;
        for (const Item& item : *answer) {
            out.push_back(item);
            if (faults_.duplicate.count(request.code) != 0) out.push_back(item);
        }
    }
    if (faults_.reorder) std::reverse(out.begin(), out.end());
    // Between a firmware update and the restart the printer is busy: every
    // answer's status word says so. An update's parts wait for the restart
    // only when its own answer said 0.
    if (awaitingRestart) {
        for (Item& item : out) {
            if (item.data.size() >= 4) {
                joblang::PutBe32(item.data.data(), printer_.switches.firmwareUpdate.afterUpdateStatus);
            }
        }
    }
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

std::map<std::uint16_t, std::uint32_t> Simulator::RestartPrinter() {
    std::lock_guard lock(mutex_);
    return printer_.Restart();
}

std::vector<std::uint8_t> Simulator::BuildReply(std::uint32_t id, const std::vector<Item>& items,
                                                const Faults& faults, std::size_t& cutAt) const {
    const std::uint16_t reserved = faults.frameReservedBytes ? 0x1234 : 0;
    const EncodeOptions encode{faults.strayByteBetweenItems, faults.sharpThenOther,
                               faults.endCutAfterIntroducer, faults.noEndCommand};
    std::vector<std::uint8_t> out;
    if (faults.leadingGarbage) {
        const std::uint8_t garbage[] = {'g', 'a', 'r', 'b', 'a', 'g', 'e', '!'};
        Append(out, garbage, sizeof garbage);
    }
    if (faults.zeroLengthFrameFirst) Append(out, FrameHeader(0, reserved));
    if (faults.leadingForeignJob) {
        const auto foreign = EncodeAnswer(id + 1, items);
        Append(out, FrameHeader(static_cast<std::uint32_t>(foreign.size()), reserved));
        Append(out, foreign);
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
            Append(shared, job);
        }
    }
    if (!faults.separateFrames) {
        if (faults.twoJobsInOneFrame) shared.resize(shared.size() + joblang::kRequestTailZeros, 0);
        frames.push_back(std::move(shared));
    }
    for (const auto& frame : frames) {
        Append(out, FrameHeader(static_cast<std::uint32_t>(frame.size()), reserved));
        // Inside the first item's length field, or the start command.
        if (cutAt == 0) {
            cutAt = out.size() + (items.empty() ? joblang::kStartCommandSize / 2
                                                : joblang::kStartCommandSize + 6);
        }
        Append(out, frame);
    }
    return out;
}

void Simulator::Record(RecordedJob job) {
    if (job.type == static_cast<std::uint8_t>(joblang::JobType::kRequest) && job.operations.empty()) {
        for (const Item& item : job.items) job.operations.push_back(PrinterModel::Describe(item));
    }
    {
        // Every job its number, those that brought no bytes too, so that the
        // log and the record count alike.
        std::lock_guard lock(mutex_);
        job.number = nextNumber_++;
    }
    if (options_.onJob) options_.onJob(job);
    std::string line;
    {
        std::lock_guard lock(mutex_);
        violations_.insert(violations_.end(), job.violations.begin(), job.violations.end());
        KeepLatest(violations_, options_.history);
        if (options_.log) line = Describe(job.number, options_.address, job);
        ++recorded_;
        jobs_.push_back(std::move(job));
        KeepLatest(jobs_, options_.history);
        changed_.notify_all();
    }
    if (!line.empty()) options_.log(line);
}

void Simulator::RecordViolation(Violation violation) {
    std::lock_guard lock(mutex_);
    violations_.push_back(std::move(violation));
    KeepLatest(violations_, options_.history);
}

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
    queued_[requestCode].push_back(Answer{answerCode, std::move(payload)});
}

void Simulator::WithPrinter(const std::function<void(PrinterModel&)>& fn) {
    std::lock_guard lock(mutex_);
    fn(printer_);
}

void Simulator::SetFaults(Faults faults) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

std::vector<RecordedJob> Simulator::Jobs() const {
    std::lock_guard lock(mutex_);
    return {jobs_.begin(), jobs_.end()};
}

std::vector<std::vector<std::uint8_t>> Simulator::PrintJobs() const {
    std::lock_guard lock(mutex_);
    std::vector<std::vector<std::uint8_t>> out;
    for (const RecordedJob& job : jobs_) {
        if (job.type == static_cast<std::uint8_t>(joblang::JobType::kPrint)) out.emplace_back(job.raw.begin(), job.raw.end());
    }
    return out;
}

std::vector<Violation> Simulator::TakeViolations() {
    std::lock_guard lock(mutex_);
    std::vector<Violation> out(violations_.begin(), violations_.end());
    violations_.clear();
    return out;
}

bool Simulator::WaitForJobs(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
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

}  // namespace qzsim
