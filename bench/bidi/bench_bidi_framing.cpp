// The communication library's framing: (a) parsing one log-sized response
// job (42,001 items of 528 bytes) from an in-memory stream read in 512-byte
// and 1 MiB pieces; (b) serializing, framing and sending one 64 MiB item to a
// simulator process, with the peak resident size over the payload.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bidi/command.h"
#include "bidi/exchange.h"
#include "bidi/streambuf.h"
#include "bidi_testing/tcp_test_connector.h"
#include "joblang/joblang.h"

// The process environment, passed to posix_spawn so the simulator starts with the same environment
// variables as the benchmark.
extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;

// ParseResponses must return exactly this many items on every parse, or the run is marked as an
// error.
constexpr std::size_t kItems = 42'001;
constexpr std::size_t kItemSize = 528;

// The buffer is a 32-byte opening record with its first 12 bytes set and the rest zero, then
// kItems records, then a 16-byte closing record. Each record is an 8-byte header followed by
// kItemSize bytes, so the total is 32 + 42,001 × 536 + 16 = 22,512,584 bytes.
Bytes LogAnswer() {
    Bytes out(32, 0);
    const std::uint8_t start[] = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 0x43, 0, 0, 0, 0, 7};
    std::memcpy(out.data(), start, sizeof start);
    // The reservation equals that exact total, so the inserts and resizes in the loop never
    // reallocate.
    out.reserve(32 + kItems * (8 + kItemSize) + 16);
    for (std::size_t i = 0; i < kItems; ++i) {
        std::uint8_t header[8] = {0x23, 0x23, 0, 6};
        // Bytes 4 to 7 of each header carry the item length, written by PutBe32.
        joblang::PutBe32(header + 4, kItemSize);
        out.insert(out.end(), header, header + 8);
        // Each item body is filled with the low 8 bits of its index, so item 300 is filled with
        // 44.
        out.resize(out.size() + kItemSize, static_cast<std::uint8_t>(i));
    }
    const std::uint8_t end[16] = {0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0, 0, 0, 0, 7};
    out.insert(out.end(), end, end + 16);
    return out;
}

// Serves a fixed byte vector as a Stream: writes are accepted and dropped, and reads hand out the
// next unread bytes.
class MemoryStream final : public QzBidi::communications::Stream {
public:
    explicit MemoryStream(const Bytes& bytes) : bytes_(bytes) {}
    bool Write(const void*, std::uint32_t) override { return true; }
    // Read copies the smaller of the caller's space and the bytes left, then advances at_. With a
    // 512-byte buffer and 100 bytes left it returns 100, and after that it returns 0 while still
    // setting received to true.
    std::size_t Read(std::uint8_t* first, std::uint8_t* last, bool& received) override {
        const std::size_t n = std::min(static_cast<std::size_t>(last - first), bytes_.size() - at_);
        std::memcpy(first, bytes_.data() + at_, n);
        at_ += n;
        received = true;
        return n;
    }

private:
    // bytes_ is held by reference, so the vector must outlive the stream; BM_ParseLogAnswer keeps
    // answer alive for every iteration.
    const Bytes& bytes_;
    std::size_t at_ = 0;
};

// Each iteration builds a fresh stream, so parsing starts at byte 0 every time; range(0) is the
// piece size handed to BasicInputStream.
void BM_ParseLogAnswer(benchmark::State& state) {
    const Bytes answer = LogAnswer();
    const auto piece = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        MemoryStream stream(answer);
        QzBidi::BasicInputStream<char> in(stream, piece);
        const QzBidi::CommandPacket job = QzBidi::ParseResponses(in);
        benchmark::DoNotOptimize(job.items.data());
        if (job.items.size() != kItems) state.SkipWithError("wrong item count");
    }
    // The byte rate counts the whole encoded answer, including headers and the opening and closing
    // records, not only item payloads.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kItems));
}
BENCHMARK(BM_ParseLogAnswer)->Arg(512)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Runs the simulator program on a loopback address of its own.
class SimProcess {
public:
    // The address comes from the pid: bits 8 to 15 give the third octet and the low 7 bits plus
    // one give the fourth, which falls in 1..128. For example, pid 0x1234 gives 127.77.18.53.
    SimProcess() {
        address_ = "127.77." + std::to_string((::getpid() >> 8) & 0xFF) + "." +
                   std::to_string(1 + (::getpid() & 0x7F));
        const std::string program = QZSIM_PROGRAM;
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--listen"),
                        const_cast<char*>(address_.c_str()), nullptr};
        // Its one line per job would mix with the benchmark's table.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // If the spawn fails, pid_ stays -1, so ok() reports false and the destructor sends no
        // signal.
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        // There is no readiness check; a fixed 300 ms wait is all the simulator gets to start
        // listening before the first connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Sends SIGTERM and then waits, so the child is reaped before the benchmark moves on.
    ~SimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return pid_ > 0; }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

void BM_SendLargeItem(benchmark::State& state) {
    SimProcess sim;
    if (!sim.ok()) {
        state.SkipWithError("qzsim did not start");
        return;
    }
    constexpr std::size_t kPayload = std::size_t{64} << 20;
    for (auto _ : state) {
        // No reply expected: the exchange returns once the job is written.
        QzBidi::CommandPacket request = QzBidi::CommandPacket::Request(
            1, {QzBidi::Command{0x41, Bytes(kPayload, 0x5A), false}});
        // A new connector is made each iteration, so each job goes over its own connection.
        QzBidi::testing::TcpTestConnector connector(sim.address());
        QzBidi::Exchange(connector, request);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is multiplied by 1024 as kilobytes and divided by the payload; a value of 1.0
    // means the peak resident size equals one 64 MiB payload.
    state.counters["peak_rss_per_payload"] =
        static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(kPayload);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayload));
}
// Fixed at three iterations, since each one allocates and sends 64 MiB.
BENCHMARK(BM_SendLargeItem)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
