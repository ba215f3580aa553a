// scripts/printer.sh on a scratch machine root, step after step: what it
// says it made is what there is. Run again it keeps its simulator; asked for
// another address while one runs it fails and names the running one; after
// --stop the network queue follows the new address; a bad command line
// names its fault before the usage.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform_testing/other_user.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/waiting.h"
#include "script_files.h"
#include "sim/simulator.h"

namespace {

namespace fs = std::filesystem;

using qz::scripts_testing::Quote;
using qz::scripts_testing::ReadAll;

// Whether a printer answers on ADDR:48000.
bool Answers(const std::string& address) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(48000);
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return answers;
}

// A test address nothing answers on yet.
std::string FreeAddress() {
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string address = qzsim::NextTestAddress();
        if (!Answers(address)) return address;
    }
    ADD_FAILURE() << "no free loopback address";
    return "127.0.0.1";
}

struct Said {
    int status = -1;
    std::string out, err;
};

class PrinterScript {
public:
    explicit PrinterScript(const fs::path& root) : root_(root) {}
    ~PrinterScript() { Run("--stop"); }

    // The script with `args` (words for the shell), its environment free of
    // QZ_SIM_ADDRESS so that only --address picks the address.
    Said Run(const std::string& args) const {
        const std::string command = "env -u QZ_SIM_ADDRESS ASAN_OPTIONS=detect_leaks=0 QZ_ROOT=" +
                                    Quote(root_.native()) + " QZ_BIN_DIR=" + Quote(QZ_BIN) + " bash " +
                                    Quote(QZ_PRINTER_SCRIPT) + " " + args + " >" + Quote((root_ / "out").native()) +
                                    " 2>" + Quote((root_ / "err").native()) + " </dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(root_ / "out"), ReadAll(root_ / "err")};
    }

    // The port of the queue "QZK-8n LAN" as the spooler lists it.
    std::string LanPort() const {
        const std::string command = "QZ_ROOT=" + Quote(root_.native()) + " " + Quote(std::string(QZ_BIN) + "/qzspool") +
                                    " list >" + Quote((root_ / "list").native()) + " 2>&1";
        if (std::system(command.c_str()) != 0) return "(qzspool list failed)";
        std::istringstream lines(ReadAll(root_ / "list"));
        for (std::string line; std::getline(lines, line);) {
            const std::string head = "  QZK-8n LAN\tport ";
            if (line.starts_with(head)) return line.substr(head.size(), line.find('\t', head.size()) - head.size());
        }
        return "(no queue)";
    }

private:
    fs::path root_;
};

TEST(PrinterScript, SaysWhatItMadeRunAgainOnAnotherAddressAndWithBadOptions) {
    qz::testing::TempRoot root;
    const std::string a = FreeAddress(), b = FreeAddress();
    ASSERT_NE(a, b);
    PrinterScript script(root.path());

    struct Step {
        const char* what;
        std::string args;
        int status;
        std::vector<std::string> said;  // in standard output, then standard error
        std::string lanPort;            // "" when no queue is expected yet
        std::string answering;          // the address that answers after the step
        std::string silent;             // an address nothing may answer on
    };
    const std::string usage = "scripts/printer.sh [--usb] [--address ADDR]";
    const Step steps[] = {
        {"--address without a value", "--address", 2, {"printer: --address needs a value", usage}, "", "", a},
        {"--address followed by an option", "--address --usb", 2, {"printer: --address needs a value", usage}, "", "", a},
        {"an unknown option", "--frobnicate", 2, {"printer: unknown option '--frobnicate'", usage}, "", "", a},
        {"an address off loopback", "--address 10.0.0.1", 2, {"is not a loopback address"}, "", "", a},
        {"the printer made", "--usb --address " + a, 0, {"simulator: started", "port IP_" + a}, "IP_" + a, a, b},
        {"run again", "--usb --address " + a, 0, {"simulator: runs already", "on " + a, "port IP_" + a}, "IP_" + a, a, b},
        {"another address while one runs", "--usb --address " + b, 1,
         {"runs already", "on " + a + ", not on " + b, "scripts/printer.sh --stop", "--address " + a}, "IP_" + a, a, b},
        {"stopped", "--stop", 0, {"stopped"}, "IP_" + a, "", a},
        {"the other address after the stop", "--usb --address " + b, 0,
         {"simulator: started", "\"QZK-8n LAN\" moved from port IP_" + a + " to IP_" + b, "port IP_" + b}, "IP_" + b, b, a},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Said said = script.Run(step.args);
        EXPECT_EQ(said.status, step.status) << said.out << said.err;
        const std::string both = said.out + said.err;
        std::size_t at = 0;
        for (const std::string& text : step.said) {
            const std::size_t found = both.find(text, at);
            EXPECT_NE(found, std::string::npos) << "\"" << text << "\" in order in\n" << both;
            if (found != std::string::npos) at = found;
        }
        if (!step.lanPort.empty()) {
            EXPECT_EQ(script.LanPort(), step.lanPort);
        }
        if (!step.answering.empty()) {
            EXPECT_TRUE(Answers(step.answering)) << step.answering;
        }
        EXPECT_FALSE(Answers(step.silent)) << step.silent;
    }
}

// What the script and the programs make under the root is the user's alone,
// though the umask would open it to others.
TEST(PrinterScript, WhatItMakesIsTheUsersAloneWhateverTheUmask) {
    qz::testing::TempRoot root;
    PrinterScript script(root.path());
    const mode_t umask = ::umask(022);
    const Said made = script.Run("--usb --address " + FreeAddress());
    ::umask(umask);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        const std::string name = entry.path().lexically_relative(root.path());
        if (name == "out" || name == "err" || name == "list") continue;  // the test's own
        ++entries;
        const auto open = entry.symlink_status().permissions() &
                          (fs::perms::group_all | fs::perms::others_all);
        EXPECT_EQ(open, fs::perms::none) << name;
    }
    EXPECT_GT(entries, 30u);
}

// A printer that another user's process serves on the address would get
// the user's jobs: the script refuses it, naming the address and the user.
TEST(PrinterScript, AnotherUsersListenerOnTheAddressIsRefused) {
    if (!qz::testing::CanActAsOtherUser()) GTEST_SKIP() << qz::testing::kNoOtherUser;
    qz::testing::TempRoot root;
    const std::string address = FreeAddress();
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t theirs = qz::testing::StartAsOtherUser([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(48000);
        const bool listening = inet_pton(AF_INET, address.c_str(), &addr.sin_addr) == 1 &&
                               ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
                               ::listen(fd, 8) == 0;
        const char said = listening ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1 || !listening) return false;
        ::pause();
        return true;
    });
    ASSERT_GT(theirs, 0);
    ::close(ready[1]);
    char said = 'n';
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(said, 'y');
    {
        PrinterScript script(root.path());
        const Said refused = script.Run("--address " + address);
        EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
        EXPECT_NE(refused.err.find("another user, nobody, listens on " + address + ":48000"), std::string::npos)
            << refused.err;
        EXPECT_EQ(script.LanPort(), "(no queue)");
    }
    ::kill(theirs, SIGKILL);
    ::waitpid(theirs, nullptr, 0);
}

// A process of the simulator's name: a shell named qzsim under `root`,
// reading a line from the pipe whose write end `input` it leaves to the
// caller, with `args` on its command line after its script, where the
// script looks for the simulator's address. Waits until it runs.
pid_t StartNamedQzsim(const fs::path& root, int& input, const std::vector<std::string>& args = {}) {
    const fs::path named = root / "qzsim";
    fs::create_symlink("/bin/sh", named);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> argv = {"qzsim", "-c", "read line"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[0], 0);
        ::execv(named.c_str(), pointers.data());
        ::_exit(127);
    }
    ::close(pipe[0]);
    input = pipe[1];
    const fs::path comm = fs::path("/proc") / std::to_string(pid) / "comm";
    EXPECT_TRUE(qz::testing::WaitUntil([&] { return ReadAll(comm) == "qzsim\n"; }));
    return pid;
}

// A simulator of ours that has ended but is not reaped yet (a zombie of the
// simulator's name, whose pid the script wrote) still passes `kill -0` and
// the name check; the script takes it for ended, not for one on an address
// its command line does not name, and starts the printer.
TEST(PrinterScript, ASimulatorThatEndedButIsNotReapedIsNotTakenForARunningOne) {
    qz::testing::TempRoot root;
    const std::string a = FreeAddress();
    PrinterScript script(root.path());
    fs::create_directories(root.path() / "sim");
    int input = -1;
    const pid_t dying = StartNamedQzsim(root.path(), input);
    ASSERT_GT(dying, 0);
    const fs::path comm = fs::path("/proc") / std::to_string(dying) / "comm";
    // Killed and waited for without being reaped: a zombie.
    ::kill(dying, SIGKILL);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(dying), &info, WEXITED | WNOWAIT), 0);
    std::ofstream(root.path() / "sim/qzsim.pid") << dying << "\n";
    ASSERT_EQ(ReadAll(comm), "qzsim\n");

    const Said made = script.Run("--address " + a);
    EXPECT_EQ(made.status, 0) << made.out << made.err;
    EXPECT_NE(made.out.find("simulator: started"), std::string::npos) << made.out << made.err;
    EXPECT_TRUE(Answers(a));
    ::waitpid(dying, nullptr, 0);
    ::close(input);
}

// A simulator of ours that runs on the address but does not listen there
// (its ports lost) is no printer: the script says so, stops it and starts
// one that serves, instead of calling it running.
TEST(PrinterScript, ASimulatorThatDoesNotListenIsStoppedAndStartedAgain) {
    qz::testing::TempRoot root;
    const std::string a = FreeAddress();
    PrinterScript script(root.path());
    fs::create_directories(root.path() / "sim");
    int input = -1;
    const pid_t deaf = StartNamedQzsim(root.path(), input, {"qzsim", "--listen", a});
    ASSERT_GT(deaf, 0);
    std::ofstream(root.path() / "sim/qzsim.pid") << deaf << "\n";

    const Said made = script.Run("--address " + a);
    EXPECT_EQ(made.status, 0) << made.out << made.err;
    EXPECT_NE(made.err.find("printer: simulator " + std::to_string(deaf) + " runs but does not listen on " + a +
                            ":48000 and " + a + ":9100"),
              std::string::npos)
        << made.err;
    EXPECT_EQ(made.out.find("runs already"), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("simulator: started"), std::string::npos) << made.out << made.err;
    EXPECT_TRUE(Answers(a));
    int status = 0;
    EXPECT_EQ(::waitpid(deaf, &status, 0), deaf);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    ::close(input);
}

// The network queue against the simulator: a job is printed once the
// printer has read it and closed the connection. A printer stopped with the
// job in its buffers and then killed never printed it: the print fails with
// the reset, the history does not call it printed and its spool file stays
// for another try.
TEST(PrinterScript, ALanJobIsPrintedOnlyWhenThePrinterHasReadIt) {
    qz::testing::TempRoot root;
    PrinterScript script(root.path());
    const Said made = script.Run("--address " + FreeAddress());
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const fs::path file = root.path() / "job.bin";
    std::ofstream(file, std::ios::binary) << std::string(1 << 20, 'j');
    const std::string qzspool = std::string(QZ_BIN) + "/qzspool";
    auto run = [&](const std::string& args) {
        const std::string command = "ASAN_OPTIONS=detect_leaks=0 QZ_ROOT=" + Quote(root.path().native()) + " " +
                                    Quote(qzspool) + " " + args + " >" + Quote((root.path() / "out").native()) +
                                    " 2>&1";
        const int raw = std::system(command.c_str());
        return Said{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(root.path() / "out"), ""};
    };
    const Said printed = run("print 'QZK-8n LAN' " + Quote(file.native()));
    EXPECT_EQ(printed.status, 0) << printed.out;
    EXPECT_EQ(printed.out, "job 1 delivered\n");

    const pid_t printer = std::stoi(ReadAll(root.path() / "sim/qzsim.pid"));
    ASSERT_EQ(::kill(printer, SIGSTOP), 0);
    const pid_t printing = ::fork();
    if (printing == 0) {
        ::setenv("QZ_ROOT", root.path().c_str(), 1);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execl(qzspool.c_str(), "qzspool", "print", "QZK-8n LAN", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The job went out whole (printing, every byte handed over) and waits
    // on the stopped printer.
    EXPECT_TRUE(qz::testing::WaitUntil([&] { return run("jobs").out.find("\t0x90\t") != std::string::npos; }));
    EXPECT_TRUE(qz::testing::AwaitAsleep(printing));
    ASSERT_EQ(::kill(printer, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(printing, &status, 0), printing);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;

    const std::string history = run("history").out;
    EXPECT_NE(history.find("1\tQZK-8n LAN\tjob.bin\t1048576\t0x1080\t"), std::string::npos) << history;
    EXPECT_NE(history.find("2\tQZK-8n LAN\tjob.bin\t1048576\t0x2\t-\t10054\t"
                           "failed (10054: an existing connection was forcibly closed by the remote host)\n"),
              std::string::npos)
        << history;
    EXPECT_EQ(fs::file_size(root.path() / "spool/jobs/2.spl"), 1u << 20);
}

}  // namespace
