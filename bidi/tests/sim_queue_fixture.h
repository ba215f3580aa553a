// A spooler queue on a standard TCP/IP port whose host is an in-process
// simulator, and an open C handle to it. The network transport is the test
// connector until the real one is in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bidi/ports.h"
#include "bidi/qzbidi.h"
#include "bidi_testing/sim_fixture.h"
#include "bidi_testing/tcp_test_connector.h"
#include "platform/spooler.h"
#include "platform_testing/temp_root.h"

namespace QzBidi::testing {

inline constexpr char kSimQueue[] = "SimQ";

class SimQueueFixture : public SimFixture {
protected:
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
        ASSERT_EQ(admin::AddTcpPort(u"IP_sim", Utf8ToUtf16(address())), 0u);
        ASSERT_EQ(admin::AddPrinter(u"SimQ", u"Test RAW", u"IP_sim"), 0u);
        makers_ = std::make_unique<ScopedTransportMakers>(communications::TransportMakers{
            [](const std::u16string&) -> std::unique_ptr<communications::Connector> {
                throw std::logic_error("no USB printer in this test");
            },
            [](std::u16string host) -> std::unique_ptr<communications::Connector> {
                return std::make_unique<TcpTestConnector>(Utf16ToUtf8(host));
            }});
        handle_ = qzbidi_open_printer(kSimQueue, nullptr);
        ASSERT_NE(handle_, nullptr);
    }

    void TearDown() override {
        qzbidi_close_printer(handle_);
        handle_ = nullptr;
        makers_.reset();
        SimFixture::TearDown();
    }

    qzbidi_printer_tag* handle() const { return handle_; }

    // The items of the last request the simulator received.
    std::vector<qzsim::Item> LastItems() {
        const auto jobs = sim().Jobs();
        return jobs.empty() ? std::vector<qzsim::Item>{} : jobs.back().items;
    }

private:
    qz::testing::TempRoot root_;
    std::unique_ptr<ScopedTransportMakers> makers_;
    qzbidi_printer_tag* handle_ = nullptr;
};

}  // namespace QzBidi::testing
