// The rendering plug-in's spool path.
//
// Callback: the image library's write callback on the spool stream, through
// the host's spool-buffer writer into the plug-in's 2048-byte output buffer
// and a spooler that takes everything; the record mix of a page (a 16-byte
// LF command, then a 200-byte raster command, both padded); MB/s and
// calls/s.
//
// Flush: the page end of 256 MiB of block data over three block streams (the
// callback's writes into the block files, then the three flushes into the
// spool stream); MB/s beside a plain copy of the same bytes (written to one
// file in 1 MiB pieces, read back in 1 MiB pieces). Goal: within 2x.
//
// Headline: the headline page (8400 x 9600, colour and white) through
// qzprint_core and drvrender.dll beside qzraster_core on the same records,
// the engine at its usual 4 threads; the wall-time ratio (goal <= 1.05) and
// the spooler writes (bytes / 2048).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "envhelpers/envhelpers.h"
#include "output_buffer.h"
#include "platform/root.h"
#include "platform_testing/temp_root.h"
#include "qzraster/qzraster.h"
#include "refdata/refdata.h"
#include "spool_sink.h"

namespace qzprint {
int RunQzprint(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
}
namespace qzrecords {
int RunQzrecords(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
}

namespace {

namespace fs = std::filesystem;

win::BOOL NullSpooler(win::HANDLE, const void*, win::DWORD size, win::DWORD* written) {
    *written = size;
    return 1;
}

// The host's spool-buffer writer: every write goes to the plug-in's output
// buffer, as the host routes it through the plug-in's WritePrinter.
class BufferingDriver final : public win::IPrintOemDriverUni {
public:
    drvrender::OutputBuffer buffer{&NullSpooler};
    win::HRESULT QueryInterface(win::REFIID, void**) override { return win::E_NOINTERFACE; }
    win::ULONG AddRef() override { return 1; }
    win::ULONG Release() override { return 1; }
    win::HRESULT DrvWriteSpoolBuf(win::PDEVOBJ, void* data, win::DWORD size, win::DWORD* written) override {
        return buffer.Write(nullptr, data, size, written) ? win::S_OK : win::E_FAIL;
    }
    win::HRESULT DrvGetStandardVariable(win::PDEVOBJ, win::DWORD, void*, win::DWORD, win::DWORD*) override {
        return win::E_NOTIMPL;
    }
};

void BM_SpoolCallback(benchmark::State& state) {
    qz::testing::TempRoot root;
    BufferingDriver driver;
    std::int32_t code = 0;
    auto* sink = static_cast<drvrender::SpoolSink*>(drvrender::CreateSpoolSink(nullptr, &driver, code));
    const std::vector<std::uint8_t> lf(16, 0x1B), raster(200, 0x55);
    std::uint64_t bytes = 0, calls = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            drvrender::SpoolWriteCallback(lf.data(), 16, sink, 1, 0, 0);
            drvrender::SpoolWriteCallback(raster.data(), 200, sink, 1, 0, 0);
        }
        bytes += 1000 * (16 + 200);
        calls += 2000;
    }
    driver.buffer.Write(nullptr, nullptr, 0, nullptr);
    drvrender::DestroySpoolSink(sink);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpoolCallback);

constexpr std::size_t kFlushBytes = std::size_t{256} << 20;
constexpr std::size_t kPiece = 64 * 1024;

void BM_PageEndFlush(benchmark::State& state) {
    qz::testing::TempRoot root;
    BufferingDriver driver;
    const std::vector<std::uint8_t> piece(kPiece, 0xA5);
    for (auto _ : state) {
        std::int32_t code = 0;
        auto* sink = static_cast<drvrender::SpoolSink*>(drvrender::CreateSpoolSink(nullptr, &driver, code));
        for (std::size_t done = 0, i = 0; done < kFlushBytes; done += kPiece, ++i)
            drvrender::SpoolWriteCallback(piece.data(), kPiece, sink, 0, static_cast<std::int32_t>(1 + i % 3), 0);
        for (std::int32_t stream = 1; stream <= 3; ++stream)
            if (drvrender::SpoolWriteCallback(nullptr, 0, sink, 0, stream, 1) != 0) state.SkipWithError("flush");
        drvrender::DestroySpoolSink(sink);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFlushBytes));
}
BENCHMARK(BM_PageEndFlush)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopy(benchmark::State& state) {
    qz::testing::TempRoot root;
    const std::string path = (root.path() / "plain.tmp").string();
    std::vector<std::uint8_t> chunk(std::size_t{1} << 20, 0xA5);
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (std::size_t done = 0; done < kFlushBytes; done += chunk.size())
            if (::write(fd, chunk.data(), chunk.size()) < 0) state.SkipWithError("write");
        ::close(fd);
        fd = ::open(path.c_str(), O_RDONLY);
        std::uint64_t sum = 0;
        for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;) sum += static_cast<std::uint64_t>(n);
        ::close(fd);
        ::unlink(path.c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFlushBytes));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The headline page: the reference data set, the picture, the records.
struct Headline {
    qz::testing::TempRoot root;
    fs::path picture, settings, out;
    Headline() {
        setenv("QZ_FIXED_TIME", "1700000000", 1);
        setenv("QZ_FIXED_SYSINFO", "1", 1);
        const fs::path driverDir = qz::OsPath(envhelpers::GetDriverDirW());
        fs::create_directories(driverDir);
        qzdata::InstallFiles(driverDir, qzdata::BuildReferenceSet());
        picture = root.path() / "headline.ppm";
        constexpr int w = 8400, h = 9600;
        std::ofstream ppm(picture, std::ios::binary);
        ppm << "P6\n" << w << " " << h << "\n255\n";
        std::vector<char> row(static_cast<std::size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                row[static_cast<std::size_t>(x) * 3] = static_cast<char>((x * 7 + y) & 0xFF);
                row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>((y * 5 + x / 3) & 0xFF);
                row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>(((x ^ y) >> 3) & 0xFF);
            }
            ppm.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
        settings = root.path() / "headline.settings";
        out = root.path() / "job.ymk8";
    }
};

Headline& TheHeadline() {
    static Headline headline;
    return headline;
}

double gDriverSeconds = 0;

int Run(int (*program)(int, const char* const*, std::ostream&, std::ostream&), std::vector<std::string> args,
        std::string& output) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = program(static_cast<int>(argv.size()), argv.data(), out, err);
    output = out.str() + (code != 0 ? err.str() : std::string());
    return code;
}

int RunRaster(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    return qzraster::RunQzraster(argc, argv, out, err);
}

// The headline device mode: the settings page's defaults without finishing
// fluid.
const std::vector<std::string> kHeadlineSettings = {"--set", "whiteEnhance=0", "--set", "finishingFluid=0"};

void BM_HeadlineThroughTheDriver(benchmark::State& state) {
    Headline& h = TheHeadline();
    std::string output;
    for (auto _ : state) {
        std::vector<std::string> args = {"qzprint", "--output", h.out.string(), "--plugin", QZ_DRVRENDER};
        args.insert(args.end(), kHeadlineSettings.begin(), kHeadlineSettings.end());
        args.push_back(h.picture.string());
        const auto start = std::chrono::steady_clock::now();
        if (Run(&qzprint::RunQzprint, args, output) != 0) state.SkipWithError(output.c_str());
        gDriverSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto bytes = static_cast<double>(fs::file_size(h.out));
    state.counters["spooler writes"] = bytes / 2048;
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_HeadlineThroughTheDriver)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_HeadlineThroughQzraster(benchmark::State& state) {
    Headline& h = TheHeadline();
    std::string records;
    std::vector<std::string> args = {"qzrecords", "--plugin", QZ_DRVRENDER, "--document", "headline.ppm"};
    args.insert(args.end(), kHeadlineSettings.begin(), kHeadlineSettings.end());
    if (Run(&qzrecords::RunQzrecords, args, records) != 0) {
        state.SkipWithError(records.c_str());
        return;
    }
    std::ofstream(h.settings) << records << "host.bandHeight = 64\n";
    const fs::path out = h.root.path() / "raster.ymk8";
    std::string output;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (Run(&RunRaster, {"qzraster", h.settings.string(), h.picture.string(), out.string()}, output) != 0)
            state.SkipWithError(output.c_str());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (gDriverSeconds > 0 && seconds > 0) state.counters["driver/qzraster"] = gDriverSeconds / seconds;
}
BENCHMARK(BM_HeadlineThroughQzraster)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

