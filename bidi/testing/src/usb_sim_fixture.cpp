/*
 * Builds the USB side of the simulated machine: a device store with one printer under a root hub,
 * saved so the platform layer finds it, a simulator device bound to that printer's endpoint, and
 * spooler queues on the USB port. UsbSimFixture sets these up for each test, lets a test mark the
 * stored devices present or absent, and on tear-down drops the device before turning the
 * simulator's violations into failures.
 */
#include "bidi_testing/usb_sim_fixture.h"

#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace QzBidi::testing {

// Copies the monitor DLL into the machine root, registers it as a monitor, then adds a driver
// naming it and a queue on the USB port; each failing step records a test failure and returns
// false, so later steps never run on a partial setup.
bool AddLanguageMonitoredQueue(const std::filesystem::path& langmonDll, const std::u16string& queue) {
    namespace admin = qz::spooler::admin;
    const std::filesystem::path system = qz::MachineRoot() / "Windows/System32";
    std::filesystem::create_directories(system);
    std::filesystem::copy_file(langmonDll, system / "langmon.dll",
                               std::filesystem::copy_options::overwrite_existing);
    {
        // Elevation lasts only for the monitor registration; the scope closes before the driver
        // and printer are added.
        qz::ElevatedScope elevated(true);
        if (!::win::AddMonitorW(nullptr, 2, {u"Kestova Langmon", u"Windows x64", u"langmon.dll"})) {
            ADD_FAILURE() << "AddMonitorW: " << ::win::GetLastError();
            return false;
        }
    }
    admin::DriverEntry driver;
    driver.name = u"Kestova QZK-8n";
    driver.dataFile = u"data.gpd";
    driver.renderPlugin = u"render.dll";
    driver.uiPlugin = u"ui.dll";
    driver.languageMonitor = u"Kestova Langmon";
    if (const auto error = admin::AddDriver(driver); error != 0) {
        ADD_FAILURE() << "AddDriver: " << error;
        return false;
    }
    if (const auto error = admin::AddPrinter(queue, driver.name, kUsbPort); error != 0) {
        ADD_FAILURE() << "AddPrinter " << qz::Utf16ToUtf8(queue) << ": " << error;
        return false;
    }
    return true;
}

qz::usb::Store UsbPrinterStore() {
    qz::usb::Store store;
    store.controllers.push_back({u"\\\\?\\pci#ven_8086&dev_a36d#3&11583659&0&a0#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}",
                                 u"USB#ROOT_HUB30#4&1&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}"});
    qz::usb::Hub root;
    // The hub takes its name from the controller's root hub entry, and the printer sits at index 2
    // of its four ports.
    root.name = store.controllers[0].rootHub;
    root.ports.resize(4);
    root.ports[2] = {qz::usb::HubPort::Kind::Device, kUsbInstanceId};
    store.hubs.push_back(root);
    qz::usb::Device printer;
    printer.instanceId = kUsbInstanceId;
    printer.vid = 0x0A1B;
    printer.pid = 0x2C3D;
    printer.serial = u"S1";
    printer.languageIds = {0x0409};
    printer.pipes = {{0x01, 512}, {0x82, 64}};
    // The printer node links the device to kUsbPort and its interface path; PlugUsbPrinter derives
    // the simulator endpoint from this node.
    printer.printer = qz::usb::PrinterNode{kUsbPort, kUsbInterfacePath, "USB001.sock"};
    store.devices.push_back(printer);
    return store;
}

std::unique_ptr<qzsim::UsbPrinterDevice> PlugUsbPrinter(qzsim::Simulator& sim) {
    const qz::usb::Store store = UsbPrinterStore();
    // Saving the store makes the printer visible through qz::usb; the simulator device is bound to
    // the endpoint path of that same printer node.
    qz::usb::SaveStore(store);
    return std::make_unique<qzsim::UsbPrinterDevice>(sim, qz::usb::EndpointPath(*store.devices[0].printer));
}

void UsbSimFixture::SetUp() {
    qzsim::Simulator::Options options;
    options.address = "127.0.0.1";
    sim_ = std::make_unique<qzsim::Simulator>(options);  // never listens: USB only
    device_ = PlugUsbPrinter(*sim_);

    namespace admin = qz::spooler::admin;
    admin::DriverEntry driver;
    driver.name = u"Test RAW";
    driver.dataFile = u"data.gpd";
    driver.renderPlugin = u"render.dll";
    driver.uiPlugin = u"ui.dll";
    // ASSERT_EQ returns from SetUp on failure, so the queue is added only once the driver exists.
    ASSERT_EQ(admin::AddDriver(driver), 0u);
    ASSERT_EQ(admin::AddPrinter(kUsbQueue, u"Test RAW", kUsbPort), 0u);
}

void UsbSimFixture::SetPresent(bool present) {
    qz::usb::Store store = qz::usb::LoadStore();
    // Every stored device is changed, not only the printer, and the result is written back for the
    // platform layer to load.
    for (qz::usb::Device& d : store.devices) d.present = present;
    qz::usb::SaveStore(store);
}

void UsbSimFixture::TearDown() {
    // The device is released before the simulator it was built on.
    device_.reset();
    if (!sim_) return;
    for (const qzsim::Violation& v : sim_->TakeViolations()) {
        ADD_FAILURE() << "simulator violation " << v.name << " at " << v.offset;
    }
    sim_.reset();
}

}  // namespace QzBidi::testing
