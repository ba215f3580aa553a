/*
 * Gives the page benchmarks one shared main and their inputs. BenchmarkMain removes --page=WxH
 * into the global page size, puts repetition defaults ahead of the user's flags, and initialises
 * Google Benchmark. It then fixes the clock and data root, records the machine, load and page in
 * the context, registers any extra cases and runs them. SampleSettings loads a named settings file
 * over the defaults and exits with status 2 if that fails. DesignRows fills a 24-bit band of
 * design rows.
 */
#include "headline_page.h"

#include <benchmark/benchmark.h>
#include <sys/utsname.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <thread>

#include "fixed_inputs.h"
#include "reference_root.h"

namespace qzbench {

namespace {

// The job's time stamps: any fixed second will do, as long as it is always
// the same one.
constexpr std::int64_t kFixedTime = 1700000000;

// The whole text must be a decimal number from 1 to kMaxSide, so "512x" (empty height) and " 512"
// both fail; side may already hold the value when only the range check rejects it.
bool ParseSide(std::string_view text, std::int32_t& side) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), side);
    return ec == std::errc{} && end == text.data() + text.size() && side >= 1 &&
           side <= qzsample::SampleDesign::kMaxSide;
}

// Keeps PageSize's headline default of 8400 x 9600 unless TakePageOption writes it.
PageSize gPage;

// Takes "--page=WxH" out of the arguments; false for a malformed size.
bool TakePageOption(int& argc, char** argv, PageSize& page, std::string& error) {
    constexpr std::string_view kOption = "--page=";
    // kept is the write index for compacting argv in place: "prog --page=512x512
    // --benchmark_filter=X" becomes "prog --benchmark_filter=X" with argc 2; a repeated --page is
    // parsed again, so the last one wins.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with(kOption)) {
            argv[kept++] = argv[i];
            continue;
        }
        const std::string_view size = arg.substr(kOption.size());
        // The first 'x' splits the sides, so "512x512x2" leaves height "512x2", which the end
        // check rejects.
        const std::size_t x = size.find('x');
        if (x == std::string_view::npos || !ParseSide(size.substr(0, x), page.width) ||
            !ParseSide(size.substr(x + 1), page.height)) {
            error = "--page takes WIDTHxHEIGHT in pixels, e.g. --page=512x512";
            return false;
        }
    }
    argc = kept;
    // The removed options leave spare slots, so writing the terminator stays inside the original
    // array.
    argv[argc] = nullptr;
    return true;
}

// The arguments with the repetition defaults ahead of the given ones, so
// that the command line still overrides them; the strings live in `storage`.
std::vector<char*> WithRepetitionDefaults(int argc, char** argv, std::vector<std::string>& storage) {
    // Google Benchmark lets a later flag override an earlier one, so defaults placed first still
    // yield to the command line.
    storage = {"--benchmark_repetitions=3", "--benchmark_display_aggregates_only=true"};
    std::vector<char*> args{argv[0]};
    // args points into these strings, so storage must outlive the use of args.
    for (std::string& s : storage) args.push_back(s.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    // The null terminator is not counted: the caller passes size() - 1.
    args.push_back(nullptr);
    return args;
}

// The machine as the context line names it: CPU model, logical CPUs, kernel.
std::string MachineDescription() {
    std::string model = "unknown CPU";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.starts_with("model name")) {
            const std::size_t colon = line.find(':');
            // Skips ": " after the key; only the first "model name" line, the first CPU's, is
            // used.
            if (colon != std::string::npos) model = line.substr(colon + 2);
            break;
        }
    }
    std::string description = model + ", " + std::to_string(std::thread::hardware_concurrency()) +
                              " logical CPUs";
    utsname names{};
    if (uname(&names) == 0) description += std::string(", ") + names.sysname + " " + names.release;
    return description;
}

// The load averages over 1, 5 and 15 minutes.
std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    // A missing or short /proc/loadavg gives "unknown" rather than zeros.
    if (!(file >> one >> five >> fifteen)) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

// The clock stands at a fixed second and $QZ_ROOT is a temporary root whose
// driver directory holds the reference data set, for the rest of the
// program.
void FixInputs() {
    // Static, so the fixed clock and its override stay in effect for the rest of the program and
    // are set up only once.
    static qzraster::FixedClock clock(kFixedTime);
    static qz::ScopedClockOverride clockOverride(clock);
    rasterprep::bench::ReferenceDriverDirectory();
}

}  // namespace

const PageSize& Page() { return gPage; }

int BenchmarkMain(int argc, char** argv, const std::function<std::string(const PageSize&)>& pageNote,
                  const std::function<void()>& registerCases) {
    std::string error;
    if (!TakePageOption(argc, argv, gPage, error)) {
        std::cerr << argv[0] << ": " << error << '\n';
        return 2;
    }
    std::vector<std::string> storage;
    std::vector<char*> args = WithRepetitionDefaults(argc, argv, storage);
    int count = static_cast<int>(args.size()) - 1;
    // Initialize removes the flags it recognises and lowers count; any left over are reported and
    // end the run with status 2.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    // Runs after argument checking, so a bad command line exits before the reference root is
    // prepared.
    FixInputs();
    benchmark::AddCustomContext("machine", MachineDescription());
    benchmark::AddCustomContext("load average at start", LoadAverage());
    benchmark::AddCustomContext("page", std::to_string(gPage.width) + "x" + std::to_string(gPage.height) +
                                            " sample design" + pageNote(gPage));
    // Called after Initialize and before RunSpecifiedBenchmarks, so cases registered here run with
    // the others.
    if (registerCases) registerCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

hostcommon::Settings SampleSettings(const std::string& name) {
    const std::string path = std::string(QZ_SAMPLE_DIR) + "/" + name + ".settings";
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // A failed open leaves file in a failed state; the read above then only yields empty text.
    if (!file) {
        std::cerr << path << ": cannot read\n";
        std::exit(2);
    }
    // Defaults come first so the file only has to name what it changes.
    hostcommon::Settings settings = hostcommon::DefaultSettings("sample-design.ppm");
    settings.print.hostInfo = qzraster::FixedHostInfo();
    std::string error;
    if (!hostcommon::ParseSettings(text.str(), settings, error)) {
        std::cerr << path << ":" << error << '\n';
        std::exit(2);
    }
    return settings;
}

void DesignRows(const qzsample::SampleDesign& design, std::int32_t top, std::int32_t lines,
                std::vector<std::uint8_t>& rows) {
    // Three bytes per pixel: width 8400 gives 25200 bytes a row, so 64 lines need 1,612,800 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(design.width()) * 3;
    rows.resize(rowBytes * static_cast<std::size_t>(lines));
    for (std::int32_t y = 0; y < lines; ++y) {
        design.Row(top + y, rows.data() + rowBytes * static_cast<std::size_t>(y));
    }
}

}  // namespace qzbench
