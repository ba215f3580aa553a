// The C interface on the real transports, with the default connectors: a
// printer information request over USB and over TCP, and a read and a
// setting the printer takes and then stalls on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bidi/limits.h"
#include "bidi/ports.h"
#include "bidi/qzbidi.h"
#include "bidi_testing/sim_fixture.h"
#include "bidi_testing/usb_sim_fixture.h"
#include "platform/clock.h"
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

// One call on an open printer of `queue`: the code, and how long it took
// with the open and close around it.
std::pair<std::int32_t, std::chrono::milliseconds> Timed(const char* queue,
                                                         void (*call)(qzbidi_printer_tag*, qzbidi_error_tag*)) {
    const auto start = std::chrono::steady_clock::now();
    qzbidi_error_tag error{};
    qzbidi_printer_tag* printer = qzbidi_open_printer(queue, &error);
    if (printer != nullptr) call(printer, &error);
    qzbidi_close_printer(printer);
    return {error.code,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
}

// The circulation schedule 03:00 (long) and 09:00 written.
void WriteSchedule(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    qzbidi_circulation_schedule_tag schedule{};
    schedule.count = 2;
    schedule.entries[0] = {3, 0, 2};
    schedule.entries[1] = {9, 0, 1};
    qzbidi_set_circulation_schedule(printer, &schedule, error);
}

void ReadSchedule(qzbidi_printer_tag* printer, qzbidi_error_tag* error) {
    qzbidi_free_string(qzbidi_get_circulation_schedule(printer, error));
}

// The printer's schedule as "HH:MM mode" entries.
std::vector<std::string> Schedule(qzsim::Simulator& sim) {
    std::vector<std::string> out;
    sim.WithPrinter([&](qzsim::PrinterModel& p) {
        for (const qzsim::CirculationEntry& e : p.state.circulation) {
            char text[16];
            std::snprintf(text, sizeof text, "%02u:%02u %u", e.hour, e.minute, e.mode);
            out.push_back(text);
        }
    });
    return out;
}

// Far above the short bounds the tests set, far below a wait without one.
constexpr std::chrono::seconds kStallBound{8};

// The printer takes a request and stalls before acting on it: the call ends
// within its bound. A read gives a plain time-out (it changed nothing); the
// schedule write gives "no answer", and the printer holds the schedule once
// it wakes.
void ExpectStallReportedThenApplied(qzsim::Simulator& sim, const char* queue) {
    const struct {
        const char* what;
        std::uint16_t stallOn;
        void (*call)(qzbidi_printer_tag*, qzbidi_error_tag*);
        std::int32_t code;
        qzbidi_error_kind kind;
    } cases[] = {
        {"read", 131, ReadSchedule, QZBIDI_ERROR_TIMEOUT, QZBIDI_KIND_CONNECTION},
        {"write", 130, WriteSchedule, QZBIDI_ERROR_NO_ANSWER, QZBIDI_KIND_UNANSWERED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qzsim::Faults faults;
        faults.stallOn = c.stallOn;
        sim.SetFaults(faults);
        const auto [code, took] = Timed(queue, c.call);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(qzbidi_error_kind_of(code), c.kind);
        EXPECT_LT(took, kStallBound);
        ASSERT_TRUE(sim.WaitForStall(std::chrono::seconds(1)));
        EXPECT_TRUE(Schedule(sim).empty());
        sim.Wake();
    }
    EXPECT_EQ(Schedule(sim), (std::vector<std::string>{"03:00 2", "09:00 1"}));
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

TEST_F(UsbCInterfaceTest, AReadTimesOutAndASettingIsReportedAsMaybeMade) {
    const qz::ScopedTimeScale fast(0.01);  // the device's 5 s read in 50 ms
    ExpectStallReportedThenApplied(sim(), "QZK-8n USB");
}

class TcpCInterfaceTest : public testing::SimFixture {
protected:
    // The queue "SimQ" on a TCP/IP port to the simulator.
    void AddQueue() {
        admin::DriverEntry driver;
        driver.name = u"Test RAW";
        driver.dataFile = u"data.gpd";
        driver.renderPlugin = u"render.dll";
        driver.uiPlugin = u"ui.dll";
        ASSERT_EQ(admin::AddDriver(driver), 0u);
        ASSERT_EQ(admin::AddTcpPort(u"IP_sim", Utf8ToUtf16(address())), 0u);
        ASSERT_EQ(admin::AddPrinter(u"SimQ", u"Test RAW", u"IP_sim"), 0u);
    }

    qz::testing::TempRoot root_;
};

TEST_F(TcpCInterfaceTest, PrinterInformationOverTcp) {
    AddQueue();
    qz::testing::ScopedEchoTable echo({{address()}});
    const auto [document, code] = PrinterInformation("SimQ");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(document.empty());
    ASSERT_FALSE(sim().Jobs().empty());
    for (const qzsim::RecordedJob& job : sim().Jobs()) EXPECT_EQ(job.transport, "tcp");
}

TEST_F(TcpCInterfaceTest, AReadTimesOutAndASettingIsReportedAsMaybeMade) {
    AddQueue();
    qz::testing::ScopedEchoTable echo({{address()}});
    ExchangeLimits limits;
    limits.progressTimeout = std::chrono::milliseconds(300);
    const ExchangeLimits previous = ReplaceExchangeLimits(limits);
    ExpectStallReportedThenApplied(sim(), "SimQ");
    ReplaceExchangeLimits(previous);
}

}  // namespace
}  // namespace QzBidi
