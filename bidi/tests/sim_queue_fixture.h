// A spooler queue whose printer is an in-process simulator, reached through
// the library's own transports, and an open C handle to it. The road is a
// standard TCP/IP port (the simulator's address answers the reachability
// echo) or the USB printing device the simulator plays ("QZK-8n USB" on
// USB001); a test chooses it with road().
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bidi/ports.h"
#include "bidi/qzbidi.h"
#include "bidi_testing/sim_fixture.h"
#include "bidi_testing/usb_sim_fixture.h"
#include "platform/spooler.h"
#include "platform_testing/net_fakes.h"
#include "platform_testing/temp_root.h"

namespace QzBidi::testing {

inline constexpr char kSimQueue[] = "SimQ";

enum class Road { Tcp, Usb };

inline std::ostream& operator<<(std::ostream& out, Road road) { return out << (road == Road::Tcp ? "Tcp" : "Usb"); }

class SimQueueFixture : public SimFixture {
protected:
    virtual Road road() const { return Road::Tcp; }

    void SetUp() override {
        SimFixture::SetUp();
        if (HasFatalFailure()) return;
        namespace admin = qz::spooler::admin;
        admin::DriverEntry driver;
        driver.name = u"Test RAW";
        driver.dataFile = u"data.gpd";
        driver.renderPlugin = u"render.dll";
        driver.uiPlugin = u"ui.dll";
        ASSERT_EQ(admin::AddDriver(driver), 0u);
        if (road() == Road::Tcp) {
            ASSERT_EQ(admin::AddTcpPort(u"IP_sim", Utf8ToUtf16(address())), 0u);
            ASSERT_EQ(admin::AddPrinter(u"SimQ", u"Test RAW", u"IP_sim"), 0u);
            echo_.emplace(std::vector<qz::net::EchoAnswer>{{address()}});
            queue_ = kSimQueue;
        } else {
            usbDevice_ = PlugUsbPrinter(sim());
            ASSERT_EQ(admin::AddPrinter(kUsbQueue, u"Test RAW", kUsbPort), 0u);
            queue_ = Utf16ToUtf8(kUsbQueue);
        }
        handle_ = qzbidi_open_printer(queue_.c_str(), nullptr);
        ASSERT_NE(handle_, nullptr);
    }

    void TearDown() override {
        if (handle_ != nullptr) {
            // Every request went the chosen road.
            const char* transport = road() == Road::Tcp ? "tcp" : "usb";
            for (const qzsim::RecordedJob& job : sim().Jobs()) EXPECT_EQ(job.transport, transport);
        }
        qzbidi_close_printer(handle_);
        handle_ = nullptr;
        usbDevice_.reset();
        echo_.reset();
        SimFixture::TearDown();
    }

    qzbidi_printer_tag* handle() const { return handle_; }
    // The queue's name as the C interface takes it.
    const char* queue() const { return queue_.c_str(); }

    // The items of the last request the simulator received.
    std::vector<qzsim::Item> LastItems() {
        const auto jobs = sim().Jobs();
        return jobs.empty() ? std::vector<qzsim::Item>{} : jobs.back().items;
    }

private:
    qz::testing::TempRoot root_;
    std::optional<qz::testing::ScopedEchoTable> echo_;
    std::unique_ptr<qzsim::UsbPrinterDevice> usbDevice_;
    std::string queue_;
    qzbidi_printer_tag* handle_ = nullptr;
};

}  // namespace QzBidi::testing
