// Each stage of the page alone, on the 64-line band from the middle of the
// sample design's page (the headline page unless --page=WxH says otherwise),
// after a warm-up band through the whole pipeline of a page opened with the
// sample settings on the reference data set:
//   - colour separation on 1 slice (the calling thread) and on 4;
//   - the white choke at r = 2 (headline settings) and with antiblur;
//   - halftoning of each plane range alone, for halftone types 6, 5, 1 and 0,
//     in M dots per second per plane;
//   - band output through the plane encoders with compression 1 and 2, in MB
//     per second of plane bytes;
//   - the preview accumulation;
//   - the open of a page, in ms;
//   - the band overhead: a blank band through the band export, in us.
// The engine's share of a band alone, on stages that do nothing, is measured
// by bench_imgproc_engine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/plane_ranges.h"
#include "engine/ym_engine.h"
#include "engine/raster_lines.h"
#include "headline_page.h"
#include "lifecycle/engine_of_handle.h"
#include "lifecycle/plane_layout.h"
#include "lifecycle/process_record.h"
#include "stages/stage_table.h"

namespace qzbench {

constexpr std::int32_t kBandLines = 64;

namespace {

using rasterprep::LineSet;
using rasterprep::ProcessRecord;
using rasterprep::Engine;

// Takes every write and keeps nothing: the stages are timed, not the file.
std::int32_t NullSink(const void*, std::uint32_t, void*, std::int32_t, std::int32_t, std::int32_t) {
    return 0;
}

YMHandle OpenPage(const hostcommon::Settings& settings, std::int32_t& error) {
    return OpenYMImgProcessParam(&settings.job, &settings.print, Page().width, nullptr, &NullSink,
                                 &error);
}

// A page open on the null sink after one band through the whole pipeline:
// the band before the middle one (or the middle one itself on a page of one
// band). Its engine and band buffers serve the stages run alone; the middle
// band's rows are at hand.
class StagePage {
public:
    explicit StagePage(const std::string& settingsName,
                       const std::function<void(hostcommon::Settings&)>& edit = {})
        : settings_(SampleSettings(settingsName)), design_(Page().width, Page().height) {
        if (edit) edit(settings_);
        top_ = Page().height / 2 / kBandLines * kBandLines;
        lines_ = std::min(kBandLines, Page().height - top_);
        std::int32_t error = 0;
        handle_ = OpenPage(settings_, error);
        engine_ = rasterprep::EngineOfHandle(handle_);
        if (engine_ == nullptr ||
            !engine_->SetRunOptions({rasterprep::ThreadPolicy::kSerial, false, nullptr})) {
            engine_ = nullptr;
            return;
        }
        record_ = reinterpret_cast<ProcessRecord*>(handle_);

        const std::int32_t warmTop = top_ >= kBandLines ? top_ - kBandLines : top_;
        std::vector<std::uint8_t> warm;
        DesignRows(design_, warmTop, lines_, warm);
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = Page().width;
        header.biHeight = lines_;
        header.biPlanes = 1;
        header.biBitCount = 24;
        if (YMImgProcess(handle_, warm.data(), &header, warmTop, 0, 0) != 0) {
            engine_ = nullptr;
            return;
        }
        DesignRows(design_, top_, lines_, rows_);
    }
    ~StagePage() {
        if (handle_ != 0 && handle_ != -1) CloseYMImgProcessParam(handle_);
    }
    StagePage(const StagePage&) = delete;
    StagePage& operator=(const StagePage&) = delete;

    bool ok() const { return engine_ != nullptr; }
    YMHandle handle() const { return handle_; }
    Engine& engine() { return *engine_; }
    ProcessRecord& record() { return *record_; }
    std::int32_t lines() const { return lines_; }
    std::int32_t top() const { return top_; }
    const std::vector<std::uint8_t>& rows() const { return rows_; }
    rasterprep::BandInput input() const { return {rows_.data(), nullptr, nullptr}; }
    double pixels() const { return static_cast<double>(lines_) * Page().width; }

    LineSet& separated() { return record_->band.separated(); }
    LineSet& choked() { return record_->band.choked(); }
    LineSet& halftoned() { return record_->band.halftoned(); }

    // The stages up to and with `last` (1 separation, 2 choke, 3 halftoning)
    // on the middle band, untimed, for a later stage to start from.
    bool RunUpTo(int last) {
        std::int32_t code = engine_->SeparateBand(input(), top_, lines_, separated(), 0);
        if (code == 0 && last >= 2) code = engine_->CutWhiteBand(separated(), choked(), lines_);
        if (code == 0 && last >= 3) {
            code = engine_->MakeBlockData(choked(), halftoned(), lines_, record_->print.resolution);
        }
        return code == 0;
    }

private:
    hostcommon::Settings settings_;
    qzsample::SampleDesign design_;
    YMHandle handle_ = -1;
    Engine* engine_ = nullptr;
    ProcessRecord* record_ = nullptr;
    std::int32_t top_ = 0;
    std::int32_t lines_ = 0;
    std::vector<std::uint8_t> rows_;
};

void PixelRate(benchmark::State& state, const StagePage& page) {
    state.counters["Mpx_s"] = benchmark::Counter(page.pixels() / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// Argument: slices (1: every slice on the calling thread; 4: the engine's
// four slices on their threads).
void BM_Separation(benchmark::State& state) {
    StagePage page("headline");
    if (!page.ok()) return state.SkipWithError("the page could not be opened");
    page.engine().SetRunOptions({state.range(0) == 1 ? rasterprep::ThreadPolicy::kSerial
                                                     : rasterprep::ThreadPolicy::kParallel,
                                 false, nullptr});
    for (auto _ : state) {
        if (page.engine().SeparateBand(page.input(), page.top(), page.lines(), page.separated(), 0) != 0) {
            return state.SkipWithError("separation failed");
        }
    }
    PixelRate(state, page);
}
BENCHMARK(BM_Separation)->ArgName("slices")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The choke of the separated band: each call pushes the band's lines through
// the window and cuts the lines r behind.
void BM_Choke(benchmark::State& state, const std::string& settings) {
    StagePage page(settings);
    if (!page.ok() || !page.RunUpTo(1)) return state.SkipWithError("the page could not be opened");
    for (auto _ : state) {
        if (page.engine().CutWhiteBand(page.separated(), page.choked(), page.lines()) != 0) {
            return state.SkipWithError("the choke failed");
        }
    }
    PixelRate(state, page);
}
BENCHMARK_CAPTURE(BM_Choke, r2, std::string("headline"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Choke, antiblur, std::string("antiblur"))->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: halftone type, range slot (0: planes 0-1, 1: planes 2-3,
// 3: the white plane). The choked band of the headline page through an
// engine of the given type made as the page makes its own, one range alone
// on the calling thread.
void BM_Halftone(benchmark::State& state) {
    const auto type = static_cast<std::int32_t>(state.range(0));
    const auto slot = static_cast<std::size_t>(state.range(1));
    StagePage page("headline");
    if (!page.ok() || !page.RunUpTo(2)) return state.SkipWithError("the page could not be opened");
    const ProcessRecord& record = page.record();
    const YMPrintParam& print = record.print;
    const rasterprep::HalftoneRanges ranges = rasterprep::PlanHalftoneRanges(
        record.job.inkSelect != 1, false, print.white.whiteUsed != 0, record.planeCount,
        record.channelCount);
    if (!ranges.used[slot]) return state.SkipWithError("the page has no such plane range");
    const rasterprep::PlaneRange range = ranges.range[slot];

    rasterprep::HalftoneConfig config;
    config.type = type;
    config.resolution = print.resolution;
    config.rawInput = print.rawInput;
    config.width = record.bandWidth;  // the engine width of a page of bands
    config.planes = record.planeCount;
    config.splitChannel = record.channelCount;
    config.bh13TableFromFile = print.bh13TableFromFile;
    config.bh13TablePath = print.bh13TablePath;
    config.blocks = std::span<const rasterprep::YMBlockDesc>(record.blocks.data(),
                                                 static_cast<std::size_t>(record.blockCount));
    std::int32_t error = 0;
    std::unique_ptr<rasterprep::HalftoneEngine> halftone = rasterprep::Stages().halftone(config, error);
    if (!halftone) return state.SkipWithError("the halftone engine could not be made");

    const std::int32_t yMode = print.resolution.yMode;
    const auto rasterLines = static_cast<std::int32_t>(rasterprep::RasterLinesOfRun(yMode, page.lines()));
    const std::int32_t lineBytes =
        rasterprep::PlaneLineBytes(config.width, type, print.resolution.xMode);
    LineSet out({rasterLines, lineBytes, record.planeCount, record.channelCount, false});
    const LineSet& choked = page.choked();
    for (auto _ : state) {
        std::int32_t k = 0;
        for (std::int32_t i = 0; i < page.lines(); ++i) {
            for (std::int32_t c = rasterprep::RasterLinesOf(yMode, i); c > 0; --c, ++k) {
                if (halftone->Line(choked[i], out[k], range.first, range.last) < 0) {
                    halftone->Release();
                    return state.SkipWithError("a line failed");
                }
            }
        }
    }
    halftone->Release();
    const std::int32_t dotsPerLine =
        config.width * (print.resolution.xMode == 3 && print.rawInput == 0 ? 2 : 1);
    state.counters["Mdots_s_per_plane"] = benchmark::Counter(
        static_cast<double>(rasterLines) * dotsPerLine / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(range.first == range.last
                       ? "plane " + std::to_string(range.first)
                       : "planes " + std::to_string(range.first) + "-" + std::to_string(range.last));
}
BENCHMARK(BM_Halftone)
    ->ArgNames({"type", "range"})
    ->ArgsProduct({{6, 5, 1, 0}, {rasterprep::kRangeColourLow, rasterprep::kRangeColourHigh,
                                  rasterprep::kRangeWhite}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Argument: the job's compression. The halftoned band to the encoders of
// the page's blocks, on the calling thread.
void BM_Output(benchmark::State& state) {
    const auto compression = static_cast<std::int32_t>(state.range(0));
    StagePage page("headline", [compression](hostcommon::Settings& s) { s.job.compression = compression; });
    if (!page.ok() || !page.RunUpTo(3)) return state.SkipWithError("the page could not be opened");
    ProcessRecord& record = page.record();
    const rasterprep::BlockEncoders encoders(record);
    const std::int32_t slotFactor = rasterprep::SlotFactor(record.print.resolution.yMode);
    for (auto _ : state) {
        if (page.engine().OutputBand(encoders.Output(record.band.halftonedOrNull()), page.halftoned(),
                                     page.choked(), page.lines(), slotFactor, 0) != 0) {
            return state.SkipWithError("the output failed");
        }
    }
    const double planeBytes =
        static_cast<double>(rasterprep::RasterLinesOfRun(record.print.resolution.yMode, page.lines())) *
        record.planeCount * record.planeLineBytes;
    state.counters["MB_s"] = benchmark::Counter(planeBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Output)->ArgName("compression")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview samples by the furthest line it has seen, so that the same band
// twice gives it nothing to do: every iteration takes the band into a fresh
// preview of the page, made as the page makes its own, untimed.
void BM_PreviewAccumulate(benchmark::State& state) {
    StagePage page("headline");
    if (!page.ok() || !page.record().preview) return state.SkipWithError("the page has no preview");
    const ProcessRecord& record = page.record();
    for (auto _ : state) {
        std::int32_t error = 0;
        std::unique_ptr<rasterprep::Preview> preview =
            rasterprep::Stages().preview(record.job, record.print, record.bandWidth, error);
        if (!preview) return state.SkipWithError("the preview could not be made");
        const auto started = std::chrono::steady_clock::now();
        const std::int32_t code =
            preview->Accumulate(page.rows().data(), nullptr, nullptr, page.top(), page.lines());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (code < 0) return state.SkipWithError("the accumulation failed");
    }
    PixelRate(state, page);
}
BENCHMARK(BM_PreviewAccumulate)->UseManualTime()->Unit(benchmark::kMillisecond);

// Argument: threads (1: the serial policy; 4: the engine's own layout). A
// blank band (null rows, as a host sends an all-white one) through the band
// export of the open page: what a band costs when it has nothing to print,
// the engine's thread starts and joins and the window's slot loop included.
void BM_BandOverhead(benchmark::State& state) {
    StagePage page("headline");
    if (!page.ok()) return state.SkipWithError("the page could not be opened");
    page.engine().SetRunOptions({state.range(0) == 1 ? rasterprep::ThreadPolicy::kSerial
                                                     : rasterprep::ThreadPolicy::kParallel,
                                 false, nullptr});
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = Page().width;
    header.biHeight = page.lines();
    header.biPlanes = 1;
    header.biBitCount = 24;
    for (auto _ : state) {
        if (YMImgProcess(page.handle(), nullptr, &header, page.top(), 0, 0) != 0) {
            return state.SkipWithError("the band failed");
        }
    }
}
BENCHMARK(BM_BandOverhead)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The open of the headline page alone; the close is not timed.
void BM_PageOpen(benchmark::State& state) {
    const hostcommon::Settings settings = SampleSettings("headline");
    for (auto _ : state) {
        std::int32_t error = 0;
        const auto started = std::chrono::steady_clock::now();
        const YMHandle handle = OpenPage(settings, error);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (handle == 0 || handle == -1) return state.SkipWithError("the open failed");
        CloseYMImgProcessParam(handle);
    }
}
BENCHMARK(BM_PageOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qzbench

int main(int argc, char** argv) {
    return qzbench::BenchmarkMain(argc, argv, [](const qzbench::PageSize& page) {
        return ", the 64-line band at line " + std::to_string(page.height / 2 / qzbench::kBandLines * qzbench::kBandLines);
    });
}
