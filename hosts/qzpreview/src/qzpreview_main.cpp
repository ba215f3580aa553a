// qzpreview: reads a print job as the viewer does and writes every entry of
// its layer list as a PNG, or prints the job's summary.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "layer_list.h"
#include "png_file.h"
#include "preview_rows.h"
#include "reader/ympfile.h"

namespace {

// Printed after an unknown option or a wrong number of arguments; both exit 2.
constexpr const char* kUsage = "usage: qzpreview [--help] --info JOB | JOB OUTDIR\n";

constexpr const char* kHelp =
    "usage: qzpreview [--help] --info JOB | JOB OUTDIR\n"
    "\n"
    "Reads the print job JOB as the viewer does when it opens a file (white\n"
    "channel C, the file's own background colour).\n"
    "\n"
    "  --info   print the job's summary: graphics blocks, the layer list,\n"
    "           ink use and the print-time estimate\n"
    "  OUTDIR   write every entry of the viewer's layer list, with the\n"
    "           options the viewer's layer choice gives it, to\n"
    "           OUTDIR/preview-<n>.png (n from 1), the right way up, at the\n"
    "           reader's preview size\n"
    "\n"
    "Exit status: 0 done, 1 the job could not be read or a PNG not written,\n"
    "2 usage.\n";

// "%4.2f cc" of hundredths of a cc.
std::string Cc(std::uint32_t hundredths) {
    // Whole cc and two-digit hundredths come from integer division: 1234 gives "12.34 cc" and 5
    // gives "0.05 cc".
    char text[32];
    std::snprintf(text, sizeof text, "%u.%02u cc", hundredths / 100, hundredths % 100);
    return text;
}

// The viewer's form of the print-time estimate: "x " and p / 100 with as
// many decimals as p needs (none, one or two).
std::string PrintTime(int p) {
    char text[32];
    // The number of decimals follows the trailing zeros of p: 300 gives "x 3", 250 gives "x 2.5"
    // and 275 gives "x 2.75".
    const double v = p / 100.0;
    if (p % 100 == 0) {
        std::snprintf(text, sizeof text, "x %1.0f", v);
    } else if (p % 10 == 0) {
        std::snprintf(text, sizeof text, "x %3.1f", v);
    } else {
        std::snprintf(text, sizeof text, "x %4.2f", v);
    }
    return text;
}

// The layer list built from the reader's layer count and layer kinds.
std::vector<qzpreview::LayerEntry> Entries(const ympreader::CYmpFile& job) {
    return qzpreview::LayerList(job.GetLayerCount(), [&job](int i) { return job.GetLayerKind(i); });
}

// Prints the summary to standard output and always returns 0. The FF figure is printed only when
// it is nonzero.
int Summary(const ympreader::CYmpFile& job) {
    const ympreader::JobSettings& s = job.Settings();
    const ympreader::InkFigures& ink = job.GetInkFigures();
    std::printf("job name:        %s\n", s.jobName.c_str());
    std::printf("graphics blocks: %d\n", s.blockCount);
    std::string layers;
    int n = 0;
    for (const qzpreview::LayerEntry& e : Entries(job)) {
        // Numbers the entries from 1 and joins them with ", ", as in "1 W+CMYK, 2 CMYK, 3 Total".
        layers += (layers.empty() ? "" : ", ") + std::to_string(++n) + " " + e.label;
    }
    std::printf("layers:          %s\n", layers.c_str());
    std::printf("ink use:         colour %s, white %s", Cc(ink.colourInkUse).c_str(), Cc(ink.whiteInkUse).c_str());
    if (ink.finishingFluidTotal != 0) std::printf(", FF %s", Cc(ink.finishingFluidTotal).c_str());
    std::printf("\nprint time:      %s\n", PrintTime(job.GetPrintTime()).c_str());
    return 0;
}

// Renders each entry in turn and writes it as preview-<n>.png. The first failure returns 1 at
// once, leaving the PNGs already written in place.
int WritePreviews(ympreader::CYmpFile& job, std::uint32_t background, const std::filesystem::path& dir) {
    const std::vector<qzpreview::LayerEntry> entries = Entries(job);
    if (entries.empty()) {
        std::fprintf(stderr, "qzpreview: the job has no layers to show\n");
        return 1;
    }
    int n = 0;
    for (const qzpreview::LayerEntry& e : entries) {
        const std::string name = "preview-" + std::to_string(++n) + ".png";
        const std::string path = (dir / name).string();
        // MakePreview must return 1; any other result ends the run, reporting the entry's number
        // and label.
        if (job.MakePreview(e.layer, e.whiteOnly, e.extraColour, e.extraFlag, background) != 1) {
            std::fprintf(stderr, "qzpreview: %s: layer %d (%s) has nothing to render\n", path.c_str(), n,
                         e.label.c_str());
            return 1;
        }
        // The image size: the width comes from the plane set the entry's layer uses, the height
        // from PlaneRows.
        const int set = job.Layers()[static_cast<std::size_t>(e.layer)].planeSet;
        const std::size_t width = static_cast<std::size_t>(job.PlaneSets()[static_cast<std::size_t>(set)].width);
        const std::size_t rows = static_cast<std::size_t>(job.PlaneRows());
        const std::span<const std::uint8_t> image = job.PreviewImage();
        // TopDownRgbRow reads width x rows x 3 bytes of the image, so a shorter image is refused
        // before any row is read.
        if (width == 0 || rows == 0 || image.size() < width * rows * 3) {
            std::fprintf(stderr, "qzpreview: %s: the preview image is smaller than %zu x %zu\n", path.c_str(),
                         width, rows);
            return 1;
        }
        // The lambda holds references to image, width and rows, all of which live until
        // WritePngFile returns.
        const std::string error = qzpreview::WritePngFile(
            path, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows),
            [&](std::uint32_t y, std::uint8_t* out) { qzpreview::TopDownRgbRow(image, width, rows, y, out); });
        if (!error.empty()) {
            std::fprintf(stderr, "qzpreview: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::printf("wrote %s: %s, %zu x %zu\n", path.c_str(), e.label.c_str(), width, rows);
        // Each success line is flushed at once, so it is already out if a later entry fails.
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool info = false;
    std::vector<std::string> args;
    // Arguments are taken in order: --help prints at once unless an unknown option came first, "-"
    // alone counts as a name, and --info may stand anywhere.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--info") {
            info = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "qzpreview: unknown option '%s'\nqzpreview: %s", argv[i], kUsage);
            return 2;
        } else {
            args.emplace_back(arg);
        }
    }
    // With --info only JOB is expected; otherwise JOB and OUTDIR.
    if (args.size() != (info ? 1u : 2u)) {
        std::fprintf(stderr, "qzpreview: %s", kUsage);
        return 2;
    }
    std::error_code ec;
    // The output directory is checked before the job is read. With the error_code overload, a
    // failure to stat the path counts as not a directory instead of throwing.
    if (!info && !std::filesystem::is_directory(args[1], ec)) {
        std::fprintf(stderr, "qzpreview: %s: not a directory\n", args[1].c_str());
        return 2;
    }

    ympreader::CYmpFile job{std::filesystem::path(args[0])};
    std::string detail;
    // The viewer's start: white channel C, background black until the file
    // names its own (white for a colour-only job).
    std::uint32_t background = 0;
    // A negative code means the job could not be read, and detail says why.
    const int code = job.Parse(detail, 0, background, true);
    if (code < 0) {
        std::fprintf(stderr, "qzpreview: %s: cannot read the job: error %d (%s)\n", args[0].c_str(), code,
                     detail.c_str());
        return 1;
    }
    // The previews are made on background as it stands after Parse.
    return info ? Summary(job) : WritePreviews(job, background, args[1]);
}
