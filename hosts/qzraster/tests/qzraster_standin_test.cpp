// qzraster_standin run as a program, with the clock and the host
// information fixed: error messages and exit codes, the rows reaching the
// stand-in stages for every image format, and whole jobs checked by qzdump.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostcommon_testing/test_dir.h"
#include "hostcommon_testing/test_images.h"
#include "platform_testing/measured_run.h"

namespace qzraster {
namespace {

namespace fs = std::filesystem;
using hostcommon::testing::Bytes;
using hostcommon::testing::PictureFormat;

// Every run: the host information fixed, so jobs do not depend on the machine.
constexpr const char* kFixedHost =
    "print.hostInfo.hostVersion = 0x01000000\n"
    "print.hostInfo.pcInfo.serverFlag = 0\n"
    "print.hostInfo.pcInfo.osMajor = 10\n"
    "print.hostInfo.pcInfo.osMinor = 0\n"
    "print.hostInfo.pcInfo.cpuName = \"Test CPU\"\n"
    "print.hostInfo.pcInfo.totalPhysMB = 16384\n"
    "print.hostInfo.pcInfo.availPhysMB = 8192\n"
    "print.hostInfo.pcInfo.availVirtMB = 65535\n";

// status stays -1 when the shell could not be started or the program did not exit normally.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs programs through the shell with TMPDIR inside the test directory and QZ_FIXED_TIME set.
// Standard output comes back through a pipe, and standard error through a file that is removed
// after reading.
class StandinProgram : public hostcommon::testing::TestDir {
protected:
    void SetUp() override {
        TestDir::SetUp();
        // Leftovers skips only the name tmp, so anything a run leaves inside this directory is
        // still reported.
        fs::create_directories(dir_ / "tmp");
    }

    // Runs `program` with `args` (shell words), the environment fixed.
    ProgramRun Run(const std::string& program, const std::string& args, const std::string& env = "") {
        const std::string errFile = Path("stderr.txt");
        // The fixed time keeps job stamps equal across runs. A case's environment words follow the
        // fixed ones on the env command line.
        const std::string command = "env TMPDIR=" + (dir_ / "tmp").string() +
                                    " QZ_FIXED_TIME=1700000000 " + env + " " + program + " " + args +
                                    " 2>" + errFile;
        ProgramRun r;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return r;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
        const int raw = ::pclose(pipe);
        // A run killed by a signal reports -1 rather than a status.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = Read(errFile);
        fs::remove(errFile);
        return r;
    }

    ProgramRun Qzraster(const std::string& settings, const std::string& image,
                        const std::string& output, const std::string& env = "") {
        // The program's operands in order: settings, image, output.
        return Run(QZRASTER_STANDIN_PATH, settings + " " + image + " " + output, env);
    }

    std::string Settings(const std::string& text, const std::string& name = "settings.txt") {
        hostcommon::testing::WriteFile(Path(name), std::string(kFixedHost) + text);
        return Path(name);
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Everything in the test directory but the named inputs.
    std::vector<std::string> Leftovers(const std::vector<std::string>& keep) const {
        std::vector<std::string> left;
        // The iterator descends into tmp as well, so files left inside it are reported even though
        // tmp itself is skipped.
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name == "tmp" || std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
            left.push_back(e.path().string());
        }
        return left;
    }
};

// Must equal the line count of kFixedHost, since each L+n in a message becomes kFixedHostLines +
// n.
constexpr int kFixedHostLines = 8;

struct ErrorCase {
    const char* name;
    std::string settings;  // after the fixed host lines
    std::string image;     // file content; "" = the picture; "-" = no file
    std::string message;   // after "qzraster: "; SETTINGS, IMAGE and L+n are replaced
};

const ErrorCase kErrors[] = {
    {"NoEquals", "job.copies\n", "", "SETTINGS:L+1: expected key = value"},
    {"UnknownKey", "job.colour = 1\n", "", "SETTINGS:L+1: unknown key 'job.colour'"},
    {"GivenTwice", "job.copies = 1\njob.copies = 2\n", "",
     "SETTINGS:L+2: 'job.copies' given twice (first on line L+1)"},
    {"NotANumber", "job.copies = two\n", "", "SETTINGS:L+1: 'two' is not a number"},
    {"DoesNotFit", "print.white.optionValue = 300\n", "",
     "SETTINGS:L+1: 300 does not fit print.white.optionValue (0 to 255)"},
    {"TooLong", "job.platen.name = " + std::string(40, 'p') + "\n", "",
     "SETTINGS:L+1: job.platen.name holds at most 35 bytes"},
    {"NotWindows1252", "job.jobName = \xE2\x82\xAC\xE2\x86\x92\n", "",
     "SETTINGS:L+1: job.jobName: U+2192 is not in Windows-1252"},
    // Settings that sized memory and time without a bound, and an output
    // target the printer has not: refused before the image is opened.
    {"ChokeAcross", "print.white.chokeX = 30000000\n", "-",
     "SETTINGS:L+1: 30000000 does not fit print.white.chokeX (0 to 255)"},
    {"ChokeAlong", "print.white.chokeY = 100000\n", "-",
     "SETTINGS:L+1: 100000 does not fit print.white.chokeY (0 to 255)"},
    {"RawWidth", "print.rawWidth = 100000000\n", "-",
     "SETTINGS:L+1: 100000000 does not fit print.rawWidth (0 to 65535)"},
    {"OutputTarget", "print.outputTarget = 9\n", "-", "SETTINGS:L+1: 9 does not fit print.outputTarget (0 to 2)"},
    {"ImageMissing", "", "-", "IMAGE: cannot read: No such file or directory"},
    {"ImageNotAnImage", "", "GIF89a", "IMAGE: not a PNG or PPM image"},
    {"ImageDecoderMessage", "", "P6\n4 4\n0\n", "IMAGE: maxval 0 outside 1 to 65535"},
    {"ImageTruncated", "host.bandHeight = 2\n", "P6\n2 5\n255\n" + std::string(2 * 3 * 3, '\x40'),
     "IMAGE: truncated at line 3"},
};

class StandinErrors : public StandinProgram, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(StandinErrors, PrintTheirMessageExit2AndWriteNothing) {
    const ErrorCase& c = GetParam();
    const std::string settings = Settings(c.settings);
    const std::string image = Path("image.img");
    // An empty image field writes the standard picture; "-" leaves no image file at all.
    if (c.image.empty()) {
        hostcommon::testing::WritePicture(image, PictureFormat::kPngRgb8);
    } else if (c.image != "-") {
        hostcommon::testing::WriteFile(image, c.image);
    }
    const std::string output = Path("job.ymk8");
    const ProgramRun r = Qzraster(settings, image, output);
    EXPECT_EQ(r.status, 2);
    std::string message = c.message;
    // Only the first SETTINGS and IMAGE are replaced, but every L+n is. GivenTwice's L+2 and L+1
    // become 10 and 9.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"SETTINGS", settings},
                                   {"IMAGE", image}}) {
        if (const std::size_t at = message.find(from); at != std::string::npos) message.replace(at, from.size(), to);
    }
    for (int n = 1; n <= 2; ++n) {
        const std::string mark = "L+" + std::to_string(n);
        for (std::size_t at; (at = message.find(mark)) != std::string::npos;) {
            message.replace(at, mark.size(), std::to_string(kFixedHostLines + n));
        }
    }
    // The first line is the message; a run that had begun its output says it
    // was not written.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "qzraster: " + message) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(output));
    // The temporary files must be gone too, not only the output.
    EXPECT_EQ(Leftovers({"settings.txt", "image.img"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Qzraster, StandinErrors, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandinProgram, UsageErrorsExit2) {
    const std::string usage = "qzraster: usage: qzraster [--help | --keys] [OPTIONS] SETTINGS IMAGE OUTPUT\n";
    // With no operands, the usage line is all of standard error.
    EXPECT_EQ(Run(QZRASTER_STANDIN_PATH, "").err, usage);
    // Two operands, one short of the three needed, also exits 2.
    EXPECT_EQ(Run(QZRASTER_STANDIN_PATH, "a b").status, 2);
    const ProgramRun r = Run(QZRASTER_STANDIN_PATH, "--colour a b c");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qzraster: unknown option '--colour'\n" + usage);
}

TEST_F(StandinProgram, HelpAndKeysGoToStandardOutput) {
    const ProgramRun help = Run(QZRASTER_STANDIN_PATH, "--help");
    EXPECT_EQ(help.status, 0);
    // Help text goes to standard output and starts with the usage line, without the "qzraster: "
    // prefix that errors carry.
    EXPECT_EQ(help.out.rfind("usage: qzraster [--help | --keys] [OPTIONS] SETTINGS IMAGE OUTPUT\n", 0), 0u);
    const ProgramRun keys = Run(QZRASTER_STANDIN_PATH, "--keys");
    EXPECT_EQ(keys.status, 0);
    for (const char* line : {"job.platen.width", "print.white.optionValue", "host.entry"}) {
        EXPECT_NE(keys.out.find(std::string("\n") + line + " "), std::string::npos) << line;
    }
    std::istringstream lines(keys.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, type, value;
        // Each line of --keys must split into at least three words: key, type and range.
        EXPECT_TRUE(words >> key >> type >> value) << "'" << line << "' is not 'key type range default'";
    }
    // The exact column spacing is fixed for these keys, including the text key, whose range is
    // "-".
    EXPECT_NE(keys.out.find("print.white.optionValue                  uint8      0 to 255                 1\n"),
              std::string::npos);
    EXPECT_NE(keys.out.find("job.platen.height                        int32      1 to 65535               9600\n"),
              std::string::npos);
    EXPECT_NE(keys.out.find("job.jobName                              text[129]  -                        "),
              std::string::npos);
}

// Each value in range, but no print mode delivers the white asked for at
// 1200 dpi lines: the library's refusal names the settings behind it.
TEST_F(StandinProgram, AnOpenWithoutAPrintModeNamesTheSettings) {
    // Every value here is in range, so the refusal comes from the library's open and not from the
    // settings reader.
    hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
    const std::string output = Path("job.ymk8");
    const ProgramRun r = Qzraster(
        Settings("job.inkSelect = 2\nprint.white.whiteUsed = 1\nprint.white.maxWhite = 900\n"),
        Path("picture.png"), output);
    // A failed open exits 1. The output file was already made, so the "not written" line follows
    // and nothing is left behind.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qzraster: OpenYMImgProcessParam failed: error -26 (no print mode reaches "
                     "print.white.maxWhite at print.resolution.yMode and print.white.passMode, with "
                     "job.whiteBlocks, print.twoLayerWhite, print.whiteColorPause and job.inkSelect as "
                     "they are)\nqzraster: " +
                         output + " not written\n");
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(Leftovers({"settings.txt", "picture.png"}), std::vector<std::string>{});
}

TEST_F(StandinProgram, AnInjectedBandFailureNamesItsLine) {
    hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
    const std::string output = Path("job.ymk8");
    const ProgramRun r = Qzraster(Settings("host.bandHeight = 2\n"), Path("picture.png"), output,
                                  "QZRASTER_STANDIN_FAIL=engine.SeparateBand@2=-123");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("qzraster: YMImgProcess at line 2 (2 lines) returned -123\n"), std::string::npos)
        << r.err;
    // The "not written" line comes last, after every band's report.
    EXPECT_TRUE(r.err.ends_with("qzraster: " + output + " not written\n")) << r.err;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(Leftovers({"settings.txt", "picture.png"}), std::vector<std::string>{});
}

TEST_F(StandinProgram, AnUnwritableOutputDirectoryExits3) {
    hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
    const std::string output = Path("no-such-dir/job.ymk8");
    // The output's directory does not exist, so making the output fails and the run exits 3 before
    // any export is called.
    const ProgramRun r = Qzraster(Settings(""), Path("picture.png"), output);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "qzraster: " + output + ": No such file or directory\nqzraster: " + output +
                         " not written\n");
    EXPECT_EQ(Leftovers({"settings.txt", "picture.png"}), std::vector<std::string>{});
}

// transferMode 1 writes the transfer file itself; transferMode 2 prints
// through it, and the band's mask reaches the stages.
TEST_F(StandinProgram, TransferModeOneWritesAMaskThatModeTwoPrintsThrough) {
    hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
    const std::string mask = Path("mask.ymtr");
    // The outputTarget of 2 given here is replaced with 0 for the open, because mode 1 makes the
    // mask itself the output.
    const ProgramRun made = Qzraster(Settings("print.transferMode = 1\nprint.outputTarget = 2\n"
                                              "host.resolutionCode = 3\nhost.platenIndex = 2\n"),
                                     Path("picture.png"), mask);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string file = Read(mask);
    ASSERT_GE(file.size(), 16u);
    EXPECT_EQ(file.substr(0, 12), std::string("##\0\0\0\0\0\x08\0\x07\x03\x02", 12));
    // The mask's length is a whole number of four-byte units.
    EXPECT_EQ(file.size() % 4, 0u);
    EXPECT_GT(file.size(), 16u);  // the picture has ink

    const ProgramRun printed =
        Qzraster(Settings("print.transferMode = 2\nprint.transferPath = \"" + mask + "\"\n"),
                 Path("picture.png"), Path("job.ymk8"), "QZRASTER_STANDIN_LOG=" + Path("log.txt"));
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(Read(Path("log.txt")).find("transfer.ReadMask width=7 top=0"), std::string::npos);
}

// An image on standard input ("-") prints the same job as the same file,
// and a stream that is no image is refused like a file.
TEST_F(StandinProgram, StandardInputPrintsTheSameJobAsTheFile) {
    struct Case {
        PictureFormat format;
        const char* name;
    };
    const Case cases[] = {{PictureFormat::kPngRgb8, "png"},
                          {PictureFormat::kPpmP6Max255, "ppm-p6"},
                          {PictureFormat::kPpmP3Max1023, "ppm-p3"},
                          {PictureFormat::kPngRgb8Interlaced, "png-interlaced"}};
    const std::string settings = Settings("host.bandHeight = 2\njob.jobName = \"stdin\"\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = Path(std::string("picture.") + c.name);
        hostcommon::testing::WritePicture(image, c.format);
        const ProgramRun fromFile = Qzraster(settings, image, Path("file.ymk8"));
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        // The shell feeds the image on standard input with "-" as the operand, and the two jobs
        // must match byte for byte.
        const ProgramRun fromStdin = Qzraster(settings, "- <" + image, Path("stdin.ymk8"));
        ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
        EXPECT_EQ(Read(Path("stdin.ymk8")), Read(Path("file.ymk8")));
    }
    hostcommon::testing::WriteFile(Path("text.txt"), std::string("hello\n"));
    // A text file and an empty stream are both refused with exit 2, and the image is named "-" in
    // the message.
    for (const char* input : {"text.txt", "empty"}) {
        hostcommon::testing::WriteFile(Path("empty"), std::string());
        const ProgramRun bad = Qzraster(settings, "- <" + Path(input), Path("bad.ymk8"));
        EXPECT_EQ(bad.status, 2) << input;
        EXPECT_EQ(bad.err, "qzraster: -: not a PNG or PPM image\n") << input;
        EXPECT_FALSE(fs::exists(Path("bad.ymk8")));
    }
}

// --progress rewrites one line on standard error after every band and ends
// it; standard output is unchanged. The band count holds for any band height.
TEST_F(StandinProgram, ProgressShowsEveryBand) {
    hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
    struct Case {
        const char* bandHeight;
        const char* progress;
    };
    const Case cases[] = {
        {"2",
         "\rqzraster: band 1 of 3, line 2 of 5\rqzraster: band 2 of 3, line 4 of 5"
         "\rqzraster: band 3 of 3, line 5 of 5\n"},
        {"5", "\rqzraster: band 1 of 1, line 5 of 5\n"},
        {"2147483647", "\rqzraster: band 1 of 1, line 5 of 5\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun r =
            Run(QZRASTER_STANDIN_PATH, "--progress " + Settings("host.bandHeight = " + std::string(c.bandHeight) + "\n") +
                                           " " + Path("picture.png") + " " + Path("job.ymk8"));
        ASSERT_EQ(r.status, 0) << r.err;
        // Progress is all of standard error: each band's text starts with a carriage return, and
        // only the last is followed by a newline.
        EXPECT_EQ(r.err, c.progress) << "bands of " << c.bandHeight;
        EXPECT_EQ(r.out.rfind("wrote " + Path("job.ymk8") + ":", 0), 0u) << r.out;
    }
}

// Images whose headers claim more than their bytes hold, or more than the
// readers take, and their neighbours that are sound. Each is read or refused
// in words alike from a file and from standard input, leaves no file behind,
// and takes memory after the bytes it holds, never after the size it
// claims: no run's peak is more than kHeadroomMib above a 7 x 5 picture's.
struct HostileCase {
    const char* name;
    std::string image;
    int status;
    std::string message;  // after "qzraster: IMAGE: "; "" when written
};

class HostileImages : public StandinProgram {
protected:
    // The allowance above the 7 x 5 picture's peak. A buffer sized from a claimed 8400 x 60000 at
    // four bytes a pixel, about 2 GB, would exceed it many times over.
    static constexpr long kHeadroomMib = 32;

    // The peak of the picture's run, in KiB.
    long PictureRunPeak() {
        hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
        // The baseline runs under the same wide platen settings as every case, so only the image
        // differs.
        const qz::testing::MeasuredRun r = Measured(Path("picture.png"));
        EXPECT_EQ(r.status, 0) << r.output;
        return r.peakKib;
    }

    qz::testing::MeasuredRun Measured(const std::string& image) {
        // The largest platen a job describes: every image a job can carry
        // reaches the readers.
        return qz::testing::RunMeasured("env TMPDIR=" + (dir_ / "tmp").string() + " QZ_FIXED_TIME=1700000000 " +
                                        QZRASTER_STANDIN_PATH + " " +
                                        Settings("job.platen.width = 65535\njob.platen.height = 65535\n") + " " +
                                        image + " " + Path("job.ymk8"));
    }

    void Check(const std::vector<HostileCase>& cases) {
        // Measured once per Check, and its job removed so the cases start with no output.
        const long baseline = PictureRunPeak();
        fs::remove(Path("job.ymk8"));
        for (const HostileCase& c : cases) {
            hostcommon::testing::WriteFile(Path("image.img"), c.image);
            // Each case runs twice, from the file and through standard input, and must give the
            // same status, the same message and stay within the memory bound both ways.
            for (const bool fromStdin : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (fromStdin ? " from standard input" : " from a file"));
                const std::string image = fromStdin ? "-" : Path("image.img");
                const qz::testing::MeasuredRun r = Measured(fromStdin ? "- <" + Path("image.img") : image);
                EXPECT_EQ(r.status, c.status) << r.output;
                if (c.message.empty()) {
                    EXPECT_EQ(r.output.rfind("wrote " + Path("job.ymk8") + ":", 0), 0u) << r.output;
                } else {
                    // The refusal names the image as given: the path, or "-" when read from
                    // standard input.
                    EXPECT_EQ(r.output.substr(0, r.output.find('\n')), "qzraster: " + image + ": " + c.message);
                    EXPECT_FALSE(fs::exists(Path("job.ymk8")));
                }
                EXPECT_LE(r.peakKib, baseline + kHeadroomMib * 1024) << "picture " << baseline << " KiB";
                fs::remove(Path("job.ymk8"));
                // wide.png is an input written by the PNG test, so it is kept.
                EXPECT_EQ(Leftovers({"settings.txt", "picture.png", "image.img", "wide.png"}), std::vector<std::string>{});
            }
        }
    }
};

// Rows of zeros with their filter bytes, as an IDAT holds them.
Bytes ZeroRows(std::size_t rowBytes, std::size_t rows) { return Bytes((rowBytes + 1) * rows, 0); }

constexpr int kRgb = 2;  // PNG colour type

TEST_F(HostileImages, PngHeadersAndChunks) {
    using hostcommon::testing::PngBytes;
    // An interlaced RGB picture at the width limit, 65535 x 3 pixels: 65535 * 3 * 3 bytes of 0x80,
    // three bytes for each pixel.
    hostcommon::testing::PngSpec wideInterlaced{65535, 3, kRgb, 8, true, Bytes(65535 * 3 * 3, 0x80), {}, {}};
    hostcommon::testing::WritePng(Path("wide.png"), wideInterlaced);
    // The platen here is 65535 x 65535. So 8400 x 200000 is refused by the platen before any row
    // is read. A width of 65536 is refused by the reader's limit of 65535 pixels, and a height of
    // 536870912 by its limit of 536870911 lines.
    const std::vector<HostileCase> cases = {
        // 69 bytes claiming 8400 x 60000, interlaced, and its neighbours.
        {"InterlacedFarAboveItsData",
         PngBytes().Ihdr(8400, 60000, kRgb, 8, true).Idat(Bytes(10, 0)).Iend().text(), 2,
         "Not enough image data"},
        {"InterlacedTallFarAboveItsData",
         PngBytes().Ihdr(4000, 65535, kRgb, 8, true).Idat(Bytes(10, 0)).Iend().text(), 2,
         "Not enough image data"},
        {"FarAboveItsData", PngBytes().Ihdr(8400, 60000, kRgb, 8, false).Idat(Bytes(10, 0)).Iend().text(), 2,
         "Not enough image data"},
        // Past the platen: refused before a row is read.
        {"FarAboveThePlaten", PngBytes().Ihdr(8400, 200000, kRgb, 8, false).Idat(Bytes(10, 0)).Iend().text(), 2,
         "the image of 8400 x 200000 pixels does not fit the platen of 65535 x 65535 pixels"},
        {"InterlacedAtTheWidthLimit", Read(Path("wide.png")), 0, ""},
        {"AtTheWidthLimit", PngBytes().Ihdr(65535, 2, kRgb, 8, false).Idat(ZeroRows(65535 * 3, 2)).Iend().text(), 0,
         ""},
        {"OneAboveTheWidthLimit",
         PngBytes().Ihdr(65536, 1, kRgb, 8, false).Idat(ZeroRows(65536 * 3, 1)).Iend().text(), 2,
         "image width 65536 above the limit of 65535 pixels"},
        {"AboveTheHeightLimit", PngBytes().Ihdr(1, 536870912, kRgb, 8, false).Idat(ZeroRows(3, 1)).Iend().text(), 2,
         "image height 536870912 above the limit of 536870911 lines"},
        // 44 bytes: a 4 x 4 header, then a text chunk that says 0x7ffffff0.
        {"TextChunkFarAboveTheFile",
         PngBytes().Ihdr(4, 4, kRgb, 8, false).ChunkClaiming("tEXt", 0x7ffffff0, {'a', 'b', 'c'}).text(), 2,
         "truncated at line 0"},
        {"UnknownChunkFarAboveTheFile",
         PngBytes().Ihdr(4, 4, kRgb, 8, false).ChunkClaiming("prVt", 0x7ffffff0, {'a', 'b', 'c'}).text(), 2,
         "truncated at line 0"},
        {"TextChunkOfItsLength",
         PngBytes()
             .Ihdr(4, 4, kRgb, 8, false)
             .Chunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'})
             .Idat(ZeroRows(4 * 3, 4))
             .Iend()
             .text(),
         0, ""},
    };
    Check(cases);
}

TEST_F(HostileImages, PpmHeaders) {
    // A P6 header followed by the given count of 0x40 bytes.
    const auto p6 = [](const std::string& header, std::size_t bytes) { return header + std::string(bytes, '\x40'); };
    const std::vector<HostileCase> cases = {
        // 118 bytes claiming 8000000 x 64, and its neighbours.
        {"FarAboveTheWidthLimit", p6("P6 8000000 64 255\n", 100), 2,
         "image width 8000000 above the limit of 65535 pixels"},
        {"AboveTheWidthLimit", p6("P6 1000000 64 255\n", 100), 2,
         "image width 1000000 above the limit of 65535 pixels"},
        {"OneAboveTheWidthLimit", p6("P6 65536 1 255\n", 65536 * 3), 2,
         "image width 65536 above the limit of 65535 pixels"},
        {"PlainFarAboveTheWidthLimit", "P3 8000000 64 255\n1 2 3\n", 2,
         "image width 8000000 above the limit of 65535 pixels"},
        {"AtTheWidthLimit", p6("P6 65535 2 255\n", 65535 * 3 * 2), 0, ""},
        {"AtTheWidthLimitFarAboveItsData", p6("P6 65535 64 255\n", 100), 2, "truncated at line 0"},
        {"AtThePlatenHeightFarAboveItsData", p6("P6 1 65535 255\n", 6), 2, "truncated at line 2"},
        {"AtTheHeightLimitFarAboveItsData", p6("P6 1 536870911 255\n", 6), 2,
         "the image of 1 x 536870911 pixels does not fit the platen of 65535 x 65535 pixels"},
        {"AboveTheHeightLimit", p6("P6 1 536870912 255\n", 6), 2,
         "image height 536870912 above the limit of 536870911 lines"},
        {"BeyondThirtyTwoBits", p6("P6 4294967296 1 255\n", 6), 2, "PPM header incomplete"},
        // The magic number ends at whitespace or a comment, on either road.
        {"NoSpaceAfterTheMagicNumber", p6("P61 1 255\n", 3), 2, "not a PNG or PPM image"},
        {"CommentAfterTheMagicNumber", p6("P6# made by hand\n1 1 255\n", 3), 0, ""},
    };
    Check(cases);
}

TEST_F(StandinProgram, BadRunOptionsExit2) {
    const std::string usage = "qzraster: usage: qzraster [--help | --keys] [OPTIONS] SETTINGS IMAGE OUTPUT\n";
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--threads 2 a b c", "--threads takes 1 or 4"},
        {"--threads x a b c", "--threads takes 1 or 4"},
        {"a b c --threads", "'--threads' needs a value"},
        {"--fixed-time -5 a b c", "--fixed-time takes seconds since 1970, 0 to 4294967295 (the job stamp's 32 bits)"},
        {"--fixed-time 12s a b c", "--fixed-time takes seconds since 1970, 0 to 4294967295 (the job stamp's 32 bits)"},
        // Past 32 bits the stamp would wrap: 4294967296 read as 1970.
        {"--fixed-time 4294967296 a b c",
         "--fixed-time takes seconds since 1970, 0 to 4294967295 (the job stamp's 32 bits)"},
        {"--fixed-time 99999999999999 a b c",
         "--fixed-time takes seconds since 1970, 0 to 4294967295 (the job stamp's 32 bits)"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = Run(QZRASTER_STANDIN_PATH, c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        // Each bad option prints its own message first, then the usage line, and exits 2.
        EXPECT_EQ(r.err, "qzraster: " + std::string(c.message) + "\n" + usage) << c.args;
    }
}

// The stand-in stages are not the production engine: a thread policy asked
// for is refused, not silently ignored.
TEST_F(StandinProgram, AThreadPolicyOverOtherStagesExits1) {
    hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
    // This program passes no engine controls, so a thread policy cannot be applied: the open
    // handle is closed and the run exits 1 without output.
    const ProgramRun r = Run(QZRASTER_STANDIN_PATH, "--threads 1 " + Settings("") + " " +
                                                        Path("picture.png") + " " + Path("job.ymk8"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the thread policy cannot be set"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("job.ymk8")));
}

// --fixed-time wins over the environment's clock; --fixed-host replaces
// this computer's record, and settings keys still apply over it.
TEST_F(StandinProgram, FixedTimeAndFixedHostReachTheJob) {
    hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
    // These settings files are written directly, without the fixed host lines, so --fixed-host
    // supplies the host record.
    hostcommon::testing::WriteFile(Path("plain.txt"), "");
    hostcommon::testing::WriteFile(Path("cpu.txt"), "print.hostInfo.pcInfo.cpuName = \"Other CPU\"\n");
    const auto job = [&](const std::string& options, const std::string& settings, const std::string& name) {
        const ProgramRun r = Run(QZRASTER_STANDIN_PATH, options + " " + Path(settings) + " " +
                                                            Path("picture.png") + " " + Path(name));
        EXPECT_EQ(r.status, 0) << options << ": " << r.err;
        return Read(Path(name));
    };
    // The empty settings leave the whole host record to --fixed-host, and the job's time then
    // comes from QZ_FIXED_TIME in the environment.
    const std::string environment = job("--fixed-host", "plain.txt", "a.ymk8");
    const std::string same = job("--fixed-host --fixed-time 1700000000", "plain.txt", "b.ymk8");
    const std::string later = job("--fixed-host --fixed-time 1800000000", "plain.txt", "c.ymk8");
    const std::string other = job("--fixed-host", "cpu.txt", "d.ymk8");
    // The environment's time and --fixed-time 1700000000 give the same job; a later time changes
    // bytes but not the size.
    EXPECT_EQ(environment, same);
    EXPECT_NE(environment, later);
    EXPECT_EQ(environment.size(), later.size());
    EXPECT_NE(environment.find(std::string("fixed host\0", 11)), std::string::npos);
    // A settings key overrides the fixed record, so that record's CPU name disappears from the
    // job.
    EXPECT_EQ(other.find("fixed host"), std::string::npos);
    EXPECT_NE(other.find("Other CPU"), std::string::npos);
    // The last second a stamp holds: all 32 bits set, in the start command.
    const std::string last = job("--fixed-host --fixed-time 4294967295", "plain.txt", "e.ymk8");
    // The largest time accepted must reach the job with all four stamp bytes set.
    EXPECT_EQ(last.substr(2432 + 8, 4), std::string(4, '\xFF'));
}

// The stand-in log lines that carry the band's pixels.
std::vector<std::string> PixelLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // Only these two kinds of log line carry pixels; every other stage line is ignored in the
        // comparison.
        if (line.starts_with("engine.SeparateBand") || line.starts_with("preview.Accumulate")) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_F(StandinProgram, EveryImageFormatGivesTheStandInTheSameRows) {
    // Eight encodings of the same picture: 8-bit RGB, 16-bit grey, a palette with transparency,
    // interlaced PNG, and PPMs with maxval 255 and 1023.
    const PictureFormat formats[] = {PictureFormat::kPngRgb8,      PictureFormat::kPngGrey16,
                                     PictureFormat::kPngPaletteTransparent,
                                     PictureFormat::kPpmP6Max255,  PictureFormat::kPpmP3Max255,
                                     PictureFormat::kPpmP3Max1023, PictureFormat::kPpmP6Max1023,
                                     PictureFormat::kPngRgb8Interlaced};
    for (const char* entry : {"rgb", "rgba"}) {
        // Bands of one line, so there must be one SeparateBand line for each row of the picture.
        const std::string settings = Settings("host.bandHeight = 1\nhost.entry = " + std::string(entry) + "\n");
        std::vector<std::string> first;
        for (const PictureFormat format : formats) {
            hostcommon::testing::WritePicture(Path("picture"), format);
            const ProgramRun r = Qzraster(settings, Path("picture"), Path("job.ymk8"),
                                          "QZRASTER_STANDIN_LOG=" + Path("log.txt"));
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<std::string> lines = PixelLines(Read(Path("log.txt")));
            const auto bands = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.starts_with("engine.SeparateBand");
            });
            ASSERT_EQ(bands, hostcommon::testing::kPictureHeight) << Read(Path("log.txt"));
            if (first.empty()) {
                first = lines;
            } else {
                // Every format must give the same pixel lines as the first format under the same
                // entry.
                EXPECT_EQ(lines, first) << entry << " format " << static_cast<int>(format);
            }
        }
    }
}

TEST_F(StandinProgram, AnAllWhiteBandArrivesAsNullRows) {
    // The picture's top row is white; bands of one line.
    hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
    const ProgramRun r = Qzraster(Settings("host.bandHeight = 1\n"), Path("picture.png"),
                                  Path("job.ymk8"), "QZRASTER_STANDIN_LOG=" + Path("log.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = PixelLines(Read(Path("log.txt")));
    ASSERT_FALSE(lines.empty());
    const auto separate = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.starts_with("engine.SeparateBand top=0 "); });
    ASSERT_NE(separate, lines.end());
    EXPECT_NE(separate->find(" rgb=null "), std::string::npos) << *separate;
    const auto second = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.starts_with("engine.SeparateBand top=1 "); });
    ASSERT_NE(second, lines.end());
    // The band at top 1 carries ink, so its rows are passed as they are.
    EXPECT_EQ(second->find(" rgb=null "), std::string::npos) << *second;
}

struct ExampleCase {
    const char* file;
};

class StandinExamples : public StandinProgram, public ::testing::WithParamInterface<ExampleCase> {};

// Each example prints the picture into a whole job that every check passes.
TEST_P(StandinExamples, WriteAJobThatPassesEveryCheck) {
    std::string settings = Read(std::string(QZRASTER_EXAMPLES) + "/" + GetParam().file);
    ASSERT_FALSE(settings.empty());
    hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
    const std::string output = Path("job.ymk8");
    const ProgramRun r = Qzraster(Settings(settings), Path("picture.png"), output);
    ASSERT_EQ(r.status, 0) << r.err;
    // The summary's byte count must equal the file's size. The 5-line picture fits in one band at
    // these settings' band height.
    EXPECT_EQ(r.out, "wrote " + output + ": " + std::to_string(fs::file_size(output)) +
                         " bytes, image 7x5, 1 bands\n");
    // qzdump must accept the whole job and end its brief listing with "check ok".
    const ProgramRun check = Run(QZDUMP_PATH, "--brief --check " + output);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(check.out.ends_with("\ncheck ok\n")) << check.out;
}

INSTANTIATE_TEST_SUITE_P(Qzraster, StandinExamples,
                         ::testing::Values(ExampleCase{"colour.txt"}, ExampleCase{"colour-white.txt"},
                                           ExampleCase{"white.txt"},
                                           ExampleCase{"colour-white-fluid.txt"}),
                         [](const auto& info) {
                             // Test names drop the extension and turn '-' into '_', so
                             // colour-white-fluid.txt becomes colour_white_fluid.
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

// The listing of a small stand-in job, time and host fixed, is committed;
// a change in what the job holds or in how qzdump lists it shows as a diff.
// When the text is missing, the listing is written beside the test binary.
TEST_F(StandinProgram, ListingOfASmallStandInJobIsAsCommitted) {
    hostcommon::testing::WritePicture(Path("picture.png"), PictureFormat::kPngRgb8);
    const std::string settings = Read(std::string(QZRASTER_EXAMPLES) + "/colour-white.txt");
    const std::string output = Path("job.ymk8");
    // The same settings as the colour-white example, with the time fixed by the environment and
    // the host by the fixed lines, so the listing does not change between runs.
    ASSERT_EQ(Qzraster(Settings(settings), Path("picture.png"), output).status, 0);
    const ProgramRun dump = Run(QZDUMP_PATH, "--check " + output);
    const std::string expected = Read(std::string(QZRASTER_TEST_DATA) + "/standin_colour_white.txt");
    // When the committed listing reads as empty, the new listing goes to
    // standin_colour_white.txt.actual in the current directory, and the comparison below still
    // fails.
    if (expected.empty()) std::ofstream("standin_colour_white.txt.actual") << dump.out;
    EXPECT_EQ(dump.out, expected);
    EXPECT_EQ(dump.status, 0);
}

}  // namespace
}  // namespace qzraster
