#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli.h"
#include "platform_testing/temp_root.h"

namespace qzvfx {
namespace {

struct Result {
    int code;
    std::string out;
};

Result RunArgs(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = Run(args, out, err);
    return {code, out.str()};
}

TEST(QzvfxTest, TheSamplePackagePassesWithVersionsAndParts) {
    const Result r = RunArgs({"check", QZ_SAMPLE_VFX});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("ok\n", 0), 0u) << r.out;
    for (const char* line : {"version main 1.03.0000\n", "version lcd 1.01.0000\n",
                             "part 1 main offset=1024 size=4096 inside the checked area\n",
                             "part 7 lcd offset="}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
    }
}

TEST(QzvfxTest, AFlippedAreaByteNamesTheCrcStepWithBothCrcs) {
    qz::testing::TempRoot root;
    const std::string path = (root.path() / "p.vfx").string();
    ASSERT_EQ(RunArgs({"make", path, "--version", "head=2.00.0001", "--part-size", "100", "--seed", "3"}).code, 0);
    const Result good = RunArgs({"check", path});
    EXPECT_EQ(good.code, 0);
    EXPECT_NE(good.out.find("version head 2.00.0001\n"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("part 6 head offset=1424 size=100 inside the checked area\n"), std::string::npos)
        << good.out;

    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(1100);
    const char byte = static_cast<char>(file.get() ^ 0x20);
    file.seekp(1100);
    file.put(byte);
    file.close();
    const Result bad = RunArgs({"check", path});
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out.rfind("failed at step 10: CRC: stored 0x", 0), 0u) << bad.out;
    EXPECT_NE(bad.out.find(", computed 0x"), std::string::npos) << bad.out;
}

TEST(QzvfxTest, BadCommandLinesAreUsageErrors) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"check"},
                                               {"make", "x.vfx", "--version", "main"},
                                               {"make", "x.vfx", "--version", "boot=1.00.0000"},
                                               {"make", "x.vfx", "--version", "main=100.00.0000"},
                                               {"make", "x.vfx", "--part-size", "0"},
                                               {"make", "x.vfx", "--seed"}}) {
        EXPECT_EQ(RunArgs(args).code, 2) << args.size();
    }
}

// A path the file step refuses is named for what it is; the step's number stays.
TEST(QzvfxTest, ARefusedPathSaysWhatIsWrongWithIt) {
    namespace fs = std::filesystem;
    qz::testing::TempRoot root;
    const fs::path fifo = root.path() / "fifo.vfx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = root.path() / "big.vfx";
    std::ofstream(big).close();
    fs::resize_file(big, (std::uintmax_t{1} << 30) + 1);  // sparse
    const struct {
        fs::path path;
        const char* said;
    } cases[] = {
        {"/nonexistent", "failed at step 3: no such file\n"},
        {root.path() / "missing" / "p.vfx", "failed at step 3: no such file\n"},
        {root.path(), "failed at step 3: a folder, not a file\n"},
        {fifo, "failed at step 3: not a regular file\n"},
        {big, "failed at step 3: larger than 1 GiB\n"},
    };
    for (const auto& c : cases) {
        const Result r = RunArgs({"check", c.path.string()});
        EXPECT_EQ(r.code, 1) << c.path;
        EXPECT_EQ(r.out, c.said) << c.path;
    }
}

}  // namespace
}  // namespace qzvfx
