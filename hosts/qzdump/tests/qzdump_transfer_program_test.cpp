// A transfer file made by the qzraster program in transfer mode 1, with the
// image library's stand-in stages, listed and checked by the qzdump program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The exit status and the merged output. The status stays -1 when the shell could not be started
// or the command did not exit normally.
struct ProgramRun {
    int status = -1;
    std::string out;
};

ProgramRun Shell(const std::string& command) {
    ProgramRun r;
    // Standard error joins standard output, so a failure message shows up in `out` in the
    // assertion messages.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

class QzdumpTransfer : public ::testing::Test {
protected:
    // One directory per process, first cleared of anything left by an earlier run with the same
    // process id. Its tmp subdirectory receives qzraster's temporary files through TMPDIR below.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qzdump_transfer_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tmp");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// A 7 x 5 picture: line 1 has one red pixel at x = 2, line 2 is grey 128
// all across, line 4 has one black pixel at x = 6; lines 0 and 3 are white.
TEST_F(QzdumpTransfer, QzrasterTransferModeOneListsAndChecksClean) {
    // Binary PPM: width 7, height 5, maximum 255, then the rows top first at three bytes a pixel.
    std::string picture = "P6\n7 5\n255\n";
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            char rgb[3] = {'\xff', '\xff', '\xff'};
            // Red: green and blue are zeroed.
            if (y == 1 && x == 2) rgb[1] = rgb[2] = 0;
            if (y == 2) rgb[0] = rgb[1] = rgb[2] = '\x80';
            if (y == 4 && x == 6) rgb[0] = rgb[1] = rgb[2] = 0;
            picture.append(rgb, 3);
        }
    }
    std::ofstream(Path("picture.ppm"), std::ios::binary) << picture;
    std::ofstream(Path("settings.txt"))
        << "print.hostInfo.hostVersion = 0x01000000\n"
           "print.hostInfo.pcInfo.cpuName = \"Test CPU\"\n"
           "print.transferMode = 1\n"
           "host.resolutionCode = 3\n"
           "host.platenIndex = 2\n"
           "host.bandHeight = 2\n";

    // TMPDIR keeps qzraster's temporary files inside the test directory, where TearDown removes
    // them.
    const ProgramRun made = Shell("env TMPDIR=" + Path("tmp") + " QZ_FIXED_TIME=1700000000 " +
                                QZRASTER_STANDIN_PATH + " " + Path("settings.txt") + " " +
                                Path("picture.ppm") + " " + Path("mask.ymtr"));
    ASSERT_EQ(made.status, 0) << made.out;

    const ProgramRun listed = Shell(std::string(QZDUMP_PATH) + " --check " + Path("mask.ymtr"));
    EXPECT_EQ(listed.status, 0) << listed.out;
    // Grey 128 is 128: seven equal bytes pack to two.
    EXPECT_EQ(listed.out,
              "         0 #0x0000 transfer len=8 width=7 resolution=3 platen=2\n"
              "        16 #0x0056 LF len=8 line=1\n"
              "        32 #0x0057 mask len=5 pad=3 line=1 left=2 right=4 span=1 n=1 raw decoded=1\n"
              "        48 #0x0056 LF len=8 line=2\n"
              "        64 #0x0057 mask len=6 pad=2 line=2 left=0 right=0 span=7 n=2 packbits decoded=7\n"
              "        80 #0x0056 LF len=8 line=4\n"
              "        96 #0x0057 mask len=5 pad=3 line=4 left=6 right=0 span=1 n=1 raw decoded=1\n"
              "eof size=112\n"
              "check ok\n");
}

}  // namespace
