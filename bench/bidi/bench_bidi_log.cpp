// The log download's receiving side: ExchangeEach over the scripted
// connector with a ready answer of 42,001 chunks of 512 bytes, through the
// assembler to a counting callback; chunks in order, reversed and shuffled.
// Reports bytes per second, the most chunks held and the peak resident size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "bidi/command.h"
#include "bidi/exchange.h"
#include "bidi/log_download.h"
#include "bidi_testing/scripted_connector.h"
#include "joblang/joblang.h"
#include "sim/codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The same id goes into the request and into EncodeAnswer, so the scripted answer matches the
// request sent.
constexpr std::uint32_t kId = 0x00C0FFEE;
constexpr std::size_t kChunks = 42'001;
constexpr std::size_t kChunkData = 512;

// Sets the order in which chunk numbers appear in the answer; the assembler must deliver the full
// log in all three cases.
enum Order { kInOrder, kReversed, kShuffled };

Bytes Answer(Order order) {
    std::vector<std::uint32_t> numbers(kChunks);
    std::iota(numbers.begin(), numbers.end(), 0u);
    if (order == kReversed) std::reverse(numbers.begin(), numbers.end());
    // The fixed seed 7 gives the same shuffled order on every run.
    if (order == kShuffled) std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    std::vector<qzsim::Item> items;
    items.reserve(kChunks);
    // Each payload has a 16-byte header and 512 data bytes filled with n's low byte. The header
    // holds zero, the chunk number and the data length as 32-bit words, then a final flag byte and
    // three zero bytes.
    for (std::uint32_t n : numbers) {
        Bytes p(16 + kChunkData, static_cast<std::uint8_t>(n));
        joblang::PutBe32(p.data(), 0);
        joblang::PutBe32(p.data() + 4, n);
        joblang::PutBe32(p.data() + 8, kChunkData);
        // The flag is set only for chunk number 42,000, the highest number, which is not the last
        // item sent when the order is reversed or shuffled.
        p[12] = n + 1 == kChunks ? 1 : 0;
        std::memset(p.data() + 13, 0, 3);
        items.push_back(qzsim::Item{6, std::move(p), 0});
    }
    return qzsim::EncodeAnswer(kId, items);
}

void BM_LogDownload(benchmark::State& state) {
    const Bytes answer = Answer(static_cast<Order>(state.range(0)));
    const QzBidi::CommandPacket request =
        QzBidi::CommandPacket::Request(kId, {QzBidi::Command{35, Bytes(8, 0), true}});
    std::size_t peakHeld = 0;
    for (auto _ : state) {
        // Building the connector and the assembler stays out of the timing, so only ExchangeEach
        // and the assembly are measured.
        state.PauseTiming();
        QzBidi::testing::ScriptedConnector connector;
        connector.state().readBufferSize = 64 * 1024;
        connector.Reply(answer);
        std::size_t delivered = 0;
        QzBidi::LogAssembler assembler([&](const unsigned char*, std::size_t length) {
            delivered += length;
            return true;
        });
        state.ResumeTiming();
        QzBidi::ExchangeEach(connector, request, [&](const QzBidi::Command& item) { assembler.Handle(item); });
        // Success needs Done() and exactly 42,001 × 512 = 21,504,512 delivered bytes.
        if (!assembler.Done() || delivered != kChunks * kChunkData) state.SkipWithError("log incomplete");
        // held_peak is the largest PeakHeld over all iterations.
        peakHeld = std::max(peakHeld, assembler.PeakHeld());
        benchmark::DoNotOptimize(delivered);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunks * kChunkData));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is divided by 1024 as kilobytes to give MiB.
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["held_peak"] = static_cast<double>(peakHeld);
}
BENCHMARK(BM_LogDownload)->Arg(kInOrder)->Arg(kReversed)->Arg(kShuffled)->ArgName("order")->Unit(benchmark::kMillisecond);

}  // namespace
