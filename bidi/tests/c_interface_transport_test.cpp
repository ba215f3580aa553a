// The C interface on the real transports, with the default connectors: a
// printer information request over USB and over TCP.
#include <gtest/gtest.h>

#include <string>

#include "bidi/ports.h"
#include "bidi/qzbidi.h"
#include "bidi_testing/sim_fixture.h"
#include "bidi_testing/usb_sim_fixture.h"
#include "platform/spooler.h"
#include "platform_testing/net_fakes.h"
#include "platform_testing/temp_root.h"

namespace QzBidi {
namespace {

namespace admin = qz::spooler::admin;

// The printer information document of a queue, or the error code.
std::pair<std::string, std::int32_t> PrinterInformation(const char* queue) {
    qzbidi_error_tag error{};
    qzbidi_printer_tag* printer = qzbidi_open_printer(queue, &error);
    if (printer == nullptr) return {"", error.code};
    char* document = qzbidi_get_printer_information(printer, &error);
    std::string text = document ? document : "";
    qzbidi_free_string(document);
    qzbidi_close_printer(printer);
    return {text, error.code};
}

using UsbCInterfaceTest = testing::UsbSimFixture;

TEST_F(UsbCInterfaceTest, PrinterInformationOverUsb) {
    const auto [document, code] = PrinterInformation("QZK-8n USB");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(document.empty());
    EXPECT_EQ(document.front(), '{');
    ASSERT_FALSE(sim().Jobs().empty());
    for (const qzsim::RecordedJob& job : sim().Jobs()) EXPECT_EQ(job.transport, "usb");
    for (std::uint32_t size : device().ReadSizes()) EXPECT_EQ(size, 64u);
}

class TcpCInterfaceTest : public testing::SimFixture {
protected:
    qz::testing::TempRoot root_;
};

TEST_F(TcpCInterfaceTest, PrinterInformationOverTcp) {
    admin::DriverEntry driver;
    driver.name = u"Test RAW";
    driver.dataFile = u"data.gpd";
    driver.renderPlugin = u"render.dll";
    driver.uiPlugin = u"ui.dll";
    ASSERT_EQ(admin::AddDriver(driver), 0u);
    ASSERT_EQ(admin::AddTcpPort(u"IP_sim", Utf8ToUtf16(address())), 0u);
    ASSERT_EQ(admin::AddPrinter(u"SimQ", u"Test RAW", u"IP_sim"), 0u);
    qz::testing::ScopedEchoTable echo({{address()}});
    const auto [document, code] = PrinterInformation("SimQ");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(document.empty());
    ASSERT_FALSE(sim().Jobs().empty());
    for (const qzsim::RecordedJob& job : sim().Jobs()) EXPECT_EQ(job.transport, "tcp");
}

}  // namespace
}  // namespace QzBidi
