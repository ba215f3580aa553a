// The programs that write a file the user names: a write that fails leaves
// the earlier file byte for byte, and every name the file system takes can
// be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "kit/driver_directory.h"
#include "kit/test_machine.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `argv` with `environment` added, its output dropped, and with a file
// size limit of `fileSizeLimit` bytes (none when 0) whose signal is
// ignored, so a write past it fails as on a full disk. The exit status, or
// 128 + the signal that ended it.
int RunProgram(const std::vector<std::string>& argv, const Environment& environment, rlim_t fileSizeLimit = 0) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (fileSizeLimit != 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class UserFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        rasterprep::kit::WriteDriverDirectory(machine_.driverDir());
        design_ = machine_.Scratch("design.ppm");
        ASSERT_EQ(RunProgram({QZ_SAMPLE, "96", "64", design_}, {}), 0);
        script_ = machine_.Scratch("ok.txt");
        std::ofstream(script_) << "ok\n";
    }

    struct Writer {
        const char* what;
        const char* extension;
        std::function<std::vector<std::string>(const fs::path& target)> command;
        Environment environment;
    };
    std::vector<Writer> Writers() const {
        return {
            {"qzprops --devmode", ".dm",
             [](const fs::path& t) { return std::vector<std::string>{QZ_QZPROPS, "doc", "--devmode", t}; },
             {{"QT_QPA_PLATFORM", "offscreen"}, {"QZ_UI_SCRIPT", script_}}},
            {"qzraster", ".ymk8",
             [this](const fs::path& t) {
                 return std::vector<std::string>{QZ_RASTER, "--fixed-time", "1700000000", "--fixed-host",
                                                 QZ_SETTINGS, design_, t};
             },
             {}},
            {"qzsample", ".ppm", [](const fs::path& t) { return std::vector<std::string>{QZ_SAMPLE, "96", "64", t}; },
             {}},
            {"qztestprint", ".ppm",
             [](const fs::path& t) { return std::vector<std::string>{QZ_TESTPRINT, "--image", "167", t}; }, {}},
        };
    }

    rasterprep::kit::TestMachine machine_;
    fs::path design_;
    fs::path script_;
};

TEST_F(UserFilesTest, AFailedWriteLeavesTheEarlierFileByteForByte) {
    struct Failure {
        const char* what;
        rlim_t fileSizeLimit;
        bool readOnlyFolder;
    };
    const Failure failures[] = {
        {"a file size limit of 1024 bytes", 1024, false},
        {"a read-only folder", 0, true},
    };
    int n = 0;
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.what);
        const fs::path folder = machine_.Scratch("w" + std::to_string(n++));
        fs::create_directories(folder);
        const fs::path target = folder / (std::string("kept") + w.extension);
        // The earlier file, as the program wrote it (a device-mode file is
        // read before it is written again).
        ASSERT_EQ(RunProgram(w.command(target), w.environment), 0);
        const std::string earlier = ReadText(target);
        ASSERT_GT(earlier.size(), 1024u);
        for (const Failure& f : failures) {
            SCOPED_TRACE(f.what);
            if (f.readOnlyFolder && ::geteuid() == 0) continue;  // root writes anywhere
            if (f.readOnlyFolder) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            const int status = RunProgram(w.command(target), w.environment, f.fileSizeLimit);
            fs::permissions(folder, fs::perms::owner_all);
            EXPECT_NE(status, 0);
            EXPECT_LT(status, 128) << "ended by a signal";
            EXPECT_EQ(ReadText(target), earlier);
            EXPECT_EQ(Names(folder), std::vector<std::string>{target.filename()}) << "a temporary file stayed";
        }
    }
}

// Names up to the file system's limit of 255 bytes are written, in letters
// of one byte or of three.
TEST_F(UserFilesTest, EveryNameTheFileSystemTakesIsWritten) {
    const auto named = [](std::size_t bytes, const std::string& letter) {
        std::string name;
        while (name.size() + letter.size() + 5 <= bytes) name += letter;
        return name + std::string(bytes - 5 - name.size(), 'x') + ".ymk8";
    };
    const std::string names[] = {
        named(247, "a"), named(248, "a"), named(255, "a"),
        named(254, "\u65e5"),  // 83 Japanese letters
    };
    const Writer raster = Writers().at(1);
    for (const std::string& name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        const fs::path folder = machine_.Scratch("names");
        fs::create_directories(folder);
        ASSERT_EQ(RunProgram(raster.command(folder / name), raster.environment), 0);
        EXPECT_GT(fs::file_size(folder / name), 0u);
        EXPECT_EQ(Names(folder), std::vector<std::string>{name});
        fs::remove(folder / name);
    }
}

}  // namespace
