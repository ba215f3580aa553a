// Spooler port helpers and the connector factory against the emulated spooler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bidi/error.h"
#include "bidi/ports.h"
#include "bidi/printer.h"
#include "bidi_testing/tcp_test_connector.h"
#include "platform/spooler.h"
#include "platform_testing/temp_root.h"

namespace QzBidi {
namespace {

namespace admin = qz::spooler::admin;
using communications::Connector;
using communications::TransportMakers;
using testing::ScopedTransportMakers;

const std::u16string kLongHost = u"printer-with-a-rather-long-host-name.in.a.test.domain.example";

class PortsTest : public ::testing::Test {
protected:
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
        ASSERT_EQ(admin::AddPrinter(u"NetQ", u"Test RAW", u"IP_127.0.0.9"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"Drucker Ω", u"Test RAW", u"IP_127.0.0.9"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"LongQ", u"Test RAW", u"IP_long"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"FileQ", u"Test RAW", u"FILE:"), 0u);
        ASSERT_EQ(admin::AddPrinter(u"FilePortQ", u"Test RAW", u"QZK8nFPort"), 0u);
    }
    void TearDown() override { admin::ClearFaultRules(); }

    // Makes the device store show a USB printing device on USB001; false when
    // the spooler lists no port for it.
    bool AddUsbPort() {
        const auto dir = root_.path() / "usb";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "devices.json") << R"({"controllers": [], "hubs": [], "devices": [
            {"instance_id": "USB\\VID_1A2B&PID_0001\\S1", "vid": 6699, "pid": 1, "serial": "S1",
             "language_ids": [1033], "present": true, "pipes": [{"address": 129, "max_packet": 512}],
             "printer": {"port_name": "USB001", "interface_path": "\\\\?\\usb#vid_1a2b&pid_0001#s1",
                         "endpoint": "USB001.sock"}}]})";
        return GetPortMonitorName(u"USB001") == u"Dynamic Print Monitor";
    }

    qz::testing::TempRoot root_;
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

std::int32_t CodeOf(const std::function<void()>& fn) {
    qzbidi_error_tag error{};
    GuardedCall(&error, fn);
    return error.code;
}

TEST(BidiPorts, ErrorFromWin32Table) {
    const std::pair<std::uint32_t, std::int32_t> cases[] = {{5, 1004}, {1801, 1001}, {2, 1008}, {122, 1008}};
    for (const auto& [win32, code] : cases) {
        const Error e = ErrorFromWin32(win32);
        EXPECT_EQ(e.Code(), code) << win32;
        EXPECT_EQ(e.Detail(), nullptr);
    }
}

TEST(BidiPorts, TextRoundTripsAndEndsAtTheFirstZero) {
    const std::string utf8 = "Drucker \xCE\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
    const std::u16string utf16 = u"Drucker Ω 日本 😀";
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
    EXPECT_EQ(Utf8ToUtf16(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
}

TEST_F(PortsTest, MonitorNamesMatchPortNamesExactly) {
    EXPECT_EQ(GetPortMonitorName(u"FILE:"), u"Local Port");
    EXPECT_EQ(GetPortMonitorName(u"file:"), u"");
    EXPECT_EQ(GetPortMonitorName(u"IP_127.0.0.9"), u"TCPMON.DLL");
    EXPECT_EQ(GetPortMonitorName(u"no such port"), u"");
}

TEST_F(PortsTest, PortNameAndHostAddressComeBackWhole) {
    SpoolerHandle printer;
    OpenSpoolerHandle(u"LongQ", printer);
    EXPECT_EQ(GetPrinterPortName(printer.get()), u"IP_long");
    SpoolerHandle xcv;
    OpenSpoolerHandle(u",XcvPort IP_long", xcv);
    EXPECT_EQ(GetXcvHostAddress(xcv.get()), kLongHost);
    SpoolerHandle xcv2;
    OpenSpoolerHandle(u",XcvPort IP_127.0.0.9", xcv2);
    EXPECT_EQ(GetXcvHostAddress(xcv2.get()), u"127.0.0.9");
    // A port whose monitor has no host address.
    SpoolerHandle local;
    OpenSpoolerHandle(u",XcvPort FILE:", local);
    EXPECT_EQ(CodeOf([&] { GetXcvHostAddress(local.get()); }), 1008);
}

TEST_F(PortsTest, FactoryChoosesTheTransportByMonitor) {
    Recorded r;
    ScopedTransportMakers makers(Recording(r));
    EXPECT_NE(communications::CreateConnector(u"NetQ"), nullptr);
    EXPECT_EQ(r.network, std::vector<std::u16string>{u"127.0.0.9"});
    const struct {
        const char16_t* queue;
        std::int32_t code;
    } failures[] = {
        {u"FileQ", 1002},
        {u"FilePortQ", 1002},
        {u"no such queue", 1001},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(CodeOf([&] { communications::CreateConnector(f.queue); }), f.code);
    }
    ASSERT_EQ(admin::AddFaultRule({"OpenPrinterW", 1, 5, std::nullopt}), 0u);
    EXPECT_EQ(CodeOf([&] { communications::CreateConnector(u"NetQ"); }), 1004);
    admin::ClearFaultRules();
    ASSERT_EQ(admin::AddFaultRule({"OpenPrinterW", 2, 1801, std::nullopt}), 0u);  // the Xcv open
    EXPECT_EQ(CodeOf([&] { communications::CreateConnector(u"NetQ"); }), 1001);
    EXPECT_TRUE(r.usb.empty());
    EXPECT_EQ(r.network.size(), 1u);
}

TEST_F(PortsTest, SystemPrinterRunsTheFactoryOnEveryConnect) {
    Recorded r;
    ScopedTransportMakers makers(Recording(r));
    const auto printer = SystemPrinter::FromName("Drucker \xCE\xA9");
    EXPECT_EQ(printer->GetName(), "Drucker \xCE\xA9");
    printer->Connect();
    printer->Connect();
    EXPECT_EQ(r.network, (std::vector<std::u16string>{u"127.0.0.9", u"127.0.0.9"}));
    // Opening makes no spooler call: an unknown name fails only on Connect.
    const auto unknown = SystemPrinter::FromName("nobody");
    EXPECT_EQ(CodeOf([&] { unknown->Connect(); }), 1001);
}

TEST_F(PortsTest, DefaultTransportsAreNotAvailableYet) {
    EXPECT_EQ(CodeOf([&] { communications::CreateConnector(u"NetQ"); }), 1002);
}

TEST_F(PortsTest, UsbMonitorGetsTheQueueNameUnchanged) {
    if (!AddUsbPort()) GTEST_SKIP() << "the spooler lists no USB printing ports yet";
    EXPECT_EQ(GetPortMonitorName(u"usb001"), u"");
    ASSERT_EQ(admin::AddPrinter(u"Drucker Ω USB", u"Test RAW", u"USB001"), 0u);
    Recorded r;
    ScopedTransportMakers makers(Recording(r));
    SystemPrinter::FromName("Drucker \xCE\xA9 USB")->Connect();
    EXPECT_EQ(r.usb, std::vector<std::u16string>{u"Drucker Ω USB"});
}

}  // namespace
}  // namespace QzBidi
