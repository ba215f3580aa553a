// The whole headline page: one iteration is one job, the open, the bands,
// the page end and the close, of the sample design made band by band into
// one reused buffer (the making is not timed: the manual time is the sum of
// the library calls), written as the real host writes it, through the
// file-backed sink into a temporary directory, so that block streams do not
// count as memory. Cases: the headline and the antiblur settings, each at 1
// thread (the serial policy) and 4 (the engine's own layout), and the
// headline page at 4 in bands of 16 and 256 lines beside the usual 64.
//
// Counters: input megapixels per second of wall time, wall and process CPU
// seconds (CPU / wall shows the parallel share), the peak resident set of
// the job, the stage times of the library, the job's size; the label is the
// job's SHA-256, taken after the timed run.
//
// --page=WxH makes a page of another size (the CI smoke run uses 512x512).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "buffered_file.h"
#include "engine/ym_engine.h"
#include "headline_page.h"
#include "hostcommon/band_pixels.h"
#include "hostcommon/temp_files.h"
#include "job_sink.h"
#include "lifecycle/engine_of_handle.h"
#include "lifecycle/page_timers.h"
#include "sha256.h"

namespace qzbench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(std::chrono::nanoseconds t) { return std::chrono::duration<double>(t).count(); }

std::chrono::nanoseconds ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Wall and process CPU time of the library calls, summed.
class CallTimer {
public:
    template <class Call>
    auto operator()(Call&& call) {
        const auto wall = Clock::now();
        const auto cpu = ProcessCpu();
        auto result = call();
        cpu_ += ProcessCpu() - cpu;
        wall_ += Clock::now() - wall;
        return result;
    }
    std::chrono::nanoseconds wall() const { return wall_; }
    std::chrono::nanoseconds cpu() const { return cpu_; }

private:
    std::chrono::nanoseconds wall_{};
    std::chrono::nanoseconds cpu_{};
};

// The peak resident set of one job: the kernel's high-water mark, reset
// before the job through clear_refs. Where that is refused, the process's
// peak since its start (ru_maxrss), which is then said in the label.
class PeakRss {
public:
    void Reset() {
        std::ofstream refs("/proc/self/clear_refs");
        refs << "5";
        refs.flush();
        resettable_ = static_cast<bool>(refs);
    }
    // MiB.
    double Read() const {
        if (resettable_) {
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);) {
                if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
            }
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    bool resettable() const { return resettable_; }

private:
    bool resettable_ = false;
};

// A private directory under $TMPDIR, removed with all it holds.
class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = (fs::temp_directory_path() / "qzbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDirectory() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct PageCase {
    std::string settings;  // data/sample/<settings>.settings
    bool serial = false;
    std::int32_t bandLines = 64;
};

struct JobResult {
    std::string error;  // empty: the job was written
    std::chrono::nanoseconds wall{};
    std::chrono::nanoseconds cpu{};
    rasterprep::StageTimes stages;
    std::uint64_t bytes = 0;
};

// One job of the page into `output`.
JobResult RunJob(const hostcommon::Settings& settings, const PageCase& c,
                 const qzsample::SampleDesign& design, std::vector<std::uint8_t>& rows,
                 const std::string& output, PeakRss& rss, double& rssMiB) {
    JobResult result;
    std::ostringstream messages;
    hostcommon::TempFiles files;
    std::string osError;
    const int fd = files.CreateOutput(output, osError);
    if (fd < 0) {
        result.error = output + ": " + osError;
        return result;
    }
    qzraster::BufferedFile file(fd);
    qzraster::JobSink sink(file, output, files, messages);
    const std::int32_t width = design.width();
    const std::int32_t height = design.height();
    const std::int32_t altFlag = settings.job.altStartFlags;
    const std::int32_t whiteCurve = settings.print.whiteCurveMode;

    rss.Reset();
    CallTimer timer;
    std::int32_t error = 0;
    const YMHandle handle = timer([&] {
        return OpenYMImgProcessParam(&settings.job, &settings.print, width, &sink,
                                     &qzraster::JobSink::Callback, &error);
    });
    rasterprep::Engine* engine = rasterprep::EngineOfHandle(handle);
    if (engine == nullptr) {
        if (handle != 0 && handle != -1) CloseYMImgProcessParam(handle);
        result.error = "the open failed: error " + std::to_string(error);
        return result;
    }
    engine->SetRunOptions({c.serial ? rasterprep::ThreadPolicy::kSerial
                                    : rasterprep::ThreadPolicy::kParallel,
                           true, nullptr});
    rasterprep::SetPageTimers(handle, true);

    std::int32_t failed = 0;
    for (std::int32_t top = 0; top < height && failed == 0; top += c.bandLines) {
        const std::int32_t lines = std::min(c.bandLines, height - top);
        // The host's own work, as qzraster does it: not the library's time.
        DesignRows(design, top, lines, rows);
        const bool blank = settings.host.blankBands &&
                           hostcommon::IsAllWhite(rows.data(), rows.size());
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = lines;
        header.biPlanes = 1;
        header.biBitCount = 24;
        failed = timer([&] {
            return YMImgProcess(handle, blank ? nullptr : rows.data(), &header, top, altFlag,
                                whiteCurve);
        });
    }
    if (failed == 0) failed = timer([&] { return YMEndPage(handle, altFlag); });
    rasterprep::ReadPageTimes(handle, result.stages);
    const std::int32_t closed = timer([&] { return rasterprep::ClosePageTimed(handle, result.stages); });
    rssMiB = rss.Read();
    result.wall = timer.wall();
    result.cpu = timer.cpu();

    if (failed != 0 || closed != 0) {
        result.error = "the library returned " + std::to_string(failed != 0 ? failed : closed);
        return result;
    }
    if (!sink.Finish() || sink.failed()) {
        result.error = "the sink refused the job: " + messages.str();
        return result;
    }
    result.bytes = file.size();
    if (!file.Close() || !files.Commit(osError)) {
        result.error = output + ": not written " + osError;
        return result;
    }
    return result;
}

std::string FileSha256(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    jobdump::Sha256 hash;
    std::vector<char> buffer(std::size_t{1} << 20);
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(file.gcount());
        hash.Update({reinterpret_cast<const std::uint8_t*>(buffer.data()), got});
    }
    std::string hex;
    char digit[3];
    for (const std::uint8_t byte : hash.Finish()) {
        std::snprintf(digit, sizeof digit, "%02x", byte);
        hex += digit;
    }
    return hex;
}

void BM_Page(benchmark::State& state, const PageCase& c) {
    hostcommon::Settings settings = SampleSettings(c.settings);
    settings.host.bandHeight = c.bandLines;
    const qzsample::SampleDesign design(Page().width, Page().height);
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(Page().width) * 3 * static_cast<std::size_t>(c.bandLines));
    TempDirectory directory;
    if (directory.path().empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string output = (directory.path() / "page.ymk8").string();
    PeakRss rss;

    JobResult job;
    double rssMiB = 0;
    for (auto _ : state) {
        job = RunJob(settings, c, design, rows, output, rss, rssMiB);
        if (!job.error.empty()) {
            state.SkipWithError(job.error.c_str());
            return;
        }
        state.SetIterationTime(Seconds(job.wall));
    }
    // Every iteration writes the same job; the counters are the last one's.
    const double pixels = static_cast<double>(Page().width) * Page().height;
    const double wall = Seconds(job.wall);
    const rasterprep::StageTimes& t = job.stages;
    state.counters["in_Mpx_s"] = pixels / 1e6 / wall;
    state.counters["wall_s"] = wall;
    state.counters["cpu_s"] = Seconds(job.cpu);
    state.counters["rss_peak_MiB"] = rssMiB;
    state.counters["open_s"] = Seconds(t.open);
    state.counters["sep_s"] = Seconds(t.separation);
    state.counters["choke_s"] = Seconds(t.choke);
    state.counters["halftone_s"] = Seconds(t.halftoning);
    state.counters["output_s"] = Seconds(t.output);
    state.counters["preview_s"] = Seconds(t.preview);
    state.counters["pageend_s"] = Seconds(t.pageEnd);
    state.counters["close_s"] = Seconds(t.close);
    state.counters["job_MB"] = static_cast<double>(job.bytes) / 1e6;
    std::string label = "sha256 " + FileSha256(output);
    if (!rss.resettable()) label += ", rss_peak_MiB = ru_maxrss (clear_refs refused)";
    state.SetLabel(label);
}

void RegisterCases() {
    struct Named {
        const char* name;
        PageCase c;
    };
    const Named cases[] = {
        {"default/threads:1/band:64", {"headline", true, 64}},
        {"default/threads:4/band:64", {"headline", false, 64}},
        {"antiblur/threads:1/band:64", {"antiblur", true, 64}},
        {"antiblur/threads:4/band:64", {"antiblur", false, 64}},
        {"default/threads:4/band:16", {"headline", false, 16}},
        {"default/threads:4/band:256", {"headline", false, 256}},
    };
    for (const Named& n : cases) {
        benchmark::RegisterBenchmark((std::string("BM_Page/") + n.name).c_str(), BM_Page, n.c)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

}  // namespace
}  // namespace qzbench

int main(int argc, char** argv) {
    return qzbench::BenchmarkMain(
        argc, argv,
        [](const qzbench::PageSize&) {
            return std::string(", bands as each case says; threads: 1 = the serial policy, 4 = the "
                               "engine's own layout");
        },
        &qzbench::RegisterCases);
}
