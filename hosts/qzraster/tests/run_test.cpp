// The run loop over recorded exports: the rows and arguments each call
// gets, the output through the callback, and every way a run fails.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <sstream>

#include "engine_controls.h"
#include "hostcommon/image_reader.h"
#include "hostcommon_testing/test_dir.h"
#include "hostcommon_testing/test_images.h"
#include "library_exports.h"
#include "run.h"

namespace qzraster {
namespace {

using hostcommon::Entry;
using hostcommon::Settings;
using hostcommon::testing::Bytes;
namespace fs = std::filesystem;

// One entry per band call, holding the arguments the run passed; RecordBand fills it from the
// bitmap header, so lines and width are biHeight and biWidth as sent.
struct RecordedBand {
    std::int32_t top = 0;
    std::int32_t lines = 0;
    std::int32_t width = 0;
    int bitCount = 0;
    bool nullRows = false;
    // Copied only when the row pointer is non-null, biHeight * biWidth * 3 bytes for the RGB entry
    // or * 4 for RGBA; otherwise it stays empty and nullRows is true.
    Bytes rows;
    std::int32_t altFlag = 0;
    std::int32_t whiteCurve = 0;
    bool rgba = false;
};

// A library that records its calls and writes a small job through the
// callback: "HEAD" on stream 0 and "BLK1" on stream 1 at the open, the flush
// of stream 1 and "TAIL" at the page end, "END!" at the close.
struct FakeLibrary {
    // Names of the calls in the order they arrived; the controls fakes append here too, so tests
    // can check order across both tables.
    std::vector<std::string> calls;
    std::vector<RecordedBand> bands;
    std::int32_t openError = 0;
    // Keyed by zero-based band index; a band with no entry returns 0, so a test sets only the one
    // band that should fail.
    std::map<std::size_t, std::int32_t> bandResults;  // by band index
    std::int32_t endPageResult = 0;
    // Stays -1 until FakeEndPage stores the flag it was given.
    std::int32_t endPageAlt = -1;
    std::int32_t closeResult = 0;
    // When false, the page end skips the flush of stream 1, leaving "BLK1" held for the
    // BlockStreamNeverFlushed case.
    bool flushAtPageEnd = true;
    // Called after the band is recorded and before its result is looked up, so a callback write or
    // a signal happens while the band call is still in progress.
    std::function<void()> duringBand;  // runs inside every band call

    // Captured by FakeOpen; every later fake reaches the run's callback through these two.
    YMWriteCallback write = nullptr;
    void* user = nullptr;
    // Always passes a length of 4, so text must hold at least four characters; every caller here
    // uses four-letter strings.
    void Write(std::int32_t stream, const char* text) { write(text, 4, user, 1, stream, 0); }
};

// The exports are plain function pointers with no context argument, so the fakes reach the
// fixture's library through this global; RunLoop sets it in SetUp and clears it in TearDown.
FakeLibrary* gLibrary = nullptr;
// Returned by a successful open; the band and controls fakes expect it back, so a run that passes
// any other handle fails those checks.
constexpr YMHandle kHandle = 0x1234;

// Stores the callback and user pointer before looking at openError, and on failure returns -1 with
// the error set and nothing written.
YMHandle FakeOpen(const YMJobParam*, const YMPrintParam*, std::int32_t, void* user,
                  YMWriteCallback write, std::int32_t* error) {
    gLibrary->calls.push_back("open");
    gLibrary->write = write;
    gLibrary->user = user;
    if (gLibrary->openError != 0) {
        *error = gLibrary->openError;
        return -1;
    }
    *error = 0;
    // The header and block bytes go through the callback before the handle is returned, so the run
    // must accept writes during the open call itself.
    gLibrary->Write(0, "HEAD");
    gLibrary->Write(1, "BLK1");
    return kHandle;
}

// Shared by both process entries; rgba picks the recorded name and the bytes per pixel used for
// the copy.
std::int32_t RecordBand(bool rgba, YMHandle handle, const std::uint8_t* rows,
                        const BITMAPINFOHEADER* header, std::int32_t top, std::int32_t altFlag,
                        std::int32_t whiteCurve) {
    EXPECT_EQ(handle, kHandle);
    gLibrary->calls.push_back(rgba ? "process_rgba" : "process");
    RecordedBand band{top, header->biHeight, header->biWidth, header->biBitCount, rows == nullptr,
                      {}, altFlag, whiteCurve, rgba};
    if (rows) {
        // The cast on biHeight makes the whole product size_t; for a 2-line band of width 7 under
        // RGB it copies 2 * 7 * 3 = 42 bytes.
        band.rows.assign(rows, rows + static_cast<std::size_t>(header->biHeight) * header->biWidth *
                                          (rgba ? 4 : 3));
    }
    // Taken before the push, so the first band is index 0, matching the keys of bandResults.
    const std::size_t index = gLibrary->bands.size();
    gLibrary->bands.push_back(band);
    if (gLibrary->duringBand) gLibrary->duringBand();
    const auto it = gLibrary->bandResults.find(index);
    return it == gLibrary->bandResults.end() ? 0 : it->second;
}

std::int32_t FakeProcess(YMHandle h, const std::uint8_t* rows, const BITMAPINFOHEADER* header,
                         std::int32_t top, std::int32_t alt, std::int32_t curve) {
    return RecordBand(false, h, rows, header, top, alt, curve);
}

std::int32_t FakeProcessRgba(YMHandle h, const std::uint8_t* rows, const BITMAPINFOHEADER* header,
                             std::int32_t top, std::int32_t alt, std::int32_t curve) {
    return RecordBand(true, h, rows, header, top, alt, curve);
}

// The flush of stream 1 comes before "TAIL" goes to stream 0; that order is what makes the file
// read HEADBLK1TAILEND! in the success test.
std::int32_t FakeEndPage(YMHandle, std::int32_t altFlag) {
    gLibrary->calls.push_back("endPage");
    gLibrary->endPageAlt = altFlag;
    if (gLibrary->flushAtPageEnd) gLibrary->write(nullptr, 0, gLibrary->user, 0, 1, 1);
    gLibrary->Write(0, "TAIL");
    return gLibrary->endPageResult;
}

// Writes "END!" even when closeResult is non-zero, so a failing close still sends output the run
// must discard.
std::int32_t FakeClose(YMHandle) {
    gLibrary->calls.push_back("close");
    gLibrary->Write(0, "END!");
    return gLibrary->closeResult;
}

// The last three entries are null; the run is expected to work with only the five entries given.
constexpr LibraryExports kFakeExports = {&FakeOpen,  &FakeProcess, &FakeProcessRgba, &FakeEndPage,
                                         &FakeClose, nullptr,      nullptr,          nullptr};

// Fixture giving each test a directory, a fake library wired to gLibrary, fresh settings and
// captured stdout and stderr.
class RunLoop : public hostcommon::testing::TestDir {
protected:
    void SetUp() override {
        TestDir::SetUp();
        gLibrary = &library_;
        fs::create_directories(dir_ / "tmp");
        ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        settings_ = hostcommon::DefaultSettings("picture.png");
    }
    void TearDown() override {
        gLibrary = nullptr;
        TestDir::TearDown();
    }

    // Returns -1 when the image cannot be opened, a value distinct from the run exit codes 0 to 3
    // checked by the tests.
    int Run(const std::string& image, const std::string& output) {
        hostcommon::OpenedImage opened = hostcommon::OpenImage(image);
        EXPECT_NE(opened.reader, nullptr) << opened.error;
        if (!opened.reader) return -1;
        // Emptied so each loop iteration compares only its own run's messages.
        out_.str("");
        err_.str("");
        return PrintImage(settings_, *opened.reader, {image, output}, kFakeExports, out_, err_,
                          options_);
    }

    // Always writes to picture.png, so repeated calls in a loop overwrite the same input; the
    // tests rely on it being 7 wide and 5 high with an all-white row 0.
    std::string Picture(hostcommon::testing::PictureFormat format = hostcommon::testing::PictureFormat::kPngRgb8) {
        const std::string path = Path("picture.png");
        hostcommon::testing::WritePicture(path, format);
        return path;
    }

    // Files in the test directory other than the inputs, and anything in TMPDIR.
    std::vector<std::string> Leftovers(const std::vector<std::string>& keep) const {
        std::vector<std::string> left;
        // Only the entry named tmp is skipped; the recursive iterator still descends into it, so
        // any file left under TMPDIR is reported.
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name == "tmp" || std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
            left.push_back(e.path().string());
        }
        return left;
    }

    FakeLibrary library_;
    Settings settings_;
    RunOptions options_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// Drops every fourth byte of the RGBA picture, giving the rows the RGB entry is expected to
// receive.
Bytes PictureRgb() {
    Bytes rgb;
    const Bytes rgba = hostcommon::testing::PictureRgba();
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
}

TEST_F(RunLoop, BandsCarryTheImagesRowsTopFirst) {
    settings_.host.bandHeight = 2;
    settings_.job.altStartFlags = 3;
    settings_.print.whiteCurveMode = 1;
    for (const Entry entry : {Entry::kRgb, Entry::kRgba}) {
        // Resets the recorded state between entries; gLibrary still points at library_, so nothing
        // needs rewiring.
        library_ = {};
        settings_.host.entry = entry;
        const bool rgba = entry == Entry::kRgba;
        ASSERT_EQ(Run(Picture(), Path("job.ymk8")), 0) << err_.str();
        const Bytes all = rgba ? hostcommon::testing::PictureRgba() : PictureRgb();
        const std::size_t rowBytes = hostcommon::testing::kPictureWidth * (rgba ? 4u : 3u);
        ASSERT_EQ(library_.bands.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const RecordedBand& b = library_.bands[i];
            EXPECT_EQ(b.rgba, rgba);
            EXPECT_EQ(b.top, static_cast<std::int32_t>(2 * i));
            EXPECT_EQ(b.lines, i < 2 ? 2 : 1);
            EXPECT_EQ(b.width, hostcommon::testing::kPictureWidth);
            EXPECT_EQ(b.bitCount, rgba ? 32 : 24);
            EXPECT_EQ(b.altFlag, 3);
            EXPECT_EQ(b.whiteCurve, 1);
            // Band i starts at row 2i; for i = 2 with one line the slice is rows 4 to 5 of the
            // whole picture.
            const Bytes expected(all.begin() + static_cast<std::ptrdiff_t>(2 * i * rowBytes),
                                 all.begin() + static_cast<std::ptrdiff_t>((2 * i + b.lines) * rowBytes));
            EXPECT_EQ(b.rows, expected) << "band " << i;
        }
        EXPECT_EQ(library_.endPageAlt, 3);
        const std::vector<std::string> calls = {"open", rgba ? "process_rgba" : "process",
                                                rgba ? "process_rgba" : "process",
                                                rgba ? "process_rgba" : "process", "endPage", "close"};
        EXPECT_EQ(library_.calls, calls);
    }
}

TEST_F(RunLoop, AnAllWhiteRgbBandGoesAsNullRows) {
    // Row 0 of the picture is white: a band of one line holds only it.
    settings_.host.bandHeight = 1;
    struct Case {
        Entry entry;
        bool blankBands;
        bool firstNull;
    } cases[] = {{Entry::kRgb, true, true}, {Entry::kRgb, false, false}, {Entry::kRgba, true, false}};
    for (const Case& c : cases) {
        library_ = {};
        settings_.host.entry = c.entry;
        settings_.host.blankBands = c.blankBands;
        ASSERT_EQ(Run(Picture(), Path("job.ymk8")), 0) << err_.str();
        ASSERT_EQ(library_.bands.size(), 5u);
        EXPECT_EQ(library_.bands[0].nullRows, c.firstNull);
        EXPECT_EQ(library_.bands[0].lines, 1);
        // Rows 1 to 4 are not all white, so those bands always carry bytes.
        for (std::size_t i = 1; i < 5; ++i) EXPECT_FALSE(library_.bands[i].nullRows) << i;
    }
}

TEST_F(RunLoop, TransparentPixelsAreComposedOverTheBackgroundUnderRgb) {
    // A 3x1 picture of one colour with alpha 0, 128 and 255.
    hostcommon::testing::PngSpec def{
        3, 1, 6 /* RGBA */, 8, false, {200, 100, 0, 0, 200, 100, 0, 128, 200, 100, 0, 255}, {}, {}};
    hostcommon::testing::WritePng(Path("alpha.png"), def);
    settings_.host.background = {0, 64, 255};
    ASSERT_EQ(Run(Path("alpha.png"), Path("job.ymk8")), 0) << err_.str();
    // (c * a + bg * (255 - a) + 127) / 255 for a = 0, 128, 255.
    const Bytes expected = {0, 64, 255,
                            (200 * 128 + 0 * 127 + 127) / 255, (100 * 128 + 64 * 127 + 127) / 255,
                            (0 * 128 + 255 * 127 + 127) / 255,
                            200, 100, 0};
    ASSERT_EQ(library_.bands.size(), 1u);
    EXPECT_EQ(library_.bands[0].rows, expected);
}

TEST_F(RunLoop, SuccessRenamesTheOutputAndLeavesNothingElse) {
    settings_.host.bandHeight = 2;
    ASSERT_EQ(Run(Picture(), Path("job.ymk8")), 0) << err_.str();
    // 16 bytes is the four 4-byte writes; 3 bands follows from band height 2 over the 5 lines.
    EXPECT_EQ(out_.str(), "wrote " + Path("job.ymk8") + ": 16 bytes, image 7x5, 3 bands\n");
    EXPECT_EQ(err_.str(), "");
    std::ifstream in(Path("job.ymk8"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "HEADBLK1TAILEND!");
    // Only the owner-read bit is compared, so the test holds whatever the other permission bits
    // are.
    EXPECT_EQ(fs::status(Path("job.ymk8")).permissions() & fs::perms::owner_read, fs::perms::owner_read);
    EXPECT_EQ(Leftovers({"picture.png", "job.ymk8"}), std::vector<std::string>{});
}

// One failure scenario: how it is set up, the exit code, the stderr lines in order and the
// expected call sequence.
struct FailureCase {
    const char* name;
    std::function<void(FakeLibrary&, Settings&)> arrange;
    int exit;
    std::vector<std::string> errLines;  // each without "qzraster: "; OUTPUT stands for the path
    std::vector<std::string> calls;
};

// Every export runs in order even when a band, the page end or the close fails.
const std::vector<std::string> kAllCalls = {"open", "process", "process", "process", "endPage", "close"};

const FailureCase kFailures[] = {
    {"OpenFails", [](FakeLibrary& l, Settings&) { l.openError = -426; }, 1,
     {"OpenYMImgProcessParam failed: error -426 (job.headMoveMode is neither 0 nor 1)", "OUTPUT not written"}, {"open"}},
    {"BandFailsAndLaterBandsAreStillFed", [](FakeLibrary& l, Settings&) { l.bandResults[1] = -7; }, 1,
     {"YMImgProcess at line 2 (2 lines) returned -7", "OUTPUT not written"}, kAllCalls},
    {"RgbaBandFails",
     [](FakeLibrary& l, Settings& s) {
         l.bandResults[2] = -160;
         s.host.entry = Entry::kRgba;
     },
     1, {"YMImgProcess_RGBA at line 4 (1 lines) returned -160", "OUTPUT not written"},
     {"open", "process_rgba", "process_rgba", "process_rgba", "endPage", "close"}},
    {"EndPageFails", [](FakeLibrary& l, Settings&) { l.endPageResult = -474; }, 1,
     {"YMEndPage returned -474", "OUTPUT not written"}, kAllCalls},
    {"CloseFails", [](FakeLibrary& l, Settings&) { l.closeResult = -470; }, 1,
     {"CloseYMImgProcessParam returned -470", "OUTPUT not written"}, kAllCalls},
    {"CallbackRefusalWithEveryExportAtZero",
     [](FakeLibrary& l, Settings&) { l.duringBand = [&l] { l.Write(7, "oops"); }; }, 1,
     {"write callback: write to stream 7, outside 0-4 (-494)",
      "write callback: write to stream 7, outside 0-4 (-494)",
      "write callback: write to stream 7, outside 0-4 (-494)", "OUTPUT not written"},
     kAllCalls},
    {"BlockStreamNeverFlushed", [](FakeLibrary& l, Settings&) { l.flushAtPageEnd = false; }, 1,
     {"write callback: stream 1 still holds 4 bytes after the close", "OUTPUT not written"}, kAllCalls},
};

// Reuses RunLoop's fixture so each failure case gets a fresh directory and library.
class RunFailures : public RunLoop, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunFailures, ReportEachFailureAndLeaveNoOutput) {
    const FailureCase& c = GetParam();
    settings_.host.bandHeight = 2;
    c.arrange(library_, settings_);
    const std::string output = Path("job.ymk8");
    EXPECT_EQ(Run(Picture(), output), c.exit);
    std::string expected;
    for (std::string line : c.errLines) {
        // 6 is the length of "OUTPUT", replaced by the full output path.
        if (line.starts_with("OUTPUT")) line.replace(0, 6, output);
        expected += "qzraster: " + line + "\n";
    }
    EXPECT_EQ(err_.str(), expected);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(library_.calls, c.calls);
    EXPECT_FALSE(fs::exists(output));
    // Only the input may remain: no output and no temporary file.
    EXPECT_EQ(Leftovers({"picture.png"}), std::vector<std::string>{});
}

// Names each instance after its case, so a failure reports which scenario broke.
INSTANTIATE_TEST_SUITE_P(RunLoop, RunFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunLoop, AnImageTruncatedMidwayClosesTheHandleAndExits2) {
    // Seven lines declared, three there: the band at line 2 cannot be read.
    const std::string ppm = "P6\n2 7\n255\n" + std::string(2 * 3 * 3, '\x40');
    hostcommon::testing::WriteFile(Path("cut.ppm"), ppm);
    settings_.host.bandHeight = 2;
    const std::string output = Path("job.ymk8");
    EXPECT_EQ(Run(Path("cut.ppm"), output), 2);
    EXPECT_EQ(err_.str(), "qzraster: " + Path("cut.ppm") + ": truncated at line 3\nqzraster: " +
                              output + " not written\n");
    // The calls stop after the first band with no page end, but the close still comes.
    EXPECT_EQ(library_.calls, (std::vector<std::string>{"open", "process", "close"}));
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(Leftovers({"cut.ppm"}), std::vector<std::string>{});
}

// A reader that runs out of memory midway: the run ends as for an image
// that fails, the handle closed and no file left.
TEST_F(RunLoop, AReaderOutOfMemoryMidwayClosesTheHandleAndExits2) {
    // Reports 3x6; the first read fills the requested lines at 3 pixels of 4 bytes each, and any
    // later read throws.
    struct ThrowingReader final : hostcommon::ImageReader {
        ThrowingReader() {
            width_ = 3;
            height_ = 6;
        }
        std::string ReadRows(std::uint8_t* rgba, std::int32_t count) override {
            if (nextLine_ > 0) throw std::bad_alloc();
            std::fill_n(rgba, static_cast<std::size_t>(count) * 3 * 4, std::uint8_t{0x80});
            nextLine_ += count;
            return {};
        }
    } reader;
    settings_.host.bandHeight = 2;
    const std::string output = Path("job.ymk8");
    // Calls PrintImage directly since the reader has no file behind it, so Run's image opening
    // does not apply.
    EXPECT_EQ(PrintImage(settings_, reader, {"image", output}, kFakeExports, out_, err_, options_), 2);
    EXPECT_EQ(err_.str(), "qzraster: image: no memory to read lines 2 to 3\nqzraster: " + output + " not written\n");
    EXPECT_EQ(library_.calls, (std::vector<std::string>{"open", "process", "close"}));
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(Leftovers({}), std::vector<std::string>{});
}

// Exit 3 with no library call at all: the output location is checked before the open.
TEST_F(RunLoop, AnOutputThatCannotBeMadeExits3AndLeavesNothing) {
    const std::string picture = Picture();
    hostcommon::testing::WriteFile(Path("plain-file"), std::string("x"));
    struct Case {
        std::string output;
        std::string error;
    } cases[] = {{Path("missing/job.ymk8"), "No such file or directory"},
                 {Path("plain-file/job.ymk8"), "Not a directory"}};
    for (const Case& c : cases) {
        // The exit code, messages and call list are checked for each bad path separately.
        library_ = {};
        EXPECT_EQ(Run(picture, c.output), 3);
        EXPECT_EQ(err_.str(), "qzraster: " + c.output + ": " + c.error + "\nqzraster: " + c.output +
                                  " not written\n");
        EXPECT_TRUE(library_.calls.empty());
        EXPECT_EQ(Leftovers({"picture.png", "plain-file"}), std::vector<std::string>{});
    }
}

TEST_F(RunLoop, SigtermMidwayRemovesTheTemporaryFiles) {
    const std::string picture = Picture();
    settings_.host.bandHeight = 2;
    // The band call finds a block file and the temporary output there, then
    // the process is told to end.
    library_.duringBand = [] { std::raise(SIGTERM); };
    // The signal kills only the forked child, so the test process survives to inspect the
    // directory.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Run(picture, Path("job.ymk8"));
        ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must die by SIGTERM itself, not exit normally, and still leave no temporary files
    // behind.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(Leftovers({"picture.png"}), std::vector<std::string>{});
}

// Engine controls that record their calls among the library's and accept
// or refuse the handle.
struct FakeControls {
    bool accept = true;
    // One pair per configure call, in call order.
    std::vector<std::pair<bool, bool>> configured;  // (serial, timers)
    // Seven stage durations; the summary test expects them printed in seconds with three decimals,
    // so 1500 ms appears as 1.500.
    EngineStageTimes times{std::chrono::milliseconds(1500), std::chrono::milliseconds(250),
                           std::chrono::milliseconds(2000), std::chrono::milliseconds(125),
                           std::chrono::milliseconds(5),    std::chrono::milliseconds(75),
                           std::chrono::milliseconds(45)};
};

// Same role as gLibrary for the controls fakes; set and cleared by RunControls.
FakeControls* gControls = nullptr;

bool FakeConfigure(YMHandle handle, bool serial, bool timers) {
    EXPECT_EQ(handle, kHandle);
    // Recorded on the library's list, so its place among the export calls can be checked.
    gLibrary->calls.push_back("configure");
    gControls->configured.emplace_back(serial, timers);
    return gControls->accept;
}

bool FakeTimes(YMHandle handle, EngineStageTimes& times) {
    EXPECT_EQ(handle, kHandle);
    gLibrary->calls.push_back("times");
    // The times are copied even when accept is false.
    times = gControls->times;
    return gControls->accept;
}

// The third entry is null; only configure and times are exercised.
constexpr EngineControls kFakeControls = {&FakeConfigure, &FakeTimes, nullptr};

class RunControls : public RunLoop {
protected:
    void SetUp() override {
        RunLoop::SetUp();
        gControls = &controls_;
        options_.controls = &kFakeControls;
        // Bands of 3 and 2 lines, hence two process calls in the expected lists.
        settings_.host.bandHeight = 3;  // two bands of the five lines
    }
    void TearDown() override {
        gControls = nullptr;
        RunLoop::TearDown();
    }
    FakeControls controls_;
};

// The policy is set once, after the open and before the first band; the
// engine's times are read after the page end, before the close frees them.
TEST_F(RunControls, ThreadPolicyAndTimersAreSetBeforeTheFirstBand) {
    struct Case {
        ThreadChoice threads;
        bool times;
        std::vector<std::pair<bool, bool>> configured;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> plain = {"open", "process", "process", "endPage", "close"};
    // The library choice without times makes no configure call; asking for times alone still
    // configures with serial false and timers true.
    const Case cases[] = {
        {ThreadChoice::kLibrary, false, {}, plain},
        {ThreadChoice::kSerial, false, {{true, false}},
         {"open", "configure", "process", "process", "endPage", "close"}},
        {ThreadChoice::kParallel, true, {{false, true}},
         {"open", "configure", "process", "process", "endPage", "times", "close"}},
        {ThreadChoice::kLibrary, true, {{false, true}},
         {"open", "configure", "process", "process", "endPage", "times", "close"}},
    };
    for (const Case& c : cases) {
        library_ = {};
        controls_.configured.clear();
        options_.threads = c.threads;
        options_.times = c.times;
        ASSERT_EQ(Run(Picture(), Path("job.ymk8")), 0) << err_.str();
        EXPECT_EQ(controls_.configured, c.configured);
        EXPECT_EQ(library_.calls, c.calls);
    }
}

// The engine stages appear in brackets after the open and page-end times, on the line after
// "wrote".
TEST_F(RunControls, TheSummaryFollowsTheWroteLineWithTheEngineStages) {
    options_.times = true;
    ASSERT_EQ(Run(Picture(), Path("job.ymk8")), 0) << err_.str();
    std::istringstream lines(out_.str());
    std::string wrote;
    std::string summary;
    std::getline(lines, wrote);
    std::getline(lines, summary);
    EXPECT_EQ(wrote.rfind("wrote ", 0), 0u);
    EXPECT_EQ(summary.rfind("times (s): open ", 0), 0u) << summary;
    for (const char* part :
         {"(preview 0.075, separation 1.500, choke 0.250, halftoning 2.000, output 0.125)",
          ", page end ", "(drain 0.005, records and preview 0.040)", ", close "}) {
        EXPECT_NE(summary.find(part), std::string::npos) << part << " in " << summary;
    }
}

// Stages the host cannot see stay out of the summary; the export calls are
// still timed.
TEST_F(RunControls, WithoutControlsTheSummaryHasOnlyTheExportCalls) {
    // With no controls table the run cannot configure or read engine times, so only the export
    // timings are printed.
    options_.controls = nullptr;
    options_.times = true;
    ASSERT_EQ(Run(Picture(), Path("job.ymk8")), 0) << err_.str();
    EXPECT_NE(out_.str().find("times (s): open "), std::string::npos);
    EXPECT_EQ(out_.str().find("separation"), std::string::npos);
    EXPECT_EQ(out_.str().find("drain"), std::string::npos);
    EXPECT_EQ(out_.str().find("preview"), std::string::npos);
}

// A thread policy that cannot be set must not pass for one that was: the
// page is not printed, the handle is closed and nothing is written.
TEST_F(RunControls, AThreadPolicyThatCannotBeSetClosesTheHandleAndExits1) {
    struct Case {
        const char* name;
        bool haveControls;
    };
    for (const Case c : {Case{"refused", true}, Case{"no controls", false}}) {
        library_ = {};
        // Affects only the refused case; with no controls the serial choice cannot be applied at
        // all.
        controls_.accept = false;
        options_.controls = c.haveControls ? &kFakeControls : nullptr;
        options_.threads = ThreadChoice::kSerial;
        const std::string output = Path("job.ymk8");
        EXPECT_EQ(Run(Picture(), output), 1) << c.name;
        // No band is sent, so the policy is checked before the first band call.
        EXPECT_EQ(library_.bands.size(), 0u) << c.name;
        EXPECT_EQ(library_.calls.back(), "close") << c.name;
        EXPECT_NE(err_.str().find("the thread policy cannot be set"), std::string::npos) << c.name;
        EXPECT_FALSE(fs::exists(output)) << c.name;
    }
}

}  // namespace
}  // namespace qzraster
