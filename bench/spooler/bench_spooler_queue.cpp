// The spooler with a long queue: the time of one small job to a Local Port
// printer while another printer holds 0 or 1,000 jobs of 28 KiB (also with
// the store syncing every change), and the time per job of restarting 1,000
// failed jobs one after the other once their printer is on. A process parses the store once and again only after
// another writer changed it; every change still writes the whole store, so
// both figures grow with the queue, far more slowly than the parse did.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/spooler.h"
#include "platform_testing/temp_root.h"

namespace {

namespace admin = qz::spooler::admin;

constexpr std::size_t kJobBytes = 28 * 1024;

std::uint32_t PrintJob(const std::u16string& printer) {
    win::HANDLE h = nullptr;
    win::OpenPrinterW(printer.c_str(), &h, nullptr);
    std::u16string doc = u"bench";
    win::DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    const std::uint32_t id = win::StartDocPrinterW(h, 1, &info);
    std::vector<std::uint8_t> data(kJobBytes, 0x5A);
    win::DWORD written = 0;
    win::WritePrinter(h, data.data(), static_cast<win::DWORD>(data.size()), &written);
    win::EndDocPrinter(h);
    win::ClosePrinter(h);
    return id;
}

std::size_t QueuedJobs(win::HANDLE printer) {
    std::vector<win::JOB_INFO_2W> jobs;
    win::EnumJobsW(printer, 0, 0xFFFFFFFFu, 2, &jobs);
    return jobs.size();
}

void AddDriver() {
    admin::DriverEntry driver;
    driver.name = u"Bench RAW";
    admin::AddDriver(driver);
}

// One job to a Local Port printer while "Held" holds state.range(0) jobs;
// with `sync`, the store syncs every change (the shop's setting).
void JobBesideHeldJobs(benchmark::State& state, bool sync) {
    qz::testing::TempRoot root;
    admin::StoreOptions options;
    options.syncChanges = sync;
    admin::SetStoreOptions(options);
    AddDriver();
    admin::AddPrinter(u"Bench", u"Bench RAW", u"LPT1:");
    admin::AddPrinter(u"Held", u"Bench RAW", u"FILE:");
    admin::PrinterOptions hold;
    hold.holdJobs = true;
    admin::SetPrinterOptions(u"Held", hold);
    for (std::int64_t i = 0; i < state.range(0); ++i) PrintJob(u"Held");
    for (auto _ : state) {
        PrintJob(u"Bench");
        std::error_code ec;
        std::filesystem::remove_all(root.path() / "spool/output", ec);
    }
    win::HANDLE h = nullptr;
    win::OpenPrinterW(u"Held", &h, nullptr);
    state.counters["held"] = static_cast<double>(QueuedJobs(h));
    win::ClosePrinter(h);
}

void BM_JobBesideHeldJobs(benchmark::State& state) { JobBesideHeldJobs(state, false); }
void BM_JobBesideHeldJobsSyncing(benchmark::State& state) { JobBesideHeldJobs(state, true); }

// 1,000 jobs failed on a port that nobody listens on; the printer moves to
// a Local Port (it is on) and each job is restarted: the time per restart.
void BM_RestartFailedJobs(benchmark::State& state) {
    constexpr int kJobs = 1000;
    std::size_t failed = 0;
    std::size_t left = 0;
    for (auto _ : state) {
        qz::testing::TempRoot root;
        AddDriver();
        admin::AddTcpPort(u"IP_off", u"127.0.0.1", 9);  // discard: nothing listens
        admin::AddPrinter(u"Bench", u"Bench RAW", u"IP_off");
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < kJobs; ++i) ids.push_back(PrintJob(u"Bench"));
        admin::SetPrinterPort(u"Bench", u"LPT1:");
        win::HANDLE h = nullptr;
        win::OpenPrinterW(u"Bench", &h, nullptr);
        failed = QueuedJobs(h);
        const auto start = std::chrono::steady_clock::now();
        for (std::uint32_t id : ids) win::SetJobW(h, id, 0, nullptr, win::JOB_CONTROL_RESTART);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        left = QueuedJobs(h);
        win::ClosePrinter(h);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
    state.counters["failed_before"] = static_cast<double>(failed);
    state.counters["queued_after"] = static_cast<double>(left);
}

BENCHMARK(BM_JobBesideHeldJobs)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobBesideHeldJobsSyncing)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestartFailedJobs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
