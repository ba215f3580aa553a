// A machine with one USB printer played by the simulator: the device store
// holds a host controller whose root hub has four ports, the printer on port
// 3 (USB\VID_0A1B&PID_2C3D\S1, pipes OUT 0x01 of 512 bytes then IN 0x82 of
// 64), its port USB001 of the USB port monitor and the queue "QZK-8n USB"
// without a language monitor. At teardown every violation the test did not
// take out fails it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/usb.h"
#include "platform_testing/temp_root.h"
#include "sim/simulator.h"
#include "sim/usb_device.h"

namespace QzBidi::testing {

inline constexpr char16_t kUsbQueue[] = u"QZK-8n USB";
inline constexpr char16_t kUsbPort[] = u"USB001";
inline constexpr char16_t kUsbInstanceId[] = u"USB\\VID_0A1B&PID_2C3D\\S1";
inline constexpr char16_t kUsbInterfacePath[] =
    u"\\\\?\\usb#vid_0a1b&pid_2c3d#s1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// The store described above, for tests that change it before saving.
qz::usb::Store UsbPrinterStore();

// Saves the store described above and plays its printer with `sim` (which
// must outlive the device); the queue is the caller's to add.
std::unique_ptr<qzsim::UsbPrinterDevice> PlugUsbPrinter(qzsim::Simulator& sim);

// Copies `langmonDll` into the machine's system folder, registers it as the
// language monitor "Kestova Langmon" and adds `queue` on the USB port with a
// driver that names that monitor; whether every step succeeded (each failing
// step also fails the test).
bool AddLanguageMonitoredQueue(const std::filesystem::path& langmonDll, const std::u16string& queue);

class UsbSimFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    qzsim::Simulator& sim() { return *sim_; }
    qzsim::UsbPrinterDevice& device() { return *device_; }
    // Marks the printer absent (or present) in the store.
    void SetPresent(bool present);

private:
    qz::testing::TempRoot root_;
    std::unique_ptr<qzsim::Simulator> sim_;
    std::unique_ptr<qzsim::UsbPrinterDevice> device_;
};

}  // namespace QzBidi::testing
