// The recorder's history: a simulator keeps only the latest jobs, breaches
// and USB records its history allows, however many it was sent, while its
// log lines and records go on for every job, unchanged.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform_testing/temp_root.h"
#include "sim/simulator.h"
#include "sim/usb_device.h"

namespace qzsim {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A print job with one record that carries `n`: start command, record, end
// command.
Bytes UsbPrintJob(std::uint32_t n) {
    Bytes job = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 'P', 0, 4, 3, 2, 1, 0x14, 1, 1, 0};
    job.resize(32, 0);
    const Bytes record = {0x23, 0x23, 0x00, 0x22, 0, 0, 0, 4,
                          static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    job.insert(job.end(), record.begin(), record.end());
    const Bytes end = {0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0};
    job.insert(job.end(), end.begin(), end.end());
    return job;
}

RecordedJob RawJob(std::uint32_t n) {
    RecordedJob job;
    job.transport = "raw";
    job.raw = SharedBytes(UsbPrintJob(n));
    job.type = 'P';
    return job;
}

struct HistoryRun {
    std::vector<std::string> log;
    std::vector<std::uint64_t> recorded;  // the numbers the record was given
    std::vector<std::uint64_t> kept;      // the numbers Jobs() still holds
    std::vector<Bytes> printJobs;
};

// `count` jobs through a simulator whose history keeps `history`.
HistoryRun RecordJobs(std::size_t history, std::uint32_t count) {
    HistoryRun run;
    Simulator::Options options;
    options.history = history;
    options.log = [&](const std::string& line) { run.log.push_back(line); };
    options.onJob = [&](const RecordedJob& job) { run.recorded.push_back(job.number); };
    Simulator sim(options);
    for (std::uint32_t n = 1; n <= count; ++n) sim.RecordJob(RawJob(n));
    EXPECT_TRUE(sim.WaitForJobs(count, std::chrono::milliseconds(0)));
    for (const RecordedJob& job : sim.Jobs()) run.kept.push_back(job.number);
    run.printJobs = sim.PrintJobs();
    return run;
}

TEST(SimHistory, KeepsTheLatestJobsAndLogsAndRecordsEveryOne) {
    const HistoryRun whole = RecordJobs(1000, 10);
    ASSERT_EQ(whole.kept.size(), 10u);

    const struct {
        std::size_t history;
        std::uint32_t jobs;
        std::vector<std::uint64_t> kept;
    } cases[] = {
        {3, 10, {8, 9, 10}},
        {1, 10, {10}},
        {0, 10, {}},
        {0, 1000, {}},
        {5, 1000, {996, 997, 998, 999, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("history " + std::to_string(c.history) + ", " + std::to_string(c.jobs) + " jobs");
        const HistoryRun run = RecordJobs(c.history, c.jobs);
        EXPECT_EQ(run.kept, c.kept);
        ASSERT_EQ(run.printJobs.size(), c.kept.size());
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(run.printJobs[i], UsbPrintJob(static_cast<std::uint32_t>(c.kept[i])));
        }
        ASSERT_EQ(run.recorded.size(), c.jobs);
        EXPECT_EQ(run.recorded.back(), c.jobs);
        ASSERT_EQ(run.log.size(), c.jobs);
        // The log lines do not depend on what the history keeps.
        const std::size_t same = std::min<std::size_t>(c.jobs, whole.log.size());
        EXPECT_EQ(std::vector<std::string>(run.log.begin(), run.log.begin() + static_cast<std::ptrdiff_t>(same)),
                  std::vector<std::string>(whole.log.begin(), whole.log.begin() + static_cast<std::ptrdiff_t>(same)));
    }
}

TEST(SimHistory, KeepsTheLatestBreaches) {
    Simulator::Options options;
    options.history = 3;
    Simulator sim(options);
    for (std::size_t at = 0; at < 5000; ++at) sim.AddViolation({"stray", at});
    const auto kept = sim.TakeViolations();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].offset, 4997u);
    EXPECT_EQ(kept[2].offset, 4999u);
    EXPECT_TRUE(sim.TakeViolations().empty());
}

// The USB printing device keeps its print jobs and status requests within
// the same history; stray bytes between jobs add breaches within it too.
TEST(SimHistory, TheUsbDeviceKeepsWithinTheSimulatorsHistory) {
    qz::testing::TempRoot root;
    const fs::path folder = root.path() / "usb";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    Simulator::Options options;
    options.history = 2;
    Simulator sim(options);
    UsbPrinterDevice device(sim, folder / "USB001.sock");
    for (std::uint32_t n = 1; n <= 300; ++n) {
        Bytes out = UsbPrintJob(n);
        out.insert(out.end(), 100, 0x55);  // stray bytes after the job
        ASSERT_EQ(device.Out(out).status, qz::usb::kStatusOk);
    }
    const auto prints = device.PrintJobs();
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].raw, UsbPrintJob(299));
    EXPECT_EQ(prints[1].raw, UsbPrintJob(300));
    ASSERT_EQ(sim.PrintJobs().size(), 2u);
    EXPECT_EQ(sim.PrintJobs()[1], UsbPrintJob(300));
    EXPECT_TRUE(sim.WaitForJobs(300, std::chrono::milliseconds(0)));
    EXPECT_EQ(sim.TakeViolations().size(), 2u);
}

}  // namespace
}  // namespace qzsim
