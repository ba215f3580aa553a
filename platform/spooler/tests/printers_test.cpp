// Printers, drivers, ports, printer data and transceive answers.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "devmode.h"
#include "platform/root.h"
#include "platform/error_detail.h"
#include "platform/text.h"
#include "platform/registry.h"
#include "spooler_fixture.h"

namespace spooltest {
namespace {

using namespace win;
namespace admin = qz::spooler::admin;

// Every test built on this fixture starts with one driver and one printer on FILE:. The driver is
// added first because AddPrinter refuses a driver it does not know.
class PrinterTest : public SpoolerTest {
protected:
    void SetUp() override {
        AddDriver(u"Test RAW");
        AddPrinter(u"Test", u"FILE:");
    }
};

// A root with no state yet lists exactly two ports, FILE: and LPT1:, both served by Local Port,
// and no printers.
TEST_F(SpoolerTest, FreshRootHasLocalPortsAndNoPrinters) {
    std::vector<PORT_INFO_2W> ports;
    ASSERT_TRUE(EnumPortsW(nullptr, 2, &ports));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].pPortName, u"FILE:");
    EXPECT_EQ(ports[1].pPortName, u"LPT1:");
    EXPECT_EQ(ports[0].pMonitorName, u"Local Port");
    EXPECT_EQ(ports[1].pMonitorName, u"Local Port");
    std::vector<PRINTER_INFO_2W> printers;
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, &printers));
    EXPECT_TRUE(printers.empty());
}

// Each refusal changes one field of an otherwise valid printer. The code it expects tells the
// refusals apart.
TEST_F(PrinterTest, AddPrinterRefusals) {
    struct Case {
        const char* what;
        std::u16string name, port, driver, processor;
        bool elevated;
        DWORD error;
    };
    // "test" clashes with the fixture's "Test", so printer names compare without regard to case.
    const Case cases[] = {
        {"existing name", u"test", u"LPT1:", u"Test RAW", u"WinPrint", true, 1802},
        {"unknown port", u"P2", u"COM9:", u"Test RAW", u"WinPrint", true, 1796},
        {"unknown driver", u"P2", u"LPT1:", u"Nope", u"WinPrint", true, 1797},
        {"print processor", u"P2", u"LPT1:", u"Test RAW", u"Other", true, 1798},
        {"not elevated", u"P2", u"LPT1:", u"Test RAW", u"WinPrint", false, 5},
    };
    for (const auto& c : cases) {
        // Elevation holds only for the current iteration, so one case's elevation cannot leak into
        // the next.
        qz::ElevatedScope scope(c.elevated);
        PRINTER_INFO_2W info;
        info.pPrinterName = c.name;
        info.pPortName = c.port;
        info.pDriverName = c.driver;
        info.pPrintProcessor = c.processor;
        info.pDatatype = u"RAW";
        // The last error is cleared first, so a code left over from an earlier call cannot satisfy
        // the check.
        SetLastError(0);
        EXPECT_EQ(AddPrinterW(nullptr, 2, info), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // Only the fixture's printer remains, so no refusal leaves a partly added printer behind.
    std::vector<PRINTER_INFO_2W> printers;
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, &printers));
    EXPECT_EQ(printers.size(), 1u);
}

TEST_F(SpoolerTest, MonitorPortReportsTheMonitorAsSpelt) {
    // A zero return means success. The monitor name is stored as spelt, which the enumeration
    // below checks.
    ASSERT_EQ(admin::AddMonitorPort(u"IP_case", u"TCPMON.dll"), 0u);
    const struct {
        const char* what;
        std::u16string port, monitor;
        DWORD error;
    } refusals[] = {
        {"no such monitor", u"P2", u"No Monitor", ERROR_UNKNOWN_PRINT_MONITOR},
        {"no monitor", u"P2", u"", ERROR_UNKNOWN_PRINT_MONITOR},
        {"port exists", u"ip_CASE", u"Local Port", ERROR_ALREADY_EXISTS},
        {"port name with a comma", u"A,B", u"Local Port", ERROR_INVALID_PARAMETER},
    };
    // "ip_CASE" clashes with "IP_case", so port names also compare without regard to case. A comma
    // in a port name is refused outright.
    for (const auto& r : refusals) {
        EXPECT_EQ(admin::AddMonitorPort(r.port, r.monitor), r.error) << r.what;
    }
    std::vector<PORT_INFO_2W> ports;
    ASSERT_TRUE(EnumPortsW(nullptr, 2, &ports));
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[2].pPortName, u"IP_case");
    EXPECT_EQ(ports[2].pMonitorName, u"TCPMON.dll");
    // The port still belongs to the monitor: its transceive object opens.
    HANDLE x = Open(u",XcvPort IP_case");
    ASSERT_NE(x, nullptr);
    ClosePrinter(x);
}

TEST_F(PrinterTest, PortTextIsKeptAsSetAndJobsFailOnIt) {
    // Both a comma-joined list and a port that does not exist are accepted and stored verbatim.
    // Each is then read back through GetPrinterW level 5 and through enumeration.
    for (const std::u16string port : {u"USB001,USB002", u"Gone:"}) {
        ASSERT_EQ(admin::SetPrinterPort(u"test", port), 0u);
        HANDLE h = Open(u"Test");
        PRINTER_INFO_5W info;
        ASSERT_TRUE(GetPrinterW(h, 5, &info));
        EXPECT_EQ(info.pPortName, port);
        ClosePrinter(h);
        std::vector<PRINTER_INFO_2W> printers;
        ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, &printers));
        EXPECT_EQ(printers.at(0).pPortName, port);
    }
    // Print still accepts a job on the last port set ("Gone:"). The failure shows up only in the
    // job history.
    ASSERT_NE(Print(u"Test", Pattern(100)), 0u);
    auto history = admin::History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].error, ERROR_UNKNOWN_PORT);
    // An unknown printer and an empty port are refused without any change being made.
    EXPECT_EQ(admin::SetPrinterPort(u"nobody", u"FILE:"), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(admin::SetPrinterPort(u"Test", u""), ERROR_INVALID_PARAMETER);
}

TEST_F(PrinterTest, AddedPrinterAsAnotherProcessReadsIt) {
    // A separate process reads the printer under a different case. The device mode is 220 bytes,
    // and the last field is still 0 because nothing has set it yet.
    EXPECT_EQ(RunChild({"read-printer", "TEST"}).out, "FILE:|Test RAW|WinPrint|RAW|220|0");
}

// This test uses a name longer than the device-mode name field holds, so it adds its own driver
// and printer on the bare fixture.
TEST_F(SpoolerTest, DefaultDeviceModeNamesThePrinterCutTo31Units) {
    AddDriver(u"Test RAW");
    std::u16string name = u"A printer whose name is longer than thirty-one units";
    AddPrinter(name, u"LPT1:");
    HANDLE h = Open(name);
    PRINTER_INFO_2W info;
    ASSERT_TRUE(GetPrinterW(h, 2, &info));
    ClosePrinter(h);
    ASSERT_EQ(info.pDevMode.size(), 220u);
    qz::spooler::PublicDevMode dm;
    // The size assertion above guarantees the vector holds enough bytes for this fixed-size copy.
    std::memcpy(&dm, info.pDevMode.data(), sizeof dm);
    EXPECT_EQ(dm.dmSize, 220);
    EXPECT_EQ(dm.dmDriverExtra, 0);
    // Building a std::u16string from the array stops at the first zero unit. This checks both that
    // the name is cut to 31 units and that it is terminated.
    EXPECT_EQ(std::u16string(dm.dmDeviceName), name.substr(0, 31));
    // Only the copy inside the device mode is cut. The printer keeps its full name.
    EXPECT_EQ(info.pPrinterName, name);
}

TEST_F(PrinterTest, OpenPrinterAccess) {
    // "Shared" lets everyone manage it, which gives a non-elevated caller full access in the case
    // table.
    ASSERT_EQ(admin::AddPrinter(u"Shared", u"Test RAW", u"LPT1:"), 0u);
    admin::PrinterOptions everyone;
    everyone.managersEveryone = true;
    ASSERT_EQ(admin::SetPrinterOptions(u"Shared", everyone), 0u);
    struct Case {
        const char* what;
        std::u16string name;
        DWORD access;
        bool elevated;
        DWORD error;  // 0: opens
    };
    const Case cases[] = {
        {"unknown", u"Nope", 0, false, 1801},
        {"full access, not elevated", u"Test", PRINTER_ALL_ACCESS, false, 5},
        {"full access, elevated", u"Test", PRINTER_ALL_ACCESS, true, 0},
        {"managers everyone", u"Shared", PRINTER_ALL_ACCESS, false, 0},
        {"default", u"Test", 0, false, 0},
        {"xcv port", u",XcvPort LPT1:", 0, false, 0},
        {"xcv unknown port", u",XcvPort nope", 0, false, 1801},
    };
    // Each case opens with its own desired access under its own elevation.
    for (const auto& c : cases) {
        qz::ElevatedScope scope(c.elevated);
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW defaults;
        defaults.DesiredAccess = c.access;
        SetLastError(0);
        BOOL ok = OpenPrinterW(c.name.c_str(), &h, &defaults);
        // Success is expected exactly when the case's error is zero. The last error is compared
        // only on failure.
        EXPECT_EQ(ok != 0, c.error == 0) << c.what;
        if (ok) {
            EXPECT_TRUE(ClosePrinter(h));
        } else {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
        }
    }
}

// A handle opened with default access cannot change the printer, even though GetPrinterW works on
// it.
TEST_F(PrinterTest, SetPrinterNeedsAdministerAndKeepsTheName) {
    HANDLE use = Open(u"Test");
    PRINTER_INFO_2W info;
    ASSERT_TRUE(GetPrinterW(use, 2, &info));
    info.pPortName = u"LPT1:";
    SetLastError(0);
    EXPECT_FALSE(SetPrinterW(use, 2, info, 0));
    EXPECT_EQ(GetLastError(), 5u);
    ClosePrinter(use);

    // Elevation lasts until the end of the test, covering both the full-access open and the
    // changes made through it.
    qz::ElevatedScope elevated;
    HANDLE full = Open(u"Test", PRINTER_ALL_ACCESS);
    // The rename is sent along with the other changes. The child at the end still finds "Test",
    // which shows that SetPrinterW keeps the name.
    info.pPrinterName = u"Renamed";
    // The paper size set in the public part, the paper length and width
    // fields cleared.
    std::uint32_t fields = 0;
    // The fields word is copied out and back with memcpy because the device mode is a byte vector
    // at arbitrary alignment.
    std::memcpy(&fields, info.pDevMode.data() + 72, 4);
    fields = (fields | 0x2) & ~0xCu;
    std::memcpy(info.pDevMode.data() + 72, &fields, 4);
    // The value 137 is stored in two bytes, low byte first. The child reports it as the last
    // field.
    info.pDevMode[78] = 137;
    info.pDevMode[79] = 0;
    ASSERT_TRUE(SetPrinterW(full, 2, info, 0)) << GetLastError();
    // The LPT1: change above has already been committed. This second call fails on the unknown
    // port and leaves that state as it is.
    info.pPortName = u"COM7:";
    EXPECT_FALSE(SetPrinterW(full, 2, info, 0));
    EXPECT_EQ(GetLastError(), 1796u);
    ClosePrinter(full);
    EXPECT_EQ(RunChild({"read-printer", "Test"}).out, "LPT1:|Test RAW|WinPrint|RAW|220|137");
}

TEST_F(PrinterTest, TheUsersOwnDeviceModeNeedsOnlyUse) {
    HANDLE use = Open(u"Test");
    PRINTER_INFO_9W mine;
    // The vector is pre-filled, so an empty result shows that GetPrinterW cleared it rather than
    // leaving it untouched.
    mine.pDevMode = {1};
    ASSERT_TRUE(GetPrinterW(use, 9, &mine));
    EXPECT_TRUE(mine.pDevMode.empty()) << "none kept yet";
    PRINTER_INFO_2W printer;
    ASSERT_TRUE(GetPrinterW(use, 2, &printer));
    mine.pDevMode = printer.pDevMode;
    mine.pDevMode[78] = 137;
    // A default-access handle is enough to store the user's own device mode at level 9. The
    // printer's level 2 mode is unaffected.
    ASSERT_TRUE(SetPrinterW(use, 9, mine, 0)) << GetLastError();
    PRINTER_INFO_9W read;
    ASSERT_TRUE(GetPrinterW(use, 9, &read));
    EXPECT_EQ(read.pDevMode, mine.pDevMode);
    PRINTER_INFO_2W after;
    ASSERT_TRUE(GetPrinterW(use, 2, &after));
    EXPECT_EQ(after.pDevMode, printer.pDevMode) << "the printer's own stays";

    // A 10-byte device mode is refused as a bad parameter. Level 8 is refused as an unknown level,
    // even with the same data.
    mine.pDevMode.resize(10);
    EXPECT_FALSE(SetPrinterW(use, 9, mine, 0));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(SetPrinterW(use, 8, mine, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    // Storing an empty level 9 record forgets the user's device mode, so reading it returns none
    // again.
    ASSERT_TRUE(SetPrinterW(use, 9, PRINTER_INFO_9W{}, 0));
    ASSERT_TRUE(GetPrinterW(use, 9, &read));
    EXPECT_TRUE(read.pDevMode.empty()) << "forgotten";
    ClosePrinter(use);
}

// A kept value that is no device mode reads as none, said as damage, and is
// left in the hive as it is; a sound one read afterwards is no damage.
TEST_F(PrinterTest, TheUsersDamagedDeviceModeIsSaidAndKept) {
    HANDLE use = Open(u"Test");
    PRINTER_INFO_2W printer;
    ASSERT_TRUE(GetPrinterW(use, 2, &printer));
    Bytes wideExtra = printer.pDevMode;
    // Setting bytes 70 and 71 to 0xFF makes the copy claim far more driver-extra bytes than its
    // 220 bytes carry.
    wideExtra[70] = 0xFF;
    wideExtra[71] = 0xFF;
    HKEY key = nullptr;
    // The user's device modes are kept as binary values, named after the printer, under this HKCU
    // key.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, KEY_ALL_ACCESS, &key), 0u);
    // The cut copy holds only the first 100 of 220 bytes, so it is shorter than the size it
    // declares.
    const Bytes cut(printer.pDevMode.begin(), printer.pDevMode.begin() + 100);
    for (const Bytes& damaged : {cut, Bytes{}, wideExtra}) {
        SCOPED_TRACE(damaged.size());
        ASSERT_EQ(RegSetValueEx(key, u"Test", REG_BINARY, damaged.data(), static_cast<std::uint32_t>(damaged.size())),
                  0u);
        PRINTER_INFO_9W read;
        // The pre-filled byte proves the damaged value is actually replaced by nothing.
        read.pDevMode = {1};
        ASSERT_TRUE(GetPrinterW(use, 9, &read));
        EXPECT_TRUE(read.damaged);
        EXPECT_TRUE(read.pDevMode.empty());
        std::uint32_t type = 0, size = 0;
        // The stored size still matches what was written, so reading a damaged value never
        // rewrites or deletes it.
        ASSERT_EQ(RegQueryValueEx(key, u"Test", &type, nullptr, &size), 0u);
        EXPECT_EQ(size, damaged.size());
    }
    RegCloseKey(key);
    PRINTER_INFO_9W mine;
    mine.pDevMode = printer.pDevMode;
    // Writing a sound device mode over the damaged one clears the damage flag on the next read.
    // The damage flag was pre-set to true, so it can be seen being reset.
    ASSERT_TRUE(SetPrinterW(use, 9, mine, 0));
    PRINTER_INFO_9W read;
    read.damaged = true;
    ASSERT_TRUE(GetPrinterW(use, 9, &read));
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(read.pDevMode, printer.pDevMode);
    ClosePrinter(use);
}

// A user's hive that cannot be read is no "none kept": reading and storing
// fail with its error, it is named, and it stays as it is.
TEST_F(PrinterTest, TheUsersDeviceModeInAnUnreadableHiveFails) {
    HANDLE use = Open(u"Test");
    const std::filesystem::path hive = root.path() / "registry" / "HKCU.hive";
    std::filesystem::create_directories(hive.parent_path());
    const std::string unclosed = "[Printers\\DevModePerUser\n";
    // The stream is a temporary, so the file is flushed and closed before the spooler reads it.
    std::ofstream(hive, std::ios::binary) << unclosed;
    PRINTER_INFO_9W read;
    EXPECT_FALSE(GetPrinterW(use, 9, &read));
    EXPECT_EQ(GetLastError(), ERROR_BADDB);
    // The detail for ERROR_BADDB names the hive file and the line where parsing stopped.
    EXPECT_EQ(qz::ErrorDetail(ERROR_BADDB),
              "registry hive " + hive.string() + ", line 1: a key header without its closing ']'");
    PRINTER_INFO_2W printer;
    // Level 2 reads only the spooler's own state, so it still works while the user's hive is
    // unreadable.
    ASSERT_TRUE(GetPrinterW(use, 2, &printer));
    PRINTER_INFO_9W mine;
    mine.pDevMode = printer.pDevMode;
    EXPECT_FALSE(SetPrinterW(use, 9, mine, 0));
    EXPECT_EQ(GetLastError(), ERROR_BADDB);
    // The failed store leaves the hive byte for byte as it was.
    EXPECT_EQ(ReadFile(hive), Bytes(unclosed.begin(), unclosed.end()));
    ClosePrinter(use);
}

TEST_F(PrinterTest, PrinterDataNeedsAdministerAndIsReadTyped) {
    const std::uint8_t zero[4] = {};
    HANDLE use = Open(u"Test");
    // SetPrinterDataW returns its error code directly rather than a BOOL. Writing needs an
    // administer handle opened while elevated.
    EXPECT_EQ(SetPrinterDataW(use, u"OEMUI_VALUE", REG_DWORD, zero, 4), 5u);
    ClosePrinter(use);
    {
        qz::ElevatedScope elevated;
        HANDLE admin = Open(u"Test", PRINTER_ACCESS_ADMINISTER);
        EXPECT_EQ(SetPrinterDataW(admin, u"OEMUI_VALUE", REG_DWORD, zero, 4), 0u);
        ClosePrinter(admin);
    }
    // The child reads the value under a lowercase name from another process.
    EXPECT_EQ(RunChild({"get-data", "Test", "oemui_value"}).out, "0 4 4");

    HANDLE h = Open(u"Test");
    std::uint8_t small[2];
    DWORD type = 0;
    DWORD needed = 0;
    // A two-byte buffer is refused, and needed reports the four bytes the value holds.
    EXPECT_EQ(GetPrinterDataW(h, u"OEMUI_VALUE", &type, small, 2, &needed), 234u);
    EXPECT_EQ(needed, 4u);
    // Without a language monitor an unknown name is not found.
    std::uint8_t buffer[4];
    EXPECT_EQ(GetPrinterDataW(h, u"KsHepCheck", &type, buffer, 4, &needed), 2u);
    ClosePrinter(h);
}

TEST_F(SpoolerTest, PrinterDataQuestionsGoToTheLanguageMonitor) {
    // The recorder is installed as the driver's language monitor. Printer data questions are then
    // forwarded to it.
    AddRecorder();
    AddDriver(u"Test RAW", u"Recorder");
    AddPrinter(u"Test", u"LPT1:");
    // The recorder's answer is given as hex bytes, which come back as a four-byte REG_BINARY
    // value.
    ConfigureRecorder("answer 00aabbcc\n");
    HANDLE h = Open(u"Test");
    std::uint8_t buffer[4] = {};
    DWORD type = 0;
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(h, u"KsHepCheck", &type, buffer, 4, &needed), 0u);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x00, 0xaa, 0xbb, 0xcc}));
    auto calls = RecordedCalls();
    // The question is forwarded exactly once, carrying its name and the caller's buffer size.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetPrinterDataFromPort 0 KsHepCheck 4"), 1);

    ConfigureRecorder("fail 87\n");
    // When the monitor fails, its code is returned to the caller unchanged.
    EXPECT_EQ(GetPrinterDataW(h, u"KsHepCheck", &type, buffer, 4, &needed), 87u);
    ClosePrinter(h);
}

class XcvTest : public SpoolerTest {
protected:
    void SetUp() override {
        // Every transceive test here starts with a TCP port whose host is 127.0.0.2.
        ASSERT_EQ(admin::AddTcpPort(u"IP_127.0.0.2", u"127.0.0.2"), 0u);
    }
    HANDLE OpenXcv(const std::u16string& port) { return Open(u",XcvPort " + port); }
};

TEST_F(XcvTest, HostAddressFollowsTheSizeProtocol) {
    HANDLE x = OpenXcv(u"IP_127.0.0.2");
    DWORD needed = 0;
    DWORD status = 99;
    EXPECT_FALSE(XcvDataW(x, u"HostAddress", nullptr, 0, nullptr, 0, &needed, &status));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(status, 122u);
    EXPECT_EQ(needed, 20u);
    Bytes out(needed);
    // A second call with exactly the reported size succeeds.
    ASSERT_TRUE(XcvDataW(x, u"HostAddress", nullptr, 0, out.data(), needed, &needed, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data())), u"127.0.0.2");
    ClosePrinter(x);
}

TEST_F(XcvTest, GetConfigInfoLaysOutPortData) {
    // The port opens under a lowercase spelling too.
    HANDLE x = OpenXcv(u"ip_127.0.0.2");
    CONFIG_INFO_DATA_1 config{};
    config.dwVersion = 1;
    Bytes out(964);
    DWORD needed = 0;
    DWORD status = 0;
    // The input must be exactly 132 bytes and the output at least 964 bytes. The refusal cases
    // below test one byte less of each.
    ASSERT_TRUE(XcvDataW(x, u"GetConfigInfo", reinterpret_cast<std::uint8_t*>(&config), 132,
                         out.data(), 964, &needed, &status));
    auto dword = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, out.data() + at, 4);
        return v;
    };
    EXPECT_EQ(dword(128), 1u);
    EXPECT_EQ(dword(132), 1u);
    // The dword at offset 136 equals the 964-byte buffer size the caller passed.
    EXPECT_EQ(dword(136), 964u);
    EXPECT_EQ(dword(952), 9100u);
    // The host text starts at byte 144, and the port name starts at byte 0.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data() + 144)), u"127.0.0.2");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data())), u"IP_127.0.0.2");
    ClosePrinter(x);
}

TEST_F(XcvTest, RefusedQuestions) {
    CONFIG_INFO_DATA_1 config{};
    config.dwVersion = 1;
    auto* in = reinterpret_cast<std::uint8_t*>(&config);
    Bytes out(964);
    struct Case {
        const char* what;
        std::u16string port, name;
        DWORD inSize, outSize, status, needed;
    };
    // A wrong input size reports needed as 0, while a short output reports the full 964. FILE:
    // answers neither question, and an unknown question name is refused the same way.
    const Case cases[] = {
        {"131-byte input", u"IP_127.0.0.2", u"GetConfigInfo", 131, 964, 87, 0},
        {"963-byte output", u"IP_127.0.0.2", u"GetConfigInfo", 132, 963, 122, 964},
        {"config on FILE:", u"FILE:", u"GetConfigInfo", 132, 964, 50, 0},
        {"host on FILE:", u"FILE:", u"HostAddress", 0, 964, 50, 0},
        {"unknown name", u"IP_127.0.0.2", u"Nope", 0, 964, 50, 0},
    };
    for (const auto& c : cases) {
        // Each case opens and closes its own transceive handle.
        HANDLE x = OpenXcv(c.port);
        DWORD needed = 0;
        DWORD status = 0;
        SetLastError(0);
        EXPECT_FALSE(XcvDataW(x, c.name.c_str(), in, c.inSize, out.data(), c.outSize, &needed,
                              &status))
            << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(GetLastError(), c.status) << c.what;
        EXPECT_EQ(needed, c.needed) << c.what;
        ClosePrinter(x);
    }
}

TEST_F(SpoolerTest, DriversReportTheirFilesInTheDriverDirectory) {
    AddRecorder();
    AddDriver(u"Test RAW", u"Recorder");
    AddPrinter(u"Test", u"LPT1:");
    std::vector<DRIVER_INFO_2W> drivers;
    // Only the "Windows x64" environment lists the driver.
    ASSERT_TRUE(EnumPrinterDriversW(nullptr, u"Windows x64", 2, &drivers));
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_EQ(drivers[0].pName, u"Test RAW");
    HANDLE h = Open(u"test");
    DRIVER_INFO_3W info;
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, &info));
    // Driver files are reported as full paths under the system directory's spool\drivers\x64\3
    // folder.
    std::u16string dir = GetSystemDirectory() + u"\\spool\\drivers\\x64\\3\\";
    EXPECT_EQ(info.pDataFile, dir + u"data.gpd");
    EXPECT_EQ(info.pDriverPath, dir + u"render.dll");
    EXPECT_EQ(info.pConfigFile, dir + u"ui.dll");
    EXPECT_EQ(info.pMonitorName, u"Recorder");
    ClosePrinter(h);
    // Another environment makes the enumeration fail rather than return an empty list.
    EXPECT_FALSE(EnumPrinterDriversW(nullptr, u"Windows NT x86", 2, &drivers));
    EXPECT_EQ(GetLastError(), 1805u);
}

TEST_F(SpoolerTest, DamagedStateIsReportedAndKept) {
    std::filesystem::create_directories(Spool());
    // The stream is a temporary, so the broken state is on disk before the spooler reads it.
    std::ofstream(Spool() / "state.json") << "{ not json";
    std::vector<PRINTER_INFO_2W> printers;
    // Unparsable state fails the enumeration with ERROR_BADDB rather than reading as having no
    // printers.
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, &printers));
    EXPECT_EQ(GetLastError(), ERROR_BADDB);
    // The damaged file is left exactly as written, with nothing reset or overwritten.
    EXPECT_EQ(ReadFile(Spool() / "state.json"), Bytes({'{', ' ', 'n', 'o', 't', ' ', 'j', 's', 'o', 'n'}));
}

}  // namespace
}  // namespace spooltest
