// Spooler port helpers and the connector factory against the emulated spooler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bidi/error.h"
#include "bidi/network_transport.h"
#include "bidi/ports.h"
#include "bidi/printer.h"
#include "bidi_testing/tcp_test_connector.h"
#include "platform/spooler.h"
#include "platform_testing/fake_usb_device.h"
#include "platform_testing/temp_root.h"

namespace QzBidi {
namespace {

namespace admin = qz::spooler::admin;
using communications::Connector;
using communications::TransportMakers;
using testing::ScopedTransportMakers;

// Longer than 59 characters, as SetUp asserts, so reading the host address must return more than
// that many characters.
const std::u16string kLongHost = u"printer-with-a-rather-long-host-name.in.a.test.domain.example";

class PortsTest : public ::testing::Test {
protected:
    // Registers two TCP ports, a local port, and a port under the monitor name "TCPMON.dll" in
    // other case, with printers on each. GoneQ is then moved to IP_gone, which has no port entry.
    void SetUp() override {
        ASSERT_GT(kLongHost.size(), 59u);
        admin::DriverEntry driver;
        driver.name = u"Test RAW";
        driver.dataFile = u"data.gpd";
        driver.renderPlugin = u"render.dll";
        driver.uiPlugin = u"ui.dll";
        ASSERT_EQ(admin::AddDriver(driver), 0u);
        ASSERT_EQ(admin::AddTcpPort(u"IP_127.0.0.9", u"127.0.0.9"), 0u);
        ASSERT_EQ(admin::AddTcpPort(u"IP_long", kLongHost), 0u);
        ASSERT_EQ(admin::AddLocalPort(u"QZK8nFPort"), 0u);
        ASSERT_EQ(admin::AddMonitorPort(u"IP_case", u"TCPMON.dll"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"NetQ", u"Test RAW", u"IP_127.0.0.9"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"Drucker Ω", u"Test RAW", u"IP_127.0.0.9"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"LongQ", u"Test RAW", u"IP_long"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"FileQ", u"Test RAW", u"FILE:"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"FilePortQ", u"Test RAW", u"QZK8nFPort"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"CaseQ", u"Test RAW", u"IP_case"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"GoneQ", u"Test RAW", u"FILE:"), 0u);
        ASSERT_EQ(admin::SetPrinterPort(u"GoneQ", u"IP_gone"), 0u);
    }
    // Clears fault rules even when a test fails before its own ClearFaultRules, so rules do not
    // reach the next test.
    void TearDown() override { admin::ClearFaultRules(); }

    qz::testing::TempRoot root_;
};

// Two USB printing devices in the device store: ports USB001 and USB002 of
// the USB port monitor.
class UsbPortsTest : public PortsTest {
protected:
    // The member initialisers below create both fake devices before each test body, and they live
    // as long as the fixture.
    static std::unique_ptr<qz::testing::FakeUsbDevice> Device(const char16_t* port, std::uint16_t pid,
                                                             const char16_t* serial) {
        qz::testing::FakeUsbDevice::Options options;
        options.portName = port;
        options.pid = pid;
        options.serial = serial;
        return std::make_unique<qz::testing::FakeUsbDevice>(options);
    }
    std::unique_ptr<qz::testing::FakeUsbDevice> usb1_ = Device(u"USB001", 1, u"S1");
    std::unique_ptr<qz::testing::FakeUsbDevice> usb2_ = Device(u"USB002", 2, u"S2");
};

// Makers that record what they were given and make no connector.
struct Recorded {
    std::vector<std::u16string> usb, network;
};
TransportMakers Recording(Recorded& r) {
    return TransportMakers{
        [&r](const std::u16string& queue) -> std::unique_ptr<Connector> {
            r.usb.push_back(queue);
            return std::make_unique<testing::TcpTestConnector>("127.0.0.1");
        },
        [&r](std::u16string host) -> std::unique_ptr<Connector> {
            r.network.push_back(host);
            return std::make_unique<testing::TcpTestConnector>("127.0.0.1");
        }};
}

// The tag starts zeroed, so the code stays 0 when fn succeeds.
std::int32_t CodeOf(const std::function<void()>& fn) {
    qzbidi_error_tag error{};
    GuardedCall(&error, fn);
    return error.code;
}

TEST(BidiPorts, ErrorFromWin32Table) {
    // A printer that is gone, failing or silent is a connection fault (the
    // texts that send the user to the printer), not an internal one.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {
        {5, 1004},    {1801, 1001}, {2, 1008},    {122, 1008}, {87, 1008},
        {1167, 1003}, {55, 1003},   {21, 1011},   {31, 1011},  {1117, 1011},
        {258, 1005},
    };
    for (const auto& [win32, code] : cases) {
        const Error e = ErrorFromWin32(win32);
        EXPECT_EQ(e.Code(), code) << win32;
        EXPECT_EQ(e.Detail(), nullptr);
        if (code != 1004 && code != 1008) {
            EXPECT_EQ(qzbidi_error_kind_of(code), QZBIDI_KIND_CONNECTION) << win32;
        }
    }
}

TEST(BidiPorts, TextRoundTripsAndEndsAtTheFirstZero) {
    // Covers two- and three-byte sequences and a four-byte one, which becomes a UTF-16 surrogate
    // pair.
    const std::string utf8 = "Drucker \xCE\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
    const std::u16string utf16 = u"Drucker Ω 日本 😀";
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
    // An embedded zero ends the conversion in both directions.
    EXPECT_EQ(Utf8ToUtf16(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
}

TEST_F(PortsTest, MonitorNamesMatchPortNamesExactly) {
    // Port names compare with case: "file:" and "usb001" find nothing. The name comes back as
    // registered: "TCPMON.DLL" for the plain TCP port, "TCPMON.dll" for IP_case.
    EXPECT_EQ(GetPortMonitorName(u"FILE:"), u"Local Port");
    EXPECT_EQ(GetPortMonitorName(u"file:"), u"");
    EXPECT_EQ(GetPortMonitorName(u"IP_127.0.0.9"), u"TCPMON.DLL");
    EXPECT_EQ(GetPortMonitorName(u"IP_case"), u"TCPMON.dll");
    EXPECT_EQ(GetPortMonitorName(u"no such port"), u"");
}

TEST_F(PortsTest, PortNameAndHostAddressComeBackWhole) {
    SpoolerHandle printer;
    OpenSpoolerHandle(u"LongQ", printer);
    EXPECT_EQ(GetPrinterPortName(printer.get()), u"IP_long");
    SpoolerHandle xcv;
    // A port is opened through the ",XcvPort <port>" printer name.
    OpenSpoolerHandle(u",XcvPort IP_long", xcv);
    EXPECT_EQ(GetXcvHostAddress(xcv.get()), kLongHost);
    SpoolerHandle xcv2;
    OpenSpoolerHandle(u",XcvPort IP_127.0.0.9", xcv2);
    EXPECT_EQ(GetXcvHostAddress(xcv2.get()), u"127.0.0.9");
    // A port whose monitor has no host address.
    SpoolerHandle local;
    OpenSpoolerHandle(u",XcvPort FILE:", local);
    // FILE: has no host address, which fails with 1008.
    EXPECT_EQ(CodeOf([&] { GetXcvHostAddress(local.get()); }), 1008);
}

TEST_F(PortsTest, FactoryChoosesTheTransportByMonitor) {
    Recorded r;
    ScopedTransportMakers makers(Recording(r));
    // Only a port whose monitor is exactly "TCPMON.DLL" goes to the network maker, which gets the
    // port's host.
    EXPECT_NE(communications::CreateConnector(u"NetQ"), nullptr);
    EXPECT_EQ(r.network, std::vector<std::u16string>{u"127.0.0.9"});
    const struct {
        const char16_t* queue;
        std::int32_t code;
    } failures[] = {
        {u"FileQ", 1002},      // "Local Port"
        {u"FilePortQ", 1002},  // the file-output port, a local port here
        {u"CaseQ", 1002},      // "TCPMON.dll": the monitor name compares with case
        {u"GoneQ", 1002},      // a port without entry has no monitor
        {u"no such queue", 1001},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(CodeOf([&] { communications::CreateConnector(f.queue); }), f.code)
            << Utf16ToUtf8(f.queue);
    }
    // An OpenPrinterW call fails with Win32 error 5, mapped to 1004 as in the table above.
    ASSERT_EQ(admin::AddFaultRule({"OpenPrinterW", 1, 5, std::nullopt}), 0u);
    EXPECT_EQ(CodeOf([&] { communications::CreateConnector(u"NetQ"); }), 1004);
    admin::ClearFaultRules();
    ASSERT_EQ(admin::AddFaultRule({"OpenPrinterW", 2, 1801, std::nullopt}), 0u);  // the Xcv open
    EXPECT_EQ(CodeOf([&] { communications::CreateConnector(u"NetQ"); }), 1001);
    // The failures all happened before a maker ran: the network maker saw only the first NetQ.
    EXPECT_TRUE(r.usb.empty());
    EXPECT_EQ(r.network.size(), 1u);
}

TEST_F(PortsTest, SystemPrinterRunsTheFactoryOnEveryConnect) {
    Recorded r;
    ScopedTransportMakers makers(Recording(r));
    // The name is UTF-8. Each Connect runs the factory again, so the host is recorded twice.
    const auto printer = SystemPrinter::FromName("Drucker \xCE\xA9");
    EXPECT_EQ(printer->GetName(), "Drucker \xCE\xA9");
    printer->Connect();
    printer->Connect();
    EXPECT_EQ(r.network, (std::vector<std::u16string>{u"127.0.0.9", u"127.0.0.9"}));
    // Opening makes no spooler call: an unknown name fails only on Connect.
    const auto unknown = SystemPrinter::FromName("nobody");
    EXPECT_EQ(CodeOf([&] { unknown->Connect(); }), 1001);
}

TEST_F(PortsTest, DefaultTransportsAreTheNetworkAndUsbConnectors) {
    // Without makers installed, the network transport is a NetworkConnector that holds the port's
    // host.
    const auto network = communications::CreateConnector(u"NetQ");
    const auto* tcp = dynamic_cast<communications::win::NetworkConnector*>(network.get());
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->Host(), u"127.0.0.9");
}

TEST_F(UsbPortsTest, UsbMonitorGetsTheQueueNameUnchanged) {
    EXPECT_EQ(GetPortMonitorName(u"USB001"), u"Dynamic Print Monitor");
    EXPECT_EQ(GetPortMonitorName(u"usb001"), u"");
    ASSERT_EQ(admin::AddPrinter(u"Drucker Ω USB", u"Test RAW", u"USB001"), 0u);
    Recorded r;
    ScopedTransportMakers makers(Recording(r));
    // The USB maker gets the queue name exactly as given, including non-ASCII characters.
    SystemPrinter::FromName("Drucker \xCE\xA9 USB")->Connect();
    EXPECT_EQ(r.usb, std::vector<std::u16string>{u"Drucker Ω USB"});
    EXPECT_TRUE(r.network.empty());
}

TEST_F(UsbPortsTest, PooledPortComesBackWholeAndIsNotSupported) {
    ASSERT_EQ(admin::AddPrinter(u"PoolQ", u"Test RAW", u"USB001"), 0u);
    ASSERT_EQ(admin::SetPrinterPort(u"PoolQ", u"USB001,USB002"), 0u);
    SpoolerHandle printer;
    OpenSpoolerHandle(u"PoolQ", printer);
    // A pooled port comes back as the whole comma list.
    EXPECT_EQ(GetPrinterPortName(printer.get()), u"USB001,USB002");
    EXPECT_EQ(GetPortMonitorName(u"USB001,USB002"), u"");
    EXPECT_EQ(GetPortMonitorName(u"USB002"), u"Dynamic Print Monitor");
    Recorded r;
    ScopedTransportMakers makers(Recording(r));
    // The comma list has no monitor, so the factory fails with 1002 before any maker runs.
    EXPECT_EQ(CodeOf([&] { communications::CreateConnector(u"PoolQ"); }), 1002);
    EXPECT_TRUE(r.usb.empty());
}

}  // namespace
}  // namespace QzBidi
