// The job controls pause, resume and restart: what each does to a job that
// failed, was printed and kept, is held, is being printed or is not there,
// and what the printer receives for it.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform_testing/tcp_sink.h"
#include "platform_testing/waiting.h"
#include "spooler_fixture.h"

namespace spooltest {
namespace {

using namespace win;
namespace admin = qz::spooler::admin;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr DWORD kBusy = 170;
constexpr DWORD kNoJob = 4000000000u;

class JobControlTest : public SpoolerTest {
protected:
    void SetUp() override {
        AddRecorder();
        AddDriver(u"Gated RAW", u"Recorder");
    }
    // WritePort waits for Release() while the gate is on.
    void Gate(bool on) {
        ConfigureRecorder(on ? "gate\n" : "");
        fs::remove(root.path() / "recording/open");
    }
    void Release() { std::ofstream(root.path() / "recording/open") << ""; }
    std::size_t WritePorts() const {
        std::size_t n = 0;
        for (const auto& line : RecordedCalls()) n += line.starts_with("WritePort") ? 1 : 0;
        return n;
    }
    // How many times job `id` reached its port whole (`size` bytes), by the
    // history.
    int Deliveries(std::uint32_t id, std::uint64_t size) const {
        int n = 0;
        for (const auto& entry : admin::History()) {
            if (entry.id != id || (entry.status & JOB_STATUS_PRINTED) == 0 ||
                (entry.status & JOB_STATUS_DELETING) != 0) {
                continue;
            }
            EXPECT_EQ(entry.bytes, size) << "job " << id;
            EXPECT_EQ(entry.error, 0u) << "job " << id;
            ++n;
        }
        return n;
    }
    // The job's status, or nothing when it is not in the queue.
    std::optional<DWORD> Status(const std::u16string& printer, std::uint32_t id) {
        HANDLE h = Open(printer);
        JOB_INFO_2W job;
        const BOOL listed = GetJobW(h, id, 2, &job);
        ClosePrinter(h);
        if (!listed) return std::nullopt;
        return job.Status;
    }
};

enum class Before { kFailed, kPrintedAndKept, kHeld, kPrinting, kMissing };

// Each case on a printer of its own, whose TCP port reaches a listener of
// its own: the printer is on from the start, or for a job that failed, only
// once the job failed with nobody listening.
TEST_F(JobControlTest, EachControlOnEachKindOfJob) {
    using Kind = qz::spooler::JobOutcome::Kind;
    const struct Case {
        const char* what;
        Before before;
        DWORD command;
        DWORD error;                 // of SetJobW, 0 when it succeeds
        int delivered;               // whole deliveries from the control on
        std::optional<DWORD> after;  // the job's status after, or gone
        Kind outcome;                // what the control says became of the job
    } cases[] = {
        {"failed, restarted", Before::kFailed, JOB_CONTROL_RESTART, 0, 1, std::nullopt, Kind::kPrinted},
        {"failed, resumed", Before::kFailed, JOB_CONTROL_RESUME, 0, 0, JOB_STATUS_ERROR, Kind::kNotSent},
        {"printed and kept, restarted", Before::kPrintedAndKept, JOB_CONTROL_RESTART, 0, 1, 0x1080, Kind::kPrinted},
        {"printed and kept, resumed", Before::kPrintedAndKept, JOB_CONTROL_RESUME, 0, 0, 0x1080, Kind::kNotSent},
        {"held, resumed", Before::kHeld, JOB_CONTROL_RESUME, 0, 1, std::nullopt, Kind::kPrinted},
        {"held, restarted", Before::kHeld, JOB_CONTROL_RESTART, 0, 0, JOB_STATUS_PAUSED, Kind::kNotSent},
        {"held, paused", Before::kHeld, JOB_CONTROL_PAUSE, 0, 0, JOB_STATUS_PAUSED, Kind::kNotSent},
        {"printing, restarted", Before::kPrinting, JOB_CONTROL_RESTART, kBusy, 1, std::nullopt, Kind::kNotSent},
        {"missing, restarted", Before::kMissing, JOB_CONTROL_RESTART, ERROR_INVALID_PARAMETER, 0, std::nullopt,
         Kind::kNotSent},
        {"missing, resumed", Before::kMissing, JOB_CONTROL_RESUME, ERROR_INVALID_PARAMETER, 0, std::nullopt,
         Kind::kNotSent},
        {"missing, paused", Before::kMissing, JOB_CONTROL_PAUSE, ERROR_INVALID_PARAMETER, 0, std::nullopt,
         Kind::kNotSent},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++index;
        const std::string tag = std::to_string(index);
        const std::u16string portName = u"IP_case" + qz::Utf8ToUtf16(tag);
        const std::u16string printer = u"Net " + qz::Utf8ToUtf16(tag);
        std::uint16_t port = 0;
        {
            qz::testing::TcpSink reserved;
            port = reserved.port();
        }
        ASSERT_EQ(admin::AddTcpPort(portName, u"127.0.0.1", port), 0u);
        AddPrinter(printer, portName, u"Gated RAW");
        admin::PrinterOptions options;
        options.keepPrinted = c.before == Before::kPrintedAndKept;
        options.holdJobs = c.before == Before::kHeld;
        ASSERT_EQ(admin::SetPrinterOptions(printer, options), 0u);
        std::optional<qz::testing::TcpSink> sink;
        if (c.before != Before::kFailed) sink.emplace("127.0.0.1", port);

        // Two pieces and some: a restart sends every one again.
        const Bytes data = Pattern(150000 + index, index);
        std::uint32_t id = kNoJob;
        std::thread printing;
        Gate(c.before == Before::kPrinting);
        if (c.before == Before::kPrinting) {
            const std::size_t writes = WritePorts();
            printing = std::thread([&] { Print(printer, data); });
            ASSERT_TRUE(qz::testing::WaitUntil([&] { return WritePorts() > writes; }));
            HANDLE h = Open(printer);
            std::vector<JOB_INFO_2W> jobs;
            ASSERT_TRUE(EnumJobsW(h, 0, 10, 2, &jobs));
            ClosePrinter(h);
            ASSERT_EQ(jobs.size(), 1u);
            id = jobs[0].JobId;
            EXPECT_EQ(jobs[0].Status, JOB_STATUS_PRINTING);
        } else if (c.before != Before::kMissing) {
            id = Print(printer, data);
            ASSERT_NE(id, 0u);
        }
        if (c.before == Before::kFailed) {
            ASSERT_EQ(Status(printer, id), JOB_STATUS_ERROR);
            ASSERT_EQ(admin::History().back().error, 10061u);
            sink.emplace("127.0.0.1", port);  // the printer is on
        }
        const int deliveredBefore = c.before == Before::kPrintedAndKept ? 1 : 0;
        ASSERT_EQ(Deliveries(id, data.size()), deliveredBefore);

        HANDLE h = Open(printer);
        SetLastError(0);
        const BOOL ok = SetJobW(h, id, 0, nullptr, c.command);
        const DWORD error = ok ? 0 : GetLastError();
        const qz::spooler::JobOutcome outcome = qz::spooler::LastJobOutcome();
        ClosePrinter(h);
        if (printing.joinable()) {
            Release();
            printing.join();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(outcome.kind, c.outcome);
        EXPECT_EQ(Deliveries(id, data.size()) - deliveredBefore, c.delivered);
        EXPECT_EQ(Status(printer, id), c.after);
        // The printer got the job whole, once per delivery, and nothing else.
        const std::size_t connections = static_cast<std::size_t>(deliveredBefore + c.delivered);
        if (connections > 0) {
            EXPECT_TRUE(sink->WaitForClosed(connections, 10s));
        }
        const auto received = sink->connections();
        ASSERT_EQ(received.size(), connections);
        for (const auto& connection : received) EXPECT_TRUE(connection.data == data);
    }
}

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// A kept job restarted by this process and by another at once: the first to
// claim it delivers it (and waits at the gate until both have answered), and
// the other either finds it being printed or finds it claimed and leaves it.
TEST_F(JobControlTest, ARestartFromTwoProcessesAtOnceDeliversOnce) {
    AddPrinter(u"Kept", u"FILE:", u"Gated RAW");
    admin::PrinterOptions options;
    options.keepPrinted = true;
    ASSERT_EQ(admin::SetPrinterOptions(u"Kept", options), 0u);
    int answers = -1;
    int requests = -1;
    const pid_t child = StartChild({"restart", "Kept"}, &answers, &requests);
    ASSERT_GT(child, 0);
    HANDLE h = Open(u"Kept");
    for (unsigned round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const Bytes data = Pattern(100, round);
        Gate(false);
        const std::uint32_t id = Print(u"Kept", data);
        ASSERT_EQ(Status(u"Kept", id), 0x1080u);
        ASSERT_EQ(Deliveries(id, data.size()), 1);

        Gate(true);
        const std::size_t writes = WritePorts();
        const std::string line = std::to_string(id) + "\n";
        ASSERT_EQ(write(requests, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::atomic<bool> answered{false};
        std::string ours;
        std::thread restart([&] {
            ours = SetJobW(h, id, 0, nullptr, JOB_CONTROL_RESTART) ? "restarted"
                                                                    : "fail " + std::to_string(GetLastError());
            answered = true;
        });
        ASSERT_TRUE(qz::testing::WaitUntil([&] { return WritePorts() > writes; }));
        ASSERT_TRUE(qz::testing::WaitUntil([&] { return answered || Readable(answers); }));
        Release();
        restart.join();
        const std::string theirs = ReadLine(answers);
        for (const std::string& answer : {ours, theirs}) {
            EXPECT_TRUE(answer == "restarted" || answer == "fail 170") << answer;
        }
        EXPECT_TRUE(ours == "restarted" || theirs == "restarted") << ours << " / " << theirs;
        EXPECT_EQ(Deliveries(id, data.size()), 2);
        EXPECT_EQ(ReadFile(Spool() / "output" / "FILE_" / (std::to_string(id) + ".prn")), data);
        EXPECT_EQ(Status(u"Kept", id), 0x1080u);
        ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
    }
    ClosePrinter(h);
    close(requests);
    close(answers);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace spooltest
