/*
 * RunPage drives one writer through a page and returns the first failing header result, the first
 * negative page-end result and the end command's result in a PageRun. It builds the streams first.
 * Then it writes the headers, the raster lines and the page-end steps, which stop at the first
 * negative result. The end command runs only when nothing failed. The streams are released last.
 * StreamOn and ColourPage only fill in inputs for this or for single-writer tests.
 */
#include "page_run.h"

#include <memory>

#include "records/ink_kinds.h"
#include "writer/block_writer.h"
#include "writer/job_stream.h"
#include "writer/production_job_writer.h"

namespace rasterprep::testing {

// Fields not set here keep the YMJobStream defaults; the stream is returned by value.
YMJobStream StreamOn(kit::CaptureHost& host, std::int32_t number, std::int32_t mode) {
    YMJobStream s;
    s.user = host.user();
    s.callback = host.callback();
    s.number = number;
    s.mode = mode;
    return s;
}

PageRun RunPage(kit::CaptureHost& host, const PageSpec& def) {
    PageRun run;
    const std::unique_ptr<JobWriter> writer = MakeProductionJobWriter();
    const int n = static_cast<int>(def.blocks.size());
    const int target = def.print.outputTarget;
    // With the file-output target, stream 0 is an extra stream ahead of the block streams, so
    // block b always uses streams[first + b]; for example, 3 blocks at target 1 make 4 streams,
    // with block 0 on index 1.
    const int first = target == 1 ? 1 : 0;  // stream of block 0

    std::vector<std::unique_ptr<JobStream>> owned;
    std::vector<JobStream*> streams;
    // Stream i is given the number i, so the numbers match the stream indexes.
    for (int i = 0; i < n + first; ++i) {
        std::int32_t error = 0;
        owned.push_back(writer->MakeStream(
            {i, host.user(), host.callback(), def.job.streamMode, def.job.streamMode2}, error));
        streams.push_back(owned.back().get());
    }

    // The layer count is summed in 8 bits and is passed to every header.
    std::uint8_t layers = 0;
    for (const YMBlockDesc& b : def.blocks) layers = static_cast<std::uint8_t>(layers + b.layerRepeats);
    const auto header = [&](JobStream* s, const YMBlockDesc& b, const YMPrintParam& print) {
        const std::int32_t r = writer->WriteJobHeader(s, b, def.job, print,
                                                      static_cast<std::uint8_t>(n), layers);
        // Any nonzero result counts here, not only a negative one, and only the first is kept.
        if (run.header == 0) run.header = r;
    };
    const YMBlockDesc none{};
    // With no blocks, stream 0's header gets a default-constructed block description.
    if (target == 1) header(streams[0], n > 0 ? def.blocks[0] : none, def.print);
    // The finishing-fluid block is the last block; its header goes out before those of the other
    // blocks.
    const bool fluid = HasFinishingFluid(def.job.extraInk) && n > 0;
    if (fluid) {
        YMPrintParam fluidPrint = def.print;
        // The y mode is 0 only when white is used and finishingFluid is above 2; otherwise it is
        // 2.
        fluidPrint.resolution.yMode =
            def.print.white.whiteUsed != 0 && def.job.finishingFluid > 2 ? 0 : 2;
        header(streams[first + n - 1], def.blocks[n - 1], fluidPrint);
    }
    // When fluid is set, the last block is left out here because its header is already written.
    for (int b = 0; b < n - (fluid ? 1 : 0); ++b) header(streams[first + b], def.blocks[b], def.print);

    // A few lines on every block.
    const std::uint8_t line[] = {0xFF, 0x0F, 0x01};
    for (int b = 0; b < n; ++b) {
        YMJobStream* s = AsJobStream(streams[first + b]);
        for (int l = 0; l < def.linesPerBlock; ++l) {
            // Line numbers start at 5 in every block and rise by one per line.
            YMWriteLineFeedCommand(s, 5 + l);
            YMWriteRasterCommand(s, 0x57, line, 8, 16);
        }
    }

    // Page end.
    const auto step = [&](std::int32_t r) {
        // Only negative results count. The return value tells whether every step so far has
        // passed, and the loops below test run.pageEnd to stop early.
        if (run.pageEnd == 0 && r < 0) run.pageEnd = r;
        return run.pageEnd == 0;
    };
    // For the file-output target, the preview goes on stream 0 straight after its header, ahead of
    // all block data.
    if (target == 1 && n > 0) step(writer->WritePreviewCommand(streams[0], def.png, run.previewSize));
    for (int b = 0; b < n && run.pageEnd == 0; ++b) step(writer->WriteGraphicsEnd(streams[first + b]));
    // Flushing starts at index 1, so stream 0 stays open for the directory, the dot counts and the
    // printer-target preview.
    for (int i = 1; i < n + first && run.pageEnd == 0; ++i) step(writer->FlushStream(streams[i]));
    if (n > 0 && run.pageEnd == 0) {
        step(writer->WriteStreamDirectory(streams[0],
                                          std::span<JobStream* const>(streams).subspan(first)));
        std::vector<BlockDots> dots;
        // Every block shares the single set of counters in def.dots.
        for (const YMBlockDesc& b : def.blocks) dots.push_back({b, &def.dots});
        if (run.pageEnd == 0) {
            step(writer->WriteDotCounts(streams[0], dots, def.job, def.print, def.job.altStartFlags));
        }
        // For the printer target, the preview is the last thing written before the end command.
        if (target == 2 && run.pageEnd == 0) {
            step(writer->WritePreviewCommand(streams[0], def.png, run.previewSize));
        }
    }

    if (run.pageEnd == 0 && run.header == 0) {
        EndOfJob end;
        // stream0 is null only when there are no blocks and the target is not 1.
        end.stream0 = streams.empty() ? nullptr : streams[0];
        end.streams = streams;
        end.blockCount = n;
        end.extraInk = def.job.extraInk;
        end.outputTarget = target;
        end.previewSize = run.previewSize;
        run.end = writer->WriteEndCommand(end);
    }
    // Every stream is released whether or not a step failed.
    for (auto& s : owned) writer->ReleaseStream(std::move(s));
    return run;
}

PageSpec ColourPage(int outputTarget, int blockCount) {
    PageSpec def;
    def.job.compression = 1;
    def.job.copies = 1;
    def.job.headMoveMode = 1;
    def.print.outputTarget = outputTarget;
    def.print.resolution = {3, 3};
    def.blocks.assign(static_cast<std::size_t>(blockCount), YMBlockDesc{1, -1, -1, 0, 1, 0});
    return def;
}

}  // namespace rasterprep::testing
