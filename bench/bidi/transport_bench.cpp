// The C interface end to end on the real transports: one clock request and
// a 21 MB log download, over USB (spooler job, port monitor delivery at
// EndDocPrinter, device reads) and over TCP (echo table, one connection).
#include <benchmark/benchmark.h>

#include <memory>

#include "bidi/ports.h"
#include "bidi/qzbidi.h"
#include "bidi/usb_discovery.h"
#include "bidi_testing/usb_sim_fixture.h"
#include "platform/spooler.h"
#include "platform/usb.h"
#include "platform_testing/net_fakes.h"
#include "platform_testing/temp_root.h"
#include "sim/simulator.h"
#include "sim/usb_device.h"

namespace {

namespace admin = qz::spooler::admin;

// Registers the "Test RAW" driver that the AddPrinter calls below name; it has to come before
// them.
void AddDriver() {
    admin::DriverEntry driver;
    driver.name = u"Test RAW";
    driver.dataFile = u"data.gpd";
    driver.renderPlugin = u"render.dll";
    driver.uiPlugin = u"ui.dll";
    admin::AddDriver(driver);
}

// Opens the printer once, sends one clock request per iteration, and turns the change in discovery
// counts into per-request figures. For example, 50 hub walks over 25 iterations give 2.
void SetClock(benchmark::State& state, const char* queue) {
    using QzBidi::communications::win::ReadDiscoveryCounts;
    qzbidi_printer_tag* printer = qzbidi_open_printer(queue, nullptr);
    const auto before = ReadDiscoveryCounts();
    for (auto _ : state) {
        // A fresh error each iteration means an earlier failure cannot mark a later request.
        qzbidi_error_tag error{};
        qzbidi_set_clock(printer, 1'700'000'000, &error);
        if (error.code != 0) state.SkipWithError("request failed");
    }
    const auto after = ReadDiscoveryCounts();
    // Per request: searches through device sets and hub walks (USB only).
    const double n = static_cast<double>(state.iterations());
    state.counters["device_sets"] = static_cast<double>(after.deviceSets - before.deviceSets) / n;
    state.counters["hub_walks"] = static_cast<double>(after.hubWalks - before.hubWalks) / n;
    // The printer is closed after the second count is read, so closing is not counted.
    qzbidi_close_printer(printer);
}

// Setup order matters: the store is saved under the temp root before the simulator and device are
// built. The device takes the first stored device's printer endpoint, and the driver comes before
// the printer that names it.
void BM_UsbSetClock(benchmark::State& state) {
    qz::testing::TempRoot root;
    const qz::usb::Store store = QzBidi::testing::UsbPrinterStore();
    qz::usb::SaveStore(store);
    qzsim::Simulator sim(qzsim::Simulator::Options{});
    qzsim::UsbPrinterDevice device(sim, qz::usb::EndpointPath(*store.devices[0].printer));
    AddDriver();
    admin::AddPrinter(QzBidi::testing::kUsbQueue, u"Test RAW", QzBidi::testing::kUsbPort);
    SetClock(state, "QZK-8n USB");
}
BENCHMARK(BM_UsbSetClock)->Unit(benchmark::kMillisecond)->UseRealTime();

// The simulator is started before the TCP port and printer are registered with its address, and
// the echo table answers for that address while requests run.
void BM_TcpSetClock(benchmark::State& state) {
    qz::testing::TempRoot root;
    qzsim::Simulator::Options options;
    options.address = qzsim::NextTestAddress();
    options.rawPort = 0;
    qzsim::Simulator sim(options);
    sim.Start();
    AddDriver();
    admin::AddTcpPort(u"IP_sim", QzBidi::Utf8ToUtf16(options.address));
    admin::AddPrinter(u"SimQ", u"Test RAW", u"IP_sim");
    qz::testing::ScopedEchoTable echo({{options.address}});
    SetClock(state, "SimQ");
    // The explicit Stop runs while the echo table is still alive; the locals are then destroyed in
    // reverse order.
    sim.Stop();
}
BENCHMARK(BM_TcpSetClock)->Unit(benchmark::kMillisecond)->UseRealTime();

// The log download: 42,001 chunks of 512 bytes.
constexpr std::size_t kLogChunks = 42'001;
constexpr std::uint32_t kLogChunk = 512;

// Adds each delivered length to the size_t behind context and always returns true.
bool CountBytes(void* context, const unsigned char*, std::size_t length) {
    *static_cast<std::size_t*>(context) += length;
    return true;
}

// The simulated log is set to 21,504,512 bytes in 512-byte chunks before the printer is opened.
void FetchLog(benchmark::State& state, qzsim::Simulator& sim, const char* queue) {
    sim.WithPrinter([](qzsim::PrinterModel& model) {
        model.state.log.size = kLogChunks * kLogChunk;
        model.state.log.chunkSize = kLogChunk;
    });
    qzbidi_printer_tag* printer = qzbidi_open_printer(queue, nullptr);
    for (auto _ : state) {
        std::size_t bytes = 0;
        qzbidi_error_tag error{};
        qzbidi_fetch_log(printer, CountBytes, &bytes, &error);
        // Both a nonzero error code and a byte total other than 21,504,512 mark the run as failed.
        if (error.code != 0 || bytes != kLogChunks * kLogChunk) state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLogChunks * kLogChunk));
    qzbidi_close_printer(printer);
}

void BM_UsbLogDownload(benchmark::State& state) {
    qz::testing::TempRoot root;
    qz::usb::Store store = QzBidi::testing::UsbPrinterStore();
    // The pipes are set to two 512-byte endpoints before SaveStore, so the saved store and the
    // device built from it both use them.
    store.devices[0].pipes = {{0x01, 512}, {0x82, 512}};
    qz::usb::SaveStore(store);
    qzsim::Simulator sim(qzsim::Simulator::Options{});
    qzsim::UsbPrinterDevice device(sim, qz::usb::EndpointPath(*store.devices[0].printer));
    AddDriver();
    admin::AddPrinter(QzBidi::testing::kUsbQueue, u"Test RAW", QzBidi::testing::kUsbPort);
    FetchLog(state, sim, "QZK-8n USB");
}
// Fixed at three iterations, since each one moves about 21 MB.
BENCHMARK(BM_UsbLogDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TcpLogDownload(benchmark::State& state) {
    qz::testing::TempRoot root;
    qzsim::Simulator::Options options;
    options.address = qzsim::NextTestAddress();
    options.rawPort = 0;
    qzsim::Simulator sim(options);
    sim.Start();
    AddDriver();
    admin::AddTcpPort(u"IP_sim", QzBidi::Utf8ToUtf16(options.address));
    admin::AddPrinter(u"SimQ", u"Test RAW", u"IP_sim");
    qz::testing::ScopedEchoTable echo({{options.address}});
    FetchLog(state, sim, "SimQ");
    sim.Stop();
}
BENCHMARK(BM_TcpLogDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
