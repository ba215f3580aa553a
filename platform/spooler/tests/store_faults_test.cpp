// The store under faults: a print, a restart and a delete, each run in a
// child process whose k-th file call of the store fails (a full disk), or
// which is killed just before it, or loses its power then (the writes not
// synced yet lost, with the store syncing its changes), for every k the
// change makes; then the next call finishes what the child left, and what
// a user sees is checked: every accepted job whole at its printer once, each
// job in the queue or in the history, nothing emptied, nothing listed whose
// bytes are gone, and nothing of the child's left behind.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "history_file.h"
#include "spool_files.h"
#include "spooler_fixture.h"
#include "store.h"

namespace spooltest {
namespace {

using namespace win;
using namespace qz::spooler;
namespace admin = qz::spooler::admin;
namespace fs = std::filesystem;

enum class Op { kPrint, kRestart, kDelete };

// What the child's call said: done, done but its end not recorded, failed.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kNotRecorded = 3;

struct Ran {
    bool killed = false;
    int code = -1;
};

class StoreFaultTest : public SpoolerTest {
protected:
    const Bytes data = Pattern(100000, 5);  // two pieces
    std::uint32_t kept = 0;                  // printed and kept by "K"
    std::uint32_t held = 0;                  // held by "H"
    std::uint32_t next = 0;                  // the id a new job takes

    void SetUp() override {
        AddDriver(u"Test RAW");
        AddPrinter(u"P", u"LPT1:");
        AddPrinter(u"K", u"FILE:");
        AddPrinter(u"H", u"LPT1:");
        admin::PrinterOptions keep;
        keep.keepPrinted = true;
        ASSERT_EQ(admin::SetPrinterOptions(u"K", keep), 0u);
        admin::PrinterOptions hold;
        hold.holdJobs = true;
        ASSERT_EQ(admin::SetPrinterOptions(u"H", hold), 0u);
        kept = Print(u"K", data, u"kept");
        held = Print(u"H", data, u"held");
        next = held + 1;
    }

    fs::path Pristine() const { return root.path() / "pristine"; }
    fs::path Output(const char* port, std::uint32_t id) const {
        return Spool() / "output" / port / (std::to_string(id) + ".prn");
    }
    // Keeps the spool folder as it is now, for Restore.
    void Keep() {
        fs::remove_all(Pristine());
        fs::copy(Spool(), Pristine(), fs::copy_options::recursive);
    }
    void Restore() {
        fs::remove_all(Spool());
        fs::copy(Pristine(), Spool(), fs::copy_options::recursive);
    }

    // The call, as a program makes it; what it said.
    int Call(Op op) {
        HANDLE h = nullptr;
        const std::u16string printer = op == Op::kPrint ? u"P" : op == Op::kRestart ? u"K" : u"H";
        if (!OpenPrinterW(printer.c_str(), &h, nullptr)) return kFailed;
        bool ok = false;
        if (op == Op::kPrint) {
            std::u16string doc = u"new";
            DOC_INFO_1W info{doc.data(), nullptr, nullptr};
            DWORD written = 0;
            ok = StartDocPrinterW(h, 1, &info) != 0 &&
                 WritePrinter(h, data.data(), static_cast<DWORD>(data.size()), &written) && EndDocPrinter(h);
        } else {
            ok = SetJobW(h, op == Op::kRestart ? kept : held, 0, nullptr,
                         op == Op::kRestart ? JOB_CONTROL_RESTART : JOB_CONTROL_DELETE);
        }
        const JobOutcome outcome = LastJobOutcome();
        ClosePrinter(h);
        const JobOutcome::Kind wanted = op == Op::kDelete ? JobOutcome::Kind::kDeleted : JobOutcome::Kind::kPrinted;
        if (!ok || outcome.kind != wanted) return kFailed;
        return outcome.recordError != 0 ? kNotRecorded : kDone;
    }

    // Runs the call in a child with `fault`; after a power loss, the disk
    // is left as the power loss leaves it.
    Ran RunInChild(Op op, files::Fault fault) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            files::InjectFault(fault);
            ::_exit(Call(op));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        Ran ran;
        ran.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (!fault.lostWrites.empty() && ran.killed) LoseWrites(fault.lostWrites);
        return ran;
    }

    // Cuts each file the list names to its length before the writes that
    // were not synced.
    static void LoseWrites(const fs::path& list) {
        // The child writes the list whole just before it is killed; without
        // one, this run would be a plain kill, and the table would say less
        // than it seems to.
        std::ifstream in(list);
        if (!in) {
            ADD_FAILURE() << "the killed process left no list of the writes it loses: " << list;
            return;
        }
        for (std::string line; std::getline(in, line);) {
            const std::size_t tab = line.find('\t');
            const fs::path file = line.substr(tab + 1);
            const auto length = static_cast<std::uintmax_t>(std::stoull(line.substr(0, tab)));
            std::error_code ec;
            if (fs::is_regular_file(file, ec) && fs::file_size(file) > length) fs::resize_file(file, length);
        }
        fs::remove(list);
    }

    // The file calls the call makes without a fault, one a line, in order.
    std::vector<std::string> CallsOf(Op op) {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            files::NoteCalls(true);
            Call(op);
            std::string text;
            for (const std::string& call : files::Calls()) text += call + "\n";
            [[maybe_unused]] const ssize_t n = ::write(fds[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        ::close(fds[0]);
        ::waitpid(pid, nullptr, 0);
        std::vector<std::string> calls;
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            calls.push_back(text.substr(at, end - at));
        }
        return calls;
    }

    // Records of job `id` printed, or maybe printed (0x82: every byte went
    // before its sender ended).
    int Printed(const std::vector<HistoryEntry>& history, std::uint32_t id) const {
        return static_cast<int>(std::count_if(history.begin(), history.end(), [&](const HistoryEntry& e) {
            return e.id == id && (e.status & JOB_STATUS_PRINTED) != 0;
        }));
    }
    int Deleted(const std::vector<HistoryEntry>& history, std::uint32_t id) const {
        return static_cast<int>(std::count_if(history.begin(), history.end(), [&](const HistoryEntry& e) {
            return e.id == id && (e.status & JOB_STATUS_PRINTED) == 0 && (e.status & JOB_STATUS_DELETING) != 0;
        }));
    }

    // The next command, then what a user sees. A state the child changed is
    // new to this process, which then reads it as the next command would;
    // one it left as it was is read by a process of its own.
    void Check(Op op, const Ran& ran) {
        // The state is replaced in one step: whatever call failed or was the
        // last, state.json is there, whole, and no later command has to fall
        // back to the state before it.
        EXPECT_TRUE(fs::is_regular_file(Spool() / "state.json"));
        if (ReadFile(Spool() / "state.json") == ReadFile(Pristine() / "state.json")) RunChild({"list", "P"});
        const State state = Snapshot();
        const std::vector<HistoryEntry> history = ReadHistory();
        // Nothing half done is left behind.
        for (const auto& entry : fs::directory_iterator(Spool())) {
            const std::string name = entry.path().filename().native();
            EXPECT_FALSE(name.starts_with(".state.json.") || name.starts_with(".state.before.json.") ||
                         name.starts_with(".history.jsonl."))
                << name;
        }
        std::error_code ec;
        EXPECT_TRUE(fs::is_empty(Spool() / "marks", ec) || !fs::exists(Spool() / "marks"));
        // No document half written beside an output, no spool file that no
        // job names.
        for (const auto& port : fs::directory_iterator(Spool() / "output")) {
            for (const auto& entry : fs::directory_iterator(port.path())) {
                EXPECT_FALSE(entry.path().filename().native().starts_with(".")) << entry.path();
            }
        }
        for (const auto& entry : fs::directory_iterator(Spool() / "jobs")) {
            const std::string name = entry.path().filename().native();
            EXPECT_TRUE(std::any_of(state.jobs.begin(), state.jobs.end(),
                                    [&](const JobRecord& j) { return name == std::to_string(j.id) + ".spl"; }))
                << name;
        }

        // Every job listed has its bytes and waits for nobody: held, failed
        // (a restart sends it) or printed and kept.
        for (const JobRecord& job : state.jobs) {
            EXPECT_EQ(ReadFile(JobFile(job.id)), data) << "job " << job.id;
            EXPECT_FALSE(job.writer || job.deliverer) << "job " << job.id;
            EXPECT_NE(job.status & (JOB_STATUS_PAUSED | JOB_STATUS_ERROR | JOB_STATUS_PRINTED), 0u)
                << "job " << job.id << " status " << job.status;
        }
        // What was printed stays as it was printed.
        EXPECT_EQ(ReadFile(Output("FILE_", kept)), data);
        const bool succeeded = !ran.killed && (ran.code == kDone || ran.code == kNotRecorded);
        const bool failed = !ran.killed && ran.code == kFailed;
        if (op != Op::kRestart) {
            EXPECT_EQ(Printed(history, kept), 1);
        }
        switch (op) {
            case Op::kPrint: {
                const JobRecord* job = nullptr;
                for (const JobRecord& j : state.jobs) {
                    if (j.id == next) job = &j;
                }
                const int printed = Printed(history, next);
                EXPECT_LE(printed, 1);
                if (printed == 1 && job != nullptr) {
                    // Listed still only as maybe printed: every byte went to
                    // the port, and a file port whose sender ended before
                    // the document's end holds none of it, never a part.
                    EXPECT_EQ(job->status, JOB_STATUS_PRINTED | JOB_STATUS_ERROR);
                    EXPECT_TRUE(!fs::exists(Output("LPT1_", next)) || ReadFile(Output("LPT1_", next)) == data);
                } else if (printed == 1) {
                    EXPECT_EQ(ReadFile(Output("LPT1_", next)), data);
                }
                // A print said done was printed; one said failed was not.
                if (succeeded) {
                    EXPECT_EQ(printed, 1);
                }
                if (failed) {
                    EXPECT_EQ(printed, 0);
                }
                // Failed; or, when its sender ended after the port took its
                // last byte, printed and failed: the printer may hold it.
                if (job != nullptr) {
                    EXPECT_TRUE(job->status == JOB_STATUS_ERROR || job->status == (JOB_STATUS_PRINTED | JOB_STATUS_ERROR))
                        << job->status;
                }
                break;
            }
            case Op::kRestart: {
                const JobRecord* job = nullptr;
                for (const JobRecord& j : state.jobs) {
                    if (j.id == kept) job = &j;
                }
                ASSERT_NE(job, nullptr);
                EXPECT_TRUE(job->status == (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE) || job->status == JOB_STATUS_ERROR ||
                            job->status == (JOB_STATUS_PRINTED | JOB_STATUS_ERROR))
                    << job->status;
                EXPECT_EQ(Printed(history, kept), succeeded ? 2 : failed ? 1 : Printed(history, kept));
                EXPECT_LE(Printed(history, kept), 2);
                break;
            }
            case Op::kDelete: {
                const bool listed = std::any_of(state.jobs.begin(), state.jobs.end(),
                                                [&](const JobRecord& j) { return j.id == held; });
                EXPECT_EQ(Deleted(history, held), listed ? 0 : 1);
                if (!listed) {
                    EXPECT_FALSE(fs::exists(JobFile(held)));
                }
                if (succeeded) {
                    EXPECT_FALSE(listed);
                }
                if (failed) {
                    EXPECT_TRUE(listed);
                }
                break;
            }
        }
        if (op != Op::kDelete) {
            const bool heldListed = std::any_of(state.jobs.begin(), state.jobs.end(), [&](const JobRecord& j) {
                return j.id == held && j.status == JOB_STATUS_PAUSED;
            });
            EXPECT_TRUE(heldListed);
        }
        // The operator restarts what failed: it reaches its printer whole,
        // and is recorded printed once. A job also marked printed whose
        // output holds it reached its port whole already: it is not sent
        // again; one whose output is not there is.
        bool resent = false;  // a job marked printed was sent again
        for (const JobRecord& job : state.jobs) {
            if ((job.status & JOB_STATUS_ERROR) == 0) continue;
            const fs::path output = job.id == kept ? Output("FILE_", kept) : Output("LPT1_", job.id);
            if ((job.status & JOB_STATUS_PRINTED) != 0) {
                if (ReadFile(output) == data) continue;
                EXPECT_FALSE(fs::exists(output));
                resent = true;
            }
            HANDLE h = Open(job.printer);
            EXPECT_TRUE(SetJobW(h, job.id, 0, nullptr, JOB_CONTROL_RESTART)) << GetLastError();
            EXPECT_EQ(LastJobOutcome().kind, JobOutcome::Kind::kPrinted);
            ClosePrinter(h);
        }
        const std::vector<HistoryEntry> after = ReadHistory();
        const bool accepted = Printed(history, next) == 1 || std::any_of(state.jobs.begin(), state.jobs.end(),
                                                                          [&](const JobRecord& j) { return j.id == next; });
        if (op == Op::kPrint && accepted) {
            EXPECT_EQ(Printed(after, next), resent ? 2 : 1);
            EXPECT_EQ(ReadFile(Output("LPT1_", next)), data);
        }
        EXPECT_EQ(ReadFile(Output("FILE_", kept)), data);
    }

    enum class Fault { kFails, kKilled, kPowerLost };

    // A fault of each kind at every file call of `op` whose note holds
    // `only`.
    void RunTable(Op op, const char* what, const std::vector<Fault>& kinds, const std::string& only = "") {
        Keep();
        const std::vector<std::string> calls = CallsOf(op);
        ASSERT_FALSE(calls.empty()) << what;
        Restore();
        for (std::size_t k = 1; k <= calls.size(); ++k) {
            if (calls[k - 1].find(only) == std::string::npos) continue;
            for (const Fault kind : kinds) {
                SCOPED_TRACE(std::string(what) + ": call " + std::to_string(k) + " (" + calls[k - 1] + ")" +
                             (kind == Fault::kFails ? " fails" : kind == Fault::kKilled ? " killed" : " power lost"));
                Restore();
                files::Fault fault;
                fault.call = k;
                fault.error = kind == Fault::kFails ? ENOSPC : 0;
                if (kind == Fault::kPowerLost) fault.lostWrites = root.path() / "lost";
                const Ran ran = RunInChild(op, fault);
                EXPECT_EQ(ran.killed, kind != Fault::kFails);
                Check(op, ran);
            }
        }
    }
    void RunTable(Op op, const char* what, const std::string& only = "") {
        RunTable(op, what, {Fault::kFails, Fault::kKilled}, only);
    }
    // A power loss at every call, the store syncing its changes.
    void RunPowerLossTable(Op op, const char* what) {
        admin::StoreOptions sync;
        sync.syncChanges = true;
        ASSERT_EQ(admin::SetStoreOptions(sync), 0u);
        RunTable(op, what, {Fault::kPowerLost});
    }
};

TEST_F(StoreFaultTest, APrintWithAFaultAtEveryFileCall) { RunTable(Op::kPrint, "print"); }

// Syncing every change adds the syncs of files and folders, each of which
// can fail: a job whose spool file cannot be synced is never queued, and a
// change made whose folder cannot be synced stands.
TEST_F(StoreFaultTest, APrintSyncingEveryChangeWithAFailureAtEveryFileCall) {
    admin::StoreOptions sync;
    sync.syncChanges = true;
    ASSERT_EQ(admin::SetStoreOptions(sync), 0u);
    RunTable(Op::kPrint, "print, syncing", {Fault::kFails});
}

// The print's record is the one that fills the history: the history is cut
// to its last records (a new file, synced and renamed over it). The calls
// before are those of any print.
TEST_F(StoreFaultTest, APrintThatBoundsTheHistoryWithAFaultAtEveryHistoryCall) {
    // Earlier records before those of the fixture's jobs.
    std::string lines;
    for (std::size_t i = ReadHistory().size(); i < 2 * kHistoryLimit; ++i) {
        HistoryEntry entry{900000, u"Z", u"old", 1, 0x1080, {}, u"", 0};
        lines += HistoryLine(entry, i + 1) + "\n";
    }
    lines += HistoryText();
    std::ofstream(HistoryFile(), std::ios::binary | std::ios::trunc) << lines;
    RunTable(Op::kPrint, "print past the bound", "history.jsonl");
}

TEST_F(StoreFaultTest, ARestartWithAFaultAtEveryFileCall) { RunTable(Op::kRestart, "restart"); }

TEST_F(StoreFaultTest, ADeleteWithAFaultAtEveryFileCall) { RunTable(Op::kDelete, "delete"); }

TEST_F(StoreFaultTest, APrintWithAPowerLossAtEveryFileCall) { RunPowerLossTable(Op::kPrint, "print"); }

TEST_F(StoreFaultTest, ARestartWithAPowerLossAtEveryFileCall) { RunPowerLossTable(Op::kRestart, "restart"); }

TEST_F(StoreFaultTest, ADeleteWithAPowerLossAtEveryFileCall) { RunPowerLossTable(Op::kDelete, "delete"); }

}  // namespace
}  // namespace spooltest
