// The C interface end to end on the real transports: one clock request and
// a 21 MB log download, over USB (spooler job, port monitor delivery at
// EndDocPrinter, device reads) and over TCP (echo table, one connection).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// Registers the "Test RAW" driver that every AddPrinter call here names, so it must run before the
// printer is added.
void AddDriver() {
    admin::DriverEntry driver;
    driver.name = u"Test RAW";
    driver.dataFile = u"data.gpd";
    driver.renderPlugin = u"render.dll";
    driver.uiPlugin = u"ui.dll";
    admin::AddDriver(driver);
}

// The simulated printer on USB behind the queue "QZK-8n USB"; `store` is
// saved as the machine's devices before the simulator starts.
class UsbQueue {
public:
    static constexpr const char* kName = "QZK-8n USB";

    // Members are built in declaration order: root_, store_, sim_, device_. This means Saved
    // writes the store before the simulator and device exist. device_ reads
    // store_.devices[0].printer, so the store needs a first device whose printer is set.
    explicit UsbQueue(qz::usb::Store store = QzBidi::testing::UsbPrinterStore())
        : store_(Saved(std::move(store))), device_(sim_, qz::usb::EndpointPath(*store_.devices[0].printer)) {
        AddDriver();
        admin::AddPrinter(QzBidi::testing::kUsbQueue, u"Test RAW", QzBidi::testing::kUsbPort);
    }

    qzsim::Simulator& sim() { return sim_; }

private:
    // Saves the store and returns it, so saving can happen inside the member initializer.
    static qz::usb::Store Saved(qz::usb::Store store) {
        qz::usb::SaveStore(store);
        return store;
    }

    qz::testing::TempRoot root_;
    qz::usb::Store store_;
    // UsbQueue never calls Start on this simulator, unlike TcpQueue.
    qzsim::Simulator sim_{qzsim::Simulator::Options{}};
    qzsim::UsbPrinterDevice device_;
};

// The simulated printer on TCP behind the queue "SimQ", answering pings.
class TcpQueue {
public:
    static constexpr const char* kName = "SimQ";

    // options_ is declared before sim_, so it is filled by Options() before the simulator is built
    // from it. The body then starts the simulator before the port, the printer and the echo entry
    // are registered with its address.
    TcpQueue() : options_(Options()), sim_(options_) {
        sim_.Start();
        AddDriver();
        admin::AddTcpPort(u"IP_sim", QzBidi::Utf8ToUtf16(options_.address));
        admin::AddPrinter(u"SimQ", u"Test RAW", u"IP_sim");
        // echo_ is optional so that it can be built in the body, once options_.address is known;
        // it is the first member destroyed.
        echo_.emplace(std::vector<qz::net::EchoAnswer>{{options_.address}});
    }
    // The simulator is stopped before any member is destroyed.
    ~TcpQueue() { sim_.Stop(); }
    TcpQueue(const TcpQueue&) = delete;
    TcpQueue& operator=(const TcpQueue&) = delete;

    qzsim::Simulator& sim() { return sim_; }

private:
    static qzsim::Simulator::Options Options() {
        qzsim::Simulator::Options options;
        options.address = qzsim::NextTestAddress();
        options.rawPort = 0;
        return options;
    }

    qz::testing::TempRoot root_;
    qzsim::Simulator::Options options_;
    qzsim::Simulator sim_;
    std::optional<qz::testing::ScopedEchoTable> echo_;
};

// The printer is opened once outside the loop, and each iteration sends one clock request.
// Discovery counts taken before and after are divided by the iteration count, so 200 device-set
// searches over 100 iterations report 2.
void SetClock(benchmark::State& state, const char* queue) {
    using QzBidi::communications::win::ReadDiscoveryCounts;
    qzbidi_printer_tag* printer = qzbidi_open_printer(queue, nullptr);
    const auto before = ReadDiscoveryCounts();
    for (auto _ : state) {
        // error is rebuilt each iteration, so only the current request's code is checked.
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

void BM_UsbSetClock(benchmark::State& state) {
    UsbQueue queue;
    SetClock(state, UsbQueue::kName);
}
BENCHMARK(BM_UsbSetClock)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TcpSetClock(benchmark::State& state) {
    TcpQueue queue;
    SetClock(state, TcpQueue::kName);
}
BENCHMARK(BM_TcpSetClock)->Unit(benchmark::kMillisecond)->UseRealTime();

// The log download: 42,001 chunks of 512 bytes.
constexpr std::size_t kLogChunks = 42'001;
constexpr std::uint32_t kLogChunk = 512;

// Adds each delivered length to the size_t that context points at and always returns true.
bool CountBytes(void* context, const unsigned char*, std::size_t length) {
    *static_cast<std::size_t*>(context) += length;
    return true;
}

// The simulated printer's log is set to 42,001 × 512 = 21,504,512 bytes in 512-byte chunks before
// the printer is opened.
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
        // The exact byte total is checked, so a short download fails even when no error code is
        // set.
        if (error.code != 0 || bytes != kLogChunks * kLogChunk) state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLogChunks * kLogChunk));
    qzbidi_close_printer(printer);
}

void BM_UsbLogDownload(benchmark::State& state) {
    qz::usb::Store store = QzBidi::testing::UsbPrinterStore();
    // The first device's pipes are replaced by two 512-byte endpoints before UsbQueue saves the
    // store.
    store.devices[0].pipes = {{0x01, 512}, {0x82, 512}};
    UsbQueue queue(std::move(store));
    FetchLog(state, queue.sim(), UsbQueue::kName);
}
// Fixed at three iterations, since each one moves about 21 MB.
BENCHMARK(BM_UsbLogDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TcpLogDownload(benchmark::State& state) {
    TcpQueue queue;
    FetchLog(state, queue.sim(), TcpQueue::kName);
}
BENCHMARK(BM_TcpLogDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
