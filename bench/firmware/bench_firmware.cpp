// The firmware updater's foundations: the package CRC and check on 64 MiB,
// the part encoder, and one update of a 64 MiB package in six parts through
// the C interface to the in-process simulator over TCP. Run the update alone
// (--benchmark_filter=Update) for its peak-memory figure: peak RSS of the
// process over the size of the parts.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bidi/firmware_requests.h"
#include "bidi/ports.h"
#include "bidi/qzbidi.h"
#include "firmware/vfx.h"
#include "firmware_testing/vfx_build.h"
#include "platform/spooler.h"
#include "platform_testing/net_fakes.h"
#include "platform_testing/temp_root.h"
#include "sim/simulator.h"

namespace {

// One MiB, 1,048,576 bytes.
constexpr std::size_t kMiB = std::size_t{1} << 20;

// Six parts adding up to 64 MiB less the header.
firmware::testing::VfxRecipe Package64() {
    firmware::testing::VfxRecipe recipe;
    // The parts add up to 64 MiB minus 2048, which is 67,106,816 bytes.
    recipe.partSizes = {32 * kMiB, 8 * kMiB, 4 * kMiB, 4 * kMiB, 12 * kMiB, 4 * kMiB - 2048};
    return recipe;
}

// The package is built once outside the loop, so only the CRC over its bytes is timed.
void BM_Crc16Genibus(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = firmware::testing::BuildVfx(Package64());
    for (auto _ : state) benchmark::DoNotOptimize(firmware::Crc16Genibus(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Crc16Genibus)->Unit(benchmark::kMillisecond);

// The file is written once; each iteration checks it from disk with a new VfxPackage.
void BM_CheckVfxFile(benchmark::State& state) {
    qz::testing::TempRoot root;
    const std::string path = (root.path() / "p.vfx").string();
    firmware::testing::WriteFile(path, firmware::testing::BuildVfx(Package64()));
    for (auto _ : state) {
        firmware::VfxPackage package;
        if (!package.CheckVfxFile(path)) state.SkipWithError("check failed");
    }
    // The byte count uses the file's size on disk, read after the loop.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_CheckVfxFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeFirmwarePart(benchmark::State& state) {
    const std::vector<std::uint8_t> data(16 * kMiB, 0x5A);
    // The part wraps 16 MiB of 0x5A bytes and points at data, so data has to outlive the loop.
    const qzbidi_firmware_part_tag part{1, 0, 0x01000000, static_cast<std::uint32_t>(data.size()), data.data()};
    for (auto _ : state) benchmark::DoNotOptimize(QzBidi::EncodeFirmwarePart(part));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_EncodeFirmwarePart)->Unit(benchmark::kMillisecond);

// All setup comes before the loop and is not timed: the simulator, driver, port, printer, echo
// table, package file, check and part list.
void BM_UpdateFirmware64MiB(benchmark::State& state) {
    qz::testing::TempRoot root;
    qzsim::Simulator::Options options;
    options.address = qzsim::NextTestAddress();
    options.rawPort = 0;
    qzsim::Simulator sim(options);
    sim.Start();
    namespace admin = qz::spooler::admin;
    admin::DriverEntry driver;
    driver.name = u"Test RAW";
    driver.dataFile = u"data.gpd";
    driver.renderPlugin = u"render.dll";
    driver.uiPlugin = u"ui.dll";
    admin::AddDriver(driver);
    admin::AddTcpPort(u"IP_sim", QzBidi::Utf8ToUtf16(options.address));
    admin::AddPrinter(u"SimQ", u"Test RAW", u"IP_sim");
    // The echo table is built in place with one answer, the simulator's address.
    std::optional<qz::testing::ScopedEchoTable> echo(std::in_place, std::vector<qz::net::EchoAnswer>{{options.address}});

    const std::string path = (root.path() / "p.vfx").string();
    firmware::testing::WriteFile(path, firmware::testing::BuildVfx(Package64()));
    firmware::VfxPackage package;
    // A failed check marks the run as an error, but setup still goes on to build the parts.
    if (!package.CheckVfxFile(path)) state.SkipWithError("check failed");
    std::vector<qzbidi_firmware_part_tag> parts;
    std::size_t partBytes = 0;
    // For each entry in kFirmwareComponents, the package's offset and size words select the bytes
    // for one part. The part's version is the package main version, and the part sizes are summed
    // into partBytes.
    for (const firmware::FirmwareComponent& c : firmware::kFirmwareComponents) {
        const auto bytes = package.PackageBytes(package.ReadVfxWord(c.offsetWord), package.ReadVfxWord(c.sizeWord));
        parts.push_back({c.partId, 0, static_cast<std::int32_t>(package.GetPackageMainVersion()),
                         static_cast<std::uint32_t>(bytes->size()), bytes->data()});
        partBytes += bytes->size();
    }
    qzbidi_printer_tag* printer = qzbidi_open_printer("SimQ", nullptr);
    for (auto _ : state) {
        qzbidi_error_tag error{};
        // Each iteration sends the whole list of parts in one call.
        qzbidi_update_firmware(printer, parts.data(), parts.size(), &error);
        if (error.code != 0) {
            state.SkipWithError(("update failed with code " + std::to_string(error.code)).c_str());
        }
    }
    qzbidi_close_printer(printer);
    // The printer is closed and the simulator stopped before rusage is read, so the peak covers
    // the whole update.
    sim.Stop();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * partBytes));
    // ru_maxrss is multiplied by 1024 as kilobytes and divided by the summed part sizes; 1.0 means
    // the peak resident size equals the parts' total.
    state.counters["peak_rss_over_parts"] =
        static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(partBytes);
}
// One iteration: the simulator keeps every job it receives.
BENCHMARK(BM_UpdateFirmware64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
