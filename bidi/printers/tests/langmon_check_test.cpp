// The printer list asks "KsHepCheck" of the driver's language monitor, which
// answers from the device id of the printer behind the USB port.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bidi/printers.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "printers_testing/printer_world.h"
#include "printers_testing/usb_printer.h"

namespace QzBidi {
namespace {

using printers_testing::LangmonUsbPrinter;
using printers_testing::PrinterWorld;

using Offers = std::vector<std::pair<unsigned, std::u16string>>;

int Collect(unsigned kind, const char16_t* queue, void* context) {
    static_cast<Offers*>(context)->emplace_back(kind, queue);
    return 1;
}

TEST(LangmonCheck, OfferedOnlyWhenTheMonitorKnowsThePrinter) {
    struct Case {
        const char* deviceId;
        bool administrator;
        bool offered;
    };
    const Case cases[] = {
        {"MFG:Kestova;CMD:HEP;MDL:QZK-8n;CLS:PRINTER;", true, true},
        {"MFG:Kestova;CMD:PJL;MDL:QZK-8n;CLS:PRINTER;", true, false},
        // The full-access probe fails first: the monitor is never asked.
        {"MFG:Kestova;CMD:HEP;MDL:QZK-8n;CLS:PRINTER;", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deviceId << (c.administrator ? " as administrator" : ""));
        PrinterWorld world;
        LangmonUsbPrinter printer(QZ_LANGMON_DLL, u"QZK-8n USB", c.deviceId);
        world.SetAdministrator(c.administrator);
        Offers offers;
        EXPECT_EQ(EnumTargetPrinters(0x60000100, &Collect, &offers), 0);
        const Offers expected = c.offered ? Offers{{0x40000100u, u"QZK-8n USB"}} : Offers{};
        EXPECT_EQ(offers, expected);
        world.SetAdministrator(false);
    }
}

// A printer whose firmware hangs takes the connection and answers nothing:
// the list leaves it out, and a job to it fails, each within the device's
// answer time-out instead of waiting on it.
TEST(LangmonCheck, StalledPrinterIsLeftOutAndItsJobFails) {
    const qz::ScopedTimeScale fast(0.01);  // the 5000 ms answer time-out passes in 50 ms
    PrinterWorld world;
    LangmonUsbPrinter printer(QZ_LANGMON_DLL, u"QZK-8n USB");
    world.SetAdministrator(true);
    Offers offers;
    EXPECT_EQ(EnumTargetPrinters(0x60000100, &Collect, &offers), 0);
    EXPECT_EQ(offers.size(), 1u) << "offered while it answers";

    printer.Device().Stall();
    offers.clear();
    EXPECT_EQ(EnumTargetPrinters(0x60000100, &Collect, &offers), 0);
    EXPECT_EQ(offers, Offers{});

    win::HANDLE queue = nullptr;
    ASSERT_TRUE(win::OpenPrinterW(u"QZK-8n USB", &queue, nullptr));
    std::u16string document = u"job";
    std::u16string raw = u"RAW";
    const win::DOC_INFO_1W info{document.data(), nullptr, raw.data()};
    const win::DWORD job = win::StartDocPrinterW(queue, 1, &info);
    ASSERT_NE(job, 0u);
    std::uint8_t data[16] = {};
    win::DWORD written = 0;
    EXPECT_TRUE(win::WritePrinter(queue, data, sizeof data, &written));
    EXPECT_TRUE(win::EndDocPrinter(queue));
    win::JOB_INFO_2W state;
    ASSERT_TRUE(win::GetJobW(queue, job, 2, &state));
    EXPECT_EQ(state.Status & win::JOB_STATUS_ERROR, win::JOB_STATUS_ERROR);
    win::ClosePrinter(queue);
    EXPECT_EQ(printer.Device().OutBytes(), 0u);
    world.SetAdministrator(false);
}

}  // namespace
}  // namespace QzBidi
