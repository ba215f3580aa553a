#include "printers_testing/usb_printer.h"

#include <gtest/gtest.h>

#include "bidi_testing/usb_sim_fixture.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace printers_testing {

namespace fs = std::filesystem;
namespace admin = qz::spooler::admin;

LangmonUsbPrinter::LangmonUsbPrinter(const fs::path& langmonDll, const std::u16string& queue,
                                     std::string deviceId) {
    const qz::usb::Store store = QzBidi::testing::UsbPrinterStore();
    qz::usb::SaveStore(store);
    qzsim::Simulator::Options options;
    options.address = "127.0.0.1";
    sim_ = std::make_unique<qzsim::Simulator>(options);  // never listens: USB only
    device_ = std::make_unique<qzsim::UsbPrinterDevice>(*sim_, qz::usb::EndpointPath(*store.devices[0].printer),
                                                        std::move(deviceId));

    const fs::path system = qz::MachineRoot() / "Windows/System32";
    fs::create_directories(system);
    fs::copy_file(langmonDll, system / "langmon.dll", fs::copy_options::overwrite_existing);
    {
        qz::ElevatedScope elevated(true);
        EXPECT_TRUE(win::AddMonitorW(nullptr, 2, {u"Kestova Langmon", u"Windows x64", u"langmon.dll"}))
            << win::GetLastError();
    }
    admin::DriverEntry driver;
    driver.name = u"Kestova QZK-8n";
    driver.dataFile = u"data.gpd";
    driver.renderPlugin = u"render.dll";
    driver.uiPlugin = u"ui.dll";
    driver.languageMonitor = u"Kestova Langmon";
    EXPECT_EQ(admin::AddDriver(driver), 0u);
    EXPECT_EQ(admin::AddPrinter(queue, driver.name, kUsbPrinterPort), 0u) << qz::Utf16ToUtf8(queue);
}

LangmonUsbPrinter::~LangmonUsbPrinter() {
    device_.reset();
    for (const qzsim::Violation& v : sim_->TakeViolations()) {
        ADD_FAILURE() << "simulator violation " << v.name << " at " << v.offset;
    }
}

}  // namespace printers_testing
