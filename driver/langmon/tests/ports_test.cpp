// The port entries and the document path.
#include <atomic>
#include <functional>
#include <new>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "entry.h"
#include "monitor_fixture.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform_testing/waiting.h"

namespace langmon_test {
namespace {

using langmon_kit::ScriptedPortMonitor;
using langmon_kit::WriteStep;

// The monitor's key under HKLM, passed to InitializePrintMonitor; EojTimeout reads its value back.
constexpr char16_t kKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Kestova";

// Returns 0 when the key does not open or the value is missing or not REG_DWORD, so 0 means both
// "absent" and "failed".
DWORD EojTimeout() {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kKey, 0, win::KEY_READ, &key) != 0) return 0;
    std::uint8_t v[4] = {};
    std::uint32_t size = 4, type = 0;
    DWORD value = 0;
    if (win::RegQueryValueEx(key, u"EOJTimeout", &type, v, &size) == 0 && type == win::REG_DWORD) {
        // Assembles the stored bytes little-endian; v[3] is widened before the shift so that bit
        // 31 is not shifted through a signed int.
        value = v[0] | v[1] << 8 | v[2] << 16 | static_cast<DWORD>(v[3]) << 24;
    }
    win::RegCloseKey(key);
    return value;
}

// A null or an empty key fails with error 87. A real key yields the table, writes a default
// EOJTimeout of 60000 and fills only the seven entries checked non-null.
TEST_F(MonitorTest, InitializePrintMonitor) {
    win::SetLastError(0);
    EXPECT_EQ(InitializePrintMonitor(nullptr), nullptr);
    EXPECT_EQ(win::GetLastError(), 87u);
    std::u16string empty;
    win::SetLastError(0);
    EXPECT_EQ(InitializePrintMonitor(empty.data()), nullptr);
    EXPECT_EQ(win::GetLastError(), 87u);

    std::u16string key = kKey;
    win::MONITOREX* ex = InitializePrintMonitor(key.data());
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(EojTimeout(), 60000u);
    EXPECT_EQ(ex->dwMonitorSize, 136u);
    const win::MONITOR& m = ex->Monitor;
    EXPECT_NE(m.pfnOpenPortEx, nullptr);
    EXPECT_NE(m.pfnStartDocPort, nullptr);
    EXPECT_NE(m.pfnWritePort, nullptr);
    EXPECT_NE(m.pfnReadPort, nullptr);
    EXPECT_NE(m.pfnEndDocPort, nullptr);
    EXPECT_NE(m.pfnClosePort, nullptr);
    EXPECT_NE(m.pfnGetPrinterDataFromPort, nullptr);
    EXPECT_EQ(m.pfnEnumPorts, nullptr);
    EXPECT_EQ(m.pfnOpenPort, nullptr);
    EXPECT_EQ(m.pfnAddPort, nullptr);
    EXPECT_EQ(m.pfnAddPortEx, nullptr);
    EXPECT_EQ(m.pfnConfigurePort, nullptr);
    EXPECT_EQ(m.pfnDeletePort, nullptr);
    EXPECT_EQ(m.pfnSetPortTimeOuts, nullptr);
    EXPECT_EQ(m.pfnXcvOpenPort, nullptr);
    EXPECT_EQ(m.pfnXcvDataPort, nullptr);
    EXPECT_EQ(m.pfnXcvClosePort, nullptr);

    // An existing value stays.
    win::HKEY h = nullptr;
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kKey, 0, win::KEY_ALL_ACCESS, &h), 0u);
    // 30 75 00 00 read little-endian is 0x7530 = 30000, so reading 30000 after the second
    // initialization shows that it did not restore 60000.
    const std::uint8_t v30000[4] = {0x30, 0x75, 0, 0};
    ASSERT_EQ(win::RegSetValueEx(h, u"EOJTimeout", win::REG_DWORD, v30000, 4), 0u);
    win::RegCloseKey(h);
    EXPECT_NE(InitializePrintMonitor(key.data()), nullptr);
    EXPECT_EQ(EojTimeout(), 30000u);
}

TEST_F(MonitorTest, InitializeFailsOnACorruptHive) {
    std::filesystem::create_directories(root.path() / "registry");
    // A hive whose section header never closes makes initialization fail with ERROR_BADDB instead
    // of creating the key.
    std::ofstream(root.path() / "registry/HKLM.hive") << "[A\n";  // unclosed header
    std::u16string key = kKey;
    win::SetLastError(0);
    EXPECT_EQ(InitializePrintMonitor(key.data()), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_BADDB);
}

TEST_F(MonitorTest, OpenPortExRefusals) {
    std::u16string name = u"USB001", printer = u"P";
    HANDLE h = nullptr;
    // A port monitor without ReadPort is refused, and so is a null table, both with
    // ERROR_INVALID_PRINT_MONITOR.
    ScriptedPortMonitor noRead(ScriptedPortMonitor::kAll & ~ScriptedPortMonitor::kReadPort);
    win::SetLastError(0);
    EXPECT_FALSE(lm.pfnOpenPortEx(name.data(), printer.data(), &h, noRead.table()));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PRINT_MONITOR);
    EXPECT_FALSE(lm.pfnOpenPortEx(name.data(), printer.data(), &h, nullptr));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PRINT_MONITOR);
}

// Port names are compared without case: opening usb001 while USB001 is open fails with error 170,
// and the name opens again once the first entry is closed.
TEST_F(MonitorTest, OnePortEntryPerName) {
    HANDLE first = Open(u"USB001");
    std::u16string lower = u"usb001", printer = u"P";
    HANDLE h = nullptr;
    win::SetLastError(0);
    EXPECT_FALSE(lm.pfnOpenPortEx(lower.data(), printer.data(), &h, pm.table()));
    EXPECT_EQ(win::GetLastError(), 170u);
    Close(first);
    // After ClosePort the name opens again.
    HANDLE again = Open(u"usb001");
    EXPECT_NE(again, nullptr);
}

TEST_F(MonitorTest, AFailedOpenLeavesNoEntry) {
    // The scripted monitor's next OpenPort fails with error 2. The error reaches the caller, and
    // the name is left free for a later open.
    pm.FailOpen(2);
    std::u16string name = u"USB001", printer = u"P";
    HANDLE h = nullptr;
    win::SetLastError(0);
    EXPECT_FALSE(lm.pfnOpenPortEx(name.data(), printer.data(), &h, pm.table()));
    EXPECT_EQ(win::GetLastError(), 2u);
    EXPECT_NE(Open(u"USB001"), nullptr);
}

// Opening sets a 200 ms read interval and 3000 ms read and write constants with no multipliers,
// and asks the device id once with control code 0x16000C.
TEST_F(MonitorTest, TimeOutsAndDeviceIdAtOpen) {
    Open(u"USB001");
    auto t = pm.TimeOuts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].ReadIntervalTimeout, 200u);
    EXPECT_EQ(t[0].ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t[0].ReadTotalTimeoutConstant, 3000u);
    EXPECT_EQ(t[0].WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t[0].WriteTotalTimeoutConstant, 3000u);
    EXPECT_EQ(pm.Count("GetPrinterDataFromPort 0x16000C"), 1);

    // Without SetPortTimeOuts the open still succeeds with no time-outs recorded, and the device
    // id still sets kIsHep.
    ScriptedPortMonitor noTimeOuts(ScriptedPortMonitor::kAll &
                                   ~ScriptedPortMonitor::kSetPortTimeOuts);
    noTimeOuts.SetDeviceId(std::string(kHepId));
    std::u16string name = u"USB002", printer = u"P";
    HANDLE h = nullptr;
    ASSERT_TRUE(lm.pfnOpenPortEx(name.data(), printer.data(), &h, noTimeOuts.table()));
    EXPECT_TRUE(noTimeOuts.TimeOuts().empty());
    EXPECT_EQ(Flags(h) & langmon::kIsHep, langmon::kIsHep);
    EXPECT_TRUE(lm.pfnClosePort(h));
}

// The cases show the test is case-sensitive: QZK8nFPort and QZK8nFPort2 are not USB, while
// qzk8nfport and the shorter QZK8n are.
TEST_F(MonitorTest, FileOutputPortIsNotUsb) {
    const struct {
        const char16_t* name;
        bool usb;
    } cases[] = {
        {u"QZK8nFPort", false}, {u"QZK8nFPort2", false}, {u"qzk8nfport", true},
        {u"QZK8n", true},       {u"USB001", true},
    };
    for (const auto& c : cases) {
        HANDLE h = Open(c.name);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(reinterpret_cast<langmon::IniPort*>(h)->usbPort, c.usb)
            << qz::Utf16ToUtf8(c.name);
        Close(h);
    }
}

// Each refusal sets its own error and reaches neither the print system nor the port. A second
// StartDoc on a port already in a document fails with 170.
TEST_F(MonitorTest, StartDocPortRefusals) {
    HANDLE h = Open();
    std::u16string printer = u"P", empty;
    std::u16string doc = u"d";
    win::DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    auto* di = reinterpret_cast<std::uint8_t*>(&info);
    const struct {
        const char* what;
        char16_t* printer;
        DWORD level;
        std::uint8_t* info;
        DWORD error;
    } cases[] = {
        {"no document info", printer.data(), 1, nullptr, 87},
        {"empty printer", empty.data(), 1, di, 87},
        {"null printer", nullptr, 1, di, 87},
        {"level 3", printer.data(), 3, di, 124},
    };
    for (const auto& c : cases) {
        win::SetLastError(0);
        EXPECT_FALSE(lm.pfnStartDocPort(h, c.printer, 1, c.level, c.info)) << c.what;
        EXPECT_EQ(win::GetLastError(), c.error) << c.what;
    }
    // No refused call opened a printer.
    EXPECT_TRUE(router.Calls().empty());
    ASSERT_TRUE(StartDoc(h));
    win::SetLastError(0);
    EXPECT_FALSE(StartDoc(h));
    EXPECT_EQ(win::GetLastError(), 170u);
    EXPECT_TRUE(lm.pfnEndDocPort(h));
}

// When OpenPrinter fails, bit 0 stays clear and the port monitor is not asked. When the port
// monitor's StartDocPort fails, the printer handle already opened is closed again.
TEST_F(MonitorTest, StartDocPortFailuresUndoTheirSteps) {
    HANDLE h = Open();
    router.FailOpenPrinter(1801);
    win::SetLastError(0);
    EXPECT_FALSE(StartDoc(h));
    EXPECT_EQ(win::GetLastError(), 1801u);
    EXPECT_EQ(Flags(h) & 1u, 0u);
    EXPECT_EQ(pm.Count("StartDocPort"), 0);

    router.FailOpenPrinter(0);
    pm.FailStartDoc(5);
    win::SetLastError(0);
    EXPECT_FALSE(StartDoc(h));
    EXPECT_EQ(win::GetLastError(), 5u);
    EXPECT_EQ(Flags(h) & 1u, 0u);
    auto calls = router.Calls();
    // Three calls: the failed OpenPrinterW of the first attempt, then the second attempt's open
    // and its matching close.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], "OpenPrinterW P -> 0x5000");
    EXPECT_EQ(calls[2], "ClosePrinter 0x5000");
    // The port lock was not taken: a query still gets it.
    Bytes out(20, 0);
    EXPECT_TRUE(Ask(h, u"KsHepDeviceID", &out).ok);
}

// An exception thrown by the print system is turned into ERROR_NOT_ENOUGH_MEMORY at the entry
// point. It leaves bit 0 clear and the port usable for the next document.
TEST_F(MonitorTest, NoExceptionLeavesAnEntryPoint) {
    // A print system that runs out of memory.
    class Exhausted final : public langmon::Router {
    public:
        BOOL OpenPrinter(const char16_t*, HANDLE*) override { throw std::bad_alloc(); }
        BOOL SetJob(HANDLE, DWORD, DWORD, const void*, DWORD) override { return 1; }
        BOOL ClosePrinter(HANDLE) override { return 1; }
        HANDLE RevertToPrinterSelf() override { return nullptr; }
        BOOL ImpersonatePrinterClient(HANDLE) override { return 1; }
    } exhausted;
    HANDLE h = Open();
    langmon::SetRouter(&exhausted);
    win::SetLastError(0);
    EXPECT_FALSE(StartDoc(h));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_ENOUGH_MEMORY);
    // Puts the fixture's router back, so the retry below can open its printer.
    langmon::SetRouter(&router);
    EXPECT_EQ(Flags(h) & 1u, 0u);
    ASSERT_TRUE(StartDoc(h));
    EXPECT_TRUE(lm.pfnEndDocPort(h));
}

// Bit 0 is set from StartDoc to EndDoc. Writes reach the port monitor as given, with partial
// counts passed back, and EndDocPort marks the job through SetJobW.
TEST_F(MonitorTest, DocumentPassesThroughAndMarksTheJobEjected) {
    HANDLE h = Open();
    ASSERT_TRUE(StartDoc(h, 42, u"Printer A"));
    EXPECT_EQ(Flags(h) & 1u, 1u);
    EXPECT_EQ(pm.Count("StartDocPort Printer A 42 1"), 1);
    Bytes data(5000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    // The first write is accepted only in part, 1000 of 5000 bytes, and that count is passed back
    // as is; the remaining 4000 then go in one later write.
    pm.QueueWrite(WriteStep::Accept(1000));
    DWORD written = 0;
    EXPECT_TRUE(Write(h, data, &written));
    EXPECT_EQ(written, 1000u);
    Bytes rest(data.begin() + 1000, data.end());
    EXPECT_TRUE(Write(h, rest, &written));
    EXPECT_EQ(written, 4000u);
    EXPECT_EQ(pm.Written(), data);

    // A failed write passes its error out and sets kWriteFailed; the next write that succeeds
    // clears the flag.
    pm.QueueWrite(WriteStep::Fail(31));
    win::SetLastError(0);
    EXPECT_FALSE(Write(h, {1, 2}));
    EXPECT_EQ(win::GetLastError(), 31u);
    EXPECT_EQ(Flags(h) & langmon::kWriteFailed, langmon::kWriteFailed);
    EXPECT_TRUE(Write(h, {3}));
    EXPECT_EQ(Flags(h) & langmon::kWriteFailed, 0u);

    std::uint8_t buffer[8];
    // Preset to 9, so the value 3 shows that ReadPort wrote the count of bytes it read.
    DWORD read = 9;
    pm.QueueRead(langmon_kit::ReadStep::Bytes({9, 8, 7}));
    EXPECT_TRUE(lm.pfnReadPort(h, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(buffer[0], 9);

    router.FailSetJob(5);  // ignored
    EXPECT_TRUE(lm.pfnEndDocPort(h));
    EXPECT_EQ(Flags(h) & 1u, 0u);
    auto calls = router.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "OpenPrinterW Printer A -> 0x5000");
    // SetJobW is called with command 7 for the job id given to StartDoc (42), and a SetJob failure
    // does not fail EndDocPort.
    EXPECT_EQ(calls[1], "SetJobW 0x5000 42 0 null 7");
    EXPECT_EQ(calls[2], "ClosePrinter 0x5000");
    EXPECT_EQ(pm.Count("EndDocPort"), 1);
}

// Without the port monitor's EndDocPort, EndDocPort still marks the job, clears bit 0 and frees
// the port lock, so a second document can start.
TEST_F(MonitorTest, EndDocPortWithoutThePortMonitorsEntry) {
    ScriptedPortMonitor noEnd(ScriptedPortMonitor::kAll & ~ScriptedPortMonitor::kEndDocPort);
    std::u16string name = u"USB009", printer = u"P";
    HANDLE h = nullptr;
    ASSERT_TRUE(lm.pfnOpenPortEx(name.data(), printer.data(), &h, noEnd.table()));
    ASSERT_TRUE(StartDoc(h, 3));
    EXPECT_TRUE(lm.pfnEndDocPort(h));
    EXPECT_EQ(Flags(h) & 1u, 0u);
    auto calls = router.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], "SetJobW 0x5000 3 0 null 7");
    // The next document starts: the lock was freed.
    ASSERT_TRUE(StartDoc(h, 4));
    EXPECT_TRUE(lm.pfnEndDocPort(h));
    EXPECT_TRUE(lm.pfnClosePort(h));
}

// Closing a port in the middle of a document closes the printer handle without SetJobW and calls
// the port monitor's ClosePort once.
TEST_F(MonitorTest, ClosePortFreesTheOpenDocument) {
    HANDLE h = Open();
    ASSERT_TRUE(StartDoc(h, 5));
    Close(h);
    auto calls = router.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "ClosePrinter 0x5000");  // no SetJobW
    EXPECT_EQ(pm.Count("ClosePort"), 1);
}

// Each entry point refuses an unknown, a null or an already closed handle with error 87 and never
// writes to the port monitor.
TEST_F(MonitorTest, ForeignNullAndClosedHandlesAreRefused) {
    // The live port is opened first, so the closed entry's memory is not
    // handed to it.
    HANDLE live = Open(u"USB006");
    HANDLE closed = Open(u"USB005");
    Close(closed);
    // A foreign handle: memory that is no port entry, never read.
    HANDLE foreign = reinterpret_cast<HANDLE>(std::uintptr_t{0x10});
    std::u16string printer = u"P", name = u"KsHepCheck";
    std::uint8_t buffer[16] = {};
    DWORD n = 0;
    for (HANDLE h : {foreign, static_cast<HANDLE>(nullptr), closed}) {
        const struct {
            const char* what;
            std::function<BOOL()> call;
        } calls[] = {
            {"StartDocPort", [&] { return StartDoc(h); }},
            {"WritePort", [&] { return lm.pfnWritePort(h, buffer, 1, &n); }},
            {"ReadPort", [&] { return lm.pfnReadPort(h, buffer, 1, &n); }},
            {"EndDocPort", [&] { return lm.pfnEndDocPort(h); }},
            {"ClosePort", [&] { return lm.pfnClosePort(h); }},
            {"GetPrinterDataFromPort",
             [&] {
                 return lm.pfnGetPrinterDataFromPort(h, 0, name.data(), nullptr, 0,
                                                     reinterpret_cast<char16_t*>(buffer), 4, &n);
             }},
        };
        for (const auto& c : calls) {
            win::SetLastError(0);
            EXPECT_FALSE(c.call()) << c.what;
            EXPECT_EQ(win::GetLastError(), 87u) << c.what;
        }
    }
    EXPECT_EQ(pm.Count("WritePort"), 0);
    EXPECT_NE(live, nullptr);
}

// A query that needs the port during a document waits until EndDocPort. Queries answered without
// the port do not wait, and the request is written only after the document's bytes.
TEST_F(MonitorTest, AQueryDuringADocumentWaitsForEndDocPort) {
    HANDLE h = Open();
    ASSERT_TRUE(StartDoc(h));
    pm.QueueRead(langmon_kit::ReadStep::Bytes(StatusFrame()));
    std::atomic<bool> answered{false};
    std::atomic<pid_t> querying{0};
    std::thread query([&] {
        querying = qz::testing::ThisThreadId();
        Bytes out(11, 0);
        Ask(h, u"KsHepStatus", &out);
        answered = true;
    });
    // "KsHepCheck" and a name outside the table answer at once.
    Bytes check(4, 0xAA);
    EXPECT_TRUE(Ask(h, u"KsHepCheck", &check).ok);
    // With the HEP device id, KsHepCheck puts 0 in byte 0.
    EXPECT_EQ(check[0], 0);
    Bytes nothing(4, 0);
    auto a = Ask(h, u"KsHepNothing", &nothing);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, 87u);
    EXPECT_TRUE(Write(h, {1, 2, 3}));
    // The query waits for the end of the document, asleep.
    ASSERT_TRUE(qz::testing::WaitUntil([&] { return querying != 0; }));
    EXPECT_TRUE(qz::testing::AwaitAsleep(querying));
    EXPECT_FALSE(answered.load());
    // 26 is the length of the status request, kRequest0.
    EXPECT_EQ(pm.Count("WritePort 26"), 0);  // no request among the print data
    EXPECT_TRUE(lm.pfnEndDocPort(h));
    query.join();
    EXPECT_TRUE(answered.load());
    EXPECT_EQ(pm.Count("WritePort 26"), 1);
    // The document's bytes came first.
    EXPECT_EQ(pm.Writes().front(), (Bytes{1, 2, 3}));
}

// While a status exchange is inside ReadPort, a StartDocPort reaches the port monitor, then waits
// for the port lock until the exchange ends.
TEST_F(MonitorTest, StartDocPortWaitsWhileAnExchangeHoldsTheLock) {
    HANDLE h = Open();
    std::atomic<bool> inRead{false};
    std::atomic<bool> release{false};
    // The hook keeps the exchange inside ReadPort until release is set, so the port lock stays
    // held.
    pm.SetHook([&](const std::string& function) {
        if (function != "ReadPort") return;
        inRead = true;
        qz::testing::WaitUntil([&] { return release.load(); });
    });
    std::thread exchange([&] {
        Bytes out(20, 0);
        Ask(h, u"KsHepRawRead", &out);
    });
    ASSERT_TRUE(qz::testing::WaitUntil([&] { return inRead.load(); }));
    std::atomic<bool> started{false};
    std::atomic<pid_t> docThread{0};
    std::thread doc([&] {
        docThread = qz::testing::ThisThreadId();
        started = StartDoc(h) != 0;
    });
    // The document reached the port monitor but waits for the lock, asleep.
    ASSERT_TRUE(qz::testing::WaitUntil([&] { return pm.Count("StartDocPort") == 1; }));
    EXPECT_TRUE(qz::testing::AwaitAsleep(docThread));
    EXPECT_FALSE(started.load());
    // The hook is cleared before release, so later ReadPort calls no longer wait.
    pm.SetHook(nullptr);
    release = true;
    exchange.join();
    doc.join();
    EXPECT_TRUE(started.load());
    EXPECT_TRUE(lm.pfnEndDocPort(h));
}

}  // namespace
}  // namespace langmon_test
