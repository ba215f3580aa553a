// The simulator as a server that lasts: connections bounded in number and
// idle time, a job in progress waited for, no job beyond its bound, print
// jobs streamed to where they are recorded, a port that fails said; and the
// program under a low descriptor limit, a shortage of descriptors, a job of
// hundreds of MiB and a port that can no longer listen.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "connection.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/waiting.h"
#include "sim/codec.h"
#include "sim/simulator.h"

namespace qzsim {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;
using qz::testing::WaitUntil;

// ---- Building jobs and talking to the ports --------------------------------------------

void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// A record: "##", code, length, data padded to 4 bytes.
Bytes Record(std::uint16_t code, const Bytes& data) {
    Bytes out = {0x23, 0x23, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code), 0, 0, 0, 0};
    PutBe32(out.data() + 4, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

// The start of a print job: the lead-in, the start command and a job name.
Bytes PrintHead(const std::string& name) {
    Bytes job(2432, 0);
    const Bytes start = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 'P', 0, 4, 3, 2, 1, 0x14, 1, 1, 0};
    job.insert(job.end(), start.begin(), start.end());
    job.resize(job.size() + 16, 0);
    const Bytes named = Record(0x22, Bytes(name.begin(), name.end()));
    job.insert(job.end(), named.begin(), named.end());
    return job;
}

// The end of a print job: the end command and zeros up to `size` bytes in all.
Bytes PrintTail(std::size_t before, std::size_t size) {
    Bytes tail = {0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0};
    tail.resize(size - before, 0);
    return tail;
}

// A whole print job of `size` bytes named `name`, its middle filled with
// records of a line's worth of data.
Bytes PrintJob(const std::string& name, std::size_t size) {
    Bytes job = PrintHead(name);
    const Bytes line = Record(0x57, Bytes(56, 0x5A));
    while (job.size() + line.size() + 16 <= size) job.insert(job.end(), line.begin(), line.end());
    const Bytes tail = PrintTail(job.size(), size);
    job.insert(job.end(), tail.begin(), tail.end());
    return job;
}

Bytes Framed(const Bytes& payload) {
    Bytes out = {0x40, 0x40, 0, 0, 0, 0, 0, 0};
    PutBe32(out.data() + 4, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A status request as the library frames it.
Bytes StatusRequest() {
    Bytes job(2432, 0);
    const Bytes start = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 'C', 0, 0, 0, 0, 9};
    job.insert(job.end(), start.begin(), start.end());
    job.resize(job.size() + 20, 0);
    const Bytes status = Record(22, Bytes(8, 0));
    job.insert(job.end(), status.begin(), status.end());
    const Bytes end = {0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0};
    job.insert(job.end(), end.begin(), end.end());
    job.resize(10240, 0);
    return Framed(job);
}

int Connect(const std::string& address, std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    return fd;
}

void Send(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return;  // the peer is gone: what the test checks
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
}

// Whether the peer ended the connection (closed or reset) within `limit`;
// what it sent before is read past.
bool EndedByPeer(int fd, std::chrono::milliseconds limit = qz::testing::kHangLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) return true;
    }
}

// Whether the connection is still there and quiet.
bool StillOpen(int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

// The answer to a request: its frame header and payload, read whole.
Bytes ReadAnswer(int fd) {
    Bytes answer(8);
    std::size_t want = answer.size();
    for (std::size_t done = 0; done < want;) {
        const ssize_t got = ::recv(fd, answer.data() + done, want - done, 0);
        if (got <= 0) return {};
        done += static_cast<std::size_t>(got);
        if (done == 8 && want == 8) {
            want += (std::size_t{answer[4]} << 24) | (std::size_t{answer[5]} << 16) | (answer[6] << 8) | answer[7];
            answer.resize(want);
        }
    }
    return answer;
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// ---- A connection's answer ----------------------------------------------------------------

// An answer goes to a peer that takes it, however slowly; to one that takes
// none of it for the idle bound, the send gives up and says so.
TEST(SimConnection, AnAnswerWaitsForAPeerThatTakesItAndNotForOneThatDoesNot) {
    using namespace std::chrono_literals;
    const Bytes answer(8 << 20, 0x5A);  // far more than a socket holds unread
    for (const bool reads : {true, false}) {
        SCOPED_TRACE(reads ? "a peer that reads" : "a peer that reads nothing");
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        std::size_t taken = 0;
        std::thread peer([&] {
            if (!reads) return;
            std::vector<std::uint8_t> buffer(4096);
            for (ssize_t got; (got = ::recv(fds[1], buffer.data(), buffer.size(), 0)) > 0;) {
                taken += static_cast<std::size_t>(got);
            }
        });
        bool sent = false;
        bool stalled = false;
        {
            qzsim::detail::Connection c(fds[0], "test");
            sent = c.Send(answer.data(), answer.size(), 200ms);
            stalled = c.SendStalled();
        }
        ::shutdown(fds[0], SHUT_RDWR);
        peer.join();
        ::close(fds[0]);
        ::close(fds[1]);
        EXPECT_EQ(sent, reads);
        EXPECT_EQ(stalled, !reads);
        if (reads) {
            EXPECT_EQ(taken, answer.size());
        }
    }
}

// ---- In-process: the server's bounds ------------------------------------------------------

// A simulator of the test's own on a free test address, its log and its
// notices kept.
class Served {
public:
    explicit Served(Simulator::Options options) {
        options.log = [this](const std::string& line) { Keep(log_, line); };
        options.notice = [this](const std::string& line) { Keep(notices_, line); };
        sim_ = StartOnTestAddress(std::move(options));
    }

    Simulator& sim() { return *sim_; }
    const std::string& address() const { return sim_->Address(); }
    std::vector<std::string> Log() const { return Lines(log_); }
    std::vector<std::string> Notices() const { return Lines(notices_); }
    bool WaitForNotice(const std::string& part) const {
        return WaitUntil([&] { return Count(Notices(), part) != 0; });
    }

private:
    void Keep(std::vector<std::string>& lines, const std::string& line) {
        std::lock_guard lock(mutex_);
        lines.push_back(line);
    }
    std::vector<std::string> Lines(const std::vector<std::string>& lines) const {
        std::lock_guard lock(mutex_);
        return lines;
    }

    mutable std::mutex mutex_;
    std::vector<std::string> log_, notices_;
    std::unique_ptr<Simulator> sim_;
};

// Idle connections go after the idle bound, while one whose print job is
// in progress is waited for, and goes only after its job has ended; beyond
// the bound a connection is closed at once; then a request gets through.
TEST(SimServer, IdleConnectionsGoAJobInProgressIsWaitedForAndTheBoundClosesTheRest) {
    Simulator::Options options;
    options.connections = 3;
    options.idle = 300ms;
    Served served(options);
    const Bytes job = PrintJob("in progress", 20480);
    const std::size_t head = PrintHead("in progress").size() + 4 * 64;

    const int quiet = Connect(served.address(), 48000);
    const int quietRaw = Connect(served.address(), 9100);
    const int printing = Connect(served.address(), 9100);
    Send(printing, std::span(job).first(head));
    ASSERT_TRUE(WaitUntil([&] { return served.sim().OpenConnections() == 3; }));
    const int beyond = Connect(served.address(), 48000);
    EXPECT_TRUE(EndedByPeer(beyond)) << "the connection beyond the bound was closed at once";
    EXPECT_TRUE(served.WaitForNotice("3 connections are open, the most the simulator keeps: new ones are closed at once"));

    EXPECT_TRUE(EndedByPeer(quiet));
    EXPECT_TRUE(EndedByPeer(quietRaw));
    std::this_thread::sleep_for(3 * options.idle);
    EXPECT_TRUE(StillOpen(printing)) << "a job in progress is waited for";
    EXPECT_TRUE(WaitUntil([&] { return Count(served.Notices(), "nothing came for 300 ms") == 2; }));

    // Its end comes; the sender keeps the connection, which goes once idle.
    Send(printing, std::span(job).subspan(head));
    EXPECT_TRUE(EndedByPeer(printing));
    ASSERT_TRUE(served.sim().WaitForJobs(1, 10s));
    ASSERT_EQ(served.sim().PrintJobs().size(), 1u);
    EXPECT_EQ(served.sim().PrintJobs()[0], job);
    EXPECT_EQ(served.Log(), std::vector<std::string>{"#1 raw " + served.address() + " P 20480 bytes name=\"in progress\""});
    EXPECT_TRUE(WaitUntil([&] { return Count(served.Notices(), "nothing came for 300 ms") == 3; }));

    const int asking = Connect(served.address(), 48000);
    Send(asking, StatusRequest());
    EXPECT_EQ(ReadAnswer(asking).size(), 8u + 32 + 24 + 16);
    EXPECT_TRUE(served.WaitForNotice("takes connections again (closed at once meanwhile: 1)"));
    for (int fd : {quiet, quietRaw, printing, beyond, asking}) ::close(fd);
    served.sim().Stop();
    EXPECT_TRUE(served.sim().TakeViolations().empty());
}

// A job in progress whose sender stays alive and sends nothing more is
// waited for far longer than an idle connection, but not for ever: its
// connection goes after the job bound, and what came is recorded.
TEST(SimServer, AJobInProgressThatGoesSilentGoesAfterTheJobBound) {
    Simulator::Options options;
    options.idle = 200ms;
    options.jobIdle = 1500ms;
    Served served(options);
    const Bytes job = PrintJob("silent", 20480);
    const std::size_t head = PrintHead("silent").size() + 4 * 64;
    const int printing = Connect(served.address(), 9100);
    Send(printing, std::span(job).first(head));
    std::this_thread::sleep_for(3 * options.idle);
    EXPECT_TRUE(StillOpen(printing)) << "a job in progress outlasts the idle bound";
    EXPECT_TRUE(EndedByPeer(printing));
    EXPECT_TRUE(served.WaitForNotice("nothing came for 1500 ms"));
    ASSERT_TRUE(served.sim().WaitForJobs(1, 10s));
    ::close(printing);
    served.sim().Stop();
}

// A job brings at most the job bound: a frame announcing more is refused
// unread, a raw job going on past it is cut there and the sender reset;
// jobs of the bound itself are taken whole.
TEST(SimServer, AJobBringsNoMoreThanTheBound) {
    Simulator::Options options;
    options.jobBytes = 65536;
    Served served(options);
    const Bytes bound = PrintJob("bound", 65536), beyond = PrintJob("beyond", 65536 + 4096);
    const struct {
        const char* what;
        std::uint16_t port;
        Bytes sent;
        std::uint64_t taken;                  // the bytes the job holds
        std::vector<std::string> violations;  // with their offsets
        const char* notice;
    } cases[] = {
        {"a frame of the bound", 48000, Framed(bound), 65536, {}, nullptr},
        {"a frame beyond it", 48000, Framed(beyond), 0, {"frame-length@4"},
         "announces 69632 bytes, more than the 65536 a job may bring: refused unread"},
        {"a raw job of the bound", 9100, bound, 65536, {}, nullptr},
        // Cut 16 bytes into its 986th line record.
        {"a raw job beyond it", 9100, beyond, 65536, {"item-truncated@65520", "job-length@65536"},
         "goes on past 65536 bytes, the most a job may bring: it is cut there"},
    };
    std::size_t jobs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = Connect(served.address(), c.port);
        Send(fd, c.sent);
        ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(EndedByPeer(fd));
        ::close(fd);
        ASSERT_TRUE(served.sim().WaitForJobs(++jobs, 10s));
        const RecordedJob job = served.sim().Jobs().back();
        EXPECT_EQ(job.size, c.taken);
        EXPECT_TRUE(std::equal(job.raw.begin(), job.raw.end(), c.sent.begin() + (c.port == 48000 ? 8 : 0)));
        std::vector<std::string> violations;
        for (const Violation& v : served.sim().TakeViolations()) violations.push_back(v.name + "@" + std::to_string(v.offset));
        EXPECT_EQ(violations, c.violations);
        if (c.notice) {
            EXPECT_EQ(Count(served.Notices(), c.notice), 1u);
        }
    }
}

// What a job's bytes went to as they came.
struct Streamed {
    std::uint64_t number = 0;
    Bytes bytes;
    std::size_t largestPiece = 0;
    int ends = 0;
};

class KeptSink final : public JobSink {
public:
    explicit KeptSink(Streamed& into) : into_(into) {}
    void Write(std::span<const std::uint8_t> bytes) override {
        into_.bytes.insert(into_.bytes.end(), bytes.begin(), bytes.end());
        into_.largestPiece = std::max(into_.largestPiece, bytes.size());
    }
    void End() override { ++into_.ends; }

private:
    Streamed& into_;
};

// A print job streams to its sink in pieces of a bounded buffer, on either
// port, and a simulator that keeps no history holds none of it; a request
// is held whole and answered, and opens no sink.
TEST(SimServer, PrintJobsStreamToTheirSinkAndRequestsAreAnswered) {
    std::mutex mutex;
    std::vector<std::unique_ptr<Streamed>> streams;
    Simulator::Options options;
    options.history = 0;
    options.openSink = [&](std::uint64_t number) {
        std::lock_guard lock(mutex);
        streams.push_back(std::make_unique<Streamed>());
        streams.back()->number = number;
        return std::make_unique<KeptSink>(*streams.back());
    };
    Served served(options);
    const Bytes raw = PrintJob("raw", 1 << 20), framed = PrintJob("framed", 1 << 18);

    for (const auto& [port, sent] : {std::pair{std::uint16_t{9100}, raw}, std::pair{std::uint16_t{48000}, Framed(framed)}}) {
        const int fd = Connect(served.address(), port);
        Send(fd, sent);
        ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(EndedByPeer(fd));
        ::close(fd);
    }
    const int asking = Connect(served.address(), 48000);
    Send(asking, StatusRequest());
    EXPECT_FALSE(ReadAnswer(asking).empty());
    ::close(asking);
    ASSERT_TRUE(served.sim().WaitForJobs(3, 10s));
    served.sim().Stop();

    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0]->number, 1u);
    EXPECT_EQ(streams[0]->bytes, raw);
    EXPECT_EQ(streams[1]->number, 2u);
    EXPECT_EQ(streams[1]->bytes, framed);
    for (const auto& s : streams) {
        EXPECT_EQ(s->ends, 1);
        EXPECT_LE(s->largestPiece, 65536u);
    }
    const std::string at = " " + served.address() + " ";
    const std::vector<std::string> log = served.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "#1 raw" + at + "P 1048576 bytes name=\"raw\"");
    EXPECT_EQ(log[1], "#2 tcp" + at + "P 262144 bytes name=\"framed\"");
    EXPECT_TRUE(log[2].starts_with("#3 tcp" + at + "C id=0x00000009 22/8 -> 48")) << log[2];
    EXPECT_TRUE(served.sim().Jobs().empty());
    EXPECT_TRUE(served.sim().TakeViolations().empty());
}

// The listening socket of ADDR:port in this process.
int ListeningSocket(const std::string& address, std::uint16_t port) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename());
        sockaddr_in addr{};
        socklen_t size = sizeof addr;
        int listening = 0;
        socklen_t flag = sizeof listening;
        char text[INET_ADDRSTRLEN] = {};
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0 && addr.sin_family == AF_INET &&
            ntohs(addr.sin_port) == port && ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text) != nullptr &&
            address == text && ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flag) == 0 && listening) {
            return fd;
        }
    }
    return -1;
}

// A port whose listening socket fails for good is said, once, and the
// other port goes on taking jobs.
TEST(SimServer, APortThatCanNoLongerListenIsSaidAndTheOtherGoesOn) {
    std::mutex mutex;
    std::vector<std::string> failures;
    Simulator::Options options;
    options.onFailure = [&](const std::string& words) {
        std::lock_guard lock(mutex);
        failures.push_back(words);
    };
    Served served(options);
    const int listening = ListeningSocket(served.address(), 48000);
    ASSERT_GE(listening, 0);
    ASSERT_EQ(::shutdown(listening, SHUT_RDWR), 0);
    const std::string words = served.address() + ":48000: cannot take connections any more: Invalid argument";
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(mutex);
        return !failures.empty();
    }));
    EXPECT_EQ(failures, std::vector<std::string>{words});
    EXPECT_EQ(Count(served.Notices(), words), 1u);

    const Bytes job = PrintJob("still", 8192);
    const int fd = Connect(served.address(), 9100);
    Send(fd, job);
    ::close(fd);
    ASSERT_TRUE(served.sim().WaitForJobs(1, 10s));
    EXPECT_EQ(served.sim().PrintJobs().back(), job);
}

// ---- The program -----------------------------------------------------------------------

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A test address nothing answers on yet.
std::string FreeAddress() {
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string address = NextTestAddress();
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(48000);
        inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (!answers) return address;
    }
    ADD_FAILURE() << "no free loopback address";
    return "127.0.0.1";
}

// qzsim started as a program in a child process, its output in a file.
class Program {
public:
    // `files`: the descriptor limit the program starts under.
    Program(const fs::path& dir, std::vector<std::string> args, std::optional<rlim_t> files = std::nullopt)
        : address_(FreeAddress()), log_(dir / "qzsim.log") {
        args.insert(args.begin(), {QZSIM_PATH, "--listen", address_});
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            if (files) {
                const rlimit limit{*files, *files};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(QZSIM_PATH, argv.data());
            ::_exit(127);
        }
        EXPECT_TRUE(WaitUntil([&] { return Said("listening on") || Ended(); })) << Log();
    }
    ~Program() {
        if (status_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    pid_t pid() const { return pid_; }
    const std::string& address() const { return address_; }
    std::string Log() const { return ReadAll(log_); }
    bool Said(const std::string& part) const { return Log().find(part) != std::string::npos; }
    // Whether the program has ended; its exit status is then kept.
    bool Ended() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
    }
    // Stops the program as a user does; its exit status.
    int Stop() {
        ::kill(pid_, SIGTERM);
        EXPECT_TRUE(WaitUntil([&] { return Ended(); }));
        return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
    }
    int ExitStatus() const { return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1; }
    // A line of /proc/PID/status, in KiB: VmHWM, the peak resident set.
    long StatusKib(const std::string& field) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
        }
        return -1;
    }

private:
    std::string address_;
    fs::path log_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Under a descriptor limit of 48 the program keeps to 16 connections and
// closes the ones beyond at once; the idle ones go after the idle bound, and
// then a job and a request get through. Its record numbers on after the
// largest number in range there, passing over one out of range.
TEST(SimServerProgram, UnderALowDescriptorLimitIdleConnectionsPassAndAJobGetsThrough) {
    qz::testing::TempRoot root;
    const fs::path record = root.path() / "record";
    fs::create_directories(record);
    for (const char* name : {"job-40.bin", "job-18446744073709551615.bin"}) std::ofstream(record / name) << "earlier";
    std::ofstream(root.path() / "config.json") << R"({"idle_seconds": 0.3})";
    Program program(root.path(), {"--config", (root.path() / "config.json").string(), "--record", record.string()}, 48);
    ASSERT_TRUE(program.Said("listening on")) << program.Log();
    const std::string address = program.address();
    for (const std::string& line :
         {"qzsim: " + address + ": the descriptor limit of 48 keeps the simulator to 16 connections at once",
          "qzsim: record: " + (record / "job-18446744073709551615.bin").string() +
              " is passed over: its number is beyond 9223372036854775807, from which numbering could not go on",
          "qzsim: recording to " + record.string() + "/, from job-41.bin"}) {
        EXPECT_TRUE(WaitUntil([&] { return program.Said(line + "\n"); })) << line << " in\n" << program.Log();
    }

    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(Connect(address, i % 2 == 0 ? 48000 : 9100));
    std::size_t ended = 0;
    for (int fd : idle) ended += EndedByPeer(fd) ? 1 : 0;
    EXPECT_EQ(ended, idle.size()) << "each closed, at once or once idle";
    EXPECT_TRUE(WaitUntil([&] { return program.Said("16 connections are open, the most the simulator keeps"); }))
        << program.Log();

    const Bytes job = PrintJob("through", 16384);
    const int printing = Connect(address, 9100);
    Send(printing, job);
    ::shutdown(printing, SHUT_WR);
    EXPECT_TRUE(EndedByPeer(printing));
    const int asking = Connect(address, 48000);
    Send(asking, StatusRequest());
    EXPECT_FALSE(ReadAnswer(asking).empty());
    for (int fd : idle) ::close(fd);
    ::close(printing);
    ::close(asking);
    EXPECT_TRUE(WaitUntil([&] { return program.Said("#42 tcp"); })) << program.Log();
    EXPECT_EQ(program.Stop(), 0) << program.Log();
    EXPECT_TRUE(program.Said("#41 raw " + address + " P 16384 bytes name=\"through\"\n")) << program.Log();
    const std::string recorded = ReadAll(record / "job-41.bin");
    EXPECT_TRUE(recorded.size() == job.size() && std::equal(job.begin(), job.end(), recorded.begin()));
    EXPECT_EQ(ReadAll(record / "job-18446744073709551615.bin"), "earlier");
}

// Descriptors that run out under a running program pause the taking of
// connections, said once a port, until they are free again; connections
// wait meanwhile, and are taken once descriptors are free. Two jobs in
// progress hold the bound of two connections throughout, so that what is
// taken while descriptors are short is closed at once and starts nothing
// (a sanitizer's checks of a new thread want descriptors of their own).
TEST(SimServerProgram, ARunOutOfDescriptorsPausesTheTakingOfConnections) {
    qz::testing::TempRoot root;
    std::ofstream(root.path() / "config.json") << R"({"connections": 2})";
    Program program(root.path(), {"--config", (root.path() / "config.json").string()});
    ASSERT_TRUE(program.Said("listening on")) << program.Log();
    const std::string address = program.address();
    const Bytes first = PrintJob("first", 8192), second = PrintJob("second", 8192);
    const std::size_t head = PrintHead("first").size();
    const int a = Connect(address, 9100), b = Connect(address, 9100);
    Send(a, std::span(first).first(head));
    Send(b, std::span(second).first(head));
    const int full = Connect(address, 9100);
    EXPECT_TRUE(EndedByPeer(full));
    EXPECT_TRUE(WaitUntil([&] { return program.Said("2 connections are open"); })) << program.Log();

    // The limit just at the lowest descriptor free: no new one can be had.
    // An accept that waits holds its descriptor already: one connection a
    // port is taken yet, and closed at once.
    const fs::path fds = "/proc/" + std::to_string(program.pid()) + "/fd";
    rlim_t lowest = 0;
    while (fs::exists(fds / std::to_string(lowest))) ++lowest;
    rlimit previous{};
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_NOFILE, nullptr, &previous), 0);
    const rlimit none{lowest, previous.rlim_max};
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_NOFILE, &none, nullptr), 0) << std::strerror(errno);
    std::vector<int> closed = {full, Connect(address, 48000), Connect(address, 9100)};
    EXPECT_TRUE(EndedByPeer(closed[1]) && EndedByPeer(closed[2]));
    for (const char* port : {":48000", ":9100"}) {
        const std::string said =
            address + port + ": cannot take a connection: Too many open files; trying again every 100 ms until it can";
        EXPECT_TRUE(WaitUntil([&] { return program.Said(said); })) << program.Log();
    }
    const int waiting[] = {Connect(address, 48000), Connect(address, 9100)};
    std::this_thread::sleep_for(500ms);  // five tries more, unsaid, and nothing taken
    EXPECT_EQ(Count(LinesOf(program.Log()), "cannot take a connection"), 2u) << program.Log();
    EXPECT_TRUE(StillOpen(waiting[0]) && StillOpen(waiting[1]));

    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_NOFILE, &previous, nullptr), 0) << std::strerror(errno);
    EXPECT_TRUE(EndedByPeer(waiting[0]) && EndedByPeer(waiting[1])) << "taken, and closed at once";
    closed.insert(closed.end(), std::begin(waiting), std::end(waiting));
    EXPECT_TRUE(WaitUntil([&] { return Count(LinesOf(program.Log()), "takes connections again") == 2; }))
        << program.Log();

    // The jobs in progress end; then a request and a job get through.
    for (const auto& [fd, job] : {std::pair{a, first}, std::pair{b, second}}) {
        Send(fd, std::span(job).subspan(head));
        ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(EndedByPeer(fd));
    }
    const int asking = Connect(address, 48000);
    Send(asking, StatusRequest());
    EXPECT_FALSE(ReadAnswer(asking).empty());
    const int printing = Connect(address, 9100);
    Send(printing, PrintJob("through", 8192));
    ::shutdown(printing, SHUT_WR);
    EXPECT_TRUE(EndedByPeer(printing));
    for (int fd : closed) ::close(fd);
    for (int fd : {a, b, asking, printing}) ::close(fd);
    EXPECT_EQ(program.Stop(), 0) << program.Log();
    const std::vector<std::string> log = LinesOf(program.Log());
    for (const char* name : {"first", "second", "through"}) {
        EXPECT_EQ(Count(log, std::string(" P 8192 bytes name=\"") + name + "\""), 1u) << program.Log();
    }
    EXPECT_EQ(Count(log, "takes connections again (closed at once meanwhile: 5)"), 1u) << program.Log();
}

// A job of 96 MiB, a million and a half records, streams through the
// program to its record file without the program's peak memory growing by
// more than a few MiB.
TEST(SimServerProgram, ALargeJobStreamsThroughInBoundedMemory) {
    qz::testing::TempRoot root;
    const fs::path record = root.path() / "record";
    Program program(root.path(), {"--record", record.string()});
    ASSERT_TRUE(program.Said("listening on")) << program.Log();
    const auto send = [&](const std::function<void(int)>& write) {
        const int fd = Connect(program.address(), 9100);
        write(fd);
        ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(EndedByPeer(fd));
        ::close(fd);
    };
    // A small job first, so that what a first job sets up is in the peak.
    const Bytes small = PrintJob("small", 8192);
    send([&](int fd) { Send(fd, small); });
    ASSERT_TRUE(WaitUntil([&] { return program.Said("#1 raw"); }));
    const long before = program.StatusKib("VmHWM");

    // 96 MiB: the head, records of 64 bytes in blocks of 64 KiB, the tail.
    constexpr std::size_t kSize = std::size_t{96} << 20;
    const Bytes head = PrintHead("large");
    Bytes block;
    const Bytes line = Record(0x57, Bytes(56, 0x5A));
    while (block.size() < 65536) block.insert(block.end(), line.begin(), line.end());
    const std::size_t blocks = (kSize - head.size() - 65536) / block.size();
    const std::size_t body = head.size() + blocks * block.size();
    const Bytes tail = PrintTail(body, kSize);
    send([&](int fd) {
        Send(fd, head);
        for (std::size_t i = 0; i < blocks; ++i) Send(fd, block);
        Send(fd, tail);
    });
    ASSERT_TRUE(WaitUntil([&] { return program.Said("#2 raw"); }));
    const long after = program.StatusKib("VmHWM");
    EXPECT_EQ(program.Stop(), 0) << program.Log();

    EXPECT_TRUE(program.Said("#2 raw " + program.address() + " P " + std::to_string(kSize) + " bytes name=\"large\"\n"))
        << program.Log();
    EXPECT_LT(after - before, 8 * 1024) << "KiB more at the peak, for a job of " << kSize / 1024 << " KiB";
    std::ifstream file(record / "job-2.bin", std::ios::binary);
    Bytes read(head.size());
    file.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size()));
    EXPECT_EQ(read, head);
    read.resize(block.size());
    std::size_t same = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        file.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size()));
        same += read == block ? 1 : 0;
    }
    EXPECT_EQ(same, blocks);
    read.assign(tail.size() + 1, 0);
    file.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size()));
    EXPECT_EQ(static_cast<std::size_t>(file.gcount()), tail.size()) << "the file ends with the job";
    read.resize(tail.size());
    EXPECT_EQ(read, tail);
}

// A port the program can no longer listen on ends it, in words and with
// exit status 1, so that no one takes it for a printer that serves.
TEST(SimServerProgram, APortThatCanNoLongerListenEndsTheProgramInWords) {
    qz::testing::TempRoot root;
    Program program(root.path(), {});
    ASSERT_TRUE(program.Said("listening on")) << program.Log();
    // The program's own listening socket, taken over and shut down.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, program.pid(), 0));
    if (pidfd < 0) GTEST_SKIP() << "no pidfd_open: " << std::strerror(errno);
    int listening = -1;
    for (int target = 3; target < 64 && listening < 0; ++target) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, target, 0));
        if (fd < 0) {
            if (errno == EPERM || errno == ENOSYS) GTEST_SKIP() << "no pidfd_getfd: " << std::strerror(errno);
            continue;
        }
        sockaddr_in addr{};
        socklen_t size = sizeof addr;
        int accepting = 0;
        socklen_t flag = sizeof accepting;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0 && addr.sin_family == AF_INET &&
            ntohs(addr.sin_port) == 9100 && ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &flag) == 0 &&
            accepting) {
            listening = fd;
        } else {
            ::close(fd);
        }
    }
    ::close(pidfd);
    ASSERT_GE(listening, 0);
    ASSERT_EQ(::shutdown(listening, SHUT_RDWR), 0);
    ::close(listening);
    EXPECT_TRUE(WaitUntil([&] { return program.Ended(); })) << program.Log();
    EXPECT_EQ(program.ExitStatus(), 1);
    const std::string log = program.Log();
    EXPECT_NE(log.find("qzsim: " + program.address() + ":9100: cannot take connections any more: Invalid argument\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("qzsim: ends, since a port it serves can no longer listen (above)\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace qzsim
