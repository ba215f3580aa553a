// Jobs: their life from StartDocPrinterW to delivery, the controls, faults
// and the history.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "platform/error_detail.h"
#include "platform/text.h"
#include "platform_testing/waiting.h"
#include "spooler_fixture.h"
#include "store.h"
#include "platform/root.h"

namespace spooltest {
namespace {

using namespace win;
namespace admin = qz::spooler::admin;

// Rounds of two resumers at once; QZ_RESUME_ROUNDS asks for more (or fewer).
const unsigned kResumeRounds = [] {
    // Text that is not a number gives 0 from strtoul, and the test then runs no rounds at all;
    // unset, 40 rounds run per kind of resumer.
    const char* asked = std::getenv("QZ_RESUME_ROUNDS");
    return asked != nullptr ? static_cast<unsigned>(std::strtoul(asked, nullptr, 10)) : 40u;
}();

// Every job test starts with a RAW driver and a printer "Test" on LPT1:, whose delivered jobs land
// as files under output/LPT1_.
class JobTest : public SpoolerTest {
protected:
    void SetUp() override {
        AddDriver(u"Test RAW");
        AddPrinter(u"Test", u"LPT1:");
    }
    // A printer whose documents pass the recording monitor, held at its
    // WritePort until Release().
    void AddGatedPrinter() {
        AddRecorder();
        AddDriver(u"Gated RAW", u"Recorder");
        AddPrinter(u"Gated", u"FILE:", u"Gated RAW");
        // The "gate" setting is what makes the recording monitor wait in WritePort; tests that
        // deliver more than once remove recording/open first so the gate closes again.
        ConfigureRecorder("gate\n");
    }
    // Polls the recorder's call log until some WritePort line shows up, i.e. a delivery has
    // reached the port and is now held at the gate.
    void WaitForWritePort() {
        EXPECT_TRUE(qz::testing::WaitUntil([&] {
            for (const auto& line : RecordedCalls()) {
                if (line.starts_with("WritePort")) return true;
            }
            return false;
        })) << "no WritePort";
    }
    // An empty recording/open file is enough: its presence opens the gate, and the held WritePort
    // goes on.
    void Release() { std::ofstream(root.path() / "recording/open") << ""; }
    // The WritePort calls the recording monitor saw so far.
    std::size_t WritePorts() const {
        // Tests that deliver several times compare this count with one taken before, since earlier
        // deliveries' lines stay in the log.
        const auto calls = RecordedCalls();
        return static_cast<std::size_t>(
            std::count_if(calls.begin(), calls.end(), [](const std::string& l) { return l.starts_with("WritePort"); }));
    }
    // Jobs of a FILE: printer land under "FILE_" instead, so gated tests pass that port name.
    std::filesystem::path Output(std::uint32_t id, const char* port = "LPT1_") {
        return Spool() / "output" / port / (std::to_string(id) + ".prn");
    }
    // Opens its own handle for each query; nullopt means GetJobW refused the id, as it does once a
    // job has left the queue.
    std::optional<JOB_INFO_2W> Job(std::uint32_t id, const std::u16string& printer = u"Test") {
        HANDLE h = Open(printer);
        JOB_INFO_2W job;
        BOOL ok = GetJobW(h, id, 2, &job);
        ClosePrinter(h);
        if (!ok) return std::nullopt;
        return job;
    }
};

TEST_F(JobTest, AnotherProcessWatchesTheJob) {
    AddGatedPrinter();
    HANDLE h = Open(u"Gated");
    std::u16string doc = u"watched";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, &info);
    ASSERT_NE(id, 0u);
    std::string jobId = std::to_string(id);
    // RunChild reads the job from a separate process; its answer while the document spools differs
    // from the one while the delivery is held below.
    EXPECT_EQ(RunChild({"job", "Gated", jobId}).out, "ok 8 watched RAW");
    Bytes data = Pattern(1000);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, data.data(), 1000, &written));
    // EndDocPrinter delivers and blocks in the held WritePort, so it runs on its own thread,
    // joined only after Release.
    std::thread deliver([&] { EXPECT_TRUE(EndDocPrinter(h)); });
    WaitForWritePort();
    EXPECT_EQ(RunChild({"job", "Gated", jobId}).out, "ok 16 watched RAW");
    Release();
    deliver.join();
    ClosePrinter(h);
    // "Gated" does not keep printed jobs, so once delivered the job is gone for the other process
    // too and its list is empty.
    EXPECT_EQ(RunChild({"job", "Gated", jobId}).out, "fail 87");
    EXPECT_EQ(RunChild({"list", "Gated"}).out, "");
    EXPECT_EQ(ReadFile(Output(id, "FILE_")), data);
}

TEST_F(JobTest, PrinterOptionsKeepAndHoldJobs) {
    admin::PrinterOptions keep;
    keep.keepPrinted = true;
    ASSERT_EQ(admin::SetPrinterOptions(u"Test", keep), 0u);
    std::uint32_t kept = Print(u"Test", Pattern(10));
    ASSERT_TRUE(Job(kept));
    // With keepPrinted set the job stays after delivery, and its output file is written all the
    // same.
    EXPECT_EQ(Job(kept)->Status, 0x1080u);
    EXPECT_TRUE(std::filesystem::exists(Output(kept)));

    admin::PrinterOptions hold;
    hold.holdJobs = true;
    // The options are set as a whole: this call turns keepPrinted off again, which is why the
    // resumed job below leaves the queue.
    ASSERT_EQ(admin::SetPrinterOptions(u"Test", hold), 0u);
    std::uint32_t held = Print(u"Test", Pattern(20));
    ASSERT_TRUE(Job(held));
    EXPECT_EQ(Job(held)->Status, 0x1u);
    EXPECT_FALSE(std::filesystem::exists(Output(held)));
    HANDLE h = Open(u"Test");
    // Resuming delivers before SetJobW returns: the output is complete right after it.
    ASSERT_TRUE(SetJobW(h, held, 0, nullptr, JOB_CONTROL_RESUME));
    EXPECT_EQ(ReadFile(Output(held)), Pattern(20));
    EXPECT_FALSE(Job(held));

    // Hold is still on, so this job waits undelivered; deleting it removes the job and its spool
    // file.
    std::uint32_t deleted = Print(u"Test", Pattern(30));
    ASSERT_TRUE(SetJobW(h, deleted, 0, nullptr, JOB_CONTROL_DELETE));
    EXPECT_FALSE(GetJobW(h, deleted, 2, nullptr));
    JOB_INFO_2W info;
    EXPECT_FALSE(GetJobW(h, deleted, 2, &info));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(std::filesystem::exists(Spool() / "jobs" / (std::to_string(deleted) + ".spl")));

    std::uint32_t injected = 0;
    // InjectJob puts a job with the given status straight into the queue, with no document; the
    // listing shows it as "id:16", the decimal form of 0x10.
    ASSERT_EQ(admin::InjectJob(u"Test", u"injected", 0x10, &injected), 0u);
    std::string listed = RunChild({"list", "Test"}).out;
    EXPECT_NE(listed.find(std::to_string(injected) + ":16"), std::string::npos) << listed;
    ClosePrinter(h);
}

// Two resumers of one held job, on a printer that keeps printed jobs: the
// first to claim the job delivers it, and the other finds it printing or
// printed and leaves it. Each round's job reaches the port once, whether the
// other resumer is another process or another thread.
TEST_F(JobTest, AHeldJobResumedTwiceAtOnceIsDeliveredOnce) {
    // Hold makes each printed job wait for a resume; keep leaves a delivered job in the queue, so
    // the slower resumer meets it instead of a missing id.
    admin::PrinterOptions options;
    options.holdJobs = true;
    options.keepPrinted = true;
    ASSERT_EQ(admin::SetPrinterOptions(u"Test", options), 0u);
    HANDLE h = Open(u"Test");
    // Answers as strings, so this thread's, the other thread's and the child process's results
    // compare alike.
    auto resume = [](HANDLE printer, std::uint32_t id) -> std::string {
        if (SetJobW(printer, id, 0, nullptr, JOB_CONTROL_RESUME)) return "resumed";
        return "fail " + std::to_string(GetLastError());
    };
    // All ones stands for a job GetJobW could not read.
    auto jobStatus = [&](std::uint32_t id) {
        JOB_INFO_2W job;
        return GetJobW(h, id, 2, &job) ? job.Status : 0xFFFFFFFFu;
    };

    // The process answers a line per job id it is given.
    int answers = -1;
    int requests = -1;
    // The child reads job ids from `requests` and writes its answers to `answers`.
    const pid_t child = StartChild({"resume", "Test"}, &answers, &requests);
    ASSERT_GT(child, 0);
    std::thread thread;
    std::string threadAnswer;
    // A handle of its own, so the resuming thread never shares `h` with this thread.
    HANDLE threadHandle = Open(u"Test");
    const struct {
        const char* other;
        std::function<bool(std::uint32_t)> start;  // false: not asked
        std::function<std::string()> finish;
    } resumers[] = {
        {"another process",
         [&](std::uint32_t id) {
             const std::string line = std::to_string(id) + "\n";
             return write(requests, line.data(), line.size()) == static_cast<ssize_t>(line.size());
         },
         [&] { return ReadLine(answers); }},
        {"another thread",
         [&](std::uint32_t id) {
             // `id` is copied into the thread, since the loop's id changes once the round ends;
             // threadAnswer is read only after the join in `finish`.
             thread = std::thread([&, id] { threadAnswer = resume(threadHandle, id); });
             return true;
         },
         [&] {
             thread.join();
             return threadAnswer;
         }},
    };
    // Each round's job is deleted once both resumers are done with it: the
    // store stays small, and a later second delivery would find no job.
    std::map<std::uint32_t, std::string> rounds;  // job id: the other resumer
    // All process rounds run first, then all thread rounds; in each, the other resumer is started
    // before this thread resumes, so both reach the held job together.
    for (const auto& other : resumers) {
        for (unsigned round = 0; round < kResumeRounds; ++round) {
            // Pattern(100, round) gives each round different bytes, all 100 long, as the history
            // check expects.
            const std::uint32_t id = Print(u"Test", Pattern(100, round));
            ASSERT_NE(id, 0u) << other.other;
            // The first round checks that hold took effect and the job waits paused.
            if (round == 0) {
                ASSERT_EQ(jobStatus(id), JOB_STATUS_PAUSED) << other.other;
            }
            ASSERT_TRUE(other.start(id)) << other.other;
            EXPECT_EQ(resume(h, id), "resumed") << other.other;
            ASSERT_EQ(other.finish(), "resumed") << other.other;
            // Deleted only once both answered, so a late second delivery would find no job to
            // send.
            ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE)) << other.other;
            rounds[id] = other.other;
        }
    }
    // Closing the requests pipe ends the child's input; it must then exit with status 0.
    close(requests);
    close(answers);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ClosePrinter(threadHandle);
    ClosePrinter(h);

    // A delivery is a history record of a printed job; deleting the kept job
    // adds one marked deleted.
    std::map<std::uint32_t, int> deliveries;
    for (const auto& entry : admin::History()) {
        if ((entry.status & JOB_STATUS_PRINTED) != 0 && (entry.status & JOB_STATUS_DELETING) == 0) {
            EXPECT_EQ(entry.bytes, 100u) << "job " << entry.id;
            ++deliveries[entry.id];
        }
    }
    // One entry per distinct id: equal to 2 * kResumeRounds only if no id was given to two rounds.
    ASSERT_EQ(rounds.size(), 2 * kResumeRounds);
    for (const auto& [id, other] : rounds) {
        EXPECT_EQ(deliveries[id], 1) << "job " << id << ", resumed with " << other;
    }
    // No printed record exists for an id outside the rounds, which would be an extra delivery.
    EXPECT_EQ(deliveries.size(), rounds.size());
}

// A writer that finds its job incomplete deletes it before ending the
// document: the port receives nothing and the history names it deleted.
TEST_F(JobTest, AJobDeletedWhileItSpoolsIsRecordedAndNeverSent) {
    HANDLE h = Open(u"Test");
    std::u16string doc = u"cut short";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    const DWORD id = StartDocPrinterW(h, 1, &info);
    ASSERT_NE(id, 0u);
    Bytes data = Pattern(3000);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, data.data(), 3000, &written));
    // The delete comes between the last write and EndDocPrinter, so the job is marked while still
    // spooling.
    ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
    // EndDocPrinter refuses with ERROR_PRINT_CANCELLED instead of delivering, and nothing reaches
    // the port.
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
    ClosePrinter(h);
    EXPECT_FALSE(Job(id));
    EXPECT_FALSE(std::filesystem::exists(Output(id)));
    const auto history = admin::History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, id);
    EXPECT_EQ(history[0].document, doc);
    // Recorded as spooling and deleting with 0 bytes, the state it was in when deleted.
    EXPECT_EQ(history[0].status, JOB_STATUS_SPOOLING | JOB_STATUS_DELETING);
    EXPECT_EQ(history[0].bytes, 0u);
}

TEST_F(JobTest, DeletingAJobStopsItsDelivery) {
    AddGatedPrinter();
    std::uint32_t id = 0;
    // 300000 bytes cannot go in one piece, so the delivery is still held in its first WritePort
    // when the delete arrives.
    std::thread deliver([&] { id = Print(u"Gated", Pattern(300000)); });
    WaitForWritePort();
    std::uint32_t listed = 0;
    HANDLE h = Open(u"Gated");
    std::vector<JOB_INFO_2W> jobs;
    ASSERT_TRUE(EnumJobsW(h, 0, 10, 2, &jobs));
    ASSERT_EQ(jobs.size(), 1u);
    listed = jobs[0].JobId;
    ASSERT_TRUE(SetJobW(h, listed, 0, nullptr, JOB_CONTROL_DELETE));
    JOB_INFO_2W job;
    ASSERT_TRUE(GetJobW(h, listed, 2, &job));
    // The job stays listed, its status showing the delete, while the held delivery has not yet
    // returned.
    EXPECT_EQ(job.Status, 0x14u);
    Release();
    deliver.join();
    EXPECT_EQ(id, listed);
    EXPECT_FALSE(GetJobW(h, listed, 2, &job));
    ClosePrinter(h);
    // The first piece went out; the rest never did.
    EXPECT_EQ(ReadFile(Output(id, "FILE_")).size(), 65536u);
    auto history = admin::History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].status & 0x4, 0x4u);
    EXPECT_EQ(history[0].bytes, 65536u);
}

// What the delivery says became of a job, as the history keeps it: a job
// whose every byte the port took was printed, also when a delete came only
// after its last byte; one a delete stopped on the way was deleted.
TEST_F(JobTest, TheDeliveryTellsWhatBecameOfTheJob) {
    using Kind = qz::spooler::JobOutcome::Kind;
    AddGatedPrinter();
    const struct {
        const char* what;
        std::size_t size;
        bool deleteWhileSent;
        Kind kind;
        DWORD status;         // in the history
        std::uint64_t bytes;  // sent, in the history and the output
    } cases[] = {
        {"sent whole", 1000, false, Kind::kPrinted, 0x1080, 1000},
        {"deleted after its last byte (a file holds it whole)", 1000, true, Kind::kPrinted, 0x1080, 1000},
        {"deleted on the way", 300000, true, Kind::kDeleted, 0x14, 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Seeded with the size, so each case's output differs from the one left before it.
        const Bytes data = Pattern(c.size, static_cast<unsigned>(c.size));
        // Closes the gate the previous case opened, so this delivery is held in WritePort again.
        std::filesystem::remove(root.path() / "recording/open");
        const auto before = WritePorts();
        std::uint32_t id = 0;
        qz::spooler::JobOutcome outcome;
        std::thread deliver([&] {
            id = Print(u"Gated", data);
            outcome = qz::spooler::LastJobOutcome();
        });
        ASSERT_TRUE(qz::testing::WaitUntil([&] { return WritePorts() > before; }));
        // A 1000-byte job is all in the held piece, so its delete arrives after the last byte and
        // it still counts as printed; the 300000-byte one is stopped after 65536.
        if (c.deleteWhileSent) {
            HANDLE h = Open(u"Gated");
            std::vector<JOB_INFO_2W> jobs;
            ASSERT_TRUE(EnumJobsW(h, 0, 10, 2, &jobs));
            ASSERT_EQ(jobs.size(), 1u);
            ASSERT_TRUE(SetJobW(h, jobs[0].JobId, 0, nullptr, JOB_CONTROL_DELETE));
            ClosePrinter(h);
        }
        Release();
        deliver.join();
        EXPECT_EQ(outcome.jobId, id);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.recordError, 0u);
        EXPECT_FALSE(Job(id, u"Gated"));
        const auto history = admin::History();
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.back().id, id);
        EXPECT_EQ(history.back().status, c.status);
        EXPECT_EQ(history.back().bytes, c.bytes);
        EXPECT_EQ(history.back().error, 0u);
        const Bytes output = ReadFile(Output(id, "FILE_"));
        // The output holds exactly the first `bytes` bytes of the data: all of it when printed,
        // 65536 when deleted on the way.
        EXPECT_TRUE(output == Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.bytes)));
    }
}

// A restart of a job whose spool file is gone fails in words before the
// port is opened: the output of its earlier delivery stays as it was.
TEST_F(JobTest, ARestartWithoutTheSpoolFileLeavesTheOutputAsItWas) {
    admin::PrinterOptions keep;
    keep.keepPrinted = true;
    ASSERT_EQ(admin::SetPrinterOptions(u"Test", keep), 0u);
    const Bytes data = Pattern(5000);
    const std::uint32_t id = Print(u"Test", data);
    ASSERT_EQ(Job(id)->Status, 0x1080u);
    // With the spool file gone, the kept job can only be restarted from nothing.
    std::filesystem::remove(Spool() / "jobs" / (std::to_string(id) + ".spl"));
    HANDLE h = Open(u"Test");
    // The control itself is accepted; the failure shows only in the outcome and in the job's
    // status.
    ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_RESTART));
    const qz::spooler::JobOutcome outcome = qz::spooler::LastJobOutcome();
    ClosePrinter(h);
    EXPECT_EQ(outcome.kind, qz::spooler::JobOutcome::Kind::kFailed);
    EXPECT_EQ(outcome.error, ERROR_FILE_NOT_FOUND);
    EXPECT_NE(outcome.errorDetail.find("cannot open " + std::to_string(id) + ".spl: No such file or directory"),
              std::string::npos)
        << outcome.errorDetail;
    EXPECT_EQ(Job(id)->Status, JOB_STATUS_ERROR);
    // The failed restart never opened the port, so the first delivery's output is still there
    // whole.
    EXPECT_EQ(ReadFile(Output(id)), data);
}

// A spool file that does not hold the job's bytes (cut short by a full disk
// or a power loss, grown, a folder in its place) fails the job in words that
// name it, and nothing of it reaches the port.
TEST_F(JobTest, ASpoolFileThatIsNotTheJobsBytesIsNeverSent) {
    namespace fs = std::filesystem;
    // Held jobs keep their spool file untouched until resumed, so each case can damage it before
    // the first delivery.
    admin::PrinterOptions hold;
    hold.holdJobs = true;
    ASSERT_EQ(admin::SetPrinterOptions(u"Test", hold), 0u);
    const struct {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* words;
    } cases[] = {
        {"cut short", [](const fs::path& file) { fs::resize_file(file, 1000); }, " holds 1000 bytes, but the job has 50000"},
        {"grown", [](const fs::path& file) { std::ofstream(file, std::ios::app) << "more"; },
         " holds 50004 bytes, but the job has 50000"},
        {"a folder",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         },
         " is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t id = Print(u"Test", Pattern(50000));
        const fs::path file = Spool() / "jobs" / (std::to_string(id) + ".spl");
        c.damage(file);
        HANDLE h = Open(u"Test");
        ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_RESUME));
        const qz::spooler::JobOutcome outcome = qz::spooler::LastJobOutcome();
        ClosePrinter(h);
        EXPECT_EQ(outcome.kind, qz::spooler::JobOutcome::Kind::kFailed);
        EXPECT_EQ(outcome.error, ERROR_FILE_CORRUPT);
        // The detail names the spool folder, the file relative to it, and what is wrong with it.
        EXPECT_EQ(outcome.errorDetail, "spool folder " + Spool().native() + ": jobs/" + std::to_string(id) + ".spl" +
                                           c.words + "; it is not sent");
        EXPECT_EQ(Job(id)->Status, JOB_STATUS_ERROR);
        EXPECT_FALSE(fs::exists(Output(id)));
        const auto history = admin::History();
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.back().id, id);
        EXPECT_EQ(history.back().status, JOB_STATUS_ERROR);
        EXPECT_EQ(history.back().bytes, 0u);
        EXPECT_EQ(history.back().error, ERROR_FILE_CORRUPT);
        // remove_all because the folder case leaves a directory where the file was.
        fs::remove_all(file);
    }
}

// A restart whose output cannot be written whole (past a file size limit,
// as on a full disk) fails, and the output of the earlier delivery stays as
// it was, with no part file beside it.
TEST_F(JobTest, ARestartWhoseOutputCannotBeWrittenLeavesTheEarlierOutputWhole) {
    admin::PrinterOptions keep;
    keep.keepPrinted = true;
    ASSERT_EQ(admin::SetPrinterOptions(u"Test", keep), 0u);
    const Bytes data = Pattern(300000);
    const std::uint32_t id = Print(u"Test", data);
    ASSERT_EQ(ReadFile(Output(id)), data);
    // The size limit is set only in a forked child, so this process can still read and check the
    // output afterwards.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 100000 bytes, below the 300000 the restart must write, so the new output cannot be
        // written whole.
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        HANDLE h = Open(u"Test");
        const bool ok = SetJobW(h, id, 0, nullptr, JOB_CONTROL_RESTART);
        const qz::spooler::JobOutcome outcome = qz::spooler::LastJobOutcome();
        ::_exit(ok && outcome.kind == qz::spooler::JobOutcome::Kind::kFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(Output(id)), data);
    std::size_t files = 0;
    // Exactly one entry in the port folder: the earlier output, with no part file from the failed
    // restart beside it.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Output(id).parent_path())) ++files;
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(Job(id)->Status, JOB_STATUS_ERROR);
}

TEST_F(JobTest, UnfinishedJobsAreDeletedNeverDelivered) {
    // The handle closes with its document open.
    HANDLE h = Open(u"Test");
    // No document name at all is accepted.
    DOC_INFO_1W info{nullptr, nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, &info);
    Bytes data = Pattern(100);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, data.data(), 100, &written));
    // Closing with the document open deletes the job: no queue entry, no output, no spool file.
    ASSERT_TRUE(ClosePrinter(h));
    EXPECT_FALSE(Job(id));
    EXPECT_FALSE(std::filesystem::exists(Output(id)));
    EXPECT_FALSE(std::filesystem::exists(Spool() / "jobs" / (std::to_string(id) + ".spl")));

    // The writer is killed while it spools.
    int fd = -1;
    // The child starts a document, reports its id as "id N" on the pipe and keeps spooling.
    pid_t writer = StartChild({"spool", "Test"}, &fd);
    std::string line = ReadLine(fd);
    ASSERT_TRUE(line.starts_with("id ")) << line;
    std::uint32_t spooled = static_cast<std::uint32_t>(std::stoul(line.substr(3)));
    ASSERT_TRUE(Job(spooled));
    // SIGKILL gives the writer no chance to end its document; the job still must not be delivered
    // and must leave the list.
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    close(fd);
    EXPECT_EQ(RunChild({"list", "Test"}).out, "");
    EXPECT_FALSE(std::filesystem::exists(Output(spooled)));
}

TEST_F(JobTest, KilledDelivererLeavesAnErrorJob) {
    AddGatedPrinter();
    int fd = -1;
    pid_t deliverer = StartChild({"print", "Gated"}, &fd);
    std::string line = ReadLine(fd);
    ASSERT_TRUE(line.starts_with("id ")) << line;
    std::uint32_t id = static_cast<std::uint32_t>(std::stoul(line.substr(3)));
    // Killed only once the delivery is held in WritePort, so it dies partway through sending.
    WaitForWritePort();
    kill(deliverer, SIGKILL);
    waitpid(deliverer, nullptr, 0);
    close(fd);
    auto job = Job(id, u"Gated");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Status, 0x2u);
    EXPECT_TRUE(Job(id, u"Gated"));  // stays
}

// A sender that ends while it sends: its job fails with the sender's end as
// its error (a restart sends it again), or, when a delete was asked for it,
// leaves the queue deleted and never comes back. Either way the history
// says what became of it.
TEST_F(JobTest, AJobWhoseSenderEndedIsFailedOrDeletedAsAsked) {
    AddGatedPrinter();
    for (const bool deleteFirst : {false, true}) {
        SCOPED_TRACE(deleteFirst ? "deleted, then the sender killed" : "the sender killed");
        // Set again each round, so both rounds' deliveries are held by a fresh gate.
        ConfigureRecorder("gate\n");
        std::filesystem::remove(root.path() / "recording/open");
        const auto before = WritePorts();
        int fd = -1;
        const pid_t sender = StartChild({"print", "Gated"}, &fd);
        const std::string line = ReadLine(fd);
        ASSERT_TRUE(line.starts_with("id ")) << line;
        const auto id = static_cast<std::uint32_t>(std::stoul(line.substr(3)));
        // Waits for this round's delivery to reach the port, since the earlier round left lines of
        // its own.
        ASSERT_TRUE(qz::testing::WaitUntil([&] { return WritePorts() > before; }));
        HANDLE h = Open(u"Gated");
        if (deleteFirst) {
            ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
            // While held, the delete shows on the job as printing and deleting together.
            EXPECT_EQ(Job(id, u"Gated")->Status, JOB_STATUS_PRINTING | JOB_STATUS_DELETING);
        }
        kill(sender, SIGKILL);
        waitpid(sender, nullptr, 0);
        close(fd);
        const auto history = admin::History();
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.back().id, id);
        if (deleteFirst) {
            EXPECT_FALSE(Job(id, u"Gated"));
            EXPECT_EQ(history.back().status, JOB_STATUS_PRINTING | JOB_STATUS_DELETING);
            EXPECT_FALSE(std::filesystem::exists(Spool() / "jobs" / (std::to_string(id) + ".spl")));
            // Deleted and gone, the job cannot be restarted: its id is no longer known.
            EXPECT_FALSE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_RESTART));
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        } else {
            ASSERT_TRUE(Job(id, u"Gated"));
            EXPECT_EQ(Job(id, u"Gated")->Status, JOB_STATUS_ERROR);
            EXPECT_EQ(history.back().status, JOB_STATUS_ERROR);
            EXPECT_EQ(history.back().error, qz::spooler::kSenderEnded);
            // Opened first, so the restarted delivery is not held at the gate.
            Release();
            ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_RESTART));
            EXPECT_EQ(qz::spooler::LastJobOutcome().kind, qz::spooler::JobOutcome::Kind::kPrinted);
            // The child sends 4096 bytes, and the restart sends all of them again.
            EXPECT_EQ(ReadFile(Output(id, "FILE_")), Pattern(4096));
        }
        ClosePrinter(h);
    }
}

TEST_F(JobTest, DocumentRefusals) {
    HANDLE h = Open(u"Test");
    std::u16string emf = u"NT EMF 1.008";
    std::u16string file = u"out.prn";
    DOC_INFO_1W emfInfo{nullptr, nullptr, emf.data()};
    // An EMF datatype is refused at StartDocPrinterW.
    EXPECT_EQ(StartDocPrinterW(h, 1, &emfInfo), 0u);
    EXPECT_EQ(GetLastError(), 1804u);
    DOC_INFO_1W fileInfo{nullptr, file.data(), nullptr};
    // So is a document that names an output file.
    EXPECT_EQ(StartDocPrinterW(h, 1, &fileInfo), 0u);
    EXPECT_EQ(GetLastError(), 50u);
    DWORD written = 0;
    // With no document started, writes and page or document calls all fail with the same error.
    EXPECT_FALSE(WritePrinter(h, "x", 1, &written));
    EXPECT_EQ(GetLastError(), 3003u);
    EXPECT_FALSE(StartPagePrinter(h));
    EXPECT_EQ(GetLastError(), 3003u);
    EXPECT_FALSE(EndPagePrinter(h));
    EXPECT_EQ(GetLastError(), 3003u);
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_EQ(GetLastError(), 3003u);
    ClosePrinter(h);
}

TEST_F(JobTest, FaultRules) {
    struct Case {
        const char* what;
        admin::FaultRule rule;
        // A rule names the call, which of its calls fails, the error it gives and, optionally, how
        // many bytes a write reports; "short write" makes the first write succeed with 100 of
        // 1000.
        int failingStep;  // 0 StartDoc, 1 StartPage, 2-4 writes, 5 EndPage, 6 EndDoc
        DWORD error;
        DWORD written;  // of the failing write
    };
    const Case cases[] = {
        {"third write fails", {"WritePrinter", 3, 5, std::nullopt}, 4, 5, 0},
        {"short write", {"WritePrinter", 1, 0, 100}, 2, 0, 100},
        {"end page", {"EndPagePrinter", 1, 1117, std::nullopt}, 5, 1117, 0},
        {"end doc", {"EndDocPrinter", 1, 63, std::nullopt}, 6, 63, 0},
        {"start page", {"StartPagePrinter", 1, 6, std::nullopt}, 1, 6, 0},
        {"start doc", {"StartDocPrinterW", 1, 1801, std::nullopt}, 0, 1801, 0},
    };
    for (const auto& c : cases) {
        // Rules are cleared first, so each case runs with its own rule alone.
        admin::ClearFaultRules();
        ASSERT_EQ(admin::AddFaultRule(c.rule), 0u) << c.what;
        HANDLE h = Open(u"Test");
        DOC_INFO_1W info{nullptr, nullptr, nullptr};
        Bytes data = Pattern(1000);
        int failed = -1;
        DWORD error = 0;
        DWORD shortCount = 0;
        // Keeps only the first failing step and its error; later steps may fail as a result and
        // are ignored.
        auto step = [&](int index, BOOL ok) {
            if (!ok && failed < 0) {
                failed = index;
                error = GetLastError();
            }
        };
        DWORD id = StartDocPrinterW(h, 1, &info);
        step(0, id != 0);
        if (id != 0) {
            step(1, StartPagePrinter(h));
            for (int i = 0; i < 3; ++i) {
                DWORD written = 0;
                BOOL ok = WritePrinter(h, data.data(), 1000, &written);
                step(2 + i, ok);
                // A write that succeeds but takes fewer bytes counts as the failing step, with its
                // count kept instead of an error.
                if (ok && written != 1000 && failed < 0) {
                    failed = 2 + i;
                    shortCount = written;
                }
            }
            step(5, EndPagePrinter(h));
            step(6, EndDocPrinter(h));
        }
        EXPECT_EQ(failed, c.failingStep) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(shortCount, c.written) << c.what;
        ClosePrinter(h);
    }
    // Only the calls in the cases take rules; a ReadPrinter rule is refused with 87.
    EXPECT_EQ(admin::AddFaultRule({"ReadPrinter", 1, 5, std::nullopt}), 87u);
}

TEST_F(JobTest, LocalPortOutputIsByteIdenticalAndInTheHistory) {
    HANDLE h = Open(u"Test");
    std::u16string doc = u"three writes";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, &info);
    Bytes data = Pattern(5000, 7);
    DWORD written = 0;
    // 2048 + 2048 + 904 = 5000: the three writes together send the whole pattern, and the output
    // must join them byte for byte.
    ASSERT_TRUE(WritePrinter(h, data.data(), 2048, &written));
    ASSERT_TRUE(WritePrinter(h, data.data() + 2048, 2048, &written));
    ASSERT_TRUE(WritePrinter(h, data.data() + 4096, 904, &written));
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    EXPECT_EQ(ReadFile(Output(id)), data);
    auto history = admin::History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, id);
    EXPECT_EQ(history[0].document, u"three writes");
    EXPECT_EQ(history[0].bytes, 5000u);
    EXPECT_EQ(history[0].status, 0x1080u);
    // The history's output path, converted to a path of this system, names the very file written.
    EXPECT_EQ(qz::OsPath(history[0].output), Output(id));
}

TEST_F(SpoolerTest, HistoryKeepsTheLastThousandJobs) {
    for (std::uint32_t i = 1; i <= 1003; ++i) {
        // 1003 records appended; only the last 1000 stay, so ids 1 to 3 drop and the oldest kept
        // is 4.
        qz::spooler::AppendHistory({i, u"P", u"d", 0, 0x1080, {}, u"", 0});
    }
    auto history = qz::spooler::admin::History();
    ASSERT_EQ(history.size(), 1000u);
    EXPECT_EQ(history.front().id, 4u);
    EXPECT_EQ(history.back().id, 1003u);
}

// state.json with "nextJobId" set to `value` (its text as written there),
// and no state from before it to fall back to.
void SetNextJobId(const std::filesystem::path& state, const std::string& value) {
    // Without the earlier state file the spooler has nothing to fall back on, and must judge the
    // damaged value alone.
    std::filesystem::remove(state.parent_path() / "state.before.json");
    std::ifstream in(state, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string field = "\"nextJobId\": ";
    const std::size_t at = text.find(field);
    ASSERT_NE(at, std::string::npos) << text;
    // The value ends at the next comma or line end; that text is replaced whole by `value`, e.g. 5
    // by 4294967295.
    const std::size_t end = text.find_first_of(",\n", at);
    text.replace(at + field.size(), end - at - field.size(), value);
    std::ofstream(state, std::ios::binary | std::ios::trunc) << text;
}

// An id out of range is damage like any other: nothing starts, the file
// stays as it is, and the cause is named.
TEST_F(JobTest, NextJobIdOutOfRangeIsRefusedAndKept) {
    const std::filesystem::path state = Spool() / "state.json";
    HANDLE h = Open(u"Test");
    std::u16string doc = u"refused";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    // Out of range (below 1, or past 4294967295 like 4294967296 and 18446744073709551616), or not
    // a whole number as written: 1e3 is 1000 yet is refused too, like 7.0.
    for (const char* value : {"-49", "0", "4294967296", "1e22", "1e3", "1.5", "7.0", "\"7\"", "true", "null",
                              "18446744073709551616"}) {
        SCOPED_TRACE(value);
        SetNextJobId(state, value);
        const Bytes before = ReadFile(state);
        EXPECT_EQ(StartDocPrinterW(h, 1, &info), 0u);
        // Both StartDocPrinterW and InjectJob refuse with ERROR_BADDB, whose detail names the
        // state file.
        EXPECT_EQ(GetLastError(), ERROR_BADDB);
        EXPECT_NE(qz::ErrorDetail(ERROR_BADDB).find(state.string()), std::string::npos);
        std::uint32_t injected = 0;
        EXPECT_EQ(admin::InjectJob(u"Test", u"ghost", 0x10, &injected), ERROR_BADDB);
        // The refused state is left byte for byte as it was, not rewritten.
        EXPECT_EQ(ReadFile(state), before);
    }
    ClosePrinter(h);
    SetNextJobId(state, "-49");
    EXPECT_EQ(admin::InjectJob(u"Test", u"ghost", 0x10, nullptr), ERROR_BADDB);
    EXPECT_NE(qz::ErrorDetail(ERROR_BADDB).find("nextJobId -49 is not a job id (1 to 4294967295)"),
              std::string::npos)
        << qz::ErrorDetail(ERROR_BADDB);
}

// The largest id is given; after it the ids start again at 1, past the ids
// that jobs still hold.
TEST_F(JobTest, JobIdsRunToTheLargestAndStartAgainPastHeldOnes) {
    std::uint32_t held = 0;
    // The first injected job takes id 1 and stays in the queue for the rest of the test.
    ASSERT_EQ(admin::InjectJob(u"Test", u"held", 0x10, &held), 0u);
    ASSERT_EQ(held, 1u);
    SetNextJobId(Spool() / "state.json", "4294967295");
    const std::uint32_t last = Print(u"Test", Pattern(10));
    // The largest id, 4294967295, is given; the job then leaves the queue, as "Test" does not keep
    // printed jobs.
    EXPECT_EQ(last, 4294967295u);
    EXPECT_EQ(ReadFile(Output(last)), Pattern(10));
    std::uint32_t next = 0;
    ASSERT_EQ(admin::InjectJob(u"Test", u"after", 0x10, &next), 0u);
    // The ids start again at 1, which the held job still has, so the next is 2.
    EXPECT_EQ(next, 2u);
    // An id a job holds is passed over where the count stands, too.
    SetNextJobId(Spool() / "state.json", "1");
    // Ids 1 and 2 are both held by injected jobs, so starting the count at 1 gives 3.
    EXPECT_EQ(Print(u"Test", Pattern(5)), 3u);
}

}  // namespace
}  // namespace spooltest
