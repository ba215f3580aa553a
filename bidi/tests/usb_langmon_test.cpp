// The USB road through the language monitor: requests pass langmon.dll on
// their way to the device, and the monitor's own questions (the device id,
// the status request) reach the simulator's USB printing device.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "bidi/error.h"
#include "bidi/exchange.h"
#include "bidi/ports.h"
#include "bidi/printer.h"
#include "bidi/qzbidi.h"
#include "bidi_testing/usb_sim_fixture.h"
#include "firmware_package_parts.h"
#include "platform/clock.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform_testing/test_clock.h"

namespace QzBidi {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char16_t kMonitoredQueue[] = u"QZK-8n USB LM";

class UsbLangmonTest : public testing::UsbSimFixture {
protected:
    void SetUp() override {
        UsbSimFixture::SetUp();
        ASSERT_TRUE(testing::AddLanguageMonitoredQueue(QZ_LANGMON_DLL, kMonitoredQueue));
    }

    // A printer-data question as the tools ask it: status byte and size.
    std::pair<std::uint8_t, ::win::DWORD> Ask(const char16_t* name, std::size_t size) {
        qz::ElevatedScope elevated;
        ::win::HANDLE printer = nullptr;
        ::win::PRINTER_DEFAULTSW defaults;
        defaults.DesiredAccess = ::win::PRINTER_ALL_ACCESS;
        EXPECT_TRUE(::win::OpenPrinterW(kMonitoredQueue, &printer, &defaults));
        Bytes reply(size, 0xAA);
        ::win::DWORD needed = 0;
        ::win::GetPrinterDataW(printer, name, nullptr, reply.data(), static_cast<::win::DWORD>(size), &needed);
        ::win::ClosePrinter(printer);
        return {reply[0], needed};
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

}  // namespace
}  // namespace QzBidi
