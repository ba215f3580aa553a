/*
 * Tests qzspool end to end. Most cases call Run in this process with string streams and compare
 * the exit status, standard output and standard error exactly; some run the built program through
 * the shell to set its environment, a ulimit or a trap. Helpers fork children that drop root's
 * file rights or mount a small tmpfs over the spool folder, and pass their results back through a
 * pipe. Most tests first add a driver and a printer, then drive jobs through holds, injected
 * faults, refused connections and damaged spool files. They check both the words said and what is
 * left on disk afterwards.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "commands.h"
#include "job_state.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform_testing/other_user.h"
#include "platform_testing/tcp_sink.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/waiting.h"

namespace {

// One run's result: the exit status (0 done, 1 failed operation, 2 usage error) and each stream's
// full text.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// With terminal left false, listings come without their header row and the history's note goes to
// standard error.
Result Qzspool(std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    int code = qz::qzspool::Run(args, out, err);
    return {code, out.str(), err.str()};
}

// Each test holds its own TempRoot for its whole run; temporary inputs are made under root.path().
class QzspoolTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root;
};

// A TCP socket bound to a free loopback port, and the port.
std::pair<int, std::uint16_t> LoopbackSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A zeroed address has port 0, so bind lets the kernel choose a free port, and getsockname
    // reads back which one.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    // Any failure gives {-1, 0}, and callers check the descriptor with ASSERT_GE before using the
    // port.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        return {-1, 0};
    }
    // The socket is left bound and open. Closing it leaves a port nobody listens on, and listening
    // on it makes a peer that accepts connections into its backlog but never reads.
    return {fd, ntohs(at.sin_port)};
}

// Runs `body` in a child process: the text it gives, and the child's exit
// status (the body may end the child with a status of its own).
struct ChildText {
    int status = -1;
    std::string text;
};
// The child runs body, writes the text to the pipe and leaves with _exit(0), so the forked copy
// runs no exit handlers or test teardown. The body may end the child earlier with a status of its
// own.
ChildText InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = body();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildText out;
    char buffer[4096];
    // Read until end of file, which comes only when the child's write end closes. The parent
    // closed its own copy first, or the loop would never end.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, the same as the default status returned when the pipe
    // cannot be made.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST_F(QzspoolTest, NewUserPrintsAFileToLpt1) {
    // A driver and a printer on the local port LPT1: are added, then a file is printed to it.
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    std::string file = (root.path() / "job.ymk8f").native();
    std::ofstream(file, std::ios::binary) << std::string(5000, 'j');
    Result printed = Qzspool({"print", "Test", file});
    ASSERT_EQ(printed.code, 0) << printed.err;
    // A job on a local port is delivered within the print command itself, so the answer is
    // "delivered" rather than a status.
    EXPECT_EQ(printed.out, "job 1 delivered\n");
    // History columns are id, printer, document, bytes, status, output, error and state. The
    // output lands in output/LPT1_/1.prn, the port's ':' showing as '_' in the folder name.
    EXPECT_EQ(Qzspool({"history"}).out, "1\tTest\tjob.ymk8f\t5000\t0x1080\toutput/LPT1_/1.prn\t0\tprinted\n");
    Result list = Qzspool({"list"});
    // Only the printer's own row is looked for, indented by two spaces, since the listing also
    // holds ports and drivers.
    EXPECT_NE(list.out.find("  Test\tport LPT1:\tdriver Test RAW\tjobs 0\n"), std::string::npos)
        << list.out;
}

TEST_F(QzspoolTest, OptionsFaultsInjectedJobsAndDeletion) {
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-port", "IP_10.0.0.9", "--host", "10.0.0.9"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Net", "--driver", "Test RAW", "--port", "IP_10.0.0.9"}).code, 0);
    // With --hold on, print spools the job but leaves it queued with status 0x1, which the state
    // words call held.
    ASSERT_EQ(Qzspool({"set", "Net", "--hold", "on"}).code, 0);
    std::string file = (root.path() / "a.bin").native();
    std::ofstream(file) << "abc";
    EXPECT_EQ(Qzspool({"print", "Net", file}).out, "job 1 status 0x1\theld\n");
    // inject adds a job with the given status bits and no data. Here it is printing with 0 bytes,
    // so it can be listed and deleted without reaching any port.
    EXPECT_EQ(Qzspool({"inject", "Net", "ghost", "0x10"}).out, "job 2\n");
    EXPECT_EQ(Qzspool({"jobs"}).out, "1\tNet\ta.bin\t0x1\t3\theld\n2\tNet\tghost\t0x10\t0\tprinting\n");
    EXPECT_EQ(Qzspool({"delete-job", "Net", "1"}).code, 0);
    // Deleting the held job leaves only the injected one; naming the printer limits the listing to
    // its jobs.
    EXPECT_EQ(Qzspool({"jobs", "Net"}).out, "2\tNet\tghost\t0x10\t0\tprinting\n");
    // Arms StartDocPrinterW to fail with error 5. The next print reports it through ErrorWords as
    // "access denied" and exits 1.
    ASSERT_EQ(Qzspool({"fault", "StartDocPrinterW", "1", "--error", "5"}).code, 0);
    Result refused = Qzspool({"print", "Net", file});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "qzspool: starting the document failed: access denied (error 5)\n");
    // Disarms the fault so the later prints reach the spooler.
    EXPECT_EQ(Qzspool({"fault", "clear"}).code, 0);
    // The printer moves to another port that is there; its options stay.
    ASSERT_EQ(Qzspool({"add-port", "IP_10.0.0.10", "--host", "10.0.0.10"}).code, 0);
    ASSERT_EQ(Qzspool({"set", "Net", "--port", "IP_10.0.0.10"}).code, 0);
    EXPECT_NE(Qzspool({"list"}).out.find("  Net\tport IP_10.0.0.10\t"), std::string::npos);
    // The id is 3, after 1 and 2, so the print refused at StartDocPrinterW took no id. The hold
    // set before the port change still applies.
    EXPECT_EQ(Qzspool({"print", "Net", file}).out, "job 3 status 0x1\theld\n") << "still held";
}

TEST_F(QzspoolTest, UsageErrors) {
    // Each case must fail before any operation is tried. They cover no command, an unknown one,
    // add-printer without --port, --hold without its value, a count that is not a number, a status
    // that is not a number, and add-port without --host.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"add-printer", "X", "--driver", "D"},
        {"set", "X", "--hold"},
        {"fault", "WritePrinter", "first", "--error", "5"},
        {"inject", "P", "doc", "lots"},
        {"add-port", "P", "--port", "9100"},
    };
    for (const auto& args : cases) {
        Result r = Qzspool(args);
        EXPECT_EQ(r.code, 2);
        // Only the usage line's presence is checked, not the rest of the help.
        EXPECT_NE(r.err.find("usage: qzspool"), std::string::npos);
    }
}

// Every combination of status bits the spooler makes, and a few only
// `inject` makes, in words, as a queue and the history show them.
TEST(JobStateWords, NameTheStateAndWhatElseHolds) {
    using qz::qzspool::JobPlace;
    using qz::qzspool::JobStateWords;
    // Each row is one status and error with its expected words. The place matters only with the
    // deleting bit: 0x4 in a queue reads "being deleted", and 0x5 in the history reads "deleted"
    // with the held bit dropped. 99999 has no system text, so it shows only its number.
    const struct {
        std::uint32_t status;
        std::uint32_t error;
        JobPlace place;
        const char* words;
    } cases[] = {
        {0x0, 0, JobPlace::kQueue, "queued"},
        {0x1, 0, JobPlace::kQueue, "held"},
        {0x8, 0, JobPlace::kQueue, "spooling"},
        {0x9, 0, JobPlace::kQueue, "spooling, held"},
        {0x10, 0, JobPlace::kQueue, "printing"},
        {0x11, 0, JobPlace::kQueue, "printing, held"},
        {0x90, 0, JobPlace::kQueue, "printing, every byte sent"},
        {0x1080, 0, JobPlace::kHistory, "printed"},
        {0x1081, 0, JobPlace::kQueue, "printed, held"},
        {0x2, 10060, JobPlace::kHistory,
         "failed (10060: a connection attempt failed because the connected party did not properly respond after a "
         "period of time, or established connection failed because connected host has failed to respond)"},
        {0x2, 1067, JobPlace::kQueue, "failed (1067: the program that was to send the job ended before it was done)"},
        {0x2, 0, JobPlace::kQueue, "failed"},
        {0x2, 99999, JobPlace::kQueue, "failed (99999)"},
        {0x3, 10061, JobPlace::kQueue,
         "failed (10061: no connection could be made because the target machine actively refused it), held"},
        // The sender ended after the last byte went out: never confirmed.
        {0x82, 1067, JobPlace::kHistory,
         "failed (1067: the program that was to send the job ended before it was done), the printer may hold it"},
        {0x22, 1167, JobPlace::kQueue, "failed (1167: the device is not connected)"},
        {0x4, 0, JobPlace::kQueue, "being deleted"},
        {0x14, 0, JobPlace::kQueue, "being deleted"},
        {0x5, 0, JobPlace::kHistory, "deleted"},
        {0x94, 0, JobPlace::kHistory, "deleted, the printer may hold it"},
        {0x20, 0, JobPlace::kQueue, "queued, offline"},
    };
    for (const auto& c : cases) {
        // std::hex prints a failing row's status in the table's own base.
        EXPECT_EQ(JobStateWords(c.status, c.error, c.place), c.words) << std::hex << c.status;
    }
}

// At a terminal the listings start with a row naming their columns, and the
// history ends saying how much it keeps; scripts get the rows alone. A
// history that holds all it keeps says that older records were removed,
// on standard error for scripts.
TEST_F(QzspoolTest, ListingsNameTheirColumnsAtATerminalAndTheHistorySaysWhatItKeeps) {
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    const std::string file = (root.path() / "a.bin").native();
    std::ofstream(file) << "abc";
    // Job 1 is delivered before the hold, so the history has one row; job 2 is then held, so the
    // queue has one row.
    ASSERT_EQ(Qzspool({"print", "Test", file}).out, "job 1 delivered\n");
    ASSERT_EQ(Qzspool({"set", "Test", "--hold", "on"}).code, 0);
    ASSERT_EQ(Qzspool({"print", "Test", file}).out, "job 2 status 0x1\theld\n");
    // Qzspool with terminal set, which turns on the header rows and moves the history's note to
    // standard output.
    const auto atTerminal = [](std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = qz::qzspool::Run(args, out, err, true);
        return Result{code, out.str(), err.str()};
    };
    const Result jobs = atTerminal({"jobs"});
    // Job columns differ from the history's: the status comes before the bytes.
    EXPECT_EQ(jobs.out, "id\tprinter\tdocument\tstatus\tbytes\tstate\n2\tTest\ta.bin\t0x1\t3\theld\n");
    const std::string row = "1\tTest\ta.bin\t3\t0x1080\toutput/LPT1_/1.prn\t0\tprinted\n";
    const Result history = atTerminal({"history"});
    EXPECT_EQ(history.out, "id\tprinter\tdocument\tbytes\tstatus\toutput\terror\tstate\n" + row +
                               "(the history keeps the last 1000 jobs that ended)\n");
    // At a terminal the note goes to standard output, so standard error stays empty.
    EXPECT_EQ(history.err, "");

    // Filled up to what it keeps, with the records of earlier jobs.
    std::ofstream lines(qz::MachineRoot() / "spool/history.jsonl", std::ios::app);
    for (int id = 3; id <= 1001; ++id) {
        lines << R"({"id":)" << id << R"(,"printer":"Test","document":"old","bytes":3,"status":4224,)"
              << R"("controls":[],"output":"","error":0})" << "\n";
    }
    lines.close();
    // For scripts, the 1000 rows alone go to standard output, starting with record 1, and the note
    // that older ones were removed goes to standard error.
    const Result full = Qzspool({"history"});
    EXPECT_TRUE(full.out.starts_with(row)) << full.out.substr(0, 200);
    EXPECT_EQ(std::count(full.out.begin(), full.out.end(), '\n'), 1000);
    EXPECT_EQ(full.err, "qzspool: the history keeps the last 1000 jobs that ended; any older ones were removed\n");
    // At a terminal the same note, with its clause about older ones, closes standard output
    // instead.
    const Result fullAtTerminal = atTerminal({"history"});
    EXPECT_TRUE(fullAtTerminal.out.ends_with(
        "1001\tTest\told\t3\t0x1080\t-\t0\tprinted\n"
        "(the history keeps the last 1000 jobs that ended; any older ones were removed)\n"));
    EXPECT_EQ(fullAtTerminal.err, "");
}

// A failed operation says what is missing in words and keeps the number.
TEST_F(QzspoolTest, FailuresNameWhatIsWrongAndKeepTheNumber) {
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    const std::string file = (root.path() / "f").native();
    std::ofstream(file) << "abc";
    const std::string missing = (root.path() / "missing").native();
    // Each case hits a missing printer, file, port or driver, a taken name, a bad name or a name
    // too long. Each must exit 1 with the exact line: the operation, the words, the code and any
    // detail after a colon.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"print", "NoSuch", file}, "qzspool: opening NoSuch failed: no such printer (error 1801)\n"},
        {{"print", "Test", missing}, "qzspool: reading " + missing + " failed: no such file (error 2)\n"},
        {{"jobs", "NoSuch"}, "qzspool: opening NoSuch failed: no such printer (error 1801)\n"},
        {{"delete-job", "NoSuch", "1"}, "qzspool: opening NoSuch failed: no such printer (error 1801)\n"},
        {{"set", "NoSuch", "--hold", "on"}, "qzspool: reading the printer failed: no such printer (error 1801)\n"},
        {{"set", "Test", "--port", "NOPORT:"}, "qzspool: setting the port failed: no such port (error 1796)\n"},
        {{"add-printer", "X", "--driver", "Test RAW", "--port", "NOPORT:"},
         "qzspool: adding the printer failed: no such port (error 1796)\n"},
        {{"add-printer", "X", "--driver", "Nope", "--port", "LPT1:"},
         "qzspool: adding the printer failed: no such driver (error 1797)\n"},
        {{"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"},
         "qzspool: adding the printer failed: a printer of that name exists already (error 1802)\n"},
        {{"add-printer", "QZK-8n LAN\tport IP_1.2.3.4", "--driver", "Test RAW", "--port", "LPT1:"},
         "qzspool: adding the printer failed: a printer's name is not empty and holds no control character, ',' "
         "or '\\' (error 1801)\n"},
        {{"add-port", std::string(300, 'p')},
         "qzspool: adding the port failed: the filename or extension is too long (error 206): the port's name "
         "makes a file name of 300 bytes; at most 250 fit\n"},
    };
    for (const auto& c : cases) {
        const Result r = Qzspool(c.args);
        // c.err is streamed on failure so the report shows which case failed.
        EXPECT_EQ(r.code, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// The printer is off and the job fails; once it is on, restart-job sends
// the job whole, once, and the history shows the failure and the delivery.
TEST_F(QzspoolTest, AFailedJobIsRestartedOnceThePrinterIsOn) {
    std::uint16_t port = 0;
    {
        // A sink is opened and closed at once only to learn a loopback port that then has no
        // listener; the same port is listened on again later.
        qz::testing::TcpSink reserved;
        port = reserved.port();
    }
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    // --port gives the TCP port explicitly, since it is the reserved one and not a default.
    ASSERT_EQ(Qzspool({"add-port", "IP_off", "--host", "127.0.0.1", "--port", std::to_string(port)}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Net", "--driver", "Test RAW", "--port", "IP_off"}).code, 0);
    const std::string file = (root.path() / "job.ymk8f").native();
    std::string data;
    // 200000 bytes that are not all one value, so data dropped, doubled or out of order would not
    // compare equal with what the sink got.
    for (int i = 0; i < 200000; ++i) data.push_back(static_cast<char>(i * 7 % 251));
    std::ofstream(file, std::ios::binary) << data;
    const Result failed = Qzspool({"print", "Net", file});
    EXPECT_EQ(failed.code, 1);
    // The refused connection leaves the job in the queue with status 0x2. The job's line goes to
    // standard output even though the command exits 1.
    EXPECT_EQ(failed.out, "job 1 status 0x2\tfailed (10061: no connection could be made because the target machine actively refused it)\n");

    // Held, and its record gone from the history: the job's own record still
    // has the code.
    ASSERT_EQ(Qzspool({"pause-job", "Net", "1"}).code, 0);
    // With history.jsonl removed, the error in the jobs listing can only come from the job's own
    // record.
    std::filesystem::remove(qz::MachineRoot() / "spool" / "history.jsonl");
    const std::string refused = "failed (10061: no connection could be made because the target machine actively refused it)";
    EXPECT_EQ(Qzspool({"jobs"}).out, "1\tNet\tjob.ymk8f\t0x3\t200000\t" + refused + ", held\n");
    // Resuming clears the hold and tries again. Nobody listens yet, so it fails the same way, and
    // standard error names the printing step.
    const Result resumed = Qzspool({"resume-job", "Net", "1"});
    EXPECT_EQ(resumed.code, 1);
    EXPECT_EQ(resumed.out, "job 1 status 0x2\t" + refused + "\n");
    EXPECT_EQ(resumed.err, "qzspool: printing job 1 failed: no connection could be made because the target machine "
                           "actively refused it (error 10061)\n");

    // A sink now listens on the reserved port, so the printer is on.
    qz::testing::TcpSink printer("127.0.0.1", port);
    const Result restarted = Qzspool({"restart-job", "Net", "1"});
    EXPECT_EQ(restarted.code, 0) << restarted.err;
    EXPECT_EQ(restarted.out, "job 1 delivered\n");
    // Waits up to 10 seconds for one closed connection before reading what the sink got. A single
    // connection means the job was sent once.
    ASSERT_TRUE(printer.WaitForClosed(1, std::chrono::seconds(10)));
    const auto received = printer.connections();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(std::string(received[0].data.begin(), received[0].data.end()) == data);
    // The history shows one row, the delivery. The port has no output file, so that column shows
    // "-", and the finished job leaves the queue.
    EXPECT_EQ(Qzspool({"history"}).out, "1\tNet\tjob.ymk8f\t200000\t0x1080\t-\t0\tprinted\n");
    EXPECT_EQ(Qzspool({"jobs"}).out, "");
}

// The job controls in words: a job that is not there, one on its way, and
// what each leaves in the queue.
TEST_F(QzspoolTest, JobControlsSayWhatTheyDid) {
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    // --keep on leaves printed jobs in the queue, so the same job can be paused, restarted and
    // resumed after it printed.
    ASSERT_EQ(Qzspool({"set", "Test", "--hold", "on", "--keep", "on"}).code, 0);
    const std::string file = (root.path() / "a.bin").native();
    std::ofstream(file) << "abc";
    ASSERT_EQ(Qzspool({"print", "Test", file}).out, "job 1 status 0x1\theld\n");
    // Job 2 is injected as printing, a state restart-job refuses with error 170.
    ASSERT_EQ(Qzspool({"inject", "Test", "busy", "0x10"}).out, "job 2\n");
    // Steps run in order on one queue, each expecting what the step before left. Job 1 held (0x1)
    // stays held when restarted, since hold is on. Resumed, it prints (0x1080); paused, it becomes
    // 0x1081; restarted, it is back to 0x1; resumed, it prints again.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string err;
    } steps[] = {
        {{"restart-job", "Test", "1"}, 0, "job 1 status 0x1\theld\n", ""},
        {{"resume-job", "Test", "1"}, 0, "job 1 status 0x1080\tprinted\n", ""},
        {{"pause-job", "Test", "1"}, 0, "job 1 status 0x1081\tprinted, held\n", ""},
        {{"restart-job", "Test", "1"}, 0, "job 1 status 0x1\theld\n", ""},
        {{"resume-job", "Test", "1"}, 0, "job 1 status 0x1080\tprinted\n", ""},
        {{"restart-job", "Test", "2"}, 1, "", "qzspool: restarting job 2 failed: the job is being spooled, printed or deleted (error 170)\n"},
        {{"restart-job", "Test", "9"}, 1, "", "qzspool: restarting job 9 failed: no such job (error 87)\n"},
        {{"resume-job", "Test", "9"}, 1, "", "qzspool: resuming job 9 failed: no such job (error 87)\n"},
        {{"pause-job", "Test", "9"}, 1, "", "qzspool: pausing job 9 failed: no such job (error 87)\n"},
        {{"pause-job", "NoSuch", "1"}, 1, "", "qzspool: opening NoSuch failed: no such printer (error 1801)\n"},
        {{"delete-job", "Test", "9"}, 1, "", "qzspool: deleting job 9 failed: no such job (error 87)\n"},
        {{"restart-job", "Test"}, 2, "", ""},
        {{"resume-job", "Test", "one"}, 2, "", ""},
    };
    for (const auto& step : steps) {
        const Result r = Qzspool(step.args);
        EXPECT_EQ(r.code, step.code) << step.args[0];
        EXPECT_EQ(r.out, step.out) << step.args[0];
        // A usage error's standard error holds the help, whose wording is not checked here.
        if (step.code != 2) {
            EXPECT_EQ(r.err, step.err) << step.args[0];
        }
    }
    // Delivered twice: once resumed, once restarted and resumed.
    EXPECT_EQ(Qzspool({"history"}).out, "1\tTest\ta.bin\t3\t0x1080\toutput/LPT1_/1.prn\t0\tprinted\n"
                                        "1\tTest\ta.bin\t3\t0x1080\toutput/LPT1_/1.prn\t0\tprinted\n");
}

// Reads the file whole as bytes; a file that cannot be opened gives an empty string, since the
// stream then yields nothing.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program in a process of its own: its exit status and standard error
// (and output), with `environment` ("NAME='value' ...") before it.
Result QzspoolProgram(const std::string& args, const std::string& environment = "") {
    Result r{-1, "", ""};
    // The environment goes before the command, so the shell sets it for that one run only. 2>&1
    // merges standard error into the pipe, so both streams land in err in the order they were
    // written.
    std::FILE* pipe = ::popen((environment + " " + std::string(QZ_QZSPOOL) + " " + args + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.err.append(buffer, n);
    const int status = ::pclose(pipe);
    // A program killed by a signal gives -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
// A machine root that another user owns, that lies in a folder others may
// write, or that is a link to nothing is refused before anything is read or
// made, in words naming it; the user's own root open to others is taken and
// closed to them.
TEST_F(QzspoolTest, ARootThatIsNotTheUsersAloneIsRefused) {
    namespace fs = std::filesystem;
    const fs::path other = root.path() / "other";
    const fs::path gone = root.path() / "gone";
    struct Case {
        const char* what;
        fs::perms mode;
        bool anotherUsers;
        fs::path given;
        std::string said;
    };
    // Each case makes the folder other with the given mode and points QZ_ROOT at the given path: a
    // root inside a world-writable other, a link to the missing gone, or other itself handed to
    // another user.
    std::vector<Case> cases = {
        {"in a folder open to all", fs::perms::all, false, other / "qz",
         "the folder " + other.native() + " on the way to it is writable by group and others (mode 0777)"},
        {"a link to nothing", fs::perms::owner_all, false, root.path() / "dangle",
         "it is a link to " + gone.native() + ", which does not exist"},
    };
    // The other-user case is added only where the test can give a folder to another user.
    if (qz::testing::CanActAsOtherUser()) {
        cases.push_back({"another user's", fs::perms::owner_all, true, other,
                         "it belongs to nobody (uid 65534), not to root (uid 0)"});
    }
    // A link whose target gone is never made.
    fs::create_symlink(gone, root.path() / "dangle");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory(other);
        fs::permissions(other, c.mode);
        if (c.anotherUsers) {
            ASSERT_TRUE(qz::testing::GiveToOtherUser(other));
        }
        // QZ_ROOT is set only for that one process, so this test's own root is untouched.
        const Result r = QzspoolProgram("list", "QZ_ROOT='" + c.given.native() + "'");
        EXPECT_EQ(r.code, 1);
        // The refusal names the root and the reason, then goes on after a ';'.
        EXPECT_TRUE(r.err.starts_with("qzspool: refusing the machine root " + c.given.native() + ": " + c.said + ";"))
            << r.err;
        // Refused before anything is read or made: no printer listing, nothing inside other, and
        // the link's target still missing.
        EXPECT_EQ(r.err.find("printers:"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(other));
        EXPECT_FALSE(fs::exists(gone));
        fs::remove_all(other);
    }
    // The user's own root, open to all, is the user's alone after.
    fs::create_directory(other);
    fs::permissions(other, fs::perms::all);
    const Result r = QzspoolProgram("list", "QZ_ROOT='" + other.native() + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fs::status(other).permissions(), fs::perms::owner_all);
}

// Socket and disk errors name the system's cause in words and keep the
// number: a real refused connection, and codes injected at a write.
TEST_F(QzspoolTest, SocketAndDiskErrorsSayTheirCause) {
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    const std::string file = (root.path() / "f").native();
    std::ofstream(file) << "abc";
    // Nobody listens on the port a closed listener had.
    const auto [listener, port] = LoopbackSocket();
    ASSERT_GE(listener, 0);
    ::close(listener);
    ASSERT_EQ(Qzspool({"add-port", "IP_dead", "--host", "127.0.0.1", "--port", std::to_string(port)}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Net", "--driver", "Test RAW", "--port", "IP_dead"}).code, 0);
    const Result refused = Qzspool({"print", "Net", file});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "qzspool: printing job 1 failed: no connection could be made because the target "
                           "machine actively refused it (error 10061)\n");

    // Each code is injected at the first WritePrinter of a print to LPT1:. The words come from the
    // system's messages, so this also checks their reshaping: a lower-case first letter and no
    // full stop.
    const struct {
        const char* code;
        std::string words;
    } cases[] = {
        {"10054", "an existing connection was forcibly closed by the remote host"},
        {"10061", "no connection could be made because the target machine actively refused it"},
        {"10065", "a socket operation was attempted to an unreachable host"},
        {"10051", "a socket operation was attempted to an unreachable network"},
        {"11001", "no such host is known"},
        {"112", "there is not enough space on the disk"},
    };
    for (const auto& c : cases) {
        // Cleared first so the last case's fault does not carry over.
        ASSERT_EQ(Qzspool({"fault", "clear"}).code, 0);
        ASSERT_EQ(Qzspool({"fault", "WritePrinter", "1", "--error", c.code}).code, 0);
        const Result r = Qzspool({"print", "Test", file});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "qzspool: writing failed: " + c.words + " (error " + c.code + ")\n");
    }
}

// Runs qzspool in a child process bound by file modes as any user is: when
// the test runs as root, the child gives up the rights that pass them.
Result QzspoolBoundByFileModes(const std::vector<std::string>& args) {
    const ChildText child = InChild([&] {
        // A version 3 header with pid 0 names this process; version 3 takes two data words, hence
        // the array of two.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        // The rights that let root pass file modes and ownership checks. Each is numbered below
        // 32, so each sits in data[0].
        constexpr std::uint32_t kFileRights =
            1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER;
        // A failed capget or capset ends the child with status 3, which the parent turns into "the
        // child failed".
        if (::syscall(SYS_capget, &header, data) != 0) ::_exit(3);
        // Only the effective set loses them, which is enough for this process's own file checks.
        data[0].effective &= ~kFileRights;
        if (::syscall(SYS_capset, &header, data) != 0) ::_exit(3);
        const Result r = Qzspool(args);
        // Packs the code, a newline, standard output, a NUL and standard error into one string.
        // The parent splits at the first newline and the first NUL, so standard output must hold
        // no NUL.
        return std::to_string(r.code) + '\n' + r.out + '\0' + r.err;
    });
    const std::string& text = child.text;
    const std::size_t line = text.find('\n');
    const std::size_t split = text.find('\0');
    if (child.status != 0 || line == std::string::npos || split == std::string::npos) {
        return {-1, "", "the child failed"};
    }
    // The three parts are cut back out between the newline and the NUL.
    return {std::stoi(text.substr(0, line)), text.substr(line + 1, split - line - 1), text.substr(split + 1)};
}

// A spool folder that cannot be written: the commands name the folder, the
// file and the system's cause; `set` on a printer that is there never says
// there is no such printer; nothing changes.
TEST_F(QzspoolTest, ASpoolFolderThatCannotBeWrittenIsNamedWithItsCause) {
    namespace fs = std::filesystem;
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    ASSERT_EQ(Qzspool({"set", "Test", "--hold", "on"}).code, 0);
    const std::string file = (root.path() / "f").native();
    std::ofstream(file) << "abc";
    const fs::path spool = qz::MachineRoot() / "spool";
    // Saved to prove afterwards that no failing command changed the state.
    const std::string state = ReadText(spool / "state.json");
    const std::string words =
        "a file the system keeps could not be read or written (error 1016): spool folder " + spool.native();

    // The spool folder loses its owner write bit while state.json keeps its own mode; writing
    // state.json still fails.
    fs::permissions(spool, fs::perms::owner_write, fs::perm_options::remove);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } unwritable[] = {
        {{"set", "Test", "--hold", "off"},
         "qzspool: setting the printer failed: " + words + ": cannot write state.json: Permission denied\n"},
        {{"print", "Test", file},
         "qzspool: starting the document failed: " + words + ": cannot write state.json: Permission denied\n"},
    };
    for (const auto& c : unwritable) {
        // Run with root's file rights dropped, so the modes bind even when the tests run as root.
        const Result r = QzspoolBoundByFileModes(c.args);
        EXPECT_EQ(r.code, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    // Its lock cannot be opened either: even reading fails, in words.
    fs::permissions(spool / ".lock", fs::perms::owner_write, fs::perm_options::remove);
    const std::string lockFailure = words + ": cannot open .lock: Permission denied\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } locked[] = {
        {{"set", "Test", "--hold", "off"}, "qzspool: reading the printer failed: " + lockFailure},
        {{"jobs"}, "qzspool: listing printers failed: " + lockFailure},
        {{"print", "Test", file}, "qzspool: opening Test failed: " + lockFailure},
    };
    for (const auto& c : locked) {
        const Result r = QzspoolBoundByFileModes(c.args);
        EXPECT_EQ(r.code, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    fs::permissions(spool / ".lock", fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(spool, fs::perms::owner_write, fs::perm_options::add);
    // With the modes restored, state.json is byte for byte as before. jobs is empty because
    // neither print made a job.
    EXPECT_EQ(ReadText(spool / "state.json"), state);
    EXPECT_EQ(Qzspool({"jobs"}).out, "");
}

// A job whose language monitor cannot start, because the machine's hive
// cannot be read, fails the print with the hive's file and line; the hive is
// left as it was.
TEST_F(QzspoolTest, PrintNamesTheHiveTheMonitorCouldNotRead) {
    namespace fs = std::filesystem;
    // A monitor library is copied into the machine root and registered inside an ElevatedScope. A
    // driver naming it as its language monitor makes printing start that monitor, which reads the
    // hive.
    fs::copy_file(QZ_LANGMON_DLL, qz::MachineRoot() / "Windows/System32/langmon.dll");
    {
        qz::ElevatedScope elevated;
        ASSERT_TRUE(win::AddMonitorW(nullptr, 2, {u"Kestova Langmon", u"Windows x64", u"langmon.dll"}))
            << win::GetLastError();
    }
    qz::spooler::admin::DriverEntry driver;
    driver.name = u"Monitored RAW";
    driver.languageMonitor = u"Kestova Langmon";
    ASSERT_EQ(qz::spooler::admin::AddDriver(driver), 0u);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Monitored RAW", "--port", "LPT1:"}).code, 0);
    const fs::path file = root.path() / "job.ymk8f";
    std::ofstream(file, std::ios::binary) << "abc";

    const fs::path hive = root.path() / "registry/HKLM.hive";
    const std::string text = ReadText(hive);
    const std::string unclosed = "[SYSTEM\\CurrentControlSet\n" + text;
    std::ofstream(hive, std::ios::binary | std::ios::trunc) << unclosed;
    // Run as a program with both streams merged: the job's status line comes first, then the
    // failure naming the hive and its line.
    const Result printed = QzspoolProgram("print Test " + file.native());
    EXPECT_EQ(printed.code, 1);
    EXPECT_EQ(printed.err, "job 1 status 0x2\tfailed (1009: the configuration registry database is corrupt)\n"
                           "qzspool: printing job 1 failed: the configuration registry database is corrupt "
                           "(error 1009): registry hive " + hive.native() +
                               ", line 1: a key header without its closing ']'\n");
    // The damaged hive is left exactly as written.
    EXPECT_EQ(ReadText(hive), unclosed);
}

// What `qzspool print` makes of the thing it is given: a file, even an empty
// one, becomes a job; a folder, a missing file or one that cannot be read is
// refused in words, and nothing is spooled. The printer keeps printed jobs,
// so a job made by mistake would show in `jobs` as well as in the history.
struct PrintCase {
    // One path given to print, with what print must answer and what the queue holds afterwards.
    const char* name;
    bool needsPermissions;  // root reads a file whatever its mode
    std::string (*make)(const std::filesystem::path& dir);  // the path to print
    int code;
    // The expected standard output, empty for every refused path.
    std::string out;
    // Builds the expected standard error from the path, which differs per run.
    std::string (*err)(const std::string& path);
    // The expected jobs listing; empty also means the history must stay empty.
    std::string jobs;
};

// Parameterised on PrintCase, with the TempRoot fixture from QzspoolTest.
class QzspoolPrintTest : public QzspoolTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(QzspoolPrintTest, RefusesWhatIsNotAReadableFile) {
    const PrintCase& c = GetParam();
    if (c.needsPermissions && ::geteuid() == 0) {
        GTEST_SKIP() << "running as root, which reads a file of mode 000";
    }
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    // --keep on keeps printed jobs, so a job made by mistake stays visible in the queue.
    ASSERT_EQ(Qzspool({"set", "Test", "--keep", "on"}).code, 0);
    const std::string path = c.make(root.path());
    const Result r = Qzspool({"print", "Test", path});
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err(path));
    EXPECT_EQ(Qzspool({"jobs"}).out, c.jobs);
    // The history is compared only by emptiness: any job made leaves a record there.
    EXPECT_EQ(Qzspool({"history"}).out.empty(), c.jobs.empty());
}

// The expected standard error for a case that succeeds.
std::string NoError(const std::string&) { return ""; }

INSTANTIATE_TEST_SUITE_P(
    Paths, QzspoolPrintTest,
    ::testing::Values(
        PrintCase{"Folder", false,
                  [](const std::filesystem::path& dir) {
                      // A folder, refused before anything is opened for reading.
                      std::filesystem::create_directory(dir / "adir");
                      return (dir / "adir").native();
                  },
                  1, "",
                  [](const std::string& path) {
                      return "qzspool: " + path + " is a folder, not a file\n";
                  },
                  ""},
        PrintCase{"MissingFile", false,
                  [](const std::filesystem::path& dir) { return (dir / "missing").native(); }, 1,
                  "",
                  [](const std::string& path) {
                      return "qzspool: reading " + path + " failed: no such file (error 2)\n";
                  },
                  ""},
        PrintCase{"UnreadableFile", true,
                  [](const std::filesystem::path& dir) {
                      const std::filesystem::path file = dir / "secret";
                      std::ofstream(file) << "abc";
                      // No permission bits at all, so even the owner cannot read it unless running
                      // as root.
                      std::filesystem::permissions(file, std::filesystem::perms::none);
                      return file.native();
                  },
                  1, "",
                  [](const std::string& path) {
                      return "qzspool: reading " + path + " failed: access denied (error 5)\n";
                  },
                  ""},
        // Opens as a file, but its first read fails (nothing is mapped at
        // address 0), even for root.
        PrintCase{"FileWhoseReadingFails", false,
                  [](const std::filesystem::path&) { return std::string("/proc/self/mem"); }, 1,
                  "",
                  [](const std::string& path) {
                      return "qzspool: reading " + path +
                             " failed: the request could not be performed because of an I/O "
                             "device error (error 1117)\n";
                  },
                  ""},
        PrintCase{"EmptyFile", false,
                  [](const std::filesystem::path& dir) {
                      // An empty file is still a file, so it becomes a job of 0 bytes that prints.
                      std::ofstream(dir / "empty") << "";
                      return (dir / "empty").native();
                  },
                  0, "job 1 status 0x1080\tprinted\n", NoError, "1\tTest\tempty\t0x1080\t0\tprinted\n"}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

// The program in a process of its own, run by the shell with `prefix`
// before it: its exit status, standard output and standard error apart.
Result QzspoolProcess(const std::string& args, const std::string& prefix = "") {
    // Standard error goes to a file named with this process's id, so the two streams can be read
    // apart. The file is removed afterwards.
    const std::filesystem::path errors = std::filesystem::temp_directory_path() /
                                         ("qzspool-err-" + std::to_string(::getpid()));
    Result r{-1, "", ""};
    // The prefix comes first, so it can hold shell commands ending in ';', as the trap and ulimit
    // do.
    const std::string command = prefix + std::string(QZ_QZSPOOL) + " " + args + " 2>" + errors.native();
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadText(errors);
    std::filesystem::remove(errors);
    return r;
}

// What a step of a transcript shows: the command, its exit status, what it
// wrote.
std::string Step(const std::string& args) {
    const Result r = QzspoolProcess(args);
    // One step: the command line, its exit status, then standard output followed by standard
    // error.
    return "$ qzspool " + args + "\n" + std::to_string(r.code) + "\n" + r.out + r.err;
}

// Runs `steps` in a child process that has a file system of `bytes` as the
// spool folder (a tmpfs in a mount namespace of its own) and gives what it
// wrote, or why there is no such file system here ("skip: ...").
std::string OnASmallDisk(std::size_t bytes, const std::function<std::string()>& steps) {
    const std::filesystem::path spool = qz::MachineRoot() / "spool";
    // Made beforehand so the tmpfs has a folder to mount on.
    std::filesystem::create_directories(spool);
    return InChild([&] {
               // A mount namespace of its own, with / made recursively private so the tmpfs over
               // the spool folder stays in the child. Its size is given in bytes.
               if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   ::mount("tmpfs", spool.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0) {
                   // Without the right to mount, steps never run; the text says why, and the
                   // caller skips.
                   return std::string("skip: cannot mount a small file system here: ") + std::strerror(errno);
               }
               // Only the text is kept; the child's exit status is not looked at.
               return steps();
           })
        .text;
}

// Fills the file system of `dir` so that `pages` pages of 4 KiB stay free.
void LeaveFree(const std::filesystem::path& dir, std::size_t pages) {
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0) return;
    // f_bavail counts the blocks an unprivileged writer may use, in units of f_frsize.
    const std::size_t free = static_cast<std::size_t>(fs.f_bavail) * fs.f_frsize;
    // With 3 MiB free and pages 490, the filler is 3145728 - 2007040 = 1138688 bytes.
    std::ofstream(dir / "filler", std::ios::binary) << std::string(free - pages * 4096, '\0');
}

// A full disk as an operator meets it. The printer takes a job whose record
// the disk then has no room for: the job was printed, the command says so
// with its own exit status, and the next commands find it printed. The
// queue and the history can still be read; a change is refused in words; a
// delete goes ahead, and its freed room takes the record.
TEST_F(QzspoolTest, AFullDiskLosesNoJobAndLocksNobodyOut) {
    namespace fs = std::filesystem;
    const fs::path held = root.path() / "held.bin";
    const fs::path big = root.path() / "big.bin";
    std::ofstream(held, std::ios::binary) << std::string(200000, 'h');
    std::string data;
    for (int i = 0; i < 1000000; ++i) data.push_back(static_cast<char>(i * 13 % 251));
    std::ofstream(big, std::ios::binary) << data;
    const fs::path spool = qz::MachineRoot() / "spool";
    // 3 << 20 is a tmpfs of 3 MiB.
    const std::string transcript = OnASmallDisk(3 << 20, [&] {
        std::string t;
        for (const char* args : {"add-driver RAW", "add-printer P --driver RAW --port LPT1:",
                                 "add-printer H --driver RAW --port LPT1:", "set H --hold on"}) {
            // Setup runs as separate processes inside the child, so they see the small disk.
            if (QzspoolProcess(args).code != 0) return std::string("setup failed: ") + args;
        }
        // Job 1 is held on H with 200000 bytes, so a later pause and delete have a job to act on.
        t += Step("print H " + held.native());
        // Room for the job's spool file and its output, none for its record.
        LeaveFree(spool, 2 * ((data.size() + 4095) / 4096));
        // Exit status 3: the job was delivered, but its record could not be written.
        t += Step("print P " + big.native());
        t += Step("jobs");
        t += Step("history");
        t += Step("pause-job H 1");
        t += Step("delete-job H 1");
        t += Step("jobs");
        t += Step("history");
        // The whole million bytes reached the output despite the full disk.
        t += ReadText(spool / "output/LPT1_/2.prn") == data ? "output whole\n" : "output not whole\n";
        return t;
    });
    // Skips rather than fails where a small file system cannot be mounted.
    if (transcript.starts_with("skip: ")) GTEST_SKIP() << transcript.substr(6);
    const std::string cause = "a file the system keeps could not be read or written (error 1016): spool folder " +
                              spool.native() + ": cannot write state.json: No space left on device\n";
    // The pause of job 1 is refused with the full disk's cause. The delete goes ahead, its record
    // is written into the freed room, and the history then shows job 1 deleted.
    EXPECT_EQ(transcript, "$ qzspool print H " + held.native() + "\n0\njob 1 status 0x1\theld\n"
                          "$ qzspool print P " + big.native() + "\n3\njob 2 delivered\n"
                          "qzspool: job 2 was printed, but its record could not be written: " + cause +
                          "$ qzspool jobs\n0\n1\tH\theld.bin\t0x1\t200000\theld\n"
                          "$ qzspool history\n0\n2\tP\tbig.bin\t1000000\t0x1080\t-\t0\tprinted\n"
                          "$ qzspool pause-job H 1\n1\nqzspool: pausing job 1 failed: " + cause +
                          "$ qzspool delete-job H 1\n0\n"
                          "$ qzspool jobs\n0\n"
                          "$ qzspool history\n0\n2\tP\tbig.bin\t1000000\t0x1080\t-\t0\tprinted\n"
                          "1\tH\theld.bin\t0\t0x5\t-\t0\tdeleted\n"
                          "output whole\n");
}

// A file size limit with SIGXFSZ at its default: the program is not killed
// halfway through a change, it says that the file is too large, as a full
// disk, and leaves no temporary file.
TEST_F(QzspoolTest, AFileSizeLimitIsAnErrorLikeAFullDisk) {
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    const std::string file = (root.path() / "f").native();
    std::ofstream(file) << "abc";
    const std::filesystem::path spool = qz::MachineRoot() / "spool";
    const std::string state = ReadText(spool / "state.json");
    // trap restores SIGXFSZ to its default, which ends the process, and ulimit caps any file
    // written at one block, so state.json cannot be written whole.
    const Result r = QzspoolProcess("print Test " + file, "trap - XFSZ; ulimit -f 1; ");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "qzspool: starting the document failed: a file the system keeps could not be read or written "
                     "(error 1016): spool folder " + spool.native() + ": cannot write state.json: File too large\n");
    // state.json is unchanged and no temporary file named .state.json.* is left in the spool
    // folder.
    EXPECT_EQ(ReadText(spool / "state.json"), state);
    for (const auto& entry : std::filesystem::directory_iterator(spool)) {
        EXPECT_FALSE(entry.path().filename().native().starts_with(".state.json.")) << entry.path();
    }
}

// A file of the spooler's that is damaged, as a disk, an editor or a full
// disk leaves it (cut short, a flipped byte, a wrong type, nesting 100,000
// deep, a folder in its place): what each command says, which names the
// file and quotes no more than a line of it, and what it keeps. Nothing is
// dropped in silence, and nothing is delivered short.
TEST_F(QzspoolTest, ADamagedFileIsNamedAndNothingIsDroppedInSilence) {
    namespace fs = std::filesystem;
    const fs::path spool = qz::MachineRoot() / "spool";
    const fs::path devices = qz::MachineRoot() / "usb/devices.json";
    const std::string s = spool.native();
    // Replaces the first occurrence of from. If it is missing, the ASSERT ends only this lambda,
    // but the failure is still recorded.
    const auto replace = [](const fs::path& file, const std::string& from, const std::string& to) {
        std::string text = ReadText(file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text.replace(at, from.size(), to);
    };
    // Truncates the file to its first keep bytes.
    const auto cut = [](const fs::path& file, std::size_t keep) { fs::resize_file(file, keep); };
    // Puts an empty folder where the file was.
    const auto folder = [](const fs::path& file) {
        fs::remove(file);
        fs::create_directory(file);
    };
    // 100,000 nested brackets, far deeper than the 256 levels the messages name.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const struct {
        const char* what;
        std::function<void()> damage;
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string err;
    } cases[] = {
        {"a history line with a flipped byte", [&] { replace(spool / "history.jsonl", "\"bytes\":", "\"bytes\";"); },
         {"history"}, 0, "3\tTest\tb.bin\t5000\t0x1080\toutput/LPT1_/3.prn\t0\tprinted\n",
         "qzspool: spool folder " + s + ": history.jsonl line 1 is damaged ([json.exception.parse_error.101] parse "
         "error at line 1, column 9: syntax error while parsing object separator - invalid literal; last read: "
         "'\"bytes\";'; expected ':'); its record is not shown\n"},
        {"a history line with a wrong type", [&] { replace(spool / "history.jsonl", "\"bytes\":5000", "\"bytes\":\"5000\""); },
         {"history"}, 0, "3\tTest\tb.bin\t5000\t0x1080\toutput/LPT1_/3.prn\t0\tprinted\n",
         "qzspool: spool folder " + s + ": history.jsonl line 1 is damaged ([json.exception.type_error.302] type "
         "must be number, but is string); its record is not shown\n"},
        {"a history line nested 100,000 deep",
         [&] { std::ofstream(spool / "history.jsonl", std::ios::app) << deep << "\n"; }, {"history"}, 0,
         "2\tTest\ta.bin\t5000\t0x1080\toutput/LPT1_/2.prn\t0\tprinted\n3\tTest\tb.bin\t5000\t0x1080\toutput/LPT1_/3.prn\t0\tprinted\n",
         "qzspool: spool folder " + s + ": history.jsonl line 3 is damaged (nesting deeper than 256 levels); its "
         "record is not shown\n"},
        {"the history cut short",
         [&] { cut(spool / "history.jsonl", ReadText(spool / "history.jsonl").find('\n') + 1 + 12); },
         {"history"}, 0, "2\tTest\ta.bin\t5000\t0x1080\toutput/LPT1_/2.prn\t0\tprinted\n",
         "qzspool: spool folder " + s + ": history.jsonl line 2 is damaged ([json.exception.parse_error.101] parse "
         "error at line 1, column 13: syntax error while parsing object - unexpected end of input; expected '}'); "
         "its record is not shown\n"},
        {"the history a folder", [&] { folder(spool / "history.jsonl"); }, {"history"}, 1, "",
         "qzspool: reading the history failed: a file the system keeps could not be read or written (error 1016): "
         "spool folder " + s + ": cannot read history.jsonl: Is a directory\n"},
        {"state.json nested 100,000 deep, nothing before it",
         [&] {
             // With state.before.json gone, the damaged state has nothing to fall back to, and the
             // message says so.
             fs::remove(spool / "state.before.json");
             replace(spool / "state.json", "\"nextJobId\": ", "\"nextJobId\": " + deep + ", \"x\": ");
         },
         {"list"}, 1, "",
         "qzspool: listing printers failed: the configuration registry database is corrupt (error 1009): spooler "
         "state " + s + "/state.json does not parse: line 65: nesting deeper than 256 levels, and there is no "
         "state.before.json\n"},
        {"state.json a folder", [&] { folder(spool / "state.json"); }, {"list"}, 1, "",
         "qzspool: listing printers failed: a file the system keeps could not be read or written (error 1016): "
         "spool folder " + s + ": cannot read state.json: Is a directory\n"},
        {"a spool file cut short", [&] { cut(spool / "jobs/1.spl", 1000); }, {"resume-job", "Test", "1"}, 1,
         "job 1 status 0x2\tfailed (1392: the file or directory is corrupted and unreadable)\n",
         "qzspool: printing job 1 failed: the file or directory is corrupted and unreadable (error 1392): spool "
         "folder " + s + ": jobs/1.spl holds 1000 bytes, but the job has 5000; it is not sent\n"},
        {"a spool file a folder", [&] { folder(spool / "jobs/1.spl"); }, {"resume-job", "Test", "1"}, 1,
         "job 1 status 0x2\tfailed (1392: the file or directory is corrupted and unreadable)\n",
         "qzspool: printing job 1 failed: the file or directory is corrupted and unreadable (error 1392): spool "
         "folder " + s + ": jobs/1.spl is a folder, not a file; it is not sent\n"},
        {"the USB device store with a flipped byte", [&] { replace(devices, "\"vid\":", "\"vid\";"); },
         {"resume-job", "Usb", "4"}, 1, "job 4 status 0x2\tfailed (13: the data is invalid)\n",
         "qzspool: printing job 4 failed: the data is invalid (error 13): USB device store " + devices.native() +
             ": not valid JSON ([json.exception.parse_error.101] parse error at line 1, column 52: syntax error "
             "while parsing object separator - invalid literal; last read: '\"vid\";'; expected ':')\n"
             "qzspool: USB device store " + devices.native() + ": not valid JSON ([json.exception.parse_error.101] "
             "parse error at line 1, column 52: syntax error while parsing object separator - invalid literal; last "
             "read: '\"vid\";'; expected ':'); its USB ports are not listed\n"},
        {"the USB device store a folder", [&] { folder(devices); }, {"list"}, 0,
         "printers:\n  Test\tport LPT1:\tdriver Test RAW\tjobs 1\n  Usb\tport USB001\tdriver Test RAW\tjobs 1\n"
         "ports:\n  FILE:\tLocal Port\n  LPT1:\tLocal Port\ndrivers:\n  Test RAW\n",
         "qzspool: USB device store " + devices.native() + ": cannot read it: Is a directory; its USB ports are "
         "not listed\n"},
        {"a job's printer name with a changed byte", [&] { replace(spool / "state.json", "\"printer\": \"Test\"", "\"printer\": \"Tesu\""); },
         {"jobs"}, 0, "4\tUsb\tu.bin\t0x1\t5000\theld\n1\tTesu\ta.bin\t0x1\t5000\theld\n",
         "qzspool: job 1 names printer \"Tesu\", which is not there; delete-job with that name and id deletes it\n"},
    };
    // What the command kept, and what can be done next.
    const std::map<std::string, std::function<void()>> then = {
        {"a history line with a flipped byte",
         [&] { EXPECT_NE(ReadText(spool / "history.jsonl").find("\"bytes\";"), std::string::npos); }},
        {"a job's printer name with a changed byte",
         [&] {
             // A job whose printer is missing is listed under its own heading in list, after the
             // printers that are there.
             EXPECT_NE(Qzspool({"list"}).out.find("jobs of printers that are not there:\n  Tesu\tjobs 1\n"),
                       std::string::npos);
             // The missing printer's name and the job's id are enough for delete-job.
             const Result deleted = Qzspool({"delete-job", "Tesu", "1"});
             EXPECT_EQ(deleted.code, 0) << deleted.err;
             EXPECT_EQ(Qzspool({"jobs"}).out, "4\tUsb\tu.bin\t0x1\t5000\theld\n");
             // Deleting it also removes its spool file.
             EXPECT_FALSE(fs::exists(spool / "jobs/1.spl"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing: the spool folder and the USB device store's folder are
        // removed and made again.
        fs::remove_all(spool);
        fs::remove_all(devices.parent_path());
        fs::create_directories(devices.parent_path());
        // One USB device whose printer has port USB001, which the Usb printer is then added on.
        std::ofstream(devices) << R"({"devices": [{"instance_id": "USB\\VID_1\\1", "vid": 1, "pid": 2, )"
                                  R"("printer": {"port_name": "USB001", "interface_path": "usb#1", "endpoint": "ep"}}]})";
        ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
        ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
        ASSERT_EQ(Qzspool({"add-printer", "Usb", "--driver", "Test RAW", "--port", "USB001"}).code, 0);
        const std::string a = (root.path() / "a.bin").native();
        const std::string b = (root.path() / "b.bin").native();
        const std::string u = (root.path() / "u.bin").native();
        std::ofstream(a) << std::string(5000, 'a');
        std::ofstream(b) << std::string(5000, 'b');
        std::ofstream(u) << std::string(5000, 'u');
        ASSERT_EQ(Qzspool({"set", "Test", "--hold", "on"}).code, 0);
        ASSERT_EQ(Qzspool({"print", "Test", a}).out, "job 1 status 0x1\theld\n");
        ASSERT_EQ(Qzspool({"set", "Test", "--hold", "off"}).code, 0);
        ASSERT_EQ(Qzspool({"print", "Test", a}).out, "job 2 delivered\n");
        ASSERT_EQ(Qzspool({"print", "Test", b}).out, "job 3 delivered\n");
        ASSERT_EQ(Qzspool({"set", "Usb", "--hold", "on"}).code, 0);
        ASSERT_EQ(Qzspool({"print", "Usb", u}).out, "job 4 status 0x1\theld\n");
        // The damage comes last, after the state all the cases expect is made.
        c.damage();
        const Result r = Qzspool(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // Follow-up checks run only for the cases named in then.
        if (const auto next = then.find(c.what); next != then.end()) next->second();
    }
}

// The state gone (state.json and the state before it) beside earlier jobs'
// files: every command says so, and new jobs take ids past those files,
// which stay as they are.
TEST_F(QzspoolTest, AMissingStateIsSaidAndEarlierJobsAreNotOverwritten) {
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    const std::string file = (root.path() / "a.bin").native();
    std::ofstream(file) << "first";
    ASSERT_EQ(Qzspool({"print", "Test", file}).out, "job 1 delivered\n");
    ASSERT_EQ(Qzspool({"set", "Test", "--hold", "on"}).code, 0);
    ASSERT_EQ(Qzspool({"print", "Test", file}).out, "job 2 status 0x1\theld\n");
    const std::filesystem::path spool = qz::MachineRoot() / "spool";
    // Both state files are gone, leaving jobs/2.spl, output/LPT1_/1.prn and one history record:
    // the 2 files and 1 record the message counts.
    std::filesystem::remove(spool / "state.json");
    std::filesystem::remove(spool / "state.before.json");
    const std::string words = "qzspool: spool folder " + spool.native() +
                              ": state.json is missing, but earlier jobs left 2 files and 1 history record there; "
                              "the printers, ports and queue start afresh, new jobs take ids from 3, and those "
                              "files stay as they are\n";
    // Run as a program so standard error can be read apart; jobs still succeeds, with an empty
    // queue.
    const Result jobs = QzspoolProcess("jobs");
    EXPECT_EQ(jobs.code, 0);
    EXPECT_EQ(jobs.out, "");
    EXPECT_EQ(jobs.err, words);
    // The driver and printer are added again, since the printers started afresh.
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Test", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    std::ofstream(file) << "third";
    // The new job takes id 3, past both earlier files, so 1.prn and 2.spl keep what they held.
    EXPECT_EQ(Qzspool({"print", "Test", file}).out, "job 3 delivered\n");
    EXPECT_EQ(ReadText(spool / "output/LPT1_/1.prn"), "first");
    EXPECT_EQ(ReadText(spool / "output/LPT1_/3.prn"), "third");
    EXPECT_EQ(ReadText(spool / "jobs/2.spl"), "first");
    // The old history record is kept beside the new one.
    EXPECT_EQ(Qzspool({"history"}).out, "1\tTest\ta.bin\t5\t0x1080\toutput/LPT1_/1.prn\t0\tprinted\n"
                                        "3\tTest\ta.bin\t5\t0x1080\toutput/LPT1_/3.prn\t0\tprinted\n");
}

// The words of a job that did not print: one deleted while it was being
// sent, one whose spool file is gone (the output of its earlier delivery
// stays), one whose port's output folder is a file.
TEST_F(QzspoolTest, AJobThatDidNotPrintIsNeverCalledDelivered) {
    namespace fs = std::filesystem;
    ASSERT_EQ(Qzspool({"add-driver", "Test RAW"}).code, 0);
    // A printer that takes the connection and reads nothing.
    const auto [listener, port] = LoopbackSocket();
    ASSERT_GE(listener, 0);
    // Listens with a backlog of 1 but never accepts or reads: the connection is made, and sending
    // stalls once the buffers fill.
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(Qzspool({"add-port", "IP_stuck", "--host", "127.0.0.1", "--port", std::to_string(port)}).code, 0);
    ASSERT_EQ(Qzspool({"add-printer", "Net", "--driver", "Test RAW", "--port", "IP_stuck"}).code, 0);
    const std::string big = (root.path() / "big.bin").native();
    // 64 MiB, far more than socket buffers hold, so the print stays printing until something
    // breaks it.
    std::ofstream(big, std::ios::binary) << std::string(64 << 20, 'b');
    Result printed;
    // The print runs on its own thread, since it blocks while the job is deleted from this one.
    std::thread print([&] { printed = Qzspool({"print", "Net", big}); });
    // Polls until the job shows printing with all 67108864 bytes spooled.
    ASSERT_TRUE(qz::testing::WaitUntil([] { return Qzspool({"jobs"}).out == "1\tNet\tbig.bin\t0x10\t67108864\tprinting\n"; }));
    EXPECT_EQ(Qzspool({"delete-job", "Net", "1"}).code, 0);
    ::close(listener);  // the stuck connection is reset
    print.join();
    EXPECT_EQ(printed.code, 1);
    // The print sees the deletion and answers "deleted" with exit 1 and error 63, never
    // "delivered".
    EXPECT_EQ(printed.out, "job 1 deleted\n");
    EXPECT_EQ(printed.err, "qzspool: printing job 1 failed: your file waiting to be printed was deleted (error 63)\n");
    EXPECT_EQ(Qzspool({"jobs"}).out, "");

    ASSERT_EQ(Qzspool({"add-printer", "Kept", "--driver", "Test RAW", "--port", "LPT1:"}).code, 0);
    // With --keep, job 2 stays in the queue after printing, so it can be restarted.
    ASSERT_EQ(Qzspool({"set", "Kept", "--keep", "on"}).code, 0);
    const std::string file = (root.path() / "a.bin").native();
    std::ofstream(file) << "abc";
    ASSERT_EQ(Qzspool({"print", "Kept", file}).out, "job 2 status 0x1080\tprinted\n");
    const fs::path spool = qz::MachineRoot() / "spool";
    // The spool file is removed, so a restart has nothing to send.
    fs::remove(spool / "jobs/2.spl");
    const Result restarted = Qzspool({"restart-job", "Kept", "2"});
    EXPECT_EQ(restarted.code, 1);
    EXPECT_EQ(restarted.out, "job 2 status 0x2\tfailed (2: no such file)\n");
    EXPECT_EQ(restarted.err, "qzspool: printing job 2 failed: no such file (error 2): spool folder " +
                                 (spool / "jobs").native() + ": cannot open 2.spl: No such file or directory\n");
    // The earlier delivery's output stays as it was.
    EXPECT_EQ(ReadText(spool / "output/LPT1_/2.prn"), "abc");

    fs::remove_all(spool / "output/LPT1_");
    // A file now stands where the port's output folder was.
    std::ofstream(spool / "output/LPT1_") << "a file";
    const Result blocked = Qzspool({"print", "Kept", file});
    EXPECT_EQ(blocked.code, 1);
    // The print fails as job 3 with error 3, and the detail names the output folder with "Not a
    // directory".
    EXPECT_EQ(blocked.out, "job 3 status 0x2\tfailed (3: the system cannot find the path specified)\n");
    EXPECT_EQ(blocked.err, "qzspool: printing job 3 failed: the system cannot find the path specified (error 3): "
                           "output folder " + (spool / "output/LPT1_").native() + ": cannot open 3.prn: Not a directory\n");
}

}  // namespace
