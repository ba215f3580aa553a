// The job writer's per-record path and qzraster's file-backed callback.
//
// Records: raster commands (header, then the line data) and LF commands
// handed to a callback that only counts the bytes, and the bare counting of
// YMStreamWrite; records/s, MB/s of record bytes handed over (no payload is
// copied, so this is far above any disk) and the heap allocations per record
// (which should be none).
//
// Sink: qzraster's callback receiving 256 MiB of raster records spread over
// streams 1-3, then the three flushes that append the block files to the
// output; MB/s. Beside it, a plain copy of the same volume: written to one
// temporary file with write() in 1 MiB pieces, then copied into the output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform_testing/alloc_counter.h"
#include "buffered_file.h"
#include "job_sink.h"
#include "joblang/joblang.h"
#include "hostcommon/temp_files.h"
#include "writer/block_writer.h"
#include "writer/job_stream.h"

namespace rasterprep {
namespace {

struct ByteCounter {
    std::uint64_t bytes = 0;
    std::uint64_t calls = 0;
};

std::int32_t CountingWrite(const void*, std::uint32_t length, void* user, std::int32_t pad4,
                           std::int32_t, std::int32_t) {
    auto* c = static_cast<ByteCounter*>(user);
    c->bytes += pad4 ? joblang::PaddedSize(length) : length;
    ++c->calls;
    return 0;
}

std::vector<std::uint8_t> LineData(std::size_t bytes) {
    std::vector<std::uint8_t> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * 131u + 7u);
    return data;
}

// Heap allocations per record over a pass of kAllocationPass records made
// before the timed loop (the loop's own count would include the framework's).
constexpr int kAllocationPass = 100000;

template <typename WriteOne>
double AllocationsPerRecord(WriteOne&& writeOne) {
    const long before = qz::testing::AllocationCount();
    for (int i = 0; i < kAllocationPass; ++i) writeOne();
    return static_cast<double>(qz::testing::AllocationCount() - before) / kAllocationPass;
}

void ReportRecords(benchmark::State& state, double allocationsPerRecord, std::uint64_t recordBytes) {
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(recordBytes));
    state.counters["allocs_per_record"] = benchmark::Counter(allocationsPerRecord);
}

// A raster command of `range(0)` data bytes: 2100 is a 1-bit line of 14
// inches at 1200 dpi, 4200 a 2-bit one, 65531 the longest allowed.
void BM_RasterRecord(benchmark::State& state) {
    const auto data = LineData(static_cast<std::size_t>(state.range(0)));
    const std::uint8_t code = joblang::RasterCode(0, false);
    ByteCounter counter;
    YMJobStream stream;
    stream.callback = CountingWrite;
    stream.user = &counter;
    stream.number = 1;
    const double allocations = AllocationsPerRecord(
        [&] { benchmark::DoNotOptimize(YMWriteRasterCommand(&stream, code, data, 12, 34)); });
    counter = {};
    stream.totalBytes = 0;
    stream.blockBytes = 0;
    for (auto _ : state) {
        const std::int32_t r = YMWriteRasterCommand(&stream, code, data, 12, 34);
        benchmark::DoNotOptimize(r);
    }
    ReportRecords(state, allocations, counter.bytes);
    if (stream.totalBytes != counter.bytes) state.SkipWithError("counted bytes differ");
}
BENCHMARK(BM_RasterRecord)->ArgName("bytes")->Arg(64)->Arg(2100)->Arg(4200)->Arg(65531);

// The LF command that precedes each line.
void BM_LineFeedRecord(benchmark::State& state) {
    ByteCounter counter;
    YMJobStream stream;
    stream.callback = CountingWrite;
    stream.user = &counter;
    stream.number = 1;
    std::int32_t line = 0;
    const double allocations =
        AllocationsPerRecord([&] { benchmark::DoNotOptimize(YMWriteLineFeedCommand(&stream, ++line)); });
    counter = {};
    for (auto _ : state) {
        const std::int32_t r = YMWriteLineFeedCommand(&stream, ++line);
        benchmark::DoNotOptimize(r);
    }
    ReportRecords(state, allocations, counter.bytes);
}
BENCHMARK(BM_LineFeedRecord);

// The counting alone, for a raster record of `range(0)` data bytes.
void BM_StreamWriteCount(benchmark::State& state) {
    const auto data = LineData(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::uint8_t> head(joblang::kRasterHeaderSize, 0);
    YMJobStream stream;
    stream.callback = CountingWrite;
    const double allocations =
        AllocationsPerRecord([&] { benchmark::DoNotOptimize(YMStreamWrite(stream, head, data)); });
    stream.totalBytes = 0;
    for (auto _ : state) {
        const std::int32_t r = YMStreamWrite(stream, head, data);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(stream.totalBytes);
    }
    ReportRecords(state, allocations, stream.totalBytes);
}
BENCHMARK(BM_StreamWriteCount)->ArgName("bytes")->Arg(2100)->Arg(65531);

constexpr std::uint64_t kSinkVolume = std::uint64_t{256} << 20;
constexpr std::size_t kSinkLine = 4200;

std::string OutputPath() {
    return (std::filesystem::temp_directory_path() / "qz_bench_imgproc_jobwriter.ymk8").string();
}

// qzraster's callback: 256 MiB of raster records over streams 1-3 (one
// stream after the other, line by line), then streams 1-3 flushed into the
// output. The files' setup and removal are not timed.
void BM_QzrasterSink(benchmark::State& state) {
    const auto data = LineData(kSinkLine);
    const std::uint8_t code = joblang::RasterCode(0, false);
    const std::string output = OutputPath();
    std::uint64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ostringstream err;
        {
            hostcommon::TempFiles files;
            std::string error;
            const int fd = files.CreateOutput(output, error);
            if (fd < 0) {
                state.SkipWithError(error.c_str());
                break;
            }
            qzraster::BufferedFile out(fd);
            qzraster::JobSink sink(out, "job.ymk8", files, err);
            std::array<YMJobStream, 4> streams{};
            for (std::int32_t n = 1; n <= 3; ++n) {
                auto& s = streams[static_cast<std::size_t>(n)];
                s.callback = qzraster::JobSink::Callback;
                s.user = &sink;
                s.number = n;
            }
            state.ResumeTiming();

            std::uint64_t total = 0;
            std::int32_t n = 1;
            while (total < kSinkVolume) {
                auto& s = streams[static_cast<std::size_t>(n)];
                if (YMWriteRasterCommand(&s, code, data, 0, 0) != 0) break;
                total += joblang::PaddedSize(joblang::kRasterHeaderSize + data.size());
                n = n == 3 ? 1 : n + 1;
            }
            for (std::int32_t f = 1; f <= 3; ++f) {
                if (RequestFlush(streams[static_cast<std::size_t>(f)]) != 0) break;
            }
            const bool closed = out.Close();

            state.PauseTiming();
            if (sink.failed() || !closed || out.size() != total) {
                state.SkipWithError("the sink failed");
                break;
            }
            written += total;
        }  // the files are removed here
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(written));
}
BENCHMARK(BM_QzrasterSink)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

bool WriteWhole(int fd, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// The same volume written to a temporary file in 1 MiB pieces, then copied
// into the output in 1 MiB pieces.
void BM_PlainCopy(benchmark::State& state) {
    std::vector<std::uint8_t> piece = LineData(std::size_t{1} << 20);
    const std::string output = OutputPath();
    std::string scratch = (std::filesystem::temp_directory_path() / "qz_bench_imgproc_jobwriter_XXXXXX").string();
    std::uint64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string name = scratch;
        const int block = ::mkstemp(name.data());
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (block < 0 || out < 0) {
            state.SkipWithError("cannot create the files");
            break;
        }
        state.ResumeTiming();

        bool ok = true;
        for (std::uint64_t done = 0; ok && done < kSinkVolume; done += piece.size()) {
            ok = WriteWhole(block, piece.data(), piece.size());
        }
        ok = ok && ::lseek(block, 0, SEEK_SET) == 0;
        std::uint64_t copied = 0;
        while (ok) {
            const ssize_t n = ::read(block, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            ok = WriteWhole(out, piece.data(), static_cast<std::size_t>(n));
            copied += static_cast<std::uint64_t>(n);
        }
        ok = (::close(out) == 0) && ok;

        state.PauseTiming();
        ::close(block);
        ::unlink(name.c_str());
        ::unlink(output.c_str());
        if (!ok || copied != kSinkVolume) {
            state.SkipWithError("the copy failed");
            break;
        }
        written += copied;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(written));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace rasterprep
