// A QZK-8n on the USB port of the device store, played by the simulator, with
// the driver's language monitor (langmon.dll, copied into the machine's
// system folder and registered) in front of the port. Needs a machine root
// of its own (a TempRoot, or a PrinterWorld) made before it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "sim/simulator.h"
#include "sim/usb_device.h"

namespace printers_testing {

inline constexpr char16_t kUsbPrinterPort[] = u"USB001";

class LangmonUsbPrinter {
public:
    LangmonUsbPrinter(const std::filesystem::path& langmonDll, const std::u16string& queue,
                      std::string deviceId = qzsim::kDefaultDeviceId);
    // Fails the test with every simulator violation not taken out.
    ~LangmonUsbPrinter();
    LangmonUsbPrinter(const LangmonUsbPrinter&) = delete;
    LangmonUsbPrinter& operator=(const LangmonUsbPrinter&) = delete;

    qzsim::Simulator& Simulator() { return *sim_; }
    qzsim::UsbPrinterDevice& Device() { return *device_; }

private:
    std::unique_ptr<qzsim::Simulator> sim_;
    std::unique_ptr<qzsim::UsbPrinterDevice> device_;
};

}  // namespace printers_testing
