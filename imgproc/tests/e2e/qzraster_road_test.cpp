// The library end to end through the qzraster program, with the reference
// data set in the driver directory and the clock and host fixed: roll jobs
// and their dot sizes, the colour levels, and a transfer file made from one
// image and printed through with another.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hostcommon_testing/test_images.h"
#include "job_records.h"
#include "kit/test_machine.h"
#include "platform_testing/measured_run.h"
#include "lifecycle/transfer_open.h"
#include "refdata/refdata.h"
#include "transfer/transfer_reader.h"

namespace rasterprep::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 240;
constexpr int kHeight = 96;
constexpr int kBandHeight = 32;

// A P6 picture of kWidth x kHeight; `pixel` gives each pixel's grey or colour.
void WritePicture(const fs::path& path, const std::function<std::array<std::uint8_t, 3>(int, int)>& pixel) {
    std::string data = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (std::uint8_t v : pixel(x, y)) data += static_cast<char>(v);
        }
    }
    std::ofstream(path, std::ios::binary) << data;
}

// Gradients in every channel: every ink and every dot size gets used.
std::array<std::uint8_t, 3> Gradient(int x, int y) {
    return {static_cast<std::uint8_t>(x * 255 / (kWidth - 1)), static_cast<std::uint8_t>(y * 255 / (kHeight - 1)),
            static_cast<std::uint8_t>((x * y) % 256)};
}

// The mask picture: black (mask 0) on the left third, grey 128 in the
// middle third, white (no mask) on the right third.
constexpr int kThird = kWidth / 3;
std::uint8_t MaskGrey(int x) { return x < kThird ? 0 : x < 2 * kThird ? 128 : 255; }

struct ProgramRun {
    int status = -1;
    std::string err;
};

class QzrasterRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        machine_ = new kit::TestMachine();
        const std::string failed = qzdata::InstallFiles(machine_->driverDir(), qzdata::BuildReferenceSet());
        ASSERT_EQ(failed, "");
        WritePicture(Path("picture.ppm"), Gradient);
        WritePicture(Path("mask.ppm"), [](int x, int) {
            const std::uint8_t v = MaskGrey(x);
            return std::array<std::uint8_t, 3>{v, v, v};
        });
    }
    static void TearDownTestSuite() {
        delete machine_;
        machine_ = nullptr;
    }

    static std::string Path(const std::string& name) { return machine_->Scratch(name).string(); }

    // The sample settings on a 1-inch platen, with the colour levels left
    // at their defaults, bands of kBandHeight lines and `extra` lines added.
    static std::string Settings(const std::string& name, const std::string& extra) {
        std::ifstream in(QZ_SETTINGS);
        std::ostringstream out;
        for (std::string line; std::getline(in, line);) {
            for (const char* key : {"print.saturation", "print.brightness", "print.contrast", "host.bandHeight",
                                    "job.platen.width", "job.platen.height"}) {
                if (line.rfind(key, 0) == 0) line.clear();
            }
            out << line << '\n';
        }
        out << "job.platen.width = 600\njob.platen.height = 600\n"
            << "host.bandHeight = " << kBandHeight << '\n'
            << extra;
        const std::string path = Path(name);
        std::ofstream(path) << out.str();
        return path;
    }

    // qzraster on `image` with the sample settings plus `extra`, into `output`.
    static ProgramRun Qzraster(const std::string& extra, const std::string& image, const std::string& output) {
        const std::string errFile = Path("stderr.txt");
        const std::string command = std::string(QZ_RASTER) + " --fixed-time 1700000000 --fixed-host " +
                                    Settings("job.settings", extra) + " " + image + " " + output + " >/dev/null 2>" +
                                    errFile;
        ProgramRun r;
        const int raw = std::system(command.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(errFile);
        r.err.assign(std::istreambuf_iterator<char>(in), {});
        return r;
    }

    // The records of the job printed from the picture with `extra`.
    static std::vector<Record> PrintPicture(const std::string& extra, const std::string& name = "job.ymk8") {
        const std::string job = Path(name);
        const ProgramRun r = Qzraster(extra, Path("picture.ppm"), job);
        EXPECT_EQ(r.status, 0) << r.err;
        std::optional<std::vector<Record>> records = SplitJob(ReadBytes(job));
        EXPECT_TRUE(records.has_value()) << name << " is not a job";
        return records.value_or(std::vector<Record>{});
    }

    static inline kit::TestMachine* machine_ = nullptr;
};

std::uint64_t Dots(const DotEntry& e) { return std::uint64_t{e.large} + e.medium + e.small; }

// Roll printing makes the AutoSetting step choose BH13Switch: three dot
// sizes on the colour planes and one on white. Platen printing keeps one
// dot size everywhere.
TEST_F(QzrasterRoad, RollJobsPrintThreeDotSizesOnColourAndOneOnWhite) {
    const auto roll = DotCounts(PrintPicture("job.withRoll = 1\n"));
    ASSERT_TRUE(roll.has_value());
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const DotEntry& white = (*roll)[i];
        const DotEntry& colour = (*roll)[4 + i];
        EXPECT_EQ(white.channel, i);
        EXPECT_GT(white.large, 0u);
        EXPECT_EQ(white.medium, 0u);
        EXPECT_EQ(white.small, 0u);
        EXPECT_EQ(colour.channel, 4 + i);
        EXPECT_GT(colour.large, 0u);
        EXPECT_GT(colour.medium, 0u);
        EXPECT_GT(colour.small, 0u);
    }

    const auto platen = DotCounts(PrintPicture(""));
    ASSERT_TRUE(platen.has_value());
    for (const DotEntry& e : *platen) {
        SCOPED_TRACE(e.channel);
        EXPECT_GT(e.large, 0u);
        EXPECT_EQ(e.medium + e.small, 0u);
    }
}

// Each level folds into the lookup table: at 40 it changes the dots; at 0
// the job is the default one, and neither the Improve nor the Chroma file
// is needed.
TEST_F(QzrasterRoad, ColourLevelsAt40ChangeTheRasterAndAt0ChangeNothing) {
    const std::vector<Record> standard = RasterRecords(PrintPicture("", "default.ymk8"));
    ASSERT_FALSE(standard.empty());
    const auto same = [](const std::vector<Record>& a, const std::vector<Record>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const Record& x, const Record& y) { return x.code == y.code && x.payload == y.payload; });
    };

    for (const char* levels : {"print.contrast = 40\n", "print.saturation = 40\n", "print.brightness = 40\n",
                               "print.contrast = 40\nprint.saturation = 40\nprint.brightness = 40\n"}) {
        SCOPED_TRACE(levels);
        const std::vector<Record> adjusted = RasterRecords(PrintPicture(levels));
        ASSERT_FALSE(adjusted.empty());
        EXPECT_FALSE(same(adjusted, standard));
    }

    // Level 0 reads no file: the two are moved away for the run.
    const fs::path improve = machine_->driverDir() / "QZK8nN.ymia";
    const fs::path chroma = machine_->driverDir() / "QZK8n.ymcp";
    const fs::path aside = machine_->Scratch("aside");
    fs::create_directories(aside);
    fs::rename(improve, aside / improve.filename());
    fs::rename(chroma, aside / chroma.filename());
    const std::vector<Record> zero =
        RasterRecords(PrintPicture("print.contrast = 0\nprint.saturation = 0\nprint.brightness = 0\n"));
    fs::rename(aside / improve.filename(), improve);
    fs::rename(aside / chroma.filename(), chroma);
    EXPECT_TRUE(same(zero, standard));
}

// Output mode 1 turns the mask picture into a transfer file; output mode 2
// prints the picture through it: no dot left of the mask's black third,
// fewer dots in all.
TEST_F(QzrasterRoad, TransferFileMadeFromOneImageMasksTheNext) {
    const std::string file = Path("mask.ymtr");
    const ProgramRun made = Qzraster("print.transferMode = 1\nhost.resolutionCode = 3\nhost.platenIndex = 2\n",
                              Path("mask.ppm"), file);
    ASSERT_EQ(made.status, 0) << made.err;
    const Bytes bytes = ReadBytes(file);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16),
              (Bytes{0x23, 0x23, 0, 0, 0, 0, 0, 8, 0, kWidth, 3, 2, 0, 0, 0, 0}));

    // Read back by the library's reader in the program's bands: the mask
    // picture's grey on every line.
    std::int32_t error = 0;
    std::optional<TransferFile> opened = OpenYMTransferReader(file, error);
    ASSERT_TRUE(opened.has_value()) << error;
    YMTransferReader reader(std::move(*opened));
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(kWidth) * kBandHeight);
    for (int top = 0; top < kHeight; top += kBandHeight) {
        ASSERT_EQ(reader.ReadMask(kWidth, top, kBandHeight, mask.data()), 0);
        for (int i = 0; i < kBandHeight * kWidth; ++i) {
            ASSERT_EQ(mask[static_cast<std::size_t>(i)], MaskGrey(i % kWidth)) << "line " << top + i / kWidth;
        }
    }
    EXPECT_EQ(reader.ReadMask(kWidth, kHeight, 1, mask.data()), 0);
    EXPECT_EQ(reader.currentLine(), YMTransferReader::kEndOfFile);

    const std::vector<Record> plain = PrintPicture("", "plain.ymk8");
    const std::vector<Record> masked =
        PrintPicture("print.transferMode = 2\nprint.transferPath = \"" + file + "\"\n", "masked.ymk8");

    // At 1200 dpi across every pixel gives two dots: the black third's
    // 80 pixels are 160 blank dots at the start of every raster record.
    std::uint32_t plainLead = 0xFFFF;
    std::uint32_t maskedLead = 0xFFFF;
    for (const auto& [records, lead] : {std::pair{&plain, &plainLead}, std::pair{&masked, &maskedLead}}) {
        for (const Record& r : RasterRecords(*records)) {
            if (r.payload.size() > 4) *lead = std::min<std::uint32_t>(*lead, r.payload[0] << 8 | r.payload[1]);
        }
    }
    EXPECT_LT(plainLead, 2u * kThird);
    EXPECT_EQ(maskedLead, 2u * kThird);

    const auto plainDots = DotCounts(plain);
    const auto maskedDots = DotCounts(masked);
    ASSERT_TRUE(plainDots && maskedDots);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(Dots((*maskedDots)[i]), Dots((*plainDots)[i]));
    }
}

// Images whose headers claim far more than their bytes hold end the run in
// words with the production stages too, and leave no file behind: the
// library is given no page wider than the readers take, and the bands are
// sized once it has taken the page. No run's peak is more than kHeadroomMib
// above the picture's own.
TEST_F(QzrasterRoad, HostileHeadersEndInWordsWithinThePicturesMemory) {
    using hostcommon::testing::PngBytes;
    constexpr long kHeadroomMib = 32;
    constexpr int kRgb = 2;  // PNG colour type
    struct Case {
        const char* name;
        std::string image;
        int status;
        std::string message;  // standard error's first line after "qzraster: "
    };
    const Case cases[] = {
        {"InterlacedFarAboveItsData", PngBytes().Ihdr(600, 600, kRgb, 8, true).Idat(Bytes(10, 0)).Iend().text(), 2,
         "IMAGE: Not enough image data"},
        {"PastThePlatenFarAboveItsData",
         PngBytes().Ihdr(8400, 200000, kRgb, 8, true).Idat(Bytes(10, 0)).Iend().text(), 2,
         "IMAGE: the image of 8400 x 200000 pixels does not fit the platen of 600 x 600 pixels"},
        {"TextChunkFarAboveTheFile",
         PngBytes().Ihdr(4, 4, kRgb, 8, false).ChunkClaiming("tEXt", 0x7ffffff0, {'a', 'b', 'c'}).text(), 2,
         "IMAGE: truncated at line 0"},
        {"PpmFarAboveTheWidthLimit", "P6 8000000 64 255\n" + std::string(100, '\0'), 2,
         "IMAGE: image width 8000000 above the limit of 65535 pixels"},
        {"PpmAboveTheWidthLimit", "P6 1000000 64 255\n" + std::string(100, '\0'), 2,
         "IMAGE: image width 1000000 above the limit of 65535 pixels"},
        {"PpmAtTheWidthLimitFarAboveItsData", "P6 65535 64 255\n" + std::string(100, '\0'), 2,
         "IMAGE: the image of 65535 x 64 pixels does not fit the platen of 600 x 600 pixels"},
    };
    const std::string settings = Settings("hostile.settings", "");
    const std::string output = Path("hostile.ymk8");
    const auto run = [&](const std::string& image) {
        return qz::testing::RunMeasured(std::string(QZ_RASTER) + " --fixed-time 1700000000 --fixed-host " + settings +
                                        " " + image + " " + output);
    };
    const qz::testing::MeasuredRun picture = run(Path("picture.ppm"));
    ASSERT_EQ(picture.status, 0) << picture.output;
    fs::remove(output);
    const auto entries = [] {
        return std::distance(fs::directory_iterator(fs::path(Path("hostile.ymk8")).parent_path()), {});
    };
    const auto before = entries() + 1;  // and the image
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = Path("hostile.img");
        std::ofstream(image, std::ios::binary) << c.image;
        const qz::testing::MeasuredRun r = run(image);
        EXPECT_EQ(r.status, c.status) << r.output;
        std::string message = c.message;
        if (message.starts_with("IMAGE")) message.replace(0, 5, image);
        EXPECT_EQ(r.output.substr(0, r.output.find('\n')), "qzraster: " + message);
        EXPECT_LE(r.peakKib, picture.peakKib + kHeadroomMib * 1024) << "picture " << picture.peakKib << " KiB";
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(entries(), before);
    }
}

}  // namespace
}  // namespace rasterprep::e2e
