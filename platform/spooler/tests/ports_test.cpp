// The USB and TCP/IP port monitors, and the device-id question.
#include <atomic>
#include <thread>

#include "monitors.h"
#include "platform/clock.h"
#include "platform_testing/fake_usb_device.h"
#include "platform_testing/tcp_sink.h"
#include "platform_testing/waiting.h"
#include "spooler_fixture.h"

namespace spooltest {
namespace {

using namespace win;
namespace admin = qz::spooler::admin;
using namespace std::chrono_literals;

class UsbPortTest : public SpoolerTest {
protected:
    std::unique_ptr<qz::testing::FakeUsbDevice> device =
        std::make_unique<qz::testing::FakeUsbDevice>();
    void SetUp() override {
        AddDriver(u"Test RAW");
        AddPrinter(u"Usb", u"USB001");
    }
    MONITOR& Usb() { return *qz::spooler::UsbPortMonitor(); }
};

TEST_F(UsbPortTest, StorePortsBelongToTheDynamicMonitor) {
    std::vector<PORT_INFO_2W> ports;
    ASSERT_TRUE(EnumPortsW(nullptr, 2, &ports));
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[2].pPortName, u"USB001");
    EXPECT_EQ(ports[2].pMonitorName, u"Dynamic Print Monitor");
}

TEST_F(UsbPortTest, JobsReachTheDevice) {
    Bytes data = Pattern(200000);
    std::uint32_t id = Print(u"Usb", data);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(device->received(), data);
    auto history = admin::History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].error, 0u);
    EXPECT_EQ(history[0].bytes, data.size());
}

TEST_F(UsbPortTest, DeviceIdIsTheTextAlone) {
    std::u16string port = u"USB001";
    HANDLE h = nullptr;
    ASSERT_TRUE(Usb().pfnOpenPort(port.data(), &h));
    char id[1025] = {};
    DWORD returned = 0;
    ASSERT_TRUE(Usb().pfnGetPrinterDataFromPort(h, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0,
                                                reinterpret_cast<char16_t*>(id), 1025,
                                                &returned));
    EXPECT_EQ(returned, 31u);
    EXPECT_EQ(std::string(id, returned), "MFG:Kestova;CMD:HEP;MDL:QZK-8n;");
    EXPECT_EQ(id[31], 0);
    Usb().pfnClosePort(h);
    std::vector<std::u16string> answers;
    EXPECT_EQ(qz::spooler::QueryDeviceId(u"usb", &answers), 0u);
    EXPECT_EQ(answers, std::vector<std::u16string>{u"MFG:Kestova;CMD:HEP;MDL:QZK-8n;"});
}

TEST_F(UsbPortTest, ReadsTimeOutEmpty) {
    std::u16string port = u"USB001";
    HANDLE h = nullptr;
    ASSERT_TRUE(Usb().pfnOpenPort(port.data(), &h));
    COMMTIMEOUTS timeouts{200, 0, 200, 0, 0};
    ASSERT_TRUE(Usb().pfnSetPortTimeOuts(h, &timeouts, 0));
    std::uint8_t buffer[64];
    DWORD read = 99;
    EXPECT_TRUE(Usb().pfnReadPort(h, buffer, 64, &read));
    EXPECT_EQ(read, 0u);
    device->QueueIn("abc");
    EXPECT_TRUE(Usb().pfnReadPort(h, buffer, 64, &read));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), read), "abc");
    Usb().pfnClosePort(h);
}

TEST_F(UsbPortTest, AbsentDeviceMakesAnOfflineErrorJob) {
    device->Unplug();
    std::u16string port = u"USB001";
    HANDLE h = nullptr;
    ASSERT_TRUE(Usb().pfnOpenPort(port.data(), &h));
    std::u16string doc = u"d";
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    std::u16string printer = u"Usb";
    EXPECT_FALSE(Usb().pfnStartDocPort(h, printer.data(), 1, 1, reinterpret_cast<std::uint8_t*>(&info)));
    EXPECT_EQ(GetLastError(), 1167u);
    Usb().pfnClosePort(h);

    std::uint32_t id = Print(u"Usb", Pattern(10));
    HANDLE q = Open(u"Usb");
    JOB_INFO_2W job;
    ASSERT_TRUE(GetJobW(q, id, 2, &job));
    EXPECT_EQ(job.Status, 0x22u);
    ClosePrinter(q);
    std::vector<std::u16string> answers;
    EXPECT_EQ(qz::spooler::QueryDeviceId(u"Usb", &answers), 13004u);
}

// A device that takes the connection and answers nothing, as a printer
// whose firmware hangs: the device-id question and the job end in an error
// within the answer time-out instead of waiting on it.
TEST_F(UsbPortTest, StalledDeviceFailsTheDeviceIdAndTheJobInTime) {
    const qz::ScopedTimeScale fast(0.01);  // the 5000 ms answer time-out passes in 50 ms
    device->Stall();
    std::u16string port = u"USB001";
    HANDLE h = nullptr;
    ASSERT_TRUE(Usb().pfnOpenPort(port.data(), &h));
    char id[64];
    DWORD returned = 0;
    EXPECT_FALSE(Usb().pfnGetPrinterDataFromPort(h, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0,
                                                 reinterpret_cast<char16_t*>(id), 64, &returned));
    EXPECT_EQ(GetLastError(), WAIT_TIMEOUT);
    EXPECT_EQ(returned, 0u);
    Usb().pfnClosePort(h);

    std::uint32_t job = Print(u"Usb", Pattern(10));
    HANDLE q = Open(u"Usb");
    JOB_INFO_2W info;
    ASSERT_TRUE(GetJobW(q, job, 2, &info));
    EXPECT_EQ(info.Status, JOB_STATUS_ERROR);  // kept, to print again
    ClosePrinter(q);
    EXPECT_EQ(admin::History().at(0).error, WAIT_TIMEOUT);
    EXPECT_TRUE(device->received().empty());  // nothing was sent to it
}

TEST_F(UsbPortTest, OutOfDocumentWritesWaitForTheDocument) {
    device->HoldAcknowledgements();
    std::thread a([&] { Print(u"Usb", Pattern(100)); });
    ASSERT_TRUE(device->WaitForHeldWrite(10s));
    std::u16string port = u"USB001";
    HANDLE h = nullptr;
    ASSERT_TRUE(Usb().pfnOpenPort(port.data(), &h));
    // The device-id question takes no lock.
    char id[64];
    DWORD returned = 0;
    EXPECT_TRUE(Usb().pfnGetPrinterDataFromPort(h, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0,
                                                reinterpret_cast<char16_t*>(id), 64, &returned));
    std::atomic<bool> written{false};
    std::atomic<pid_t> writing{0};
    std::thread b([&] {
        writing = qz::testing::ThisThreadId();
        std::uint8_t byte = 'z';
        DWORD n = 0;
        EXPECT_TRUE(Usb().pfnWritePort(h, &byte, 1, &n));
        written = true;
    });
    // The second writer waits for the document, asleep.
    ASSERT_TRUE(qz::testing::WaitUntil([&] { return writing != 0; }));
    EXPECT_TRUE(qz::testing::AwaitAsleep(writing));
    EXPECT_FALSE(written);
    device->ReleaseAcknowledgements();
    a.join();
    b.join();
    Usb().pfnClosePort(h);
    Bytes expected = Pattern(100);
    expected.push_back('z');
    EXPECT_EQ(device->received(), expected);
}

TEST_F(SpoolerTest, TcpPortSendsEachDocumentOnItsOwnConnection) {
    qz::testing::TcpSink sink;
    ASSERT_EQ(admin::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", sink.port()), 0u);
    AddDriver(u"Test RAW");
    AddPrinter(u"Net", u"IP_127.0.0.1");
    Bytes data = Pattern(300000);
    Print(u"Net", data);
    ASSERT_TRUE(sink.WaitForClosed(1, 10s));
    auto connections = sink.connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].data, data);
    std::vector<std::u16string> answers;
    EXPECT_EQ(qz::spooler::QueryDeviceId(u"Net", &answers), 50u);
}

TEST_F(SpoolerTest, TcpPortWithNobodyListeningGivesAnErrorJob) {
    std::uint16_t port = 0;
    {
        qz::testing::TcpSink closed;
        port = closed.port();
    }
    ASSERT_EQ(admin::AddTcpPort(u"IP_dead", u"127.0.0.1", port), 0u);
    AddDriver(u"Test RAW");
    AddPrinter(u"Net", u"IP_dead");
    std::uint32_t id = Print(u"Net", Pattern(10));
    HANDLE q = Open(u"Net");
    JOB_INFO_2W job;
    ASSERT_TRUE(GetJobW(q, id, 2, &job));
    EXPECT_EQ(job.Status, 0x2u);
    ClosePrinter(q);
    EXPECT_EQ(admin::History().at(0).error, 10061u);
}

TEST_F(SpoolerTest, DeviceIdHookAnswersAnything) {
    qz::spooler::SetDeviceIdHook(qz::spooler::DeviceIdAnswer{0, {}});
    std::vector<std::u16string> answers{u"x"};
    EXPECT_EQ(qz::spooler::QueryDeviceId(u"anything", &answers), 0u);
    EXPECT_TRUE(answers.empty());
    qz::spooler::SetDeviceIdHook(qz::spooler::DeviceIdAnswer{1168, {u"a"}});
    EXPECT_EQ(qz::spooler::QueryDeviceId(u"anything", &answers), 1168u);
    qz::spooler::SetDeviceIdHook(std::nullopt);
    EXPECT_EQ(qz::spooler::QueryDeviceId(u"anything", &answers), 1801u);
}

}  // namespace
}  // namespace spooltest
