// Monitor libraries and language-monitor hosting.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "monitors.h"
#include "platform/text.h"
#include "platform_testing/other_user.h"
#include "platform_testing/waiting.h"
#include "spooler_fixture.h"

namespace spooltest {
namespace {

namespace fs = std::filesystem;
using namespace win;

// Each case runs under an ElevatedScope set by its own flag, and an error of 0 means the add must
// succeed. Order matters: "first" installs Recorder, so "twice" (same name in capitals) expects
// 3006 only because that add already happened.
TEST_F(SpoolerTest, AddMonitorRefusals) {
    InstallLibrary(QZ_RECORDING_MONITOR, "recmon.dll");
    InstallLibrary(QZ_NOENTRY_MONITOR, "noentry.dll");
    InstallLibrary(QZ_EMPTYTABLE_MONITOR, "empty.dll");
    // Code that would run as the user, but that others could have changed.
    InstallLibrary(QZ_RECORDING_MONITOR, "open.dll");
    // Adding group and other write permission makes open.dll the library that the "others may
    // change it" case expects to be refused with 5.
    fs::permissions(root.path() / "Windows/System32/open.dll", fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::add);
    InstallLibrary(QZ_RECORDING_MONITOR, "theirs.dll");
    // The theirs.dll case is appended only when the file could actually be handed to another user;
    // otherwise the case is skipped rather than failing.
    const bool otherUser = qz::testing::CanActAsOtherUser() &&
                           qz::testing::GiveToOtherUser(root.path() / "Windows/System32/theirs.dll");
    struct Case {
        const char* what;
        MONITOR_INFO_2W monitor;
        bool elevated;
        DWORD error;
    };
    std::vector<Case> cases = {
        {"not elevated", {u"Recorder", u"Windows x64", u"recmon.dll"}, false, 5},
        {"environment", {u"Recorder", u"Windows NT x86", u"recmon.dll"}, true, 1805},
        {"first", {u"Recorder", u"Windows x64", u"recmon.dll"}, true, 0},
        {"twice", {u"RECORDER", u"Windows x64", u"recmon.dll"}, true, 3006},
        {"library missing", {u"Gone", u"Windows x64", u"gone.dll"}, true, 126},
        {"path in the name", {u"Gone", u"Windows x64", u"../recmon.dll"}, true, 126},
        {"no entry", {u"NoEntry", u"Windows x64", u"noentry.dll"}, true, 127},
        {"neither open", {u"Empty", u"Windows x64", u"empty.dll"}, true, 3007},
        {"others may change it", {u"Open", u"Windows x64", u"open.dll"}, true, 5},
    };
    if (otherUser) cases.push_back({"another user's", {u"Theirs", u"Windows x64", u"theirs.dll"}, true, 5});
    for (const auto& c : cases) {
        qz::ElevatedScope scope(c.elevated);
        // Clearing the last error first means a code left over from the previous case cannot
        // satisfy the check below.
        SetLastError(0);
        BOOL ok = AddMonitorW(nullptr, 2, c.monitor);
        EXPECT_EQ(ok != 0, c.error == 0) << c.what;
        if (!ok) {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
        }
    }
    // Deletion runs elevated: an unknown name gives 3000, the built-in "Local Port" gives 3008,
    // and the Recorder added by the "first" case is removed under a lowercase name.
    qz::ElevatedScope elevated;
    EXPECT_FALSE(DeleteMonitorW(nullptr, nullptr, u"Unknown"));
    EXPECT_EQ(GetLastError(), 3000u);
    EXPECT_FALSE(DeleteMonitorW(nullptr, nullptr, u"Local Port"));
    EXPECT_EQ(GetLastError(), 3008u);
    EXPECT_TRUE(DeleteMonitorW(nullptr, u"Windows x64", u"recorder"));
}

TEST_F(SpoolerTest, LanguageMonitorCarriesTheDocument) {
    AddRecorder();
    AddDriver(u"Test RAW", u"Recorder");
    AddPrinter(u"Test", u"LPT1:");
    // 150000 bytes split into pieces of at most 65536 gives 65536 + 65536 + 18928, the three
    // WritePort lines expected below.
    Bytes data = Pattern(150000);
    std::uint32_t id = Print(u"Test", data, u"report");
    ASSERT_NE(id, 0u);
    auto calls = RecordedCalls();
    // Seven is the minimum: initialise, open, start, three writes and end; ClosePort is checked as
    // the last entry separately.
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(calls[0],
              "InitializePrintMonitor SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Recorder");
    EXPECT_EQ(calls[1],
              "OpenPortEx LPT1: Test OpenPort,StartDocPort,WritePort,ReadPort,EndDocPort,"
              "ClosePort,GetPrinterDataFromPort,SetPortTimeOuts");
    EXPECT_EQ(calls[2], "StartDocPort Test " + std::to_string(id) + " 1 report (null) RAW");
    // Pieces of at most 64 KiB.
    EXPECT_EQ(calls[3], "WritePort 65536");
    EXPECT_EQ(calls[4], "WritePort 65536");
    EXPECT_EQ(calls[5], "WritePort 18928");
    EXPECT_EQ(calls[6], "EndDocPort");
    EXPECT_EQ(calls.back(), "ClosePort");
    EXPECT_EQ(ReadFile(Spool() / "output/LPT1_" / (std::to_string(id) + ".prn")), data);
    auto history = qz::spooler::admin::History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].controls, std::vector<std::string>{"LAST_PAGE_EJECTED"});
    EXPECT_EQ(history[0].bytes, data.size());
    EXPECT_EQ(history[0].error, 0u);

    // A second document in this process does not initialise the monitor again.
    Print(u"Test", Pattern(10));
    calls = RecordedCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& l) { return l.starts_with("Initialize"); }),
              1);
}

TEST_F(SpoolerTest, ThreadsOfOneProcessShareTheOpenPort) {
    AddRecorder();
    AddDriver(u"Test RAW", u"Recorder");
    AddPrinter(u"Test", u"LPT1:");
    // The gate keeps the first document inside the monitor's WritePort until the recording/open
    // file is written further down.
    ConfigureRecorder("gate\n");
    std::thread first([&] { Print(u"Test", Pattern(100)); });
    // Wait until the first document is inside the monitor's WritePort.
    ASSERT_TRUE(qz::testing::WaitUntil([&] {
        auto calls = RecordedCalls();
        return std::find(calls.begin(), calls.end(), "WritePort 100") != calls.end();
    }));
    // This thread opens the same printer while the first still holds the port, so the single
    // OpenPortEx counted at the end shows both threads used one open port.
    std::thread second([&] {
        HANDLE h = Open(u"Test");
        std::uint8_t buffer[4];
        DWORD needed = 0;
        GetPrinterDataW(h, u"KsHepCheck", nullptr, buffer, 4, &needed);
        ClosePrinter(h);
    });
    // Joining the second thread before releasing the gate makes its query finish while the first
    // document is still mid-write.
    second.join();
    std::ofstream(root.path() / "recording/open") << "";
    first.join();
    auto calls = RecordedCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& l) { return l.starts_with("OpenPortEx"); }),
              1);
}

TEST_F(SpoolerTest, PortLockKeepsOtherProcessesOutOfADocument) {
    int fd = -1;
    // The child takes the LPT1: lock and prints "held" once it has it, so reading that line
    // guarantees the lock is taken before this process competes.
    pid_t holder = StartChild({"hold-port", "LPT1:"}, &fd);
    ASSERT_EQ(ReadLine(fd), "held");
    MONITOR* local = qz::spooler::LocalPortMonitor();
    std::u16string port = u"LPT1:";
    HANDLE h = nullptr;
    ASSERT_TRUE(local->pfnOpenPort(port.data(), &h));
    // The device-id question takes no lock and returns at once.
    std::uint8_t id[64];
    // Starting at 1 lets the check below prove the call really set the returned count to 0.
    DWORD returned = 1;
    EXPECT_FALSE(local->pfnGetPrinterDataFromPort(h, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr,
                                                  0, reinterpret_cast<char16_t*>(id), 64,
                                                  &returned));
    EXPECT_EQ(GetLastError(), 50u);
    EXPECT_EQ(returned, 0u);
    std::atomic<bool> written{false};
    std::atomic<pid_t> writing{0};
    std::thread writer([&] {
        // The thread id is published so AwaitAsleep can confirm the writer is blocked in a wait
        // rather than running.
        writing = qz::testing::ThisThreadId();
        std::uint8_t byte = 'x';
        DWORD n = 0;
        EXPECT_TRUE(local->pfnWritePort(h, &byte, 1, &n));
        written = true;
    });
    // The writer waits for the lock, asleep.
    ASSERT_TRUE(qz::testing::WaitUntil([&] { return writing != 0; }));
    EXPECT_TRUE(qz::testing::AwaitAsleep(writing));
    EXPECT_FALSE(written);
    // The holder dies in its document: the lock passes on.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(fd);
    writer.join();
    EXPECT_TRUE(written);
    local->pfnClosePort(h);
    // A write made outside any document lands in 0.prn in the port's folder.
    EXPECT_EQ(ReadFile(Spool() / "output/LPT1_/0.prn"), Bytes{'x'});
}

}  // namespace
}  // namespace spooltest
