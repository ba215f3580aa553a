// Pages at the edges of what qzraster takes, each printed with a marked
// row or column: the exit status and message, `qzdump --check`, the raster
// lines and dot columns the mark lands on in the job, and where the viewer's
// reader shows it. And the finishing-fluid and random-threshold jobs, which
// must not depend on how many lines each band hands over, nor on the threads.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "job_records.h"
#include "joblang/joblang.h"
#include "kit/driver_directory.h"
#include "kit/test_machine.h"
#include "reader/ympfile.h"
#include "refdata/refdata.h"

namespace {

namespace fs = std::filesystem;
namespace e2e = rasterprep::e2e;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int Run(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The rectangle of a mark, in image pixels, both ends included.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "x " << b.left << "-" << b.right << ", y " << b.top << "-" << b.bottom;
}

// A white P6 picture with `mark` in red.
void WriteMarkedPicture(const fs::path& path, int width, int height, const Box& mark) {
    std::string row(static_cast<std::size_t>(width) * 3, '\xff');
    std::string marked = row;
    for (int x = mark.left; x <= mark.right && x < width; ++x) {
        marked[static_cast<std::size_t>(x) * 3 + 1] = '\0';
        marked[static_cast<std::size_t>(x) * 3 + 2] = '\0';
    }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    for (int y = 0; y < height; ++y) out << (y >= mark.top && y <= mark.bottom ? marked : row);
}

struct RunResult {
    int status = -1;
    std::string err;
};

class EdgeMachine {
public:
    // The test kit's driver directory, or the whole reference data set.
    explicit EdgeMachine(bool referenceSet = false) {
        if (referenceSet) {
            EXPECT_EQ(qzdata::InstallFiles(machine_.driverDir(), qzdata::BuildReferenceSet()), "");
        } else {
            rasterprep::kit::WriteDriverDirectory(machine_.driverDir());
        }
    }

    fs::path Scratch(const std::string& name) const { return machine_.Scratch(name); }
    const fs::path& DriverDir() const { return machine_.driverDir(); }

    // qzraster with the settings of `example`, the keys of `extra` (lines
    // "key = value") in place of the example's.
    RunResult Qzraster(const std::string& example, const std::string& extra, const fs::path& image,
                       const fs::path& job, const std::string& options = "") const {
        const auto keyOf = [](const std::string& line) { return line.substr(0, line.find(' ')); };
        std::set<std::string> replaced;
        std::istringstream extraLines(extra);
        for (std::string line; std::getline(extraLines, line);) replaced.insert(keyOf(line));
        std::ostringstream text;
        std::istringstream exampleLines(ReadText(fs::path(QZ_EXAMPLES) / example));
        for (std::string line; std::getline(exampleLines, line);) {
            if (replaced.count(keyOf(line)) == 0) text << line << '\n';
        }
        const fs::path settings = Scratch("settings.txt");
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << text.str() << extra;
        const fs::path err = Scratch("stderr.txt");
        RunResult r;
        r.status = Run(std::string(QZ_RASTER) + " --fixed-time 1700000000 --fixed-host " + options + " " +
                       Quoted(settings) +
                       " " + Quoted(image) + " " + Quoted(job) + " >/dev/null 2>" + Quoted(err));
        r.err = ReadText(err);
        return r;
    }

    // The last line of `qzdump --check`.
    std::string Check(const fs::path& job) const {
        const fs::path listing = Scratch("listing.txt");
        Run(std::string(QZ_DUMP) + " --brief --check " + Quoted(job) + " >" + Quoted(listing) + " 2>&1");
        std::string text = ReadText(listing);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }

private:
    rasterprep::kit::TestMachine machine_;
};

std::uint32_t Be16(const e2e::Bytes& payload, std::size_t at) {
    return payload.size() < at + 2 ? 0 : std::uint32_t{payload[at]} << 8 | payload[at + 1];
}

// Where the raster records of the job's single block lie: the first and
// last line of their LF commands and the first and last dot (at 1200 dpi)
// their data covers.
std::optional<Box> JobInk(const fs::path& job) {
    const auto records = e2e::SplitJob(e2e::ReadBytes(job.string()));
    if (!records) return std::nullopt;
    constexpr std::uint16_t kLineFeed = 0x56;
    constexpr std::uint16_t kDotsPerByte = 8;  // the example's 1-bit colour planes
    std::optional<Box> box;
    std::uint32_t line = 0;
    for (const e2e::Record& r : *records) {
        if (r.code == kLineFeed) line = Be16(r.payload, 0);
        if (!joblang::IsRasterCode(r.code) || r.payload.size() <= joblang::kRasterPrefixSize) continue;
        const int first = static_cast<int>(Be16(r.payload, 0));
        const int last =
            first + static_cast<int>(r.payload.size() - joblang::kRasterPrefixSize) * kDotsPerByte - 1;
        const int y = static_cast<int>(line);
        if (!box) box = Box{first, y, last, y};
        box->left = std::min(box->left, first);
        box->right = std::max(box->right, last);
        box->top = std::min(box->top, y);
        box->bottom = std::max(box->bottom, y);
    }
    return box;
}

// The reader's preview of the job's first layer, top row first, and the
// box of its pixels that differ from the background; "" or why not.
struct PreviewInk {
    std::string error;
    int width = 0, rows = 0;
    std::optional<Box> ink;
};

PreviewInk ViewerInk(const fs::path& job) {
    PreviewInk p;
    ympreader::CYmpFile reader{job};
    std::string detail;
    std::uint32_t background = 0;
    const int parsed = reader.Parse(detail, 0, background, true);
    if (parsed != 0) {
        p.error = "cannot read the job: error " + std::to_string(parsed) + " (" + detail + ")";
        return p;
    }
    if (reader.MakePreview(0, 0, false, false, background) != 1) {
        p.error = "nothing to render";
        return p;
    }
    p.width = reader.PlaneSets()[static_cast<std::size_t>(reader.Layers()[0].planeSet)].width;
    p.rows = reader.PlaneRows();
    const std::span<const std::uint8_t> image = reader.PreviewImage();
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(background >> 16),
                                 static_cast<std::uint8_t>(background >> 8), static_cast<std::uint8_t>(background)};
    for (int y = 0; y < p.rows; ++y) {
        // The image is stored bottom row first.
        const std::uint8_t* row = image.data() + static_cast<std::size_t>(p.rows - 1 - y) * p.width * 3;
        for (int x = 0; x < p.width; ++x) {
            if (std::equal(bgr, bgr + 3, row + x * 3)) continue;
            if (!p.ink) p.ink = Box{x, y, x, y};
            p.ink->left = std::min(p.ink->left, x);
            p.ink->right = std::max(p.ink->right, x);
            p.ink->top = std::min(p.ink->top, y);
            p.ink->bottom = std::max(p.ink->bottom, y);
        }
    }
    return p;
}

// ---- Edge pages ---------------------------------------------------------------------

struct EdgePage {
    const char* name;
    int width, height;
    Box mark;
    std::string extra;      // settings after the colour example
    int status;             // qzraster's exit
    const char* message;    // in its error output ("" for none)
};

void PrintTo(const EdgePage& page, std::ostream* out) { *out << page.name; }

// The platen height the settings lines give, or qzraster's default.
int PlatenHeightOf(const std::string& extra) {
    const std::string key = "job.platen.height = ";
    const std::size_t at = extra.find(key);
    return at == std::string::npos ? 9600 : std::stoi(extra.substr(at + key.size()));
}

std::string Platen(int width, int height) {
    return "job.platen.width = " + std::to_string(width) + "\njob.platen.height = " + std::to_string(height) + "\n";
}

// Colour only at 1200 x 1200 dpi: a pixel is two dots across and two raster
// lines down. The 900-dpi lines' limit is checked by its refusal.
const EdgePage kEdgePages[] = {
    {"one_pixel", 1, 1, {0, 0, 0, 0}, Platen(600, 600), 0, ""},
    {"one_column", 1, 100, {0, 99, 0, 99}, Platen(600, 600) + "host.bandHeight = 7\n", 0, ""},
    {"one_row", 300, 1, {299, 0, 299, 0}, Platen(600, 600), 0, ""},
    {"height_past_the_last_whole_band", 40, 70, {0, 69, 39, 69}, Platen(600, 600) + "host.bandHeight = 64\n", 0,
     ""},
    {"single_lines_in_odd_bands", 40, 70, {3, 66, 3, 68}, Platen(600, 600) + "host.bandHeight = 3\n", 0, ""},
    {"platen_of_whole_inches_filled", 600, 600, {599, 599, 599, 599}, Platen(600, 600), 0, ""},
    {"platen_not_whole_inches_filled", 1000, 1000, {700, 700, 999, 999}, Platen(1000, 1000), 0, ""},
    {"platen_under_an_inch_filled", 599, 599, {598, 598, 598, 598}, Platen(599, 599), 0, ""},
    {"one_column_past_the_platen", 1001, 1000, {1000, 0, 1000, 0}, Platen(1000, 1000), 2,
     "the image of 1001 x 1000 pixels does not fit the platen of 1000 x 1000 pixels"},
    {"one_line_past_the_platen", 1000, 1001, {0, 1000, 0, 1000}, Platen(1000, 1000), 2,
     "the image of 1000 x 1001 pixels does not fit the platen of 1000 x 1000 pixels"},
    {"past_the_default_platen", 16, 32784, {0, 32768, 15, 32783}, "", 2,
     "the image of 16 x 32784 pixels does not fit the platen of 8400 x 9600 pixels"},
    // Refused with the settings, before the output is named.
    {"platen_wider_than_its_command", 16, 16, {0, 0, 0, 0}, Platen(65536, 600), 2,
     "65536 does not fit job.platen.width (1 to 65535)"},
    {"widest_line", 32760, 1, {32759, 0, 32759, 0}, Platen(32760, 600), 0, ""},
    {"one_pixel_past_the_widest_line", 32761, 1, {0, 0, 0, 0}, Platen(32761, 600), 2,
     "the image is 32761 pixels wide; a job with these settings takes at most 32760 pixels a line"},
    {"widest_line_at_600_dpi_across", 65529, 1, {0, 0, 0, 0},
     Platen(65535, 600) + "print.resolution.xMode = 0\n", 2,
     "the image is 65529 pixels wide; a job with these settings takes at most 65528 pixels a line"},
    {"most_lines_at_1200_dpi", 16, 32768, {0, 32760, 15, 32767}, Platen(16, 40000), 0, ""},
    {"one_line_past_the_most_at_1200_dpi", 16, 32769, {0, 0, 0, 0}, Platen(16, 40000), 2,
     "the image is 32769 lines tall; a job with these settings addresses at most 32768 lines"},
    {"rows_past_32767_at_1200_dpi", 16, 32784, {0, 32768, 15, 32783}, Platen(16, 40000), 2,
     "the image is 32784 lines tall; a job with these settings addresses at most 32768 lines"},
    {"one_line_past_the_most_at_900_dpi", 16, 43692, {0, 0, 0, 0},
     Platen(16, 50000) + "print.resolution.yMode = 4\n", 2,
     "the image is 43692 lines tall; a job with these settings addresses at most 43691 lines"},
    {"transfer_file_past_its_lines", 16, 65537, {0, 0, 0, 0}, "print.transferMode = 1\n", 2,
     "the image is 65537 lines tall; a transfer file addresses at most 65536 lines"},
};

class EdgePages : public ::testing::TestWithParam<EdgePage> {
protected:
    static void SetUpTestSuite() { machine_ = new EdgeMachine(); }
    static void TearDownTestSuite() {
        delete machine_;
        machine_ = nullptr;
    }
    static EdgeMachine* machine_;
};

EdgeMachine* EdgePages::machine_ = nullptr;

TEST_P(EdgePages, ExitCheckAndTheMarkInTheJobAndThePreview) {
    const EdgePage& page = GetParam();
    const fs::path image = machine_->Scratch("image.ppm");
    const fs::path job = machine_->Scratch(std::string(page.name) + ".ymk8");
    WriteMarkedPicture(image, page.width, page.height, page.mark);
    const RunResult run = machine_->Qzraster("colour.txt", page.extra, image, job);
    fs::remove(image);
    ASSERT_EQ(run.status, page.status) << run.err;
    if (page.status != 0) {
        EXPECT_NE(run.err.find(page.message), std::string::npos) << run.err;
        if (std::string_view(page.message).find(" does not fit ") == std::string_view::npos) {
            EXPECT_NE(run.err.find(job.string() + " not written"), std::string::npos) << run.err;
        }
        EXPECT_FALSE(fs::exists(job));
        return;
    }
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(machine_->Check(job), "check ok");

    // Two raster lines per pixel line and two dots per pixel; the data's
    // ends are whole bytes of eight dots.
    const std::optional<Box> ink = JobInk(job);
    ASSERT_TRUE(ink.has_value());
    EXPECT_EQ(ink->top, 2 * page.mark.top);
    EXPECT_EQ(ink->bottom, 2 * page.mark.bottom + 1);
    EXPECT_EQ(ink->left, 2 * page.mark.left / 8 * 8);
    EXPECT_EQ(ink->right, (2 * page.mark.right + 1) / 8 * 8 + 7);

    // The preview has an entry per data byte (four pixels) and a row per
    // eight 1200-dpi raster lines (four pixel lines).
    const PreviewInk preview = ViewerInk(job);
    ASSERT_EQ(preview.error, "");
    ASSERT_TRUE(preview.ink.has_value()) << "the mark is not in the preview";
    EXPECT_EQ(*preview.ink, (Box{page.mark.left / 4, page.mark.top / 4, page.mark.right / 4, page.mark.bottom / 4}));
    EXPECT_EQ(preview.rows, (PlatenHeightOf(page.extra) + 3) / 4);
    fs::remove(job);
}

INSTANTIATE_TEST_SUITE_P(Pages, EdgePages, ::testing::ValuesIn(kEdgePages),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Jobs of unusual forms ----------------------------------------------------------

// Two forms the library writes that hold less than a usual job, each checked
// clean: a white block whose planes the alternative flag all drops (its
// lines fed, no raster record, the graphics end naming the first line fed),
// and a page whose print mode leaves no block (white ink chosen for a colour
// page, or no ink at all), at output target 1 the job header alone.
TEST(JobForms, TheLibrarysSparseFormsPassTheChecks) {
    const EdgeMachine machine(true);
    const struct {
        const char* name;
        const char* example;
        std::string extra;
        std::string pixel;  // the 1 x 1 picture's colour
        const char* listed;  // in the brief listing: the block, or the header's last record and the end
    } forms[] = {
        {"planes dropped by the alternative flag", "white.txt", "job.altStartFlags = 1\n", "\xC0\xC0\xC0",
         "graphics-end len=16 pad=0 first=0 lf=2 raster=0 "},
        {"no block, white chosen", "colour.txt", "job.inkSelect = 1\n", "\x20\x40\x60",
         "head-move-mode len=8 pad=0 value=1\neof size="},
        {"no block, no ink chosen", "colour.txt", "job.inkSelect = 4\n", "\x20\x40\x60",
         "head-move-mode len=8 pad=0 value=1\neof size="},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const fs::path image = machine.Scratch("pixel.ppm");
        std::ofstream(image, std::ios::binary) << "P6\n1 1\n255\n" << form.pixel;
        const fs::path job = machine.Scratch("form.ymk8");
        const RunResult made = machine.Qzraster(form.example, form.extra, image, job);
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(machine.Check(job), "check ok");
        const fs::path listing = machine.Scratch("form.txt");
        EXPECT_EQ(::Run(std::string(QZ_DUMP) + " --brief " + Quoted(job) + " >" + Quoted(listing)), 0);
        EXPECT_NE(ReadText(listing).find(form.listed), std::string::npos) << ReadText(listing);
    }
}

// ---- The band height ------------------------------------------------------------------

// The fluid example (colour, white and finishing fluid) on a pattern of every
// ink, at band heights that cut the fluid's rhythm and the 900-dpi line
// doubling anywhere, against the whole page in one band: every job is the
// whole page's. The page has an odd height, so that the last band of an even
// band height is odd too.
TEST(BandHeight, TheFluidJobIsTheSameAtEveryBandHeight) {
    const EdgeMachine machine(true);
    constexpr int kWidth = 64;
    constexpr int kHeight = 131;
    const fs::path image = machine.Scratch("pattern.ppm");
    {
        std::ofstream out(image, std::ios::binary);
        out << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                out << static_cast<char>(x * 255 / (kWidth - 1)) << static_cast<char>(y * 255 / (kHeight - 1))
                    << static_cast<char>((x * y) % 256);
            }
        }
    }
    // The example at 1200-dpi lines with its 300-dpi fluid, and at 900-dpi
    // lines (one and two raster lines a line in turn) with 600-dpi fluid,
    // whose fluid line of a band's first slot can be the line before the
    // band. The other resolutions and rates are the engine tests'.
    struct Mode {
        const char* name;
        std::string settings;  // in place of the example's
        std::vector<int> bandHeights;
    };
    const Mode modes[] = {
        {"1200 dpi, 300-dpi fluid (the example)", "", {1, 2, 3, 5, 63, 64, 65, 200}},
        {"900 dpi, 600-dpi fluid", "print.resolution.yMode = 4\njob.finishingFluid = 3\n", {1, 2, 3, 65}},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        // On the calling thread: the same bytes as the threads give, sooner.
        const auto jobAt = [&](int bandHeight) {
            const fs::path job = machine.Scratch("fluid-" + std::to_string(bandHeight) + ".ymk8");
            const RunResult run = machine.Qzraster(
                "colour-white-fluid.txt", mode.settings + "host.bandHeight = " + std::to_string(bandHeight) + "\n",
                image, job, "--threads 1");
            EXPECT_EQ(run.status, 0) << run.err;
            return job;
        };
        const fs::path wholePageJob = jobAt(kHeight);
        EXPECT_EQ(machine.Check(wholePageJob), "check ok");
        const e2e::Bytes wholePage = e2e::ReadBytes(wholePageJob.string());
        ASSERT_FALSE(wholePage.empty());
        // The fluid block is there and carries ink.
        const auto records = e2e::SplitJob(wholePage);
        ASSERT_TRUE(records.has_value());
        const e2e::Bytes extra = e2e::PayloadOf(*records, 0xA7);
        ASSERT_EQ(extra.size(), 68u);
        EXPECT_NE(Be16(extra, 64) << 16 | Be16(extra, 66), 0u);
        for (const int bandHeight : mode.bandHeights) {
            SCOPED_TRACE(bandHeight);
            EXPECT_TRUE(e2e::ReadBytes(jobAt(bandHeight).string()) == wholePage)
                << "the job differs from that of the whole page in one band";
        }
    }
}

// The random threshold (print.halftoneType 0, with the colour files the
// AutoSetting step would name, as it would otherwise choose another type):
// the 4 x 2 picture at band heights 1 and 2, on one thread and four, twice
// each; and a 64 x 131 picture of colour and white with an all-white stripe,
// which goes as null rows at the band heights that fit a band into it, at
// band heights from 1 to the whole page on both thread counts. Each gives
// one job, which passes the checks.
TEST(BandHeight, TheRandomThresholdJobIsOneJobAtEveryBandHeightThreadCountAndRun) {
    const EdgeMachine machine(true);
    const std::string driver = machine.DriverDir().string() + "/";
    const std::string settings = "print.autoSetting = 0\nprint.halftoneType = 0\nprint.inkLimit = 400\n"
                                 "print.inkLimitCurve = 1.0\n";
    struct Picture {
        const char* name;
        int width, height;
        const char* example;
        std::string files;  // the colour files
        std::vector<int> bandHeights;
        int runs;
    };
    const Picture pictures[] = {
        {"4 x 2, colour", 4, 2, "colour.txt",
         "print.calibrationPath = \"" + driver + "QZK8nC_HR_SP.ymc\"\nprint.lutPath = \"" + driver +
             "QZK8nN_HR_CO.ymr\"\n",
         {1, 2}, 2},
        {"64 x 131, colour and white", 64, 131, "colour-white.txt",
         "print.calibrationPath = \"" + driver + "QZK8nN_HR_WCMYK.ymc\"\nprint.lutPath = \"" + driver +
             "QZK8nN_HR_WCMYK.ymr\"\n",
         {1, 3, 40, 131}, 1},
    };
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const fs::path image = machine.Scratch("picture.ppm");
        {
            // Lines 40 to 79 white; elsewhere every colour, changing across
            // and down.
            std::ofstream out(image, std::ios::binary);
            out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    const bool white = y >= 40 && y < 80;
                    out << static_cast<char>(white ? 255 : (x * 67 + y * 13) % 256)
                        << static_cast<char>(white ? 255 : (x * 29 + y * 101) % 256)
                        << static_cast<char>(white ? 255 : (x * y + 50) % 256);
                }
            }
        }
        std::optional<e2e::Bytes> first;
        for (const int bandHeight : picture.bandHeights) {
            for (const char* threads : {"1", "4"}) {
                for (int run = 0; run < picture.runs; ++run) {
                    SCOPED_TRACE(::testing::Message() << "band height " << bandHeight << ", threads " << threads
                                                      << ", run " << run + 1);
                    const fs::path job = machine.Scratch("random.ymk8");
                    const RunResult made = machine.Qzraster(
                        picture.example,
                        settings + picture.files + "host.bandHeight = " + std::to_string(bandHeight) + "\n", image,
                        job, std::string("--threads ") + threads);
                    ASSERT_EQ(made.status, 0) << made.err;
                    const e2e::Bytes bytes = e2e::ReadBytes(job.string());
                    if (!first) {
                        EXPECT_EQ(machine.Check(job), "check ok");
                        first = bytes;
                    }
                    EXPECT_TRUE(bytes == *first) << "another job than the first";
                }
            }
        }
    }
}

}  // namespace
