// The job controls against a printer that takes nothing, over TCP/IP and
// USB: a delete ends the job being sent and the one waiting behind it within
// a step, a pause holds them until resumed, and neither a deleted job nor
// the job of a sender that was killed reaches the printer whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "fake_printer.h"
#include "platform/error_detail.h"
#include "platform_testing/fake_usb_device.h"
#include "platform_testing/file_size_limit.h"
#include "platform_testing/waiting.h"
#include "send_wait.h"
#include "spooler_fixture.h"
#include "store.h"

namespace spooltest {
namespace {

using namespace win;
namespace admin = qz::spooler::admin;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kStep{100};
// A control takes effect within a step; a loaded machine may take longer,
// never this long.
constexpr std::chrono::milliseconds kPrompt{3000};

// The status of job `id` of `printer`; none when it is not listed.
std::optional<DWORD> JobStatus(const char16_t* printer, std::uint32_t id) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(printer, &h, nullptr)) return std::nullopt;
    JOB_INFO_2W job;
    const BOOL listed = GetJobW(h, id, 2, &job);
    ClosePrinter(h);
    if (!listed) return std::nullopt;
    return job.Status;
}

// The line of the printer "Stalled", whose printer stops taking bytes in the
// middle of the first job and takes them again when woken.
class Line {
public:
    virtual ~Line() = default;
    virtual std::u16string port() const = 0;
    // Waits until the printer holds bytes of the job that it has not taken.
    virtual void AwaitStuck() = 0;
    // The printer takes bytes again.
    virtual void Awake() = 0;
    // What the printer has taken of the current job so far.
    virtual Bytes Drain() = 0;
    // The current job as the printer has it once its sender has ended it;
    // for TCP, whether the sender ended it with a reset.
    struct Taken {
        Bytes bytes;
        bool reset = false;
    };
    virtual Taken Finish() = 0;
    // A later job, when one comes within `limit`.
    virtual std::optional<Bytes> NextJob(std::chrono::milliseconds limit) = 0;
};

// Its receive buffer is small, the job larger than every buffer between;
// the test does the printer's reading.
class TcpLine final : public Line {
public:
    TcpLine() : printer_(4096) {}
    std::uint16_t number() const { return printer_.port(); }
    std::u16string port() const override { return u"IP_stalled"; }
    void AwaitStuck() override {
        ASSERT_TRUE(printer_.Accept());
        ASSERT_TRUE(printer_.WaitUnread(1));
    }
    void Awake() override {}
    Bytes Drain() override {
        const Bytes more = printer_.ReadWaiting(kStep / 2);
        taken_.insert(taken_.end(), more.begin(), more.end());
        return taken_;
    }
    // Reads to the sender's end, then closes, as a printer that has the job.
    Taken Finish() override {
        const Bytes rest = printer_.Read();
        taken_.insert(taken_.end(), rest.begin(), rest.end());
        printer_.Close();
        return {std::exchange(taken_, {}), printer_.reset()};
    }
    std::optional<Bytes> NextJob(std::chrono::milliseconds limit) override {
        if (!printer_.Accept(limit)) return std::nullopt;
        Bytes job = printer_.Read();
        printer_.Close();
        return job;
    }

private:
    FakePrinter printer_;
    Bytes taken_;
};

// The device takes the first piece, then stops reading, as a printer whose
// process was stopped.
class UsbLine final : public Line {
public:
    UsbLine() {
        device_.OnOut([this](std::span<const std::uint8_t>) {
            if (!frozenOnce_.exchange(true)) device_.Freeze();
        });
    }
    std::u16string port() const override { return device_.portName(); }
    void AwaitStuck() override { ASSERT_TRUE(device_.WaitForReceived(1, qz::testing::kHangLimit)); }
    void Awake() override { device_.Thaw(); }
    Bytes Drain() override {
        const Bytes all = device_.received();
        return Bytes(all.begin() + static_cast<std::ptrdiff_t>(jobStart_), all.end());
    }
    Taken Finish() override {
        Awake();
        // Long enough for the device to read what waits for it.
        std::this_thread::sleep_for(kSettle);
        Taken taken{Drain(), false};
        jobStart_ += taken.bytes.size();
        return taken;
    }
    std::optional<Bytes> NextJob(std::chrono::milliseconds limit) override {
        std::this_thread::sleep_for(limit);
        Bytes job = Drain();
        if (job.empty()) return std::nullopt;
        jobStart_ += job.size();
        return job;
    }

private:
    static constexpr std::chrono::milliseconds kSettle{300};
    qz::testing::FakeUsbDevice device_;
    std::atomic<bool> frozenOnce_{false};
    std::size_t jobStart_ = 0;
};

enum class Transport { kTcp, kUsb };

class StalledPrinterTest : public SpoolerTest, public ::testing::WithParamInterface<Transport> {
protected:
    void SetUp() override {
        qz::spooler::SetSenderTimes({kStep, 60s});
        AddDriver(u"Test RAW");
        if (GetParam() == Transport::kTcp) {
            auto tcp = std::make_unique<TcpLine>();
            ASSERT_EQ(admin::AddTcpPort(tcp->port(), u"127.0.0.1", tcp->number()), 0u);
            line = std::move(tcp);
        } else {
            line = std::make_unique<UsbLine>();
        }
        AddPrinter(u"Stalled", line->port());
    }
    void TearDown() override { qz::spooler::SetSenderTimes({}); }

    // The job: larger than every buffer between the sender and the printer.
    Bytes Job() const { return Pattern(GetParam() == Transport::kTcp ? 12 << 20 : 256 << 10); }

    std::optional<DWORD> Status(std::uint32_t id) { return JobStatus(u"Stalled", id); }
    // The id of the job of document `document` once it is queued.
    std::uint32_t AwaitJob(const std::u16string& document) {
        std::uint32_t id = 0;
        EXPECT_TRUE(qz::testing::WaitUntil([&] {
            HANDLE h = Open(u"Stalled");
            std::vector<JOB_INFO_2W> jobs;
            EnumJobsW(h, 0, 10, 2, &jobs);
            ClosePrinter(h);
            for (const auto& j : jobs) {
                if (j.pDocument == document && (j.Status & JOB_STATUS_SPOOLING) == 0) id = j.JobId;
            }
            return id != 0;
        }));
        return id;
    }
    BOOL Control(std::uint32_t id, DWORD command) {
        HANDLE h = Open(u"Stalled");
        const BOOL ok = SetJobW(h, id, 0, nullptr, command);
        ClosePrinter(h);
        return ok;
    }
    std::optional<admin::HistoryRecord> Recorded(std::uint32_t id) {
        std::optional<admin::HistoryRecord> found;
        for (const auto& entry : admin::History()) {
            if (entry.id == id) found = entry;
        }
        return found;
    }

public:
    void PrintOn(const Bytes& data, const std::u16string& document) { Print(u"Stalled", data, document); }
    // Deletes every job of the printer (a test that failed halfway leaves
    // none waiting on the stalled printer).
    void DeleteAll() {
        HANDLE h = Open(u"Stalled");
        std::vector<JOB_INFO_2W> jobs;
        EnumJobsW(h, 0, 100, 2, &jobs);
        for (const auto& j : jobs) SetJobW(h, j.JobId, 0, nullptr, JOB_CONTROL_DELETE);
        ClosePrinter(h);
    }

protected:
    std::unique_ptr<Line> line;
};

// A print on "Stalled" in a thread of its own, and when it returned.
struct Printing {
    Printing(StalledPrinterTest& test, const Bytes& data, const std::u16string& document)
        : test(test), thread([this, data, document] {
              this->test.PrintOn(data, document);
              ended = Clock::now();
          }) {}
    ~Printing() {
        if (!thread.joinable()) return;
        test.DeleteAll();
        thread.join();
    }
    // How long it took to return from `from`.
    Clock::duration Join(Clock::time_point from) {
        thread.join();
        return ended - from;
    }

    StalledPrinterTest& test;
    Clock::time_point ended;
    std::thread thread;
};

// A delete ends the job being sent within a step, whatever the printer
// does, its connection cut so the printer never takes it whole; the job
// waiting behind it shows as queued, not printing, and a delete removes it
// at once. Neither is printed when the printer wakes.
TEST_P(StalledPrinterTest, ADeleteEndsTheJobBeingSentAndTheOneWaitingBehindIt) {
    const Bytes job = Job();
    Printing a(*this, job, u"A");
    line->AwaitStuck();
    const std::uint32_t first = AwaitJob(u"A");
    EXPECT_EQ(Status(first), JOB_STATUS_PRINTING);
    Printing b(*this, Pattern(1000, 2), u"B");
    const std::uint32_t second = AwaitJob(u"B");
    // Waiting for the port, it is a queued job, and stays one.
    std::this_thread::sleep_for(kStep * 3);
    EXPECT_EQ(Status(second), 0u);

    auto deleted = Clock::now();
    ASSERT_TRUE(Control(second, JOB_CONTROL_DELETE));
    EXPECT_LT(b.Join(deleted), kPrompt);
    EXPECT_EQ(Status(second), std::nullopt);
    deleted = Clock::now();
    ASSERT_TRUE(Control(first, JOB_CONTROL_DELETE));
    EXPECT_LT(a.Join(deleted), kPrompt);
    EXPECT_EQ(Status(first), std::nullopt);

    for (const std::uint32_t id : {first, second}) {
        SCOPED_TRACE(id);
        const auto record = Recorded(id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->status & (JOB_STATUS_DELETING | JOB_STATUS_PRINTED), JOB_STATUS_DELETING);
        EXPECT_EQ(record->error, 0u);
    }
    EXPECT_EQ(Recorded(second)->bytes, 0u);
    const Line::Taken taken = line->Finish();
    EXPECT_LT(taken.bytes.size(), job.size());
    EXPECT_GE(Recorded(first)->bytes, taken.bytes.size());
    if (GetParam() == Transport::kTcp) {
        EXPECT_TRUE(taken.reset);
    }
    EXPECT_EQ(line->NextJob(kStep * 5), std::nullopt);
}

// A pause holds the job being sent (nothing more goes until it is resumed,
// then the rest, and the printer has it whole once) and keeps the job
// waiting behind it from starting, however long the printer is awake.
TEST_P(StalledPrinterTest, APausedJobIsNotSentUntilResumed) {
    const Bytes job = Job();
    const Bytes queued = Pattern(1000, 2);
    Printing a(*this, job, u"A");
    line->AwaitStuck();
    const std::uint32_t first = AwaitJob(u"A");
    Printing b(*this, queued, u"B");
    const std::uint32_t second = AwaitJob(u"B");

    auto paused = Clock::now();
    ASSERT_TRUE(Control(second, JOB_CONTROL_PAUSE));
    // The waiting job's sender leaves it to whoever resumes it.
    EXPECT_LT(b.Join(paused), kPrompt);
    EXPECT_EQ(Status(second), JOB_STATUS_PAUSED);
    ASSERT_TRUE(Control(first, JOB_CONTROL_PAUSE));
    EXPECT_EQ(Status(first), JOB_STATUS_PRINTING | JOB_STATUS_PAUSED);
    // The sender takes the pause within a step of its wait on the printer.
    std::this_thread::sleep_for(kStep * 3);

    // Awake, the printer takes what was on its way before the pause, then
    // nothing more.
    line->Awake();
    std::size_t taken = 0;
    ASSERT_TRUE(qz::testing::WaitUntil([&] {
        const std::size_t before = line->Drain().size();
        std::this_thread::sleep_for(kStep * 5);
        taken = line->Drain().size();
        return taken == before;
    }));
    EXPECT_LT(taken, job.size());
    std::this_thread::sleep_for(kStep * 5);
    EXPECT_EQ(line->Drain().size(), taken);

    const auto resumed = Clock::now();
    ASSERT_TRUE(Control(first, JOB_CONTROL_RESUME));
    if (GetParam() == Transport::kTcp) {
        const Line::Taken whole = line->Finish();
        EXPECT_FALSE(whole.reset);
        EXPECT_TRUE(whole.bytes == job);
    }
    EXPECT_LT(a.Join(resumed), qz::testing::kHangLimit);
    if (GetParam() == Transport::kUsb) {
        EXPECT_TRUE(line->Finish().bytes == job);
    }
    const auto record = Recorded(first);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE);
    EXPECT_EQ(record->bytes, job.size());

    // The paused job waited through all of it.
    EXPECT_EQ(Status(second), JOB_STATUS_PAUSED);
    EXPECT_EQ(line->NextJob(kStep * 5), std::nullopt);
}

// A sender killed while the printer takes nothing: its connection ends with
// a reset (or its transfer is abandoned), so the printer never takes the job
// whole while the queue lists it as failed.
TEST_P(StalledPrinterTest, AKilledSendersJobNeverReachesThePrinterWhole) {
    const Bytes job = Job();
    int output = -1;
    const pid_t child = StartChild({"print", "Stalled", std::to_string(job.size())}, &output);
    ASSERT_GT(child, 0);
    const std::string started = ReadLine(output);
    ASSERT_EQ(started.rfind("id ", 0), 0u) << started;
    const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(started.substr(3)));
    line->AwaitStuck();
    ASSERT_TRUE(qz::testing::WaitUntil([&] { return Status(id) == JOB_STATUS_PRINTING; }));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(output);

    const Line::Taken taken = line->Finish();
    EXPECT_LT(taken.bytes.size(), job.size());
    if (GetParam() == Transport::kTcp) {
        EXPECT_TRUE(taken.reset);
    }
    EXPECT_EQ(Status(id), JOB_STATUS_ERROR);
}

// A printer on TCP that reads every byte of its job and holds its close
// back, as one still taking the job in.
class LatePrinterTest : public SpoolerTest {
protected:
    void SetUp() override {
        qz::spooler::SetSenderTimes({kStep, 60s});
        AddDriver(u"Test RAW");
        ASSERT_EQ(admin::AddTcpPort(u"IP_late", u"127.0.0.1", printer.port()), 0u);
        AddPrinter(u"Late", u"IP_late");
    }
    void TearDown() override { qz::spooler::SetSenderTimes({}); }
    std::optional<DWORD> Status(std::uint32_t id) { return JobStatus(u"Late", id); }
    admin::HistoryRecord LastRecord() {
        const auto history = admin::History();
        return history.empty() ? admin::HistoryRecord{} : history.back();
    }

    const Bytes data = Pattern(5000);
    FakePrinter printer;
};

// Once every byte went and the printer was told the job's end, the printer
// has it whole: a delete is refused in words, and the job is delivered when
// the printer closes, with no reset.
TEST_F(LatePrinterTest, ADeleteAfterTheJobsEndIsRefusedAndTheJobDelivered) {
    std::uint32_t id = 0;
    qz::spooler::JobOutcome outcome;
    std::thread print([&] {
        id = Print(u"Late", data);
        outcome = qz::spooler::LastJobOutcome();
    });
    ASSERT_TRUE(printer.Accept());
    EXPECT_TRUE(printer.Read() == data);
    std::uint32_t waiting = 0;
    ASSERT_TRUE(qz::testing::WaitUntil([&] {
        HANDLE h = Open(u"Late");
        std::vector<JOB_INFO_2W> jobs;
        EnumJobsW(h, 0, 10, 2, &jobs);
        ClosePrinter(h);
        if (jobs.size() == 1 && jobs[0].Status == (JOB_STATUS_PRINTING | JOB_STATUS_PRINTED)) waiting = jobs[0].JobId;
        return waiting != 0;
    }));
    HANDLE h = Open(u"Late");
    EXPECT_FALSE(SetJobW(h, waiting, 0, nullptr, JOB_CONTROL_DELETE));
    EXPECT_EQ(GetLastError(), 170u);
    EXPECT_EQ(qz::ErrorDetail(170), "every byte of job " + std::to_string(waiting) +
                                        " went to its printer already, which has it whole; it prints");
    ClosePrinter(h);
    EXPECT_EQ(Status(waiting), JOB_STATUS_PRINTING | JOB_STATUS_PRINTED);
    printer.Close();
    print.join();
    EXPECT_EQ(id, waiting);
    EXPECT_EQ(outcome.kind, qz::spooler::JobOutcome::Kind::kPrinted);
    const admin::HistoryRecord record = LastRecord();
    EXPECT_EQ(record.id, id);
    EXPECT_EQ(record.status, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE);
    EXPECT_EQ(record.bytes, data.size());
}

// A sender killed while its printer holds the whole job, on a full disk:
// every byte sent is a mark that needs no room, so the job is left printed as
// well as failed (the printer may hold it), with its bytes.
TEST_F(LatePrinterTest, EveryByteSentSurvivesAFullDiskAndTheSendersEnd) {
    int out = -1;
    const pid_t sender = StartChild({"print", "Late", std::to_string(data.size())}, &out);
    const std::string started = ReadLine(out);
    ASSERT_EQ(started.rfind("id ", 0), 0u) << started;
    const auto id = static_cast<std::uint32_t>(std::stoul(started.substr(3)));
    ASSERT_TRUE(printer.Accept());
    EXPECT_EQ(printer.Read(data.size()).size(), data.size());
    const Bytes state = ReadFile(Spool() / "state.json");
    {
        qz::testing::ScopedFileSizeLimit full(100);
        ASSERT_TRUE(qz::testing::WaitUntil([&] { return Status(id) == (JOB_STATUS_PRINTING | JOB_STATUS_PRINTED); }));
        EXPECT_TRUE(std::filesystem::exists(qz::spooler::JobSentMark(id)));
        ::kill(sender, SIGKILL);
        ::waitpid(sender, nullptr, 0);
        ::close(out);
        EXPECT_EQ(Status(id), JOB_STATUS_PRINTED | JOB_STATUS_ERROR);
        EXPECT_EQ(ReadFile(Spool() / "state.json"), state);
    }
    EXPECT_EQ(Status(id), JOB_STATUS_PRINTED | JOB_STATUS_ERROR);
    const admin::HistoryRecord record = LastRecord();
    EXPECT_EQ(record.id, id);
    EXPECT_EQ(record.status, JOB_STATUS_PRINTED | JOB_STATUS_ERROR);
    EXPECT_EQ(record.bytes, data.size());
    EXPECT_EQ(record.error, qz::spooler::kSenderEnded);
    EXPECT_FALSE(std::filesystem::exists(qz::spooler::JobSentMark(id)));
}

INSTANTIATE_TEST_SUITE_P(Transports, StalledPrinterTest, ::testing::Values(Transport::kTcp, Transport::kUsb),
                         [](const auto& info) { return info.param == Transport::kTcp ? "Tcp" : "Usb"; });

}  // namespace
}  // namespace spooltest
