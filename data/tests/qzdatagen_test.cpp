// The qzdatagen program: where it writes, what it prints, what it leaves.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform_testing/temp_root.h"
#include "refdata/refdata.h"

namespace qzdata {
namespace {

namespace fs = std::filesystem;

struct DatagenRun {
    int status = -1;
    std::string out;
};

DatagenRun RunDatagen(const std::string& arguments) {
    const std::string command = std::string("'") + QZ_DATAGEN_PATH + "' " + arguments + " 2>/dev/null";
    DatagenRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class QzDatagenTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
};

TEST_F(QzDatagenTest, WritesEveryFileAndNothingElse) {
    const fs::path dir = root_.path() / "out";
    fs::create_directories(dir);
    std::ofstream(dir / "keep.txt") << "mine";
    std::ofstream(dir / "QZK8n.yma") << "stale";

    const DatagenRun first = RunDatagen("--out '" + dir.string() + "'");
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "89 files written to " + dir.string() + "/\n");

    const std::vector<RefFile> files = BuildReferenceSet();
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        ++seen;
        // The user's alone, as every file the programs make (the file the
        // test made aside).
        if (entry.path().filename() == "keep.txt") continue;
        EXPECT_EQ(entry.status().permissions(), fs::perms::owner_read | fs::perms::owner_write) << entry.path();
    }
    EXPECT_EQ(seen, files.size() + 1);  // no temporary left behind
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "mine");
    for (const RefFile& f : files) {
        EXPECT_EQ(ReadFile(dir / f.name), std::string(f.bytes.begin(), f.bytes.end())) << f.name;
    }

    // A stamp no rewrite can give it: file times come from the kernel's
    // coarse clock, so a rewrite within its tick would keep the old one.
    const auto stamp = fs::last_write_time(dir / "keep.txt") - std::chrono::hours(1);
    fs::last_write_time(dir / "keep.txt", stamp);
    const DatagenRun second = RunDatagen("--out '" + dir.string() + "'");
    ASSERT_EQ(second.status, 0);
    for (const RefFile& f : files) {
        EXPECT_EQ(ReadFile(dir / f.name), std::string(f.bytes.begin(), f.bytes.end())) << f.name;
    }
    EXPECT_EQ(fs::last_write_time(dir / "keep.txt"), stamp);
}

TEST_F(QzDatagenTest, DefaultsToTheDriverDirectoryOfTheMachineRoot) {
    const DatagenRun run = RunDatagen("");
    ASSERT_EQ(run.status, 0);
    const fs::path driverDir = root_.path() / "Windows/System32/spool/drivers/x64/3";
    EXPECT_EQ(run.out, "89 files written to " + driverDir.string() + "/\n");
    EXPECT_TRUE(fs::is_regular_file(driverDir / "QZK8nN_HR_WCMYK.ymr"));
}

TEST_F(QzDatagenTest, OutMakesAMissingDirectory) {
    const fs::path dir = root_.path() / "a" / "b";
    const DatagenRun run = RunDatagen("--out '" + dir.string() + "/'");
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(fs::is_regular_file(dir / "QZK8n.ymcb"));
}

TEST_F(QzDatagenTest, ListAndManifestPrintWithoutWriting) {
    const std::vector<RefFile> files = BuildReferenceSet();
    const DatagenRun list = RunDatagen("--list");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, ListText(files));
    EXPECT_EQ(list.out.substr(0, 14), "QZK8n.yma 160\n");
    const DatagenRun manifest = RunDatagen("--manifest");
    EXPECT_EQ(manifest.status, 0);
    EXPECT_EQ(manifest.out, ManifestText(files));
    EXPECT_FALSE(fs::exists(root_.path() / "Windows/System32/spool/drivers/x64/3/QZK8n.yma"));
}

TEST_F(QzDatagenTest, BadArgumentsAndUnwritableTargetsFail) {
    EXPECT_EQ(RunDatagen("--bogus").status, 2);
    EXPECT_EQ(RunDatagen("--out").status, 2);
    EXPECT_EQ(RunDatagen("--list --manifest").status, 2);
    const fs::path file = root_.path() / "plain-file";
    std::ofstream(file) << "x";
    const DatagenRun run = RunDatagen("--out '" + file.string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace qzdata
