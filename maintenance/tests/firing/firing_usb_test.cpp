// The firing adjustment of colour head A on a QZK-8n on the USB port: the
// simulator's USB printing device behind the driver's language monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "facade_fixture.h"
#include "maintenance/src/sheet.h"
#include "platform/resources.h"
#include "printers_testing/printer_world.h"
#include "printers_testing/usb_printer.h"
#include "test_app.h"
#include "ui/controls.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using namespace std::chrono_literals;

// Collects each item's code from a recorded job, in the job's order, so that a whole job can be
// checked against an expected list in one assertion. A job with no items gives an empty vector.
std::vector<std::uint16_t> Codes(const qzsim::RecordedJob& job) {
    std::vector<std::uint16_t> codes;
    for (const qzsim::Item& item : job.items) codes.push_back(item.code);
    return codes;
}

// Drives the sheet from page 105 to page 108 for head index 0, then checks what reached the
// simulated printer: three recorded jobs on the monitor's side and exactly one print on the USB
// device.
TEST(FiringUsb, ColourHeadAThroughTheLanguageMonitor) {
    printers_testing::PrinterWorld world;
    world.SetAdministrator(true);
    printers_testing::LangmonUsbPrinter printer(QZ_LANGMON_DLL, u"QZK-8n USB");
    TestApp app;
    CRuloSheet sheet;
    // The name must be the one given to the LangmonUsbPrinter above, or the sheet's requests would
    // not reach that simulated printer.
    sheet.Requests().SetPrinter(u"QZK-8n USB", 0x40000100);
    // Waits until the page enables Next before clicking it. An ASSERT inside this void lambda only
    // leaves the lambda, so on a timeout the click is skipped while the failure is still recorded.
    auto next = [&] {
        ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return sheet.GetDlgItem(ui::ID_WIZNEXT).IsWindowEnabled(); }));
        ui::testing::Click(sheet.GetDlgItem(ui::ID_WIZNEXT));
    };
    // DoModal below blocks, so the steps run in this callback once the sheet is modal. Ending with
    // IDCANCEL is what lets DoModal return.
    ui::testing::WhenModal([&](ui::Dialog&) {
        sheet.Requests().SetFireHead(0);
        sheet.GotoPage(105);
        next();  // reset, then the check pattern
        // Each failed ASSERT here returns from the callback, which skips the later pages.
        ASSERT_EQ(sheet.GetActivePage()->templateId(), 106);
        next();
        ASSERT_EQ(sheet.GetActivePage()->templateId(), 107);
        // The first entry of control 1029 is chosen before Next, so page 107 has a value to send.
        ui::ComboBox(sheet.GetActivePage()->GetDlgItem(1029).widget()).SetCurSel(0);
        next();  // the value: the print has left the queue, so the printer is not busy
        EXPECT_EQ(sheet.GetActivePage()->templateId(), 108);
        sheet.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();
    // A single record means only the sheet itself went modal. Any message box would have added a
    // second record.
    EXPECT_TRUE(ui::testing::Modals().Records().size() == 1u) << "no message box";

    // The jobs arrive asynchronously, so the test waits up to 20 s for three before reading them.
    ASSERT_TRUE(printer.Simulator().WaitForJobs(3, 20s));
    const std::vector<qzsim::RecordedJob> jobs = printer.Simulator().Jobs();
    ASSERT_EQ(jobs.size(), 3u);
    // Only the first and the last job are checked. They carry the same codes and differ only in
    // the payload of their second item.
    EXPECT_EQ(Codes(jobs[0]), (std::vector<std::uint16_t>{22, 48}));
    EXPECT_EQ(jobs[0].items[1].data, Hex("01 00 00 01 00 00 00 00"));
    EXPECT_EQ(Codes(jobs[2]), (std::vector<std::uint16_t>{22, 48}));
    EXPECT_EQ(jobs[2].items[1].data, Hex("01 00 00 00 08 00 00 00"));

    const auto printed = printer.Device().PrintJobs();
    ASSERT_EQ(printed.size(), 1u);
    // The print is compared with the resource embedded in this module. The raw bytes must equal
    // the resource from offset leadZeros onward; for example, with leadZeros 4 and 100 raw bytes,
    // they must match resource bytes 4 to 103.
    const auto embedded = qz::res::FindYmp(qz::res::ThisModule(), FireColorA);
    ASSERT_TRUE(embedded.has_value());
    const auto* first = reinterpret_cast<const std::uint8_t*>(embedded->data());
    const Bytes job(first, first + embedded->size());
    // The size check keeps std::equal from reading past the end of the resource copy.
    ASSERT_LE(printed[0].leadZeros + printed[0].raw.size(), job.size());
    EXPECT_TRUE(std::equal(printed[0].raw.begin(), printed[0].raw.end(),
                           job.begin() + static_cast<std::ptrdiff_t>(printed[0].leadZeros)))
        << "the check pattern of colour head A";
}

}  // namespace
}  // namespace servicetool::testing
