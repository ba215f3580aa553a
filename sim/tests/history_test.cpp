// The recorder's history: a simulator keeps only the latest jobs, breaches,
// USB records and firmware parts its history allows, however many it was
// sent, while its log lines and records go on for every job, unchanged.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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

// A firmware update as the updater sends it: the status query and one sound
// part 6 that brings version `version`.
RecordedJob FirmwareUpdate(std::uint32_t version) {
    Bytes part = {6, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 2, 3, 4, 5, 0x06, 0x02, 0x03, 0x04};
    for (int i = 0; i < 4; ++i) part[8 + i] = static_cast<std::uint8_t>(version >> (24 - 8 * i));
    RecordedJob job;
    job.transport = "usb";
    job.type = 'C';
    job.id = version;
    job.items = {Item{22, Bytes(8, 0), 0}, Item{26, std::move(part), 20}};
    return job;
}

struct UpdateRun {
    std::vector<Bytes> replies;
    std::vector<std::string> log;
    std::vector<std::size_t> keptUpdates;  // the update numbers of the parts kept
    std::uint32_t partVersion = 0;         // of entry 0x0600 at the end
    std::map<std::uint16_t, std::uint32_t> restarted;
};

// `count` updates in a row through a simulator whose history keeps
// `history`, then a restart.
UpdateRun SendUpdates(std::size_t history, const FirmwareUpdateSettings& settings, std::uint32_t count) {
    UpdateRun run;
    Simulator::Options options;
    options.history = history;
    options.log = [&](const std::string& line) { run.log.push_back(line); };
    Simulator sim(options);
    sim.WithPrinter([&](PrinterModel& m) { m.switches.firmwareUpdate = settings; });
    for (std::uint32_t n = 1; n <= count; ++n) run.replies.push_back(sim.AnswerRequest(FirmwareUpdate(n)));
    run.restarted = sim.RestartPrinter();
    sim.WithPrinter([&](PrinterModel& m) {
        for (const RecordedFirmwarePart& part : m.firmwareParts) run.keptUpdates.push_back(part.update);
        run.partVersion = m.state.firmware[0x0600];
    });
    return run;
}

// The printer's record of firmware parts keeps the latest updates' parts
// within the history, while every update still takes effect (at once, or at
// the restart) and answers, logs and applies as with a long history.
TEST(SimHistory, FirmwarePartsAreKeptWithinTheHistory) {
    constexpr std::uint32_t kUpdates = 200;
    const struct {
        const char* what;
        FirmwareUpdateSettings settings;
        std::uint32_t partVersion;  // what entry 0x0600 ends with
    } settings[] = {
        {"at once", {}, kUpdates},
        // The first update waits for the restart; the rest are answered busy
        // and change nothing.
        {"at the restart", {FirmwareApply::kRestart, 14, false}, 1},
        // Every update is answered 0, so all of them wait for the restart.
        {"all at the restart", {FirmwareApply::kRestart, 0, false}, kUpdates},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(s.what);
        const UpdateRun whole = SendUpdates(1000, s.settings, kUpdates);
        EXPECT_EQ(whole.keptUpdates.size(), kUpdates);
        EXPECT_EQ(whole.partVersion, s.partVersion);
        for (const std::size_t history : {std::size_t{0}, std::size_t{3}}) {
            SCOPED_TRACE("history " + std::to_string(history));
            const UpdateRun run = SendUpdates(history, s.settings, kUpdates);
            std::vector<std::size_t> latest;
            for (std::size_t u = kUpdates - history + 1; u <= kUpdates; ++u) latest.push_back(u);
            EXPECT_EQ(run.keptUpdates, latest);
            EXPECT_EQ(run.replies, whole.replies);
            EXPECT_EQ(run.log, whole.log);
            EXPECT_EQ(run.restarted, whole.restarted);
            EXPECT_EQ(run.partVersion, whole.partVersion);
        }
    }
}

}  // namespace
}  // namespace qzsim
