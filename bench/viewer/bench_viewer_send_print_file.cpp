// SendPrintFile of a 256 MiB print file to a queue of the emulated spooler
// and of a 64 MiB file to the simulator on loopback. Reports MB/s and the
// process's peak resident memory: the spooler path passes the file in 40960-
// byte blocks and never holds it; the network path holds the whole job,
// growing in 16 MiB steps (the in-process simulator keeps what it received,
// which counts in the same process).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/root.h"
#include "platform/text.h"
#include "printers_testing/printer_world.h"
#include "send_print_file.h"

namespace {

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// A file of `size` bytes with a job name command near its start.
std::u16string WriteFile(std::size_t size) {
    const std::filesystem::path path = qz::MachineRoot() / "bench.ymk8f";
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(1u << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(0x30 + i % 61);
    const char command[] = {0x23, 0x23, 0x00, 0x22, 0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c', 0x00};
    std::copy(std::begin(command), std::end(command), block.begin() + 2464);
    for (std::size_t done = 0; done < size; done += block.size()) {
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
        std::fill(block.begin() + 2464, block.begin() + 2476, 0x41);
    }
    return qz::Utf8ToUtf16(path.string());
}

void BM_SpoolerMode(benchmark::State& state) {
    const std::size_t size = 256u << 20;
    printers_testing::PrinterWorld world;
    world.Add({u"P", u"Kestova QZK-8n", u"LPT9", u"", std::nullopt});
    world.SetAdministrator(true);
    const std::u16string path = WriteFile(size);
    const double before = PeakResidentMiB();
    for (auto _ : state) {
        if (jobview::send::SendPrintFile(u"P", path.c_str()) != 0) state.SkipWithError("send failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
    state.counters["rss_growth_MiB"] = PeakResidentMiB() - before;
}
BENCHMARK(BM_SpoolerMode)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_NetworkMode(benchmark::State& state) {
    const std::size_t size = 64u << 20;
    printers_testing::PrinterWorld world;
    const std::u16string address = qz::Utf8ToUtf16(world.SimulatorAddress());
    const std::u16string path = WriteFile(size);
    const double before = PeakResidentMiB();
    for (auto _ : state) {
        if (jobview::send::SendPrintFile(address.c_str(), path.c_str()) != 0) state.SkipWithError("send failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
    state.counters["rss_growth_MiB"] = PeakResidentMiB() - before;
    world.Simulator().WaitForJobs(static_cast<std::size_t>(state.iterations()), std::chrono::seconds(60));
    world.Simulator().TakeViolations();  // the file is no well-formed job
}
BENCHMARK(BM_NetworkMode)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
