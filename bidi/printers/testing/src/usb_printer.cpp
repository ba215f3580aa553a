/*
 * Puts a simulated printer behind a USB port for language-monitor tests. It saves the test USB
 * store, attaches a simulated printer device with the given device id to the first store device's
 * endpoint, and adds a queue monitored by the given DLL. On destruction the device is dropped
 * before the simulator's violations are reported as test failures.
 */
#include "printers_testing/usb_printer.h"

#include <gtest/gtest.h>

#include "bidi_testing/usb_sim_fixture.h"

namespace printers_testing {

namespace fs = std::filesystem;

LangmonUsbPrinter::LangmonUsbPrinter(const fs::path& langmonDll, const std::u16string& queue,
                                     std::string deviceId) {
    const qz::usb::Store store = QzBidi::testing::UsbPrinterStore();
    qz::usb::SaveStore(store);
    qzsim::Simulator::Options options;
    options.address = "127.0.0.1";
    sim_ = std::make_unique<qzsim::Simulator>(options);  // never listens: USB only
    device_ = std::make_unique<qzsim::UsbPrinterDevice>(*sim_, qz::usb::EndpointPath(*store.devices[0].printer),
                                                        std::move(deviceId));

    QzBidi::testing::AddLanguageMonitoredQueue(langmonDll, queue);
}

LangmonUsbPrinter::~LangmonUsbPrinter() {
    // The device was made on *sim_, so it is released first and any violation it records while
    // closing is still collected.
    device_.reset();
    for (const qzsim::Violation& v : sim_->TakeViolations()) {
        ADD_FAILURE() << "simulator violation " << v.name << " at " << v.offset;
    }
}

}  // namespace printers_testing
