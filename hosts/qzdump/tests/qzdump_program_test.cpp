// The qzdump program: options, files, standard input and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hostcommon_testing/test_images.h"
#include "job_builder.h"
#include "platform_testing/measured_run.h"

namespace {

namespace fs = std::filesystem;

// The exit status of one run and everything it wrote to standard output and standard error, merged
// into one string.
struct ProgramRun {
    int status;
    std::string out;
};

// Runs qzdump through the shell, so args may carry redirections such as "< file", and joins
// standard error to the pipe after them. The pipe is read to its end before pclose. The status
// stays -1 when popen fails or the program did not exit normally, for example when it was killed
// by a signal.
ProgramRun Qzdump(const std::string& args) {
    const std::string command = std::string(QZDUMP_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ProgramRun r{-1, {}};
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

class QzdumpProgram : public ::testing::Test {
protected:
    // Each test gets its own directory, named by process id and test name, so tests never share
    // files.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qzdump_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // Removes the directory and every file the test wrote into it.
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the bytes into the test's directory and returns the path. The temporary ofstream
    // closes at the end of the statement, so the file is complete before the path is used.
    std::string Write(const std::string& name, const jobdump::testing::Bytes& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    fs::path dir_;
};

TEST_F(QzdumpProgram, ExitStatusFollowsTheResult) {
    const auto job = jobdump::testing::BuildSmallJob();
    const std::string good = Write("good.ymk8", job.bytes);
    // The stable listing tests show 2432 leading zeros, with the start command at that offset, so
    // this changes a byte inside the start command. The framing still holds and only the check
    // fails, giving status 1.
    const std::string bad = Write("bad.ymk8", jobdump::testing::WithByte(job.bytes, 2432 + 13, 3));
    // A few zeros, then a byte the program reports as an illegal command byte: this is a framing
    // error, status 3, not a failed check.
    const std::string framing = Write("framing.ymk8", {0, 0, 0, 0, 0x41});

    struct Case {
        std::string args;
        int status;
        std::string lastLine;
    } cases[] = {
        {"--check " + good, 0, "check ok"},
        {"--brief --check " + good, 0, "check ok"},
        {"--check " + bad, 1, "check failed 1"},
        {good, 0, "eof size=" + std::to_string(job.bytes.size())},
        {framing, 3, "error 4 illegal command byte 0x41"},
        {"--check - < " + good, 0, "check ok"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = Qzdump(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        std::string text = r.out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // Only the last line is compared: the text after the last newline once trailing newlines
        // are stripped. With no newline, rfind gives npos and npos + 1 wraps to 0, so the whole
        // text is compared.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.lastLine) << c.args;
    }
}

// Every usage error and every unreadable input exits 2, with the message at the very start of the
// output, because rfind(message, 0) matches only at offset 0. Two file names ("a b") are as wrong
// as none.
TEST_F(QzdumpProgram, UsageAndUnreadableFilesExit2) {
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"", "usage: qzdump [--help] [--hex] [--brief] [--check] [--preview-png OUT] FILE\n"},
        {"--frobnicate x", "qzdump: unknown option '--frobnicate'\nusage: qzdump"},
        {"a b", "usage: qzdump"},
        {(dir_ / "missing").string(), "qzdump: " + (dir_ / "missing").string() + ": No such file or directory\n"},
        {dir_.string(), "qzdump: " + dir_.string() + ": Is a directory\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = Qzdump(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << c.args << "\n" << r.out;
    }
}

// The whole file as bytes. A missing file reads as an empty string, which the size assertion below
// then catches.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// --preview-png writes the preview command's payload byte for byte, wherever
// the output target puts it, and still lists the job.
TEST_F(QzdumpProgram, PreviewPngWritesThePreviewPayload) {
    for (const int target : {1, 2}) {
        SCOPED_TRACE(target);
        // Aggregate order: the target, then verify off.
        const auto job = jobdump::testing::BuildSmallJob({target, false});
        const std::string path = Write("job.ymk8", job.bytes);
        const fs::path png = dir_ / "thumb.png";
        // Removes the PNG the previous target wrote, so a stale file cannot pass for this run's
        // output.
        fs::remove(png);
        const ProgramRun r = Qzdump("--check --preview-png " + png.string() + " " + path);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("check ok"), std::string::npos) << r.out;
        // The record is "##", the code, the 32-bit length, then the payload.
        const auto span = job.records.at("preview");
        // The preview record's bytes, padding included, to search for the written payload.
        const std::string record(job.bytes.begin() + static_cast<std::ptrdiff_t>(span.offset),
                                 job.bytes.begin() + static_cast<std::ptrdiff_t>(span.offset + span.size));
        const std::string payload = ReadFile(png);
        ASSERT_GE(payload.size(), 8u);
        EXPECT_EQ(payload.substr(0, 8), "\x89PNG\r\n\x1a\n");
        // The payload must appear inside the record byte for byte. The signature check above makes
        // an empty or foreign file fail first.
        EXPECT_NE(record.find(payload), std::string::npos);
        // Only the job and the picture: no temporary file stays behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
    }
}

TEST_F(QzdumpProgram, PreviewPngFailures) {
    const auto job = jobdump::testing::BuildSmallJob();
    const std::string good = Write("good.ymk8", job.bytes);
    // The same job with the whole preview record, padding included, cut out.
    const std::string noPreview = Write("none.ymk8", jobdump::testing::Erase(job.bytes, job.records.at("preview").offset,
                                                                          job.records.at("preview").size));
    struct Case {
        std::string args;
        int status;
        std::string message;  // somewhere in the output
        fs::path absent;      // a file that must not exist afterwards
    } cases[] = {
        {"--preview-png", 2, "qzdump: --preview-png needs a file name\n", {}},
        {"--preview-png " + (dir_ / "a.png").string() + " " + noPreview, 1,
         "qzdump: " + noPreview + ": no preview command; " + (dir_ / "a.png").string() + " not written\n",
         dir_ / "a.png"},
        {"--preview-png " + (dir_ / "no-dir" / "b.png").string() + " " + good, 2,
         "qzdump: " + (dir_ / "no-dir" / "b.png").string() + ": No such file or directory\n", dir_ / "no-dir"},
    };
    // A case with an empty `absent` checks only its status and message. The others also check that
    // no file or directory was left behind.
    for (const Case& c : cases) {
        const ProgramRun r = Qzdump(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
        if (!c.absent.empty()) {
            EXPECT_FALSE(fs::exists(c.absent)) << c.absent;
        }
    }
}

TEST_F(QzdumpProgram, HelpGoesToStandardOutput) {
    const ProgramRun r = Qzdump("--help 2>/dev/null");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Exit status: 0 listed"), std::string::npos);
}

// Previews whose headers claim more than the listing decodes: each is
// listed undecodable, with what is wrong, unread; those within the bounds
// are decoded. No run's peak is more than kHeadroomMib above the small
// job's, whatever size a header claims.
TEST_F(QzdumpProgram, StableListingDecodesPreviewsWithinTheirBounds) {
    using hostcommon::testing::PngBytes;
    // How far a run's peak memory may rise above the small job's, in MiB; it is multiplied by 1024
    // to compare with peakKib.
    constexpr long kHeadroomMib = 32;
    constexpr int kRgb = 2, kRgba = 6, kGrey = 0;  // PNG colour types
    // Zeroed image data for `count` rows, each row one filter byte plus `rowBytes`. For example,
    // rows(138 * 3, 163) gives 415 x 163 = 67645 bytes. The first four cases carry far less data
    // than their headers claim.
    const auto rows = [](std::size_t rowBytes, std::size_t count) { return jobdump::testing::Bytes((rowBytes + 1) * count, 0); };
    struct Case {
        const char* name;
        jobdump::testing::Bytes png;
        std::string listed;  // after "preview 0x0065 png="
    };
    // The limits are 8192 a side and 16777216 bytes. 8192 x 8192 RGB is within the side limit but
    // needs 201326592 bytes. 8193 x 1 grey is small but one pixel too wide. 8192 x 2 grey is 16384
    // bytes at the side limit, so it is decoded.
    const Case cases[] = {
        {"RgbaFarAboveItsData", PngBytes().Ihdr(65536, 65535, kRgba, 8, false).Idat(rows(16, 1)).Iend().bytes,
         "undecodable (image of 65536 x 65535 pixels above the limit of 8192 a side and 16777216 bytes)"},
        {"SquareFarAboveItsData", PngBytes().Ihdr(100000, 100000, kRgba, 8, false).Idat(rows(16, 1)).Iend().bytes,
         "undecodable (image of 100000 x 100000 pixels above the limit of 8192 a side and 16777216 bytes)"},
        {"AboveTheByteLimit", PngBytes().Ihdr(8192, 8192, kRgb, 8, false).Idat(rows(16, 1)).Iend().bytes,
         "undecodable (image of 8192 x 8192 pixels above the limit of 8192 a side and 16777216 bytes)"},
        {"AboveTheSideLimit", PngBytes().Ihdr(8193, 1, kGrey, 8, false).Idat(rows(8193, 1)).Iend().bytes,
         "undecodable (image of 8193 x 1 pixels above the limit of 8192 a side and 16777216 bytes)"},
        {"TextChunkPastTheEnd",
         PngBytes().Ihdr(4, 4, kRgb, 8, false).ChunkClaiming("tEXt", 0x7ffffff0, {'a', 'b', 'c'}).bytes,
         "undecodable (a chunk of 2147483632 bytes runs past the end of the file)"},
        {"AtTheSideLimit", PngBytes().Ihdr(8192, 2, kGrey, 8, false).Idat(rows(8192, 2)).Iend().bytes,
         "8192x2 channels=1 pixels="},
        {"AThumbnail", PngBytes().Ihdr(138, 163, kRgb, 8, false).Idat(rows(138 * 3, 163)).Iend().bytes,
         "138x163 channels=3 pixels="},
    };
    // Lists the job with --stable through RunMeasured, which gives the status, the output and the
    // peak memory. Every call rewrites job.ymk8.
    const auto stable = [&](const jobdump::testing::Bytes& job) {
        return qz::testing::RunMeasured(std::string(QZDUMP_PATH) + " --stable " + Write("job.ymk8", job));
    };
    // The baseline peak, taken with the builder's own preview: a PNG header with no image data.
    const qz::testing::MeasuredRun small = stable(jobdump::testing::BuildSmallJob().bytes);
    ASSERT_EQ(small.status, 0) << small.output;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qz::testing::MeasuredRun r = stable(jobdump::testing::BuildSmallJob({.preview = c.png}).bytes);
        EXPECT_EQ(r.status, 0) << r.output;
        // Only the text right after the mark is compared, for the case's length, so the decoded
        // cases may list more after "pixels=".
        const std::string mark = " preview 0x0065 png=";
        const std::size_t at = r.output.find(mark);
        ASSERT_NE(at, std::string::npos) << r.output;
        EXPECT_EQ(r.output.substr(at + mark.size(), c.listed.size()), c.listed);
        // The bound must hold for every case, whatever size its header claims.
        EXPECT_LE(r.peakKib, small.peakKib + kHeadroomMib * 1024) << "small job " << small.peakKib << " KiB";
    }
}

}  // namespace
