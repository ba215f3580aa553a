// The USB road through the language monitor: requests pass langmon.dll on
// their way to the device, and the monitor's own questions (the device id,
// the status request) reach the simulator's USB printing device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "bidi/error.h"
#include "bidi/exchange.h"
#include "bidi/ports.h"
#include "bidi/printer.h"
#include "bidi/qzbidi.h"
#include "bidi_testing/usb_sim_fixture.h"
#include "firmware_package_parts.h"
#include "joblang/joblang.h"
#include "platform/clock.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform_testing/fake_usb_device.h"
#include "platform_testing/test_clock.h"

namespace QzBidi {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char16_t kMonitoredQueue[] = u"QZK-8n USB LM";

// A print job of the job language: a start command and an end command.
const Bytes kPrintJob = [] {
    Bytes job = {0x1B, '|', '1', '0', '@', 0x0C, 'P', 0x00};
    job.resize(joblang::kStartCommandSize, 0);
    const Bytes end = {0x1B, '|', '1', '0', '$', 0x00};
    job.insert(job.end(), end.begin(), end.end());
    job.resize(joblang::kStartCommandSize + joblang::kEndCommandSize, 0);
    return job;
}();

class UsbLangmonTest : public testing::UsbSimFixture {
protected:
    void SetUp() override {
        UsbSimFixture::SetUp();
        ASSERT_TRUE(testing::AddLanguageMonitoredQueue(QZ_LANGMON_DLL, kMonitoredQueue));
    }

    // A printer-data question as the tools ask it: status byte and size.
    std::pair<std::uint8_t, ::win::DWORD> Ask(const char16_t* name, std::size_t size) {
        const Asked asked = AskTimed(name, size);
        return {asked.reply[0], asked.needed};
    }
    struct Asked {
        Bytes reply;  // the buffer, 0xAA where nothing was written
        ::win::DWORD needed = 0;
        std::chrono::milliseconds took{};
    };
    static Asked AskTimed(const char16_t* name, std::size_t size, const char16_t* queue = kMonitoredQueue) {
        qz::ElevatedScope elevated;
        ::win::HANDLE printer = nullptr;
        ::win::PRINTER_DEFAULTSW defaults;
        defaults.DesiredAccess = ::win::PRINTER_ALL_ACCESS;
        EXPECT_TRUE(::win::OpenPrinterW(queue, &printer, &defaults));
        Asked asked;
        asked.reply.assign(size, 0xAA);
        const auto start = std::chrono::steady_clock::now();
        ::win::GetPrinterDataW(printer, name, nullptr, asked.reply.data(), static_cast<::win::DWORD>(size),
                               &asked.needed);
        asked.took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        ::win::ClosePrinter(printer);
        return asked;
    }

    // kPrintJob sent to `queue` as the driver's jobs go: whether it was
    // printed.
    static bool Print(const char16_t* queue) {
        const Bytes& job = kPrintJob;
        ::win::HANDLE printer = nullptr;
        if (!::win::OpenPrinterW(queue, &printer, nullptr)) return false;
        std::u16string document = u"print";
        std::u16string type = u"RAW";
        const ::win::DOC_INFO_1W info{document.data(), nullptr, type.data()};
        ::win::DWORD written = 0;
        const bool printed = ::win::StartDocPrinterW(printer, 1, &info) != 0 && ::win::StartPagePrinter(printer) &&
                             ::win::WritePrinter(printer, job.data(), static_cast<::win::DWORD>(job.size()), &written) &&
                             ::win::EndPagePrinter(printer) && ::win::EndDocPrinter(printer);
        ::win::ClosePrinter(printer);
        return printed && written == job.size();
    }
};

TEST_F(UsbLangmonTest, RequestPassesTheMonitor) {
    const auto connector = communications::CreateConnector(kMonitoredQueue);
    const Command status{22, Bytes(8, 0), true};
    const std::vector<CommandPacket> answers = Exchange(*connector, CommandPacket::Request(0x4C4D4E4F, {status}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].transactionId, 0x4C4D4E4Fu);
    ASSERT_EQ(sim().Jobs().size(), 1u);
    EXPECT_EQ(sim().Jobs()[0].type, 'C');
}

// The C interface on the monitored queue, with the default connectors: a
// setting, a text read back, a document and a parameter block larger than
// one IN packet.
TEST_F(UsbLangmonTest, CInterfaceRequestsPassTheMonitor) {
    const std::string queue = Utf16ToUtf8(kMonitoredQueue);
    qzbidi_printer_tag* printer = qzbidi_open_printer(queue.c_str(), nullptr);
    ASSERT_NE(printer, nullptr);
    qzbidi_error_tag error{};
    qzbidi_set_host_name(printer, "through-the-monitor", &error);
    EXPECT_EQ(error.code, 0);
    char* name = qzbidi_get_host_name(printer, &error);
    EXPECT_EQ(error.code, 0);
    EXPECT_STREQ(name, "through-the-monitor");
    qzbidi_free_string(name);
    char* information = qzbidi_get_printer_information(printer, &error);
    EXPECT_EQ(error.code, 0);
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information[0], '{');
    qzbidi_free_string(information);
    qzbidi_parameter_block_tag* block = qzbidi_get_parameter_block(printer, 0x8011, &error);
    EXPECT_EQ(error.code, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_GT(block->length, 64u);
    qzbidi_free_parameter_block(block);
    qzbidi_close_printer(printer);

    const std::vector<qzsim::RecordedJob> jobs = sim().Jobs();
    ASSERT_EQ(jobs.size(), 4u);
    for (const qzsim::RecordedJob& job : jobs) {
        EXPECT_EQ(job.transport, "usb");
        EXPECT_EQ(job.type, 'C');
    }
    for (std::uint32_t size : device().ReadSizes()) EXPECT_EQ(size, 64u);
}

// A firmware update over the USB road: every part in one request through
// the monitor, taking effect at the printer's restart.
TEST_F(UsbLangmonTest, AFirmwareUpdatePassesTheMonitor) {
    const testing::PackageParts package(testing::FourMebibytePackage());
    const std::vector<qzbidi_firmware_part_tag>& parts = package.Parts();
    ASSERT_EQ(parts.size(), 6u);
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.switches.firmwareUpdate.apply = qzsim::FirmwareApply::kRestart; });
    const std::string queue = Utf16ToUtf8(kMonitoredQueue);
    qzbidi_printer_tag* printer = qzbidi_open_printer(queue.c_str(), nullptr);
    ASSERT_NE(printer, nullptr);
    qzbidi_error_tag error{};
    qzbidi_update_firmware(printer, parts.data(), parts.size(), &error);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(qzbidi_get_firmware_versions(printer, &error), nullptr);
    EXPECT_EQ(error.code, 14);
    sim().RestartPrinter();
    char* versions = qzbidi_get_firmware_versions(printer, &error);
    EXPECT_EQ(error.code, 0);
    ASSERT_NE(versions, nullptr);
    const std::string text(versions);
    qzbidi_free_string(versions);
    qzbidi_close_printer(printer);
    EXPECT_NE(text.find(R"("head_firmware_white_b":"02.05.0001")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("main_pcb_firmware":"01.03.0000")"), std::string::npos) << text;

    sim().WithPrinter([&](qzsim::PrinterModel& m) {
        ASSERT_EQ(m.firmwareParts.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_TRUE(m.firmwareParts[i].sumOk);
            EXPECT_TRUE(std::equal(m.firmwareParts[i].bytes.begin(), m.firmwareParts[i].bytes.end(),
                                   package.Ranges()[i].begin(), package.Ranges()[i].end()))
                << i;
        }
    });
    for (const qzsim::RecordedJob& job : sim().Jobs()) EXPECT_EQ(job.transport, "usb");
}

TEST_F(UsbLangmonTest, StatusClassCheckReadsTheDeviceId) {
    EXPECT_EQ(Ask(u"KsHepCheck", 4).first, 0);
    device().SetDeviceId("MFG:Kestova;CMD:PCL;MDL:QZK-8n;");
    EXPECT_EQ(Ask(u"KsHepCheck", 4).first, 1);
}

TEST_F(UsbLangmonTest, StatusRequestOfTheMonitorIsAnswered) {
    qz::testing::TestClock clock;  // the monitor's pauses pass at once
    qz::ScopedClockOverride override(clock);
    qzsim::UsbSwitches switches;
    switches.emptyRead = qzsim::UsbSwitches::EmptyRead::Zlp;  // the monitor's last look finds nothing at once
    switches.statusBytes = {1, 2, 3, 4, 5, 6, 7};
    device().SetSwitches(switches);
    Ask(u"KsHepStatus", 11);
    const std::vector<qzsim::UsbStatusRequest> requests = device().StatusRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestByte, 0);
    EXPECT_EQ(device().QueuedIn(), 0u);  // the monitor read the status frame
}

// On a healthy printer the status questions answer as soon as the status
// frame is whole: the monitor's pause and one read, well within a second,
// though a read that finds nothing waits the port's read constant (3 s).
TEST_F(UsbLangmonTest, StatusQuestionsAnswerAsSoonAsTheFrameIsWhole) {
    qzsim::UsbSwitches switches;
    switches.statusBytes = {1, 2, 3, 4, 5, 6, 7};
    device().SetSwitches(switches);
    const struct {
        const char16_t* name;
        std::size_t size;
        Bytes data;  // from byte 4
    } cases[] = {
        {u"KsHepStatus", 11, {1, 2, 3, 4, 5, 6, 7}},
        {u"KsHepVersion", 20, Bytes(16, 0)},
    };
    for (const auto& c : cases) {
        const Asked asked = AskTimed(c.name, c.size);
        EXPECT_EQ(asked.needed, c.size);
        EXPECT_EQ(asked.reply[0], 0);
        EXPECT_EQ(Bytes(asked.reply.begin() + 4, asked.reply.end()), c.data);
        EXPECT_GE(asked.took, std::chrono::milliseconds(300));
        EXPECT_LT(asked.took, std::chrono::seconds(1));
    }
    EXPECT_EQ(device().StatusRequests().size(), 2u);
    EXPECT_EQ(device().QueuedIn(), 0u);
}

// A printer that takes the status request and holds its acknowledgement, as
// one that stops in the middle of the exchange: the question ends within the
// port's write bound with nothing answered and gives the port back. A print
// sent to the queue meanwhile waits for it, and goes out once the printer
// takes bytes again.
TEST_F(UsbLangmonTest, AStalledPrinterEndsTheQuestionAndFreesThePort) {
    const qz::ScopedTimeScale fast(0.1);  // the 3 s write bound in 300 ms
    qz::testing::FakeUsbDevice::Options options;
    options.portName = u"USB002";
    options.serial = u"S2";
    qz::testing::FakeUsbDevice stalling(options);
    constexpr char16_t kStalling[] = u"Stalling USB LM";
    ASSERT_EQ(qz::spooler::admin::AddPrinter(kStalling, u"Kestova QZK-8n", u"USB002"), 0u);
    stalling.HoldAcknowledgements();

    std::future<Asked> question =
        std::async(std::launch::async, [&] { return AskTimed(u"KsHepStatus", 11, kStalling); });
    EXPECT_TRUE(stalling.WaitForHeldWrite(std::chrono::seconds(5)));
    bool printed = false;
    std::thread print([&] { printed = Print(kStalling); });
    // A question without a bound would wait here for good: it is released
    // after a while, and its time tells.
    question.wait_for(std::chrono::seconds(5));
    stalling.ReleaseAcknowledgements();
    const Asked asked = question.get();
    print.join();

    EXPECT_EQ(asked.needed, 0u);
    EXPECT_EQ(asked.reply, Bytes(11, 0xAA));
    EXPECT_GE(asked.took, std::chrono::milliseconds(300));
    EXPECT_LT(asked.took, std::chrono::seconds(3));
    EXPECT_TRUE(printed);
    const Bytes received = stalling.received();
    ASSERT_GE(received.size(), 26u + kPrintJob.size());
    EXPECT_EQ(received[6], 'D') << "the status request first";
    EXPECT_TRUE(std::equal(kPrintJob.begin(), kPrintJob.end(), received.end() - kPrintJob.size()));
}

}  // namespace
}  // namespace QzBidi
