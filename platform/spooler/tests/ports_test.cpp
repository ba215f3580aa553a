// The USB and TCP/IP port monitors, and the device-id question.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "monitors.h"
#include "platform/clock.h"
#include "platform_testing/fake_usb_device.h"
#include "platform_testing/own_network.h"
#include "platform_testing/tcp_sink.h"
#include "platform_testing/waiting.h"
#include "fake_printer.h"
#include "spooler_fixture.h"
#include "send_wait.h"
#include "store.h"
#include "tcpport.h"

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

class TcpJobTest : public SpoolerTest {
protected:
    void SetUp() override {
        AddDriver(u"Test RAW");
        AddRecorder();
        AddDriver(u"Monitored RAW", u"Recorder");
    }
    // A printer on a TCP/IP port to `port`; through the recording language
    // monitor when `monitored`, whose EndDocPort drops the port monitor's
    // result as the printer's own language monitor does.
    void AddNetPrinter(const std::u16string& name, std::uint16_t port, bool monitored) {
        std::u16string portName = u"IP_" + name;
        ASSERT_EQ(admin::AddTcpPort(portName, u"127.0.0.1", port), 0u);
        AddPrinter(name, portName, monitored ? u"Monitored RAW" : u"Test RAW");
    }
};

// What the printer does with a job it has accepted, and what becomes of the
// job: printed (file gone) only when the printer read it all and closed.
TEST_F(TcpJobTest, AJobIsPrintedOnlyWhenThePrinterClosedAfterReadingIt) {
    enum class Peer { kReadsAllAndCloses, kTalksReadsAllAndCloses, kClosesUnread, kResetsHalfway };
    struct Case {
        const char* name;
        Peer peer;
        DWORD error;
    };
    const Case cases[] = {
        {"reads all, closes", Peer::kReadsAllAndCloses, 0},
        {"sends a status, reads all, closes", Peer::kTalksReadsAllAndCloses, 0},
        {"dies with the job unread", Peer::kClosesUnread, WSAECONNRESET},
        {"resets halfway", Peer::kResetsHalfway, WSAECONNRESET},
    };
    // Small enough to wait unread in the buffers as a whole.
    const Bytes data = Pattern(40000);
    int n = 0;
    for (const Case& c : cases) {
        for (bool monitored : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (monitored ? ", language monitor" : ""));
            FakePrinter printer;
            std::u16string name = u"Net" + qz::Utf8ToUtf16(std::to_string(++n));
            AddNetPrinter(name, printer.port(), monitored);
            std::future<Bytes> taken = std::async(std::launch::async, [&]() -> Bytes {
                if (!printer.Accept()) return {};
                Bytes got;
                switch (c.peer) {
                    case Peer::kTalksReadsAllAndCloses:
                        printer.Send("status");
                        [[fallthrough]];
                    case Peer::kReadsAllAndCloses:
                        got = printer.Read();
                        printer.Close();
                        break;
                    case Peer::kClosesUnread:
                        // Every byte of the job went out; none was read.
                        EXPECT_TRUE(printer.WaitUnread(data.size()));
                        printer.Close();
                        break;
                    case Peer::kResetsHalfway:
                        got = printer.Read(data.size() / 2);
                        printer.Reset();
                        break;
                }
                return got;
            });
            std::uint32_t id = Print(name, data);
            ASSERT_NE(id, 0u);
            Bytes got = taken.get();
            HANDLE queue = Open(name);
            JOB_INFO_2W job;
            const bool kept = GetJobW(queue, id, 2, &job);
            ClosePrinter(queue);
            auto history = admin::History();
            ASSERT_FALSE(history.empty());
            EXPECT_EQ(history.back().id, id);
            EXPECT_EQ(history.back().error, c.error);
            if (c.error == 0) {
                EXPECT_EQ(got, data);
                EXPECT_FALSE(kept);
                EXPECT_FALSE(std::filesystem::exists(qz::spooler::JobFile(id)));
            } else {
                EXPECT_TRUE(kept);
                EXPECT_EQ(job.Status, JOB_STATUS_ERROR);
                EXPECT_EQ(ReadFile(qz::spooler::JobFile(id)), data);
            }
        }
    }
}

// A printer busy with the job before takes no bytes for a while, though it
// answers on the connection: the job waits, past every keepalive bound and
// past the silence after which a printer that answers nothing has vanished,
// whether the job waits in the buffers or still fills them.
TEST_F(TcpJobTest, APrinterAliveButNotReadingKeepsTheJobWaiting) {
    const qz::net::KeepAlive shortKeepAlive{1s, 1s, 1};
    struct Restore {
        ~Restore() {
            qz::spooler::SetTcpKeepAlive({});
            qz::spooler::SetSenderTimes({});
        }
    } restore;
    qz::spooler::SetTcpKeepAlive(shortKeepAlive);
    qz::spooler::SetSenderTimes({100ms, 1500ms});
    struct Waiting {
        const char* name;
        std::size_t size;
        int receiveBuffer;
    };
    // The second job is larger than what the buffers of both ends hold.
    const Waiting cases[] = {{"in the buffers", 100000, 0}, {"filling them", 8 << 20, 4096}};
    std::vector<std::unique_ptr<FakePrinter>> printers;
    std::vector<std::thread> printing;
    std::vector<std::u16string> names;
    std::vector<Bytes> data;
    std::atomic<int> done{0};
    std::vector<std::uint32_t> ids(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        printers.push_back(std::make_unique<FakePrinter>(cases[i].receiveBuffer));
        names.push_back(u"Busy" + qz::Utf8ToUtf16(std::to_string(i)));
        data.push_back(Pattern(cases[i].size, static_cast<unsigned>(i + 1)));
        AddNetPrinter(names[i], printers[i]->port(), true);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        printing.emplace_back([&, i] {
            ids[i] = Print(names[i], data[i]);
            ++done;
        });
        EXPECT_TRUE(printers[i]->Accept());
    }
    EXPECT_TRUE(printers[0]->WaitUnread(cases[0].size));
    EXPECT_TRUE(printers[1]->WaitUnread(1));
    // Longer than a printer that stopped answering would be given.
    std::this_thread::sleep_for(shortKeepAlive.idle + shortKeepAlive.interval * shortKeepAlive.count + 1s);
    EXPECT_EQ(done, 0);
    auto history = admin::History();
    EXPECT_TRUE(history.empty());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(printers[i]->Read(), data[i]);
        printers[i]->Close();
    }
    for (std::thread& t : printing) t.join();
    history = admin::History();
    ASSERT_EQ(history.size(), 2u);
    for (const auto& entry : history) {
        EXPECT_EQ(entry.error, 0u);
        EXPECT_EQ(entry.status, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE);
    }
}

// A printer that vanishes (its link cut: nothing arrives, nothing is
// refused) fails its job with the time-out's error within the silence: in
// the middle of the job, after it had stopped reading, and after it read the
// whole job but before it closed; and where the system gives up on the
// connection first, with the system's error, not as a reset. The job
// stays, whole, to print again.
TEST_F(TcpJobTest, AVanishedPrinterFailsItsJobWithTheTimeOut) {
    qz::testing::OwnNetwork network;
    if (!network.ok()) GTEST_SKIP() << network.why();
    constexpr std::chrono::milliseconds kSilence = 1000ms;
    struct Restore {
        ~Restore() {
            qz::spooler::SetTcpKeepAlive({});
            qz::spooler::SetSenderTimes({});
        }
    } restore;
    qz::spooler::SetTcpKeepAlive({1s, 1s, 1});
    qz::spooler::SetSenderTimes({100ms, kSilence});
    enum class Peer { kReading, kStoppedReading, kReadAll };
    const struct Case {
        const char* what;
        Peer peer;
        std::size_t size;
        const char* retries;  // the system's retransmissions before it gives up; null: its own
    } cases[] = {
        {"while it reads the job", Peer::kReading, 8 << 20, nullptr},
        {"after it stopped reading", Peer::kStoppedReading, 8 << 20, nullptr},
        {"after it read the whole job", Peer::kReadAll, 40000, nullptr},
        {"the system gives up first", Peer::kReading, 8 << 20, "2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.retries != nullptr) {
            // In this network only; the watch waits longer than the system.
            std::ofstream("/proc/sys/net/ipv4/tcp_retries2") << c.retries;
            qz::spooler::SetSenderTimes({100ms, 60s});
        }
        FakePrinter printer(4096);
        const std::u16string name = u"Gone" + qz::Utf8ToUtf16(std::to_string(++n));
        AddNetPrinter(name, printer.port(), true);
        const Bytes data = Pattern(c.size, static_cast<unsigned>(n));
        std::uint32_t id = 0;
        std::chrono::steady_clock::time_point returned;
        std::thread printing([&] {
            id = Print(name, data);
            returned = std::chrono::steady_clock::now();
        });
        ASSERT_TRUE(printer.Accept());
        switch (c.peer) {
            case Peer::kReading: printer.Read(c.size / 4); break;
            case Peer::kStoppedReading:
                ASSERT_TRUE(printer.WaitUnread(1));
                std::this_thread::sleep_for(kSilence);  // its closed window probed, and answered
                break;
            case Peer::kReadAll: printer.Read(c.size); break;
        }
        network.Cut();
        const auto cut = std::chrono::steady_clock::now();
        printing.join();
        network.Mend();
        EXPECT_LT(returned - cut, kSilence + 10s);
        ASSERT_FALSE(admin::History().empty());
        EXPECT_EQ(admin::History().back().id, id);
        EXPECT_EQ(admin::History().back().error, WSAETIMEDOUT);
        HANDLE queue = Open(name);
        JOB_INFO_2W job;
        ASSERT_TRUE(GetJobW(queue, id, 2, &job));
        ClosePrinter(queue);
        EXPECT_EQ(job.Status, JOB_STATUS_ERROR);
        EXPECT_TRUE(ReadFile(qz::spooler::JobFile(id)) == data);
    }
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
