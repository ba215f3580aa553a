/*
 * Drives one page through the library's exports. The steps run in order: the size check, then an
 * output file under TempFiles, the open, an optional transfer writer, the image read band by band
 * and passed to the RGBA or RGB export, the page end and the close. Last, the files are either
 * committed or removed. The JobSink given to the open receives every byte the library writes and
 * passes it to a BufferedFile. Commit runs only when the image, every export, the sink and the
 * files all succeeded. Every failure is printed on err and mapped to an exit status. Export calls
 * are timed here and, when asked, printed with the engine's own stage times.
 */
#include "run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "buffered_file.h"
#include "hostcommon/band_pixels.h"
#include "hostcommon/temp_files.h"
#include "job_sink.h"
#include "page_size.h"

namespace qzraster {
namespace {

// Both 0 and -1 count as no handle; every other value, negative ones included, is taken as a
// handle.
bool IsHandle(std::intptr_t handle) { return handle != 0 && handle != -1; }

// A library code, with the settings behind it when there are any.
std::string CodeText(std::int32_t code) {
    // A code with no settings behind it prints as its bare number; otherwise it prints as the
    // number followed by the settings in brackets.
    const std::string behind = hostcommon::SettingsBehindCode(code);
    return std::to_string(code) + (behind.empty() ? "" : " (" + behind + ")");
}

using Clock = std::chrono::steady_clock;

// The export calls the host times itself.
struct CallTimes {
    // Summed wall time of the export calls; bands accumulates over every band call of the page.
    std::chrono::nanoseconds open{};
    std::chrono::nanoseconds bands{};
    std::chrono::nanoseconds pageEnd{};
    std::chrono::nanoseconds close{};
};

// Seconds to three decimals, e.g. 1234567 ns prints as "0.001"; the 32-byte buffer fits any
// nanosecond count's seconds.
std::string Seconds(std::chrono::nanoseconds t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double>(t).count());
    return text;
}

// The export calls as the host timed them; within them, when the engine's
// times were read, the library's stages: the bands' preview accumulation and
// band stages, the page end's drain and the rest of it (the page-end records
// and the preview PNG).
void PrintTimes(std::ostream& out, const CallTimes& calls, const EngineStageTimes* engine) {
    out << "times (s): open " << Seconds(calls.open) << ", bands " << Seconds(calls.bands);
    if (engine != nullptr) {
        out << " (preview " << Seconds(engine->preview) << ", separation "
            << Seconds(engine->separation) << ", choke " << Seconds(engine->choke)
            << ", halftoning " << Seconds(engine->halftoning) << ", output "
            << Seconds(engine->output) << ")";
    }
    out << ", page end " << Seconds(calls.pageEnd);
    if (engine != nullptr) {
        // The records-and-preview time is the engine's page-end time less its drain, clamped at
        // zero so it never prints negative.
        const std::chrono::nanoseconds records = std::max(engine->pageEnd - engine->drain,
                                                          std::chrono::nanoseconds{0});
        out << " (drain " << Seconds(engine->drain) << ", records and preview "
            << Seconds(records) << ")";
    }
    out << ", close " << Seconds(calls.close) << '\n';
}

// One band's rows, left uninitialised: the reader fills each row before it
// is used, so only the rows an image really has take memory.
struct BandBuffers {
    // rgba holds four bytes a pixel as the reader fills them; rgb is allocated only when
    // composing, at three bytes a pixel.
    std::unique_ptr<std::uint8_t[]> rgba;
    std::unique_ptr<std::uint8_t[]> rgb;

    // "" or what could not be had.
    std::string Allocate(std::int32_t width, std::int32_t lines, bool composed) {
        // Multiplied in size_t so the product cannot wrap 32 bits: a 65535 x 65535 band is about
        // 4.3e9 pixels.
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(lines);
        try {
            // A count whose four-byte size would wrap size_t goes down the same bad_alloc path as
            // a real allocation failure.
            if (pixels > std::numeric_limits<std::size_t>::max() / 4) throw std::bad_alloc();
            rgba = std::make_unique_for_overwrite<std::uint8_t[]>(pixels * 4);
            // Only the RGB entry and the transfer writer read composed rows; under RGBA, rgb stays
            // null.
            if (composed) rgb = std::make_unique_for_overwrite<std::uint8_t[]>(pixels * 3);
        } catch (const std::bad_alloc&) {
            // This counts as an image error: no band is fed and the page end is skipped, but the
            // close still runs and the run exits 2.
            return "no memory for bands of " + std::to_string(lines) + " lines";
        }
        return {};
    }
};

}  // namespace

// Whenever the open returns a handle, close is called on it exactly once. Once the output file
// exists, every path ends in either Commit or RemoveAll.
int PrintImage(const hostcommon::Settings& settings, hostcommon::ImageReader& image,
               const RunNames& names, const LibraryExports& exports, std::ostream& out,
               std::ostream& err, const RunOptions& options) {
    std::ostream* const progress = options.progress;
    const std::int32_t width = image.width();
    const std::int32_t height = image.height();
    const hostcommon::HostOptions& host = settings.host;
    // Making a transfer file: a page without graphics blocks whose bands go
    // to the transfer writer as RGB rows, so that the output is the file.
    const bool makeTransfer = settings.print.transferMode == 1;
    // A copy of the print settings, so the transfer case can force outputTarget to 0 for the open
    // without touching the caller's settings.
    YMPrintParam print = settings.print;
    if (makeTransfer) print.outputTarget = 0;
    // A transfer file always takes the RGB path, whatever host.entry asks, since the transfer
    // writer takes composed RGB rows.
    const bool rgba = host.entry == hostcommon::Entry::kRgba && !makeTransfer;
    // Both values go unchanged to every band call and to the page end.
    const std::int32_t altFlag = settings.job.altStartFlags;
    const std::int32_t whiteCurve = settings.print.whiteCurveMode;

    // A page the job cannot carry is refused before any file is made.
    if (const std::string sizeError = PageSizeError(settings, width, height, options.controls);
        !sizeError.empty()) {
        // Refused before TempFiles exists, so there is nothing to remove.
        err << "qzraster: " << names.image << ": " << sizeError << '\n'
            << "qzraster: " << names.output << " not written\n";
        return 2;
    }

    hostcommon::TempFiles files;
    files.RemoveOnSignal();
    std::string osError;
    // A negative descriptor means the output could not be made. osError holds the system's words,
    // such as "No such file or directory" for a missing directory, and the run exits 3 before any
    // export is called.
    const int fd = files.CreateOutput(names.output, osError);
    if (fd < 0) {
        err << "qzraster: " << names.output << ": " << osError << '\n'
            << "qzraster: " << names.output << " not written\n";
        return 3;
    }
    BufferedFile output(fd);
    // The sink's pointer and its static Callback go to the open, so every write the library makes
    // reaches this sink and, through it, output.
    JobSink sink(output, names.output, files, err);

    bool exportsOk = true;
    std::string imageError;
    int bands = 0;
    std::int32_t error = 0;
    CallTimes calls;
    EngineStageTimes engineTimes;
    bool engineTimed = false;
    auto started = Clock::now();
    // The open takes the width only; the height reaches the library band by band through each
    // header's top and lines.
    const YMHandle handle = exports.open(&settings.job, &print, width, &sink, &JobSink::Callback,
                                         &error);
    calls.open = Clock::now() - started;
    // Serial is passed to configure; the parallel choice is any policy other than the library's
    // own or serial.
    const bool serial = options.threads == ThreadChoice::kSerial;
    // The engine is configured only with a valid handle and controls, and only when a thread
    // policy or the times were asked for. A false return from configure leaves engineControlled
    // false.
    const bool engineControlled =
        IsHandle(handle) && options.controls != nullptr &&
        (options.threads != ThreadChoice::kLibrary || options.times) &&
        options.controls->configure(handle, serial, options.times);
    if (!IsHandle(handle)) {
        err << "qzraster: OpenYMImgProcessParam failed: error " << CodeText(error) << '\n';
        exportsOk = false;
    } else if (options.threads != ThreadChoice::kLibrary && !engineControlled) {
        err << "qzraster: the thread policy cannot be set on this library's engine\n";
        exportsOk = false;
        exports.close(handle);
    } else {
        // -1 stands for no writer, so without a transfer IsHandle(writer) stays false and there is
        // nothing to close for it.
        YMTransferHandle writer = -1;
        if (makeTransfer) {
            writer = exports.openTransfer(handle, width, host.resolutionCode, host.platenIndex, &error);
            if (!IsHandle(writer)) {
                err << "qzraster: OpenYMMakeTransFileParam failed: error " << CodeText(error) << '\n';
                exportsOk = false;
            }
        }
        // One band of the reader's RGBA rows and, under rgb, its composed
        // rows: sized once the library has taken the page's width.
        const bool feedBands = !makeTransfer || IsHandle(writer);
        BandBuffers buffers;
        // Sized for the first band, which is the largest one. A band height of 2147483647 on a
        // 5-line image allocates 5 lines.
        if (feedBands) imageError = buffers.Allocate(width, std::min(host.bandHeight, height), !rgba);
        std::uint8_t* const rgbaRows = buffers.rgba.get();
        std::uint8_t* const rgbRows = buffers.rgb.get();
        // The loop ends at the first read or memory error. An export's non-zero result only marks
        // the run failed, and the loop goes on.
        for (std::int32_t top = 0; feedBands && imageError.empty() && top < height; top += host.bandHeight) {
            // The last band takes whatever lines are left: height 5 in bands of 2 gives 2, 2 and 1
            // lines at tops 0, 2 and 4.
            const std::int32_t lines = std::min(host.bandHeight, height - top);
            try {
                imageError = image.ReadRows(rgbaRows, lines);
            } catch (const std::bad_alloc&) {
                imageError = "no memory to read lines " + std::to_string(top) + " to " +
                             std::to_string(top + lines - 1);
            }
            if (!imageError.empty()) break;
            // A fresh header is built for each band because the last band can be shorter. The bit
            // count follows the rows actually sent: 32 for RGBA, 24 for composed RGB.
            BITMAPINFOHEADER header{};
            header.biSize = sizeof header;
            header.biWidth = width;
            header.biHeight = lines;  // positive: the rows run top first
            header.biPlanes = 1;
            header.biBitCount = rgba ? 32 : 24;
            std::int32_t result = 0;
            started = Clock::now();
            // The export's name is used only in the failure message below.
            const char* entry = makeTransfer ? "YMMakeTransFile"
                                : rgba       ? "YMImgProcess_RGBA"
                                             : "YMImgProcess";
            if (rgba) {
                result = exports.processRgba(handle, rgbaRows, &header, top, altFlag, whiteCurve);
            } else {
                // Bytes in the composed band are lines x width x 3; for example, 2 lines of 7
                // pixels is 42 bytes.
                const std::size_t bytes = static_cast<std::size_t>(lines) * width * 3;
                // Every RGBA pixel is composed over host.background into three bytes, so the RGB
                // export and the transfer writer never see alpha.
                hostcommon::ComposeOverBackground(rgbaRows, static_cast<std::size_t>(lines) * width,
                                                  host.background, rgbRows);
                // With host.blankBands set, an all-white band is passed as null rows, while the
                // header still gives its width and lines.
                const bool blank = host.blankBands && hostcommon::IsAllWhite(rgbRows, bytes);
                const std::uint8_t* rows = blank ? nullptr : rgbRows;
                result = makeTransfer ? exports.makeTransfer(writer, rows, &header, top)
                                      : exports.process(handle, rows, &header, top, altFlag, whiteCurve);
            }
            // The timed span starts after the image read, so it covers composing, the white test
            // and the export call, but not the reading.
            calls.bands += Clock::now() - started;
            ++bands;
            if (progress) {
                // Ceiling division in 64 bits, so a band height near the int32 limit cannot
                // overflow: height 5 in bands of 2 gives (5 + 1) / 2 = 3.
                const std::int64_t bandCount =
                    (std::int64_t{height} + host.bandHeight - 1) / host.bandHeight;
                *progress << "\rqzraster: band " << bands << " of " << bandCount << ", line "
                          << top + lines << " of " << height << std::flush;
            }
            if (result != 0) {
                // Reported; the later bands are still fed, as the driver does.
                err << "qzraster: " << entry << " at line " << top << " (" << lines
                    << " lines) returned " << CodeText(result) << '\n';
                // A false exportsOk keeps Finish and Commit from running, so the output is removed
                // and the run exits 1.
                exportsOk = false;
            }
        }
        // Ends the rewritten progress line once, and only if at least one band was shown on it.
        if (progress && bands > 0) *progress << '\n' << std::flush;
        // The transfer writer is closed before the page end, and a failed close fails the run like
        // a failed band.
        if (IsHandle(writer)) {
            if (const std::int32_t result = exports.closeTransfer(writer); result != 0) {
                err << "qzraster: CloseYMMakeTransFileParam returned " << CodeText(result) << '\n';
                exportsOk = false;
            }
        }
        // The page end runs only when every row was read. After an image error the handle is
        // closed without it.
        if (imageError.empty()) {
            started = Clock::now();
            const std::int32_t result = exports.endPage(handle, altFlag);
            calls.pageEnd = Clock::now() - started;
            if (result != 0) {
                err << "qzraster: YMEndPage returned " << CodeText(result) << '\n';
                exportsOk = false;
            }
        }
        // Read before the close, which frees the engine.
        if (options.times && engineControlled) {
            engineTimed = options.controls->times(handle, engineTimes);
        }
        started = Clock::now();
        // Reached after failed bands, a failed page end or a failed read alike, so an opened
        // engine is closed on every path that opened it.
        const std::int32_t closed = exports.close(handle);
        calls.close = Clock::now() - started;
        if (const std::int32_t result = closed; result != 0) {
            err << "qzraster: CloseYMImgProcessParam returned " << CodeText(result) << '\n';
            exportsOk = false;
        }
    }

    if (!imageError.empty()) err << "qzraster: " << names.image << ": " << imageError << '\n';
    // Bytes left in a block stream matter only when the page ran through.
    if (imageError.empty() && exportsOk) sink.Finish();
    // failed() covers refused callback calls and a Finish that refused; fileFailed() covers write
    // failures on the files.
    const bool sinkOk = !sink.failed();
    bool filesOk = !sink.fileFailed();
    // Read before the close, for the success line.
    const std::uint64_t size = output.size();
    // The close is always attempted. Its error is printed only when the sink had not already
    // reported a file failure, so one cause is not printed twice.
    if (!output.Close() && filesOk) {
        err << "qzraster: " << names.output << ": " << std::strerror(output.error()) << '\n';
        filesOk = false;
    }
    // Commit is the only path to status 0; a failed commit is treated as a file failure and gives
    // exit 3.
    if (imageError.empty() && exportsOk && sinkOk && filesOk) {
        if (files.Commit(osError)) {
            out << "wrote " << names.output << ": " << size << " bytes, image " << width << 'x'
                << height << ", " << bands << " bands\n";
            if (options.times) PrintTimes(out, calls, engineTimed ? &engineTimes : nullptr);
            return 0;
        }
        err << "qzraster: " << names.output << ": " << osError << '\n';
        filesOk = false;
    }
    // Every other outcome removes the files. An image error takes precedence and gives 2, then a
    // file failure gives 3, and any remaining export or callback failure gives 1.
    files.RemoveAll();
    err << "qzraster: " << names.output << " not written\n";
    if (!imageError.empty()) return 2;
    if (!filesOk) return 3;
    return 1;
}

}  // namespace qzraster
