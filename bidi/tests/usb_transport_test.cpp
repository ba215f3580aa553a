// The USB transport end to end: the spooler queue, the port monitor's
// delivery to the simulator's USB printing device, and the answer read back
// from the device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <span>
#include <thread>

#include "bidi/error.h"
#include "bidi/exchange.h"
#include "bidi/limits.h"
#include "bidi/printer.h"
#include "bidi/usb_discovery.h"
#include "bidi/usb_transport.h"
#include "bidi_testing/usb_sim_fixture.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform_testing/fake_usb_device.h"
#include "platform_testing/test_clock.h"
#include "platform_testing/waiting.h"
#include "sim/codec.h"

namespace QzBidi {
namespace {

namespace admin = qz::spooler::admin;
using communications::win::UsbConnector;
using communications::win::UsbStream;
using testing::kUsbQueue;
using Bytes = std::vector<std::uint8_t>;

constexpr char16_t kMutexName[] = u"qzbidi_USB_VID_0A1B&PID_2C3D_S1";

Command Status() { return Command{22, Bytes(8, 0), true}; }
// A setting of the printer's clock.
Command Clock() { return Command{128, {0x2E, 0x15, 0x56, 0xC0, 0, 0, 0, 0}, true}; }

struct Outcome {
    std::int32_t code = 0;
    std::string message;
};

Outcome Capture(const std::function<void()>& fn) {
    qzbidi_error_tag error{};
    GuardedCall(&error, fn);
    return {error.code, error.message ? error.message : ""};
}

class UsbTransportTest : public testing::UsbSimFixture {
protected:
    // One request (the status alone unless told) over the queue's default
    // connector.
    std::vector<CommandPacket> Request(std::uint32_t id = 0x51525354, std::vector<Command> items = {Status()}) {
        const std::unique_ptr<communications::Connector> connector = communications::CreateConnector(kUsbQueue);
        return Exchange(*connector, CommandPacket::Request(id, std::move(items)));
    }
    // Each with an id of its own, so that an answer left in the IN queue
    // by an earlier request is not taken for this one's.
    Outcome RequestOutcome(std::vector<Command> items = {Status()}) {
        return Capture([&] { Request(nextId_++, std::move(items)); });
    }
    std::uint32_t nextId_ = 0x70000000;
    std::size_t QueuedJobs() {
        SpoolerHandle printer;
        OpenSpoolerHandle(kUsbQueue, printer);
        std::vector<::win::JOB_INFO_2W> jobs;
        EXPECT_TRUE(::win::EnumJobsW(printer.get(), 0, 0xFFFFFFFFu, 2, &jobs));
        return jobs.size();
    }
    bool MutexExists() {
        for (const qz::sync::ObjectInfo& o : qz::sync::ListObjects()) {
            if (o.name == kMutexName) return true;
        }
        return false;
    }
};

TEST_F(UsbTransportTest, StatusRequestTravelsAsASpoolerJobAndIsReadInPackets) {
    const std::vector<CommandPacket> answers = Request(0x01020304);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].transactionId, 0x01020304u);
    ASSERT_EQ(answers[0].items.size(), 1u);
    EXPECT_EQ(answers[0].items[0].code, 48);

    const std::vector<qzsim::RecordedJob> jobs = sim().Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].transport, "usb");
    EXPECT_EQ(jobs[0].type, 'C');
    EXPECT_EQ(jobs[0].id, 0x01020304u);
    for (std::uint32_t size : device().ReadSizes()) EXPECT_EQ(size, 64u);
    EXPECT_FALSE(device().ReadSizes().empty());

    const std::vector<admin::HistoryRecord> history = admin::History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].document, u"QZK5 Realtime Status");
    EXPECT_EQ(QueuedJobs(), 0u);
    EXPECT_FALSE(MutexExists());
}

TEST_F(UsbTransportTest, RequestSearchesSixDeviceSetsAndWalksTheHubsOnce) {
    const communications::win::DiscoveryCounts before = communications::win::ReadDiscoveryCounts();
    Request();
    const communications::win::DiscoveryCounts after = communications::win::ReadDiscoveryCounts();
    EXPECT_EQ(after.deviceSets - before.deviceSets, 6u);
    EXPECT_EQ(after.hubWalks - before.hubWalks, 1u);
}

TEST_F(UsbTransportTest, ConnectorReportsItsKindAndRefusesNetworkStreams) {
    UsbConnector connector(kUsbQueue);
    EXPECT_EQ(connector.GetProtocolType(), communications::ProtocolType::Usb);
    EXPECT_EQ(connector.GetReadBufferSize(), 64u);
    EXPECT_TRUE(connector.IsConnected());
    try {
        connector.OpenNetworkStream(48000);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "attempted to open network for USB printer");
    }
}

TEST_F(UsbTransportTest, StreamHoldsTheSessionMutexOfTheDevice) {
    {
        UsbStream stream(kUsbQueue);
        bool found = false;
        for (const qz::sync::ObjectInfo& o : qz::sync::ListObjects()) {
            if (o.name != kMutexName) continue;
            found = true;
            EXPECT_TRUE(o.isMutex);
            EXPECT_FALSE(o.sessionKey.empty());  // the session's namespace, not Global
            EXPECT_NE(o.ownerPid, 0u);
        }
        EXPECT_TRUE(found);
    }
    EXPECT_FALSE(MutexExists());
}

TEST_F(UsbTransportTest, SecondHolderWaitsASecondAndGetsBusyThenSucceeds) {
    const qz::ScopedTimeScale fast(0.1);  // the second's wait takes 100 ms
    auto first = std::make_unique<UsbStream>(kUsbQueue);
    Outcome second;
    std::string line;
    std::thread other([&] {
        ::testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        second = RequestOutcome();
        const auto waited = std::chrono::steady_clock::now() - start;
        line = ::testing::internal::GetCapturedStderr();
        EXPECT_GE(waited, qz::ScaledWait(std::chrono::seconds(1)));
    });
    other.join();
    EXPECT_EQ(second.code, QZBIDI_ERROR_PORT_BUSY);
    EXPECT_EQ(line, "Mutex already locked\n");
    EXPECT_EQ(device().OutBytes(), 0u);  // nothing was sent
    first.reset();
    EXPECT_EQ(RequestOutcome().code, 0);
}

TEST_F(UsbTransportTest, AbandonedMutexIsGivenBackAndReportedBusyOnce) {
    // A holder that ends without destroying its stream leaves the mutex
    // abandoned.
    std::unique_ptr<UsbStream> left;
    std::thread holder([&] { left = std::make_unique<UsbStream>(kUsbQueue); });  // the thread ends holding it
    holder.join();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RequestOutcome().code, QZBIDI_ERROR_PORT_BUSY);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Mutex already locked\n");
    EXPECT_EQ(RequestOutcome().code, 0);
    left.reset();  // not the owner any more: its release is refused and harmless
    EXPECT_EQ(RequestOutcome().code, 0);
}

TEST_F(UsbTransportTest, ActiveJobsInTheQueueMakeItBusy) {
    const struct {
        std::uint32_t status;
        std::int32_t code;
    } cases[] = {{0x1, 0}, {0x2, 0}, {0x4, 0}, {0x8, 1009}, {0x10, 1009}, {0x80, 1009},
                 {0x800, 1009}, {0x1000, 1009}, {0x9, 1009}};
    for (const auto& c : cases) {
        std::uint32_t id = 0;
        ASSERT_EQ(admin::InjectJob(kUsbQueue, u"other", c.status, &id), 0u);
        const std::size_t outBefore = device().OutBytes();
        EXPECT_EQ(RequestOutcome().code, c.code) << std::hex << c.status;
        EXPECT_EQ(QueuedJobs(), 1u) << "only the injected job";
        if (c.code != 0) {
            EXPECT_EQ(device().OutBytes(), outBefore);
        }
        SpoolerHandle printer;
        OpenSpoolerHandle(kUsbQueue, printer);
        ASSERT_TRUE(::win::SetJobW(printer.get(), id, 0, nullptr, ::win::JOB_CONTROL_DELETE));
    }
}

TEST_F(UsbTransportTest, RequestJobHeldPastTheLimitIsDeleted) {
    admin::PrinterOptions options;
    options.holdJobs = true;
    ASSERT_EQ(admin::SetPrinterOptions(kUsbQueue, options), 0u);
    qz::testing::TestClock clock;
    qz::ScopedClockOverride override(clock);
    // A job that does not complete may have reached the printer in part or
    // whole, as far as the exchange can tell: a setting "may have been
    // made"; a read changed nothing either way.
    const struct {
        const char* what;
        std::vector<Command> items;
        std::int32_t code;
    } cases[] = {
        {"clock setting", {Status(), Clock()}, QZBIDI_ERROR_NO_ANSWER},
        {"status read", {Status()}, QZBIDI_ERROR_TIMEOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t start = clock.tick_count();
        const Outcome outcome = RequestOutcome(c.items);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.message, "");
        EXPECT_GT(clock.tick_count() - start, 120'000u);
        EXPECT_LE(clock.tick_count() - start, 122'000u);
        EXPECT_EQ(QueuedJobs(), 0u);
        EXPECT_EQ(device().OutBytes(), 0u);
    }
}

// A test clock that lets the test act on the sleeping thread just before
// each of its sleeps moves the clock on. Sleeps of other threads move the
// clock too, without the hook.
class HookedClock final : public qz::Clock {
public:
    explicit HookedClock(std::function<void()> onSleep)
        : onSleep_(std::move(onSleep)), sleeper_(std::this_thread::get_id()) {}
    std::int64_t now() const override { return clock_.now(); }
    std::tm local_time() const override { return clock_.local_time(); }
    std::uint64_t tick_count() const override { return clock_.tick_count(); }
    void sleep_for(std::chrono::milliseconds d) override {
        if (std::this_thread::get_id() == sleeper_) onSleep_();
        clock_.sleep_for(d);
    }

private:
    std::function<void()> onSleep_;
    std::thread::id sleeper_;
    qz::testing::TestClock clock_;
};

TEST_F(UsbTransportTest, ReleasedJobIsNoticedWithinAPollPeriod) {
    admin::PrinterOptions options;
    options.holdJobs = true;
    ASSERT_EQ(admin::SetPrinterOptions(kUsbQueue, options), 0u);
    std::vector<std::uint64_t> sleptAt;
    std::size_t queuedWhileHeld = 0;
    std::uint64_t deliveredAt = 0;
    // The writer's sleeps: while the job is held it stays queued; at the first
    // sleep from 2.5 s on, the job is released and the spooler left to
    // deliver it before the writer's sleep goes on.
    HookedClock clock([&] {
        const std::uint64_t at = qz::CurrentClock().tick_count();
        sleptAt.push_back(at);
        if (deliveredAt != 0) return;
        if (at < 2'500) {
            queuedWhileHeld += QueuedJobs();
            return;
        }
        SpoolerHandle printer;
        OpenSpoolerHandle(kUsbQueue, printer);
        std::vector<::win::JOB_INFO_2W> jobs;
        ::win::EnumJobsW(printer.get(), 0, 0xFFFFFFFFu, 2, &jobs);
        ASSERT_EQ(jobs.size(), 1u);
        ::win::SetJobW(printer.get(), jobs[0].JobId, 0, nullptr, ::win::JOB_CONTROL_RESUME);
        EXPECT_TRUE(qz::testing::WaitUntil([&] { return QueuedJobs() == 0; })) << "the released job is delivered";
        deliveredAt = qz::CurrentClock().tick_count();
    });
    qz::ScopedClockOverride override(clock);
    const Bytes request = CommandPacket::Request(7, {Status()}).Serialize();
    UsbStream stream(kUsbQueue);
    const bool written = stream.Write(request.data(), static_cast<std::uint32_t>(request.size()));
    const std::uint64_t returnedAt = clock.tick_count();
    EXPECT_TRUE(written);
    // A poll a period: at 0, 1, 2 s held; at 3 s released and delivered.
    EXPECT_EQ(sleptAt, (std::vector<std::uint64_t>{0, 1'000, 2'000, 3'000}));
    EXPECT_EQ(queuedWhileHeld, 3u);
    ASSERT_NE(deliveredAt, 0u);
    // The writer notices the job gone at its next poll, one period on.
    EXPECT_EQ(returnedAt, deliveredAt + 1'000);
    EXPECT_GT(device().OutBytes(), 0u);
}

TEST_F(UsbTransportTest, RequestJobTheSpoolerFailedEndsTheWaitAtOnce) {
    UsbStream stream(kUsbQueue);
    // Gone between the stream's opening and the job's delivery: the spooler
    // fails the job (device not connected).
    SetPresent(false);
    int writerSleeps = 0;
    HookedClock clock([&] { ++writerSleeps; });
    const qz::ScopedClockOverride override(clock);
    const Bytes request = CommandPacket::Request(7, {Status()}).Serialize();
    const Outcome outcome = Capture([&] { stream.Write(request.data(), static_cast<std::uint32_t>(request.size())); });
    EXPECT_EQ(outcome.code, QZBIDI_ERROR_OFFLINE);
    EXPECT_EQ(writerSleeps, 0) << "no poll for a job in error";
    ASSERT_FALSE(admin::History().empty());
    EXPECT_EQ(admin::History()[0].error, ::win::ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(QueuedJobs(), 0u) << "the failed request is not left to be sent later";
    EXPECT_EQ(device().OutBytes(), 0u);
}

// The exchange's progress bound at `bound` for the scope, and a second USB
// printer (port USB002) with queue `queue`, played by the test's own device.
class BoundedRequests {
public:
    BoundedRequests(std::chrono::milliseconds bound, const std::u16string& queue)
        : previous_(ReplaceExchangeLimits(WithBound(bound))), printer_(SecondPrinter()) {
        EXPECT_EQ(admin::AddPrinter(queue, u"Test RAW", u"USB002"), 0u);
    }
    ~BoundedRequests() { ReplaceExchangeLimits(previous_); }
    qz::testing::FakeUsbDevice& printer() { return printer_; }

private:
    static ExchangeLimits WithBound(std::chrono::milliseconds bound) {
        ExchangeLimits limits = CurrentExchangeLimits();
        limits.progressTimeout = bound;
        return limits;
    }
    static qz::testing::FakeUsbDevice::Options SecondPrinter() {
        qz::testing::FakeUsbDevice::Options options;
        options.portName = u"USB002";
        options.serial = u"S2";
        return options;
    }
    ExchangeLimits previous_;
    qz::testing::FakeUsbDevice printer_;
};

// The spooler sends a request job for as long as the printer lives; a
// request's wait ends at the exchange's bound all the same: the job is
// deleted and its delivery stops. A printer that took the request and then
// stalled may hold it (1012, no answer: the request job not completed, here
// a clock setting); a request that waited for the port behind another job
// all that time never went (1009, busy).
TEST_F(UsbTransportTest, ARequestJobStillBeingDeliveredAtTheBoundIsDeleted) {
    constexpr std::chrono::milliseconds kBound{1000};
    // A second printer that takes a write and holds its acknowledgement.
    BoundedRequests bounded(kBound, u"Stalling USB");
    bounded.printer().HoldAcknowledgements();

    enum class Printer { kStallsAfterTakingIt, kBusyWithAnotherJob };
    const struct Case {
        const char* what;
        Printer printer;
        std::u16string queue;
        std::int32_t code;
    } cases[] = {
        {"stalls after taking it", Printer::kStallsAfterTakingIt, u"Stalling USB", QZBIDI_ERROR_NO_ANSWER},
        {"busy with another job", Printer::kBusyWithAnotherJob, kUsbQueue, QZBIDI_ERROR_PORT_BUSY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t outBefore = device().OutBytes();
        // The port is held by another sender (of another thread) for the
        // whole request.
        std::atomic<bool> held{false}, release{false};
        std::thread other;
        if (c.printer == Printer::kBusyWithAnotherJob) {
            other = std::thread([&] {
                qz::spooler::PortLock port(testing::kUsbPort);
                held = port.Acquire();
                qz::testing::WaitUntil([&] { return release.load(); });
            });
            ASSERT_TRUE(qz::testing::WaitUntil([&] { return held.load(); }));
        }
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = Capture([&] {
            const std::unique_ptr<communications::Connector> connector = communications::CreateConnector(c.queue);
            Exchange(*connector, CommandPacket::Request(nextId_++, {Status(), Clock()}));
        });
        const auto took = std::chrono::steady_clock::now() - start;
        release = true;
        if (other.joinable()) other.join();
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.message, "");
        // The bound, and a step of the delivery (a second) to stop.
        EXPECT_GE(took, kBound);
        EXPECT_LT(took, kBound + std::chrono::seconds(5));
        ASSERT_FALSE(admin::History().empty());
        EXPECT_NE(admin::History().back().status & ::win::JOB_STATUS_DELETING, 0u);
        EXPECT_EQ(device().OutBytes(), outBefore);
    }
    EXPECT_FALSE(bounded.printer().received().empty()) << "the stalling printer took the request";
}

// The bound is on progress: a request whose delivery keeps moving is never
// cut, however long it takes in all.
TEST_F(UsbTransportTest, ARequestJobThatKeepsMovingIsNotCut) {
    constexpr std::chrono::milliseconds kBound{400};
    BoundedRequests bounded(kBound, u"Slow USB");
    qz::testing::FakeUsbDevice& slow = bounded.printer();
    // Each transfer (a piece of the job) acknowledged after most of the bound.
    slow.OnOut([](std::span<const std::uint8_t>) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    const Bytes request(4 << 16, 0x5A);
    UsbStream stream(u"Slow USB");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(stream.Write(request.data(), static_cast<std::uint32_t>(request.size())));
    EXPECT_GT(std::chrono::steady_clock::now() - start, kBound * 2);
    EXPECT_EQ(slow.received(), request);
}

TEST_F(UsbTransportTest, ReadOutcomesOfTheDevice) {
    qz::ScopedTimeScale fast(0.01);  // the 5000 ms read limit passes in 50 ms
    struct Case {
        const char* name;
        qzsim::UsbSwitches switches;
        std::int32_t code;
        const char* message;
    };
    qzsim::UsbSwitches nak;
    nak.dropAnswers = true;
    qzsim::UsbSwitches zlp = nak;
    zlp.emptyRead = qzsim::UsbSwitches::EmptyRead::Zlp;
    qzsim::UsbSwitches error;
    error.readError = true;
    const Case cases[] = {
        {"NAK, answer dropped", nak, QZBIDI_ERROR_TIMEOUT, "UsbPort::Read: timed out while reading from USB port"},
        {"ZLP, answer dropped", zlp, QZBIDI_ERROR_INVALID_RESPONSE, ""},
        {"read error", error, QZBIDI_ERROR_IO, "UsbPort::Read"},
    };
    for (const Case& c : cases) {
        device().SetSwitches(c.switches);
        const Outcome outcome = RequestOutcome();
        EXPECT_EQ(outcome.code, c.code) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
    }
    // A cut answer followed by zero-length packets is a missing answer.
    zlp.dropAnswers = false;
    device().SetSwitches(zlp);
    qzsim::Faults cut;
    cut.truncateTo = 40;
    sim().SetFaults(cut);
    EXPECT_EQ(RequestOutcome().code, QZBIDI_ERROR_INVALID_RESPONSE);
    EXPECT_FALSE(MutexExists());
}

TEST_F(UsbTransportTest, AnswerThatStopsHalfwayEndsTheReadWithinItsBound) {
    qz::ScopedTimeScale fast(0.01);  // the 5000 ms answer time-out passes in 50 ms
    UsbStream stream(kUsbQueue);
    const Bytes request = CommandPacket::Request(7, {Status()}).Serialize();
    ASSERT_TRUE(stream.Write(request.data(), static_cast<std::uint32_t>(request.size())));
    ASSERT_GT(device().QueuedIn(), 0u) << "the answer waits to be read";
    device().Stall(7);  // the read's answer stops two bytes into its data
    Bytes buffer(64);
    bool received = false;
    const Outcome outcome = Capture([&] { stream.Read(buffer.data(), buffer.data() + buffer.size(), received); });
    EXPECT_EQ(outcome.code, QZBIDI_ERROR_TIMEOUT);
    EXPECT_EQ(outcome.message, "UsbPort::Read: timed out while reading from USB port");
    EXPECT_FALSE(received);
}

TEST_F(UsbTransportTest, StaleReplyInTheInQueueIsSkipped) {
    const qzsim::Item stale{48, Bytes(16, 0xEE), 0};
    device().QueueIn(qzsim::EncodeAnswer(0x0BAD0BAD, {stale}));
    const std::vector<CommandPacket> answers = Request(0x600D600D);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].transactionId, 0x600D600Du);
    EXPECT_EQ(answers[0].items.at(0).data, Bytes(16, 0));
}

TEST_F(UsbTransportTest, AbsentDeviceFailsBeforeAnythingIsOpened) {
    SetPresent(false);
    EXPECT_EQ(RequestOutcome().code, QZBIDI_ERROR_OFFLINE);
    EXPECT_EQ(QueuedJobs(), 0u);
    EXPECT_TRUE(admin::History().empty());
    EXPECT_EQ(device().OutBytes(), 0u);
    EXPECT_FALSE(MutexExists());
}

TEST_F(UsbTransportTest, FailedOrShortWriteDropsTheJobAndReportsIt) {
    for (const std::optional<std::uint32_t> written : {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(10)}) {
        admin::ClearFaultRules();
        admin::FaultRule rule;
        rule.function = "WritePrinter";
        rule.nth = 1;
        rule.error = ::win::ERROR_ACCESS_DENIED;
        rule.written = written;
        ASSERT_EQ(admin::AddFaultRule(rule), 0u);
        int writerSleeps = 0;
        HookedClock clock([&] { ++writerSleeps; });
        const qz::ScopedClockOverride override(clock);
        EXPECT_EQ(RequestOutcome().code, QZBIDI_ERROR_COMMUNICATION);
        EXPECT_EQ(writerSleeps, 0) << "no poll for a job that was dropped";
        EXPECT_EQ(QueuedJobs(), 0u);
        EXPECT_EQ(device().OutBytes(), 0u);
    }
    admin::ClearFaultRules();
}

TEST_F(UsbTransportTest, DeviceParsesOutDataFedByteByByte) {
    std::uint32_t error = 0;
    auto file = qz::usb::DeviceFile::Open(testing::kUsbInterfacePath, &error);
    ASSERT_TRUE(file) << error;
    const Bytes request = CommandPacket::Request(0x0A0B0C0D, {Status()}).Serialize();
    for (std::uint8_t b : request) ASSERT_EQ(file->Write({&b, 1}).count, 1u);
    ASSERT_EQ(sim().Jobs().size(), 1u);
    EXPECT_TRUE(sim().Jobs()[0].violations.empty());
    Bytes answer(1024);
    const auto got = file->Read(answer, 5000);
    ASSERT_EQ(got.error, 0u);
    answer.resize(got.count);
    std::span<const std::uint8_t> bytes(answer);
    EXPECT_EQ(ParseResponses(bytes).transactionId, 0x0A0B0C0Du);
    // A second request right after the first one's tail is answered too.
    const Bytes again = CommandPacket::Request(0x0A0B0C0E, {Status()}).Serialize();
    ASSERT_EQ(file->Write(again).count, again.size());
    EXPECT_EQ(sim().Jobs().size(), 2u);
}

TEST_F(UsbTransportTest, DeviceFlagsAWrongLeadIn) {
    std::uint32_t error = 0;
    auto file = qz::usb::DeviceFile::Open(testing::kUsbInterfacePath, &error);
    ASSERT_TRUE(file);
    Bytes request = CommandPacket::Request(1, {Status()}).Serialize();
    request.erase(request.begin());  // 2431 zeros before the start command
    file->Write(request);
    const std::vector<qzsim::Violation> violations = sim().TakeViolations();
    ASSERT_FALSE(violations.empty());
    EXPECT_EQ(violations[0].name, qzsim::rule::kUsbLeadIn);
}

TEST_F(UsbTransportTest, DeviceStoresPrintJobsWithTheirZeroRuns) {
    std::uint32_t error = 0;
    auto file = qz::usb::DeviceFile::Open(testing::kUsbInterfacePath, &error);
    ASSERT_TRUE(file);
    Bytes job(100, 0);
    const Bytes start = {0x1B, '|', '1', '0', '@', 0x0C, 'P', 0x00};
    job.insert(job.end(), start.begin(), start.end());
    job.resize(job.size() + 24, 0);                                           // rest of the start command
    const Bytes record = {'#', '#', 0x01, 0x02, 0x00, 0x00, 0x00, 0x03, 0x1B, '#', 0x00};  // ESC and '#' inside a payload
    job.insert(job.end(), record.begin(), record.end());
    job.resize(job.size() + 7, 0);                                            // zeros between records
    job.insert(job.end(), record.begin(), record.end());
    const Bytes end = {0x1B, '|', '1', '0', '$', 0x00};
    job.insert(job.end(), end.begin(), end.end());
    job.resize(job.size() + 10 + 50, 0);                                      // rest of the end command, then zeros
    // Fed in two pieces that split the first record.
    const std::size_t split = 100 + 32 + 4;
    file->Write({job.data(), split});
    file->Write({job.data() + split, job.size() - split});
    const std::vector<qzsim::UsbPrintJob> jobs = device().PrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].leadZeros, 100u);
    EXPECT_EQ(jobs[0].trailZeros, 50u);
    ASSERT_EQ(jobs[0].records.size(), 2u);
    EXPECT_EQ(jobs[0].records[1].code, 0x0102);
    EXPECT_EQ(jobs[0].records[1].data, (Bytes{0x1B, '#', 0x00}));
    EXPECT_EQ(sim().PrintJobs().size(), 1u);
}

TEST_F(UsbTransportTest, DeviceAnswersStatusRequestsWithItsStatusFrame) {
    std::uint32_t error = 0;
    auto file = qz::usb::DeviceFile::Open(testing::kUsbInterfacePath, &error);
    ASSERT_TRUE(file);
    qzsim::UsbSwitches switches;
    switches.statusBytes = {9, 8, 7, 6, 5, 4, 3};
    switches.statusPrelude = true;
    device().SetSwitches(switches);
    const Bytes request = {0x1B, '|', '1', '0', '@', 0x00, 'D', 0x00, '@', 0x1B, 0x00, 0x01, 0x05, 0x00, 0x00,
                           0x00, 0x1B, '|', '1', '0', '$', 0x00, 0x00, 0x00, 0x00, 0x00};
    file->Write(request);
    ASSERT_EQ(device().StatusRequests().size(), 1u);
    EXPECT_EQ(device().StatusRequests()[0].requestByte, 5);
    Bytes answer(4096);
    const auto got = file->Read(answer, 5000);
    ASSERT_EQ(got.error, 0u);
    answer.resize(got.count);
    const Bytes status = {'@', 0x00, 0x00, 0x07, 9, 8, 7, 6, 5, 4, 3};
    ASSERT_GT(answer.size(), status.size());  // the other frames come first
    EXPECT_TRUE(std::equal(status.begin(), status.end(), answer.end() - static_cast<std::ptrdiff_t>(status.size())));
    // A request whose layout differs is answered and flagged.
    Bytes wrong = request;
    wrong[15] = 0x01;
    file->Write(wrong);
    const std::vector<qzsim::Violation> violations = sim().TakeViolations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].name, qzsim::rule::kStatusRequest);
}

}  // namespace
}  // namespace QzBidi
