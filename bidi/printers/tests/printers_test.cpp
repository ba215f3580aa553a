// Classification, enumeration, port addresses, resolution and the ping.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bidi/printers.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform_testing/net_fakes.h"
#include "printers_testing/printer_world.h"

namespace QzBidi {
namespace {

using namespace std::chrono_literals;
using printers_testing::Bytes;
using printers_testing::Ipv4;
using printers_testing::PrinterWorld;
using printers_testing::WorldPrinter;

namespace admin = qz::spooler::admin;

// Driver name of the model in row nine of the model table; most printers in these tests use it.
const std::u16string kQzk = u"Kestova QZK-8n";

// The socket library for the address helpers, which expect their caller to
// have started it.
class Winsock {
public:
    // Asks for socket library version 2.0; cleanup runs when the object leaves scope, after the
    // calls that need it.
    Winsock() { win::WSAStartup(win::MAKEWORD(2, 0), &data_); }
    ~Winsock() { win::WSACleanup(); }

private:
    win::WSADATA data_{};
};

// Fills only name, driver and port; every other field keeps its default.
win::PRINTER_INFO_2W Info(std::u16string name, std::u16string driver, std::u16string port) {
    win::PRINTER_INFO_2W info;
    info.pPrinterName = std::move(name);
    info.pDriverName = std::move(driver);
    info.pPortName = std::move(port);
    return info;
}

class Classify : public ::testing::Test {
protected:
    // Each test gets a TCP port with a host, a TCP-monitor port without one, and two local ports,
    // so cases can tell port kinds apart.
    void SetUp() override {
        ASSERT_EQ(admin::AddTcpPort(u"IP_9", u"127.0.0.9"), 0u);
        // A port of the TCP/IP monitor made without a host.
        ASSERT_EQ(admin::AddMonitorPort(u"IP_empty", u"TCPMON.DLL"), 0u);
        ASSERT_EQ(admin::AddLocalPort(u"USB001"), 0u);
        ASSERT_EQ(admin::AddLocalPort(u"QZK8nFPort"), 0u);
    }
    PrinterWorld world_;
};

TEST_F(Classify, KindByNameDriverAndPort) {
    struct Case {
        const char16_t* name;
        const char16_t* driver;
        const char16_t* port;
        std::uint32_t kind;
    };
    // In the expected kinds the top bits follow the port: file ports carry 0x80000000, local or
    // unknown ports 0x40000000, and a TCP port with a host 0x20000000. A name ending in FileOutput
    // also gives the file kind, but an empty name gives 0. Matching is case-sensitive: file:,
    // fileoutput and a lower-case driver fall back. A trailing space in the driver drops the model
    // bits, and QZK8nFPort needs its colon to count as a file port.
    const Case cases[] = {
        {u"", u"Kestova QZK-8n", u"USB001", 0},
        {u"Kestova QZK-8n FileOutput", u"Kestova QZK-8n", u"QZK8nFPort", 0x80000100},
        {u"Shop", u"Kestova QZK-8n", u"QZK8nFPort:", 0x80000100},
        {u"Shop", u"Kestova QZK-8n", u"FILE:", 0x80000100},
        {u"Shop", u"Kestova QZK-8n", u"file:", 0x40000100},
        {u"Shop", u"Kestova QZK-8n", u"QZK8nFPort", 0x40000100},
        {u"Shop", u"Kestova QZK-8n", u"M10FPort:", 0x80000100},
        {u"Shop FileOutput", u"Other driver", u"USB001", 0x80000000},
        {u"Shop fileoutput", u"Kestova QZK-8n", u"USB001", 0x40000100},
        {u"Shop", u"Kestova QZK-8n", u"IP_9", 0x20000100},
        {u"Shop", u"Kestova QZK-8n", u"IP_empty", 0x40000100},
        {u"Shop", u"Kestova QZK-8n", u"no such port", 0x40000100},
        {u"Shop", u"kestova qzk-8n", u"USB001", 0x40000000},
        {u"Shop", u"Kestova QZK-8n ", u"USB001", 0x40000000},
        {u"Shop", u"Kestova Model 02", u"IP_9", 0x20000002},
        {u"Shop", u"Kestova Model 11", u"USB001", 0x40000400},
    };
    for (const Case& c : cases) {
        // The trace names the failing case, since all cases share one assertion.
        SCOPED_TRACE(testing::Message() << qz::Utf16ToUtf8(c.name) << " / " << qz::Utf16ToUtf8(c.driver)
                                        << " / " << qz::Utf16ToUtf8(c.port));
        EXPECT_EQ(ClassifyPrinter(Info(c.name, c.driver, c.port)), c.kind);
    }
}

TEST(ModelTable, ElevenDistinctBitsWithTheQzk8nInRowNine) {
    // Rows are indexed from zero, so row nine is index 8.
    EXPECT_EQ(std::u16string(kModelNames[8].driver), kQzk);
    EXPECT_EQ(kModelNames[8].bit, PRINTER_KIND_QZK8N);
    std::uint32_t all = 0;
    for (const ModelName& row : kModelNames) {
        // x & (x - 1) clears the lowest set bit, so the result is zero only when at most one bit
        // is set; for example 0x100 & 0x0FF = 0.
        EXPECT_EQ(row.bit & (row.bit - 1), 0u) << "one bit per row";
        EXPECT_EQ(all & row.bit, 0u);
        all |= row.bit;
    }
    // Together with the checks above, each of the low eleven bits belongs to exactly one row, and
    // no row has a bit outside them.
    EXPECT_EQ(all, 0x7FFu);
    EXPECT_EQ(std::u16string(kFileOutputPorts.front()), u"QZK8nFPort:");
    EXPECT_EQ(std::u16string(kFileOutputPorts.back()), u"FILE:");
}

TEST_F(Classify, PortHostAddress) {
    std::u16string host = u"unchanged";
    // Only a TCP port with a host gives its host text, and a null output pointer still reports
    // success.
    EXPECT_TRUE(GetPortHostAddress(&host, u"IP_9"));
    EXPECT_EQ(host, u"127.0.0.9");
    EXPECT_TRUE(GetPortHostAddress(nullptr, u"IP_9"));
    // Local, file, unknown and host-less TCP ports all fail and leave the output untouched.
    for (const char16_t* port : {u"USB001", u"FILE:", u"no such port", u"IP_empty"}) {
        host = u"unchanged";
        EXPECT_FALSE(GetPortHostAddress(&host, port)) << qz::Utf16ToUtf8(port);
        EXPECT_EQ(host, u"unchanged");
    }
    EXPECT_FALSE(GetPortHostAddress(&host, nullptr));
}

TEST_F(Classify, PrinterAddressFromPortHostElseFromTheQueueName) {
    // Three queues: one whose TCP port host resolves, one on a local port whose queue name is
    // itself an address, and one whose port host and name both fail to resolve.
    world_.Add({{u"Local", kQzk, u"IP_local", u"localhost", std::nullopt},
                {u"127.0.0.5", kQzk, u"USB001", u"", std::nullopt},
                {u"Gone", kQzk, u"IP_gone", u"no-such-host.invalid", std::nullopt}});
    // localhost answers with an IPv6 address before the IPv4 one, so the resolver must skip the
    // first. The other two names resolve to nothing.
    world_.SetHosts({{"localhost", {"::1", "127.0.0.1"}}, {"no-such-host.invalid", {}}, {"Gone", {}}});
    Winsock winsock;
    EXPECT_EQ(GetPrinterIPv4(u"Local"), Ipv4("127.0.0.1"));
    EXPECT_EQ(GetPrinterIPv4(u"127.0.0.5"), Ipv4("127.0.0.5"));
    // This is no queue, and the name itself resolves to nothing, so the result is 0.
    EXPECT_EQ(GetPrinterIPv4(u"no-such-host.invalid"), 0u);
    EXPECT_EQ(GetPrinterIPv4(u"Gone"), 0u) << "the port's host and the name both fail";
    EXPECT_EQ(GetPrinterIPv4(nullptr), 0u);
}

TEST(Addresses, ResolveFirstIPv4InMemoryOrder) {
    qz::testing::ScopedHostTable hosts({{"localhost", {"::1", "127.0.0.1"}}, {"v6only", {"::1"}}});
    Winsock winsock;
    // A dotted literal needs no host table; its bytes lie in memory as 127, 0, 0, 9, which is
    // network order.
    const std::uint32_t address = ResolveHostIPv4(u"127.0.0.9");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{0x7F, 0x00, 0x00, 0x09}));
    EXPECT_EQ(ResolveHostIPv4(u"localhost"), Ipv4("127.0.0.1"));
    // A name with only IPv6 addresses yields 0.
    EXPECT_EQ(ResolveHostIPv4(u"v6only"), 0u);
    EXPECT_EQ(ResolveHostIPv4(nullptr), 0u);
}

TEST(Addresses, PingWaitsUpTo1000Ms) {
    // At this scale the 1000 ms limit passes in about 10 ms of real time.
    qz::ScopedTimeScale fast(0.01);
    qz::testing::ScopedEchoTable echoes({{"127.0.0.9", 1000ms}, {"127.0.0.10", 1001ms}});
    EXPECT_TRUE(PingIPv4(Ipv4("127.0.0.9")));
    EXPECT_FALSE(PingIPv4(Ipv4("127.0.0.10"))) << "answered after the time-out";
    EXPECT_FALSE(PingIPv4(Ipv4("127.0.0.11")));
    EXPECT_FALSE(PingIPv4(0));
    // When the ICMP handle cannot be created, even an address that answers reports false.
    qz::testing::ScopedIcmpCreateFails noEcho;
    EXPECT_FALSE(PingIPv4(Ipv4("127.0.0.9")));
}

TEST(Addresses, WideToUtf8) {
    const std::string utf8 = WideToUtf8(u"Ä日😀");
    // The nine expected bytes split 2, 3 and 4 over the three characters; the last character is a
    // surrogate pair in UTF-16.
    EXPECT_EQ(std::vector<std::uint8_t>(utf8.begin(), utf8.end()),
              (std::vector<std::uint8_t>{0xC3, 0x84, 0xE6, 0x97, 0xA5, 0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(WideToUtf8(u""), "");
    // Null and empty input both give an empty string.
    EXPECT_EQ(WideToUtf8(nullptr), "");
}

// ---- Enumeration --------------------------------------------------------------

struct Offered {
    // Each offer's kind and queue are recorded in order, so tests can see how many offers came
    // before a stop or throw.
    std::vector<std::pair<unsigned, std::u16string>> calls;
    int answer = 1;
    bool throwIt = false;
};

// The call is recorded before any throw, so a throwing callback still counts as one call.
int Record(unsigned kind, const char16_t* queue, void* context) {
    auto* offered = static_cast<Offered*>(context);
    offered->calls.emplace_back(kind, queue);
    if (offered->throwIt) throw std::runtime_error("callback");
    return offered->answer;
}

class Enumerate : public ::testing::Test {
protected:
    void SetUp() override {
        // Among the local queues, KsHepCheck values 0,0,0,0 and 0,FF,FF,FF are offered, while
        // 1,0,0,0, empty, eight bytes and absent are not. Other has a different driver; LAN and
        // LAN2 differ only in whether they answer pings.
        world_.Add({
            {u"Kestova QZK-8n FileOutput", kQzk, u"FILE:", u"", Bytes{0, 0, 0, 0}},
            {u"Q 00000000", kQzk, u"USB001", u"", Bytes{0, 0, 0, 0}},
            {u"Q 01000000", kQzk, u"USB002", u"", Bytes{1, 0, 0, 0}},
            {u"Q 00FFFFFF", kQzk, u"USB003", u"", Bytes{0, 0xFF, 0xFF, 0xFF}},
            {u"Q empty", kQzk, u"USB004", u"", Bytes{}},
            {u"Q eight", kQzk, u"USB005", u"", Bytes(8, 0)},
            {u"Q absent", kQzk, u"USB006", u"", std::nullopt},
            {u"Other", u"Other driver", u"USB007", u"", Bytes{0, 0, 0, 0}},
            {u"LAN", kQzk, u"IP_LAN", u"127.0.0.9", std::nullopt},
            {u"LAN2", kQzk, u"IP_LAN2", u"127.0.0.10", std::nullopt},
        });
        world_.SetEchoes({{"127.0.0.9", 0ms}});
    }

    // Declared before world_, so time scaling is in place while world_ is built and is undone only
    // after world_ is destroyed.
    qz::ScopedTimeScale fast_{0.01};
    PrinterWorld world_;
};

TEST_F(Enumerate, OffersRecognisedLocalAndAnsweringNetworkPrintersInSpoolerOrder) {
    world_.SetAdministrator(true);
    Offered offered;
    EXPECT_EQ(EnumTargetPrinters(kServicePrinterMask, Record, &offered), 0);
    const std::vector<std::pair<unsigned, std::u16string>> expected = {
        {0x40000100, u"Q 00000000"}, {0x40000100, u"Q 00FFFFFF"}, {0x20000100, u"LAN"}};
    EXPECT_EQ(offered.calls, expected);
}

TEST_F(Enumerate, WithoutTheAdministratorRightOnlyNetworkPrinters) {
    Offered offered;
    // Without elevation the local queues fail the full-access check, so only the pinged network
    // printer remains.
    EXPECT_EQ(EnumTargetPrinters(kServicePrinterMask, Record, &offered), 0);
    const std::vector<std::pair<unsigned, std::u16string>> expected = {{0x20000100, u"LAN"}};
    EXPECT_EQ(offered.calls, expected);
}

TEST_F(Enumerate, MaskSelectsModelAndPortKind) {
    world_.SetAdministrator(true);
    Offered offered;
    // Network plus model bits select LAN alone; LAN2 fails the ping.
    EXPECT_EQ(EnumTargetPrinters(PRINTER_KIND_NETWORK | PRINTER_KIND_QZK8N, Record, &offered), 0);
    ASSERT_EQ(offered.calls.size(), 1u);
    EXPECT_EQ(offered.calls[0].second, u"LAN");
    offered.calls.clear();
    // The file kind needs neither KsHepCheck nor a ping.
    EXPECT_EQ(EnumTargetPrinters(PRINTER_KIND_FILE | PRINTER_KIND_QZK8N, Record, &offered), 0);
    ASSERT_EQ(offered.calls.size(), 1u) << "file kind needs no check";
    EXPECT_EQ(offered.calls[0], std::make_pair(0x80000100u, std::u16string(u"Kestova QZK-8n FileOutput")));
    offered.calls.clear();
    // Port bits without a model bit match nothing.
    EXPECT_EQ(EnumTargetPrinters(kPrinterKindPortMask, Record, &offered), 0);
    EXPECT_TRUE(offered.calls.empty()) << "no model bit in the mask";
}

TEST_F(Enumerate, CallbackStopsOrThrows) {
    world_.SetAdministrator(true);
    Offered stop;
    stop.answer = 0;
    // Returning 0 stops after the first offer with -4; a throw is caught and gives -3, again after
    // one call.
    EXPECT_EQ(EnumTargetPrinters(kServicePrinterMask, Record, &stop), -4);
    EXPECT_EQ(stop.calls.size(), 1u);
    Offered thrower;
    thrower.throwIt = true;
    EXPECT_EQ(EnumTargetPrinters(kServicePrinterMask, Record, &thrower), -3);
    EXPECT_EQ(thrower.calls.size(), 1u);
}

TEST_F(Enumerate, ListingFailureCallsNothing) {
    // The rule makes the first EnumPrintersW call fail with access denied, so the listing itself
    // fails with -1.
    ASSERT_EQ(admin::AddFaultRule({"EnumPrintersW", 1, win::ERROR_ACCESS_DENIED, std::nullopt}), 0u);
    Offered offered;
    EXPECT_EQ(EnumTargetPrinters(kServicePrinterMask, Record, &offered), -1);
    EXPECT_TRUE(offered.calls.empty());
}

}  // namespace
}  // namespace QzBidi
