// The printer list asks "KsHepCheck" of the driver's language monitor, which
// answers from the device id of the printer behind the USB port.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bidi/printers.h"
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

}  // namespace
}  // namespace QzBidi
