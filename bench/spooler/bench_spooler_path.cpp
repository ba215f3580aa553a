// One 256 MiB job written in 2048-byte WritePrinter calls, spooled and
// delivered to a Local Port printer and to an emulated USB printing device.
// Reports the throughput and the process's peak resident memory, which stays
// flat with the job's size: WritePrinter only appends to the job file and
// delivery streams 64 KiB pieces.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <vector>

#include "platform/spooler.h"
#include "platform_testing/fake_usb_device.h"
#include "platform_testing/temp_root.h"

namespace {

constexpr std::size_t kJobBytes = 256u << 20;
constexpr std::size_t kWrite = 2048;

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void PrintJob(const std::u16string& printer) {
    win::HANDLE h = nullptr;
    win::OpenPrinterW(printer.c_str(), &h, nullptr);
    std::u16string doc = u"bench";
    win::DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    win::StartDocPrinterW(h, 1, &info);
    std::vector<std::uint8_t> chunk(kWrite, 0x5A);
    for (std::size_t done = 0; done < kJobBytes; done += kWrite) {
        win::DWORD written = 0;
        win::WritePrinter(h, chunk.data(), kWrite, &written);
    }
    win::EndDocPrinter(h);
    win::ClosePrinter(h);
}

void Run(benchmark::State& state, const std::u16string& port) {
    qz::testing::TempRoot root;
    std::unique_ptr<qz::testing::FakeUsbDevice> device;
    if (port == u"USB001") device = std::make_unique<qz::testing::FakeUsbDevice>();
    qz::spooler::admin::DriverEntry driver;
    driver.name = u"Bench RAW";
    qz::spooler::admin::AddDriver(driver);
    qz::spooler::admin::AddPrinter(u"Bench", u"Bench RAW", port);
    for (auto _ : state) {
        PrintJob(u"Bench");
        std::error_code ec;
        std::filesystem::remove_all(root.path() / "spool/output", ec);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kJobBytes));
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}

void BM_LocalPort(benchmark::State& state) { Run(state, u"LPT1:"); }
void BM_UsbDevice(benchmark::State& state) { Run(state, u"USB001"); }

BENCHMARK(BM_LocalPort)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UsbDevice)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
