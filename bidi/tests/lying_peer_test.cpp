// The network transport and the exchange against printers that lie: each
// ends within the bound the library's limits give it, with its code, and
// takes no more memory than the protocol's largest answer needs. The program
// counts every byte operator new holds, so it runs on its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bidi/error.h"
#include "bidi/exchange.h"
#include "bidi/limits.h"
#include "bidi/network_transport.h"
#include "bidi/printer.h"
#include "bidi/requests.h"
#include "bidi_testing/lying_printer.h"
#include "platform/text.h"
#include "platform_testing/alloc_counter.h"
#include "platform_testing/net_fakes.h"

namespace QzBidi {
namespace {

using namespace std::chrono_literals;
using communications::win::NetworkConnector;
using testing::Lie;
using testing::LyingPrinter;
using Bytes = std::vector<std::uint8_t>;

constexpr std::chrono::milliseconds kProgressTimeout = 300ms;
constexpr std::uint32_t kMaxLogChunks = 32;
constexpr std::size_t kMiB = std::size_t{1} << 20;
// What a loaded machine may add to a bound before the test gives up on it.
constexpr std::chrono::seconds kSchedulingAllowance{10};

// The library's limits for one test, put back afterwards.
class ScopedLimits {
public:
    explicit ScopedLimits(const ExchangeLimits& limits) : previous_(ReplaceExchangeLimits(limits)) {}
    ~ScopedLimits() { ReplaceExchangeLimits(previous_); }
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;

private:
    ExchangeLimits previous_;
};

class NetworkPrinter final : public Printer {
public:
    explicit NetworkPrinter(std::string address) : address_(std::move(address)) {}
    const std::string& GetName() const override { return address_; }
    std::unique_ptr<communications::Connector> Connect() const override {
        return std::make_unique<NetworkConnector>(qz::Utf8ToUtf16(address_));
    }

private:
    std::string address_;
};

// What the library is asked.
enum class Road {
    kFirstRequest,  // the status and printer information, as the programs ask first
    kLog,           // the log download
    kLargeRequest,  // a request of several MiB, as a firmware update sends
};

constexpr std::size_t kLargeRequestData = 16 * kMiB;

// Asks; `taken` counts the log bytes the download hands over.
void Ask(Road road, const std::string& address, std::uint64_t& taken) {
    NetworkPrinter printer(address);
    switch (road) {
    case Road::kFirstRequest: {
        const auto connector = printer.Connect();
        Exchange(*connector, CommandPacket::Request(NewTransactionId(), {Command{22, Bytes(8, 0), true},
                                                                         Command{108, Bytes(8, 0), true}}));
        break;
    }
    case Road::kLog: {
        Bidi bidi(printer);
        bidi.FetchLog([&](const unsigned char*, std::size_t length) {
            taken += length;
            return true;
        });
        break;
    }
    case Road::kLargeRequest: {
        const auto connector = printer.Connect();
        Exchange(*connector, CommandPacket::Request(NewTransactionId(), {Command{22, Bytes(8, 0), true},
                                                                         Command{26, Bytes(kLargeRequestData, 1)}}));
        break;
    }
    }
}

struct Case {
    const char* name;
    Lie lie;
    std::chrono::milliseconds pace;
    Road road;
    std::int32_t code;
    // When it must have ended, from the limits and the pace.
    std::chrono::milliseconds bound;
    // The most the exchange may hold at once: the 1 MiB receive buffer and
    // what the answer needs beside it; for the large request its own bytes
    // three times over (the item, the packet's copy, the serialized request).
    std::size_t memory;
    // Whether it must have gone on past the progress time-out: the time-outs,
    // and the log whose chunks keep coming.
    bool outlastsTimeout;
    // Log bytes handed over before the failure.
    std::uint64_t logBytes = 0;
};

// Two progress time-outs: the wait that ends it and the read that was under
// way. A trickle or a foreign answer keeps bytes coming, but none counts.
constexpr auto kTwoTimeouts = 2 * kProgressTimeout;

const Case kCases[] = {
    // The reads were taken whole and got no answer: a time-out, since a read
    // changes nothing.
    {"silent", Lie::kSilent, 20ms, Road::kFirstRequest, QZBIDI_ERROR_TIMEOUT, kTwoTimeouts, 4 * kMiB, true},
    {"trickle", Lie::kTrickle, 20ms, Road::kFirstRequest, QZBIDI_ERROR_TIMEOUT, kTwoTimeouts, 4 * kMiB, true},
    {"foreign_transaction", Lie::kForeignTransaction, 20ms, Road::kFirstRequest, QZBIDI_ERROR_TIMEOUT,
     kTwoTimeouts, 4 * kMiB, true},
    // Refused on the claim itself, long before any time-out.
    {"huge_frame", Lie::kHugeFrame, 0ms, Road::kFirstRequest, QZBIDI_ERROR_INVALID_RESPONSE, kTwoTimeouts,
     4 * kMiB, false},
    {"huge_log_item", Lie::kHugeItem, 0ms, Road::kLog, QZBIDI_ERROR_INVALID_RESPONSE, kTwoTimeouts, 4 * kMiB,
     false},
    // Chunks of its own transaction keep the download going past the
    // progress time-out; the cap on the chunk count ends it, with every
    // chunk before the cap handed over.
    {"endless_log", Lie::kEndlessLog, 20ms, Road::kLog, QZBIDI_ERROR_INVALID_RESPONSE,
     kMaxLogChunks * 20ms + kTwoTimeouts, 4 * kMiB, true, kMaxLogChunks * LyingPrinter::kLogChunkData},
    // The request never went out whole: a plain time-out.
    {"stops_reading", Lie::kStopsReading, 20ms, Road::kLargeRequest, QZBIDI_ERROR_TIMEOUT, kTwoTimeouts,
     4 * kLargeRequestData, true},
};

class LyingPeerTest : public ::testing::TestWithParam<Case> {};

TEST_P(LyingPeerTest, EndsWithinItsBoundAndMemory) {
    const Case& c = GetParam();
    ExchangeLimits limits;
    limits.progressTimeout = kProgressTimeout;
    limits.maxLogChunks = kMaxLogChunks;
    const ScopedLimits scoped(limits);
    auto liar = std::make_unique<LyingPrinter>(c.lie, c.pace);
    const qz::testing::ScopedEchoTable echo({{liar->address()}});

    const long long before = qz::testing::LiveBytes();
    qz::testing::ResetPeakBytes();
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t logBytes = 0;
    const std::string address = liar->address();
    std::future<qzbidi_error_tag> outcome = std::async(std::launch::async, [&] {
        qzbidi_error_tag error{};
        GuardedCall(&error, [&] { Ask(c.road, address, logBytes); });
        return error;
    });
    const bool ended = outcome.wait_for(c.bound + kSchedulingAllowance) == std::future_status::ready;
    EXPECT_TRUE(ended) << c.name << " still running after its bound of " << c.bound.count() << " ms";
    liar.reset();  // ends an exchange that did not end by itself
    const qzbidi_error_tag error = outcome.get();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

    EXPECT_EQ(error.code, c.code) << c.name;
    if (c.outlastsTimeout) {
        EXPECT_GE(elapsed, kProgressTimeout) << c.name;
    }
    EXPECT_EQ(logBytes, c.logBytes) << c.name;
    EXPECT_LT(qz::testing::PeakBytes() - before, static_cast<long long>(c.memory)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Lies, LyingPeerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace QzBidi
