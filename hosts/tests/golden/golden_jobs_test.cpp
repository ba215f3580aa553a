// Golden jobs: the sample design printed by qzraster with each row's
// settings under both thread policies, listed by `qzdump --stable` and
// compared with the committed listing. Every run has a fresh machine root
// with the test kit's driver directory, a fixed clock and fixed host
// information, so equal code gives equal listings anywhere.
//
// With QZ_GOLDEN_REGENERATE=1 the serial run's listing is written over the
// committed one instead (hosts/tests/golden/regenerate.sh does this).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "job_records.h"
#include "kit/driver_directory.h"
#include "kit/test_machine.h"
#include "reader/ympfile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFixedTime = "1700000000";
constexpr int kWidth = 96;
constexpr int kHeight = 64;

// Layer kinds as the reader gives them: colour 1 + white 2 + extra layer
// tag x 16 (finishing fluid is tag 1).
constexpr int kCmyk = 1;
constexpr int kW = 2;
constexpr int kWCmyk = 3;
constexpr int kFluid = 16;

struct Row {
    const char* name;
    std::vector<int> layers;  // the kinds of the job's layers, in order
};

const Row kRows[] = {{"colour", {kCmyk}},         {"colour-white", {kWCmyk}}, {"white-only", {kW}},
                     {"fluid", {kWCmyk, kFluid}}, {"target-1", {kW, kCmyk}},  {"target-2", {kW, kWCmyk}},
                     {"antiblur", {kWCmyk}}};

// Failures name the row rather than dumping its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `command` through the shell; its exit status, or -1 when it did not exit.
int Run(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool Regenerating() {
    const char* value = std::getenv("QZ_GOLDEN_REGENERATE");
    return value && std::string(value) == "1";
}

std::uint32_t Be32At(const std::vector<std::uint8_t>& payload, std::size_t at) {
    if (payload.size() < at + 4) return 0;
    return std::uint32_t{payload[at]} << 24 | std::uint32_t{payload[at + 1]} << 16 |
           std::uint32_t{payload[at + 2]} << 8 | payload[at + 3];
}

// The reader's ink figures against the job's dot count records: the white
// and colour ink use of the dot count command (bytes 128-135 of its
// 136-byte form), the white total (0xA6, bytes 36-39) and the extra total
// (0xA7, bytes 64-67). Each ink the layers print must have been used: a
// job of blank planes would agree with its records too.
void ExpectInkFiguresOfTheRecords(const ympreader::CYmpFile& reader, const fs::path& job,
                                  const std::vector<int>& layers) {
    namespace e2e = rasterprep::e2e;
    const auto records = e2e::SplitJob(e2e::ReadBytes(job.string()));
    ASSERT_TRUE(records.has_value());
    const e2e::Bytes dots = e2e::PayloadOf(*records, 0x53);
    ASSERT_EQ(dots.size(), 136u);
    const ympreader::InkFigures& ink = reader.GetInkFigures();
    EXPECT_EQ(ink.whiteInkUse, Be32At(dots, 128));
    EXPECT_EQ(ink.colourInkUse, Be32At(dots, 132));
    EXPECT_EQ(ink.specialInkTotal, Be32At(e2e::PayloadOf(*records, 0xA6), 36));
    EXPECT_EQ(ink.finishingFluidTotal, Be32At(e2e::PayloadOf(*records, 0xA7), 64));
    bool colour = false, white = false, fluid = false;
    for (const int kind : layers) {
        colour = colour || (kind & kCmyk) != 0;
        white = white || (kind & kW) != 0;
        fluid = fluid || kind / 16 == kFluid / 16;
    }
    if (colour) {
        EXPECT_GT(ink.colourInkUse, 0u);
    }
    if (white) {
        EXPECT_GT(ink.whiteInkUse, 0u);
    }
    if (fluid) {
        EXPECT_GT(ink.finishingFluidTotal, 0u);
    }
}

// The reader's layer kinds for the job; fails the test when it cannot
// parse the job.
std::vector<int> LayerKinds(const fs::path& job) {
    ympreader::CYmpFile reader{job};
    std::string detail;
    std::uint32_t background = 0;
    const int parsed = reader.Parse(detail, 0, background, true);
    EXPECT_EQ(parsed, 0) << "the reader refuses the job: " << detail;
    std::vector<int> kinds;
    if (parsed != 0) return kinds;
    for (int i = 0; i < reader.GetLayerCount(); ++i) kinds.push_back(reader.GetLayerKind(i));
    ExpectInkFiguresOfTheRecords(reader, job, kinds);
    return kinds;
}

// The listing of the job qzraster makes for `row` with `threads`, in a
// fresh machine root, and when `layers` is given the reader's layer kinds
// for it (the reader holds the whole platen: once a row is enough).
std::string ListingOf(const std::string& row, int threads, std::vector<int>* layers) {
    rasterprep::kit::TestMachine machine;
    rasterprep::kit::WriteDriverDirectory(machine.driverDir());
    const fs::path design = machine.Scratch("design.ppm");
    const fs::path job = machine.Scratch("job.ymk8");
    const fs::path listing = machine.Scratch("listing.txt");
    const fs::path err = machine.Scratch("stderr.txt");
    const fs::path settings = fs::path(QZ_GOLDEN_ROWS) / (row + ".settings");

    if (Run(std::string(QZ_SAMPLE) + " " + std::to_string(kWidth) + " " + std::to_string(kHeight) + " " +
            Quoted(design) + " 2>" + Quoted(err)) != 0) {
        ADD_FAILURE() << "qzsample failed: " << ReadText(err);
        return {};
    }
    const int status = Run(std::string(QZ_RASTER) + " --fixed-time " + kFixedTime + " --fixed-host --threads " +
                           std::to_string(threads) + " " + Quoted(settings) + " " + Quoted(design) + " " +
                           Quoted(job) + " >/dev/null 2>" + Quoted(err));
    if (status != 0) {
        ADD_FAILURE() << "qzraster exited with " << status << ": " << ReadText(err);
        return {};
    }
    const int dumped = Run(std::string(QZ_DUMP) + " --stable " + Quoted(job) + " >" + Quoted(listing) + " 2>" +
                           Quoted(err));
    EXPECT_EQ(dumped, 0) << "qzdump --stable: " << ReadText(err) << ReadText(listing);
    if (layers) *layers = LayerKinds(job);
    return ReadText(listing);
}

class GoldenJob : public ::testing::TestWithParam<Row> {};

TEST_P(GoldenJob, BothThreadPoliciesGiveTheCommittedListing) {
    const std::string row = GetParam().name;
    const fs::path committed = fs::path(QZ_GOLDEN_ROWS) / (row + ".listing");
    std::vector<int> layers;
    const std::string serial = ListingOf(row, 1, &layers);
    EXPECT_EQ(layers, GetParam().layers);
    ASSERT_FALSE(serial.empty());
    if (Regenerating()) {
        std::ofstream(committed, std::ios::binary | std::ios::trunc) << serial;
    }
    const std::string golden = ReadText(committed);
    ASSERT_FALSE(golden.empty()) << committed << " is missing; run hosts/tests/golden/regenerate.sh";
    EXPECT_EQ(serial, golden) << "1 thread: the job differs from " << committed;
    EXPECT_NE(serial.find("\ncheck ok\n"), std::string::npos) << serial;
    const std::string parallel = ListingOf(row, 4, nullptr);
    EXPECT_EQ(parallel, golden) << "4 threads: the job differs from " << committed;
}

INSTANTIATE_TEST_SUITE_P(Rows, GoldenJob, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
});

}  // namespace
