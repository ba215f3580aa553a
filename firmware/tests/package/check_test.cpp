/*
 * Drives the package check through VfxPackage: each VfxRecipe is built by BuildVfx, written to a
 * file by the fixture and checked, and failedStep names the first step that failed, 0 when all
 * pass. Path cases fail before the file's contents matter. Field cases each change one header
 * field to reach that field's own step. CRC cases set the stored value, the high half of word 96,
 * against the one computed over the area. CheckVfxImage runs the same steps on bytes in memory.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "package_fixture.h"

namespace firmware::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using CheckTest = PackageFixture;

TEST_F(CheckTest, PathsThatNameNoRegularFileFailBeforeAnyRead) {
    const std::string folder = PathOf("folder");
    std::filesystem::create_directory(folder);
    const std::string fifo = PathOf("fifo");
    // Opening a FIFO for reading blocks until a writer appears, so this case would hang if the
    // check read it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 1 GiB and one byte, sparse: never written in full.
    const std::string large = PathOf("large.vfx");
    {
        const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // The file is one byte over vfx::kMaxFileSize, so its size alone has to refuse it.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(vfx::kMaxFileSize + 1)), 0);
        ::close(fd);
    }
    const struct {
        std::string path;
        int step;
    } cases[] = {{"", 2}, {folder, 3}, {PathOf("missing.vfx"), 3}, {fifo, 3}, {large, 3}};
    for (const auto& c : cases) {
        VfxPackage package;
        EXPECT_EQ(static_cast<int>(package.Check(c.path).failedStep), c.step) << c.path;
        // The path is recorded even when the check fails.
        EXPECT_EQ(package.PackagePath(), c.path);
        EXPECT_FALSE(package.CheckVfxFile(c.path));
    }
}

TEST_F(CheckTest, EachFieldFailsAtItsStep) {
    // The default file size lets the cases place areas relative to the end of the file.
    const std::size_t size = BuildVfx(VfxRecipe()).size();
    const auto with = [](auto change) {
        VfxRecipe recipe;
        change(recipe);
        return recipe;
    };
    // The model bytes at offsets 116 to 122 must be stored complemented: the plain text, a change
    // to the last byte, or a 118-byte file too short to hold them all stop at step 4; format bytes
    // 04 00 at 114 pass, and other orders or values stop at step 5.
    const struct {
        const char* what;
        VfxRecipe recipe;
        int step;
    } cases[] = {
        {"builder default", VfxRecipe(), 0},
        {"model complemented",
         with([](VfxRecipe& s) { s.bytes = {{116, {0xB4, 0xAE, 0xA5, 0xC7, 0xBE, 0xB1, 0xBD}}}; }), 0},
        {"model plain", with([](VfxRecipe& s) { s.bytes = {{116, {'K', 'Q', 'Z', '8', 'A', 'N', 'B'}}}; }), 4},
        {"model last byte", with([](VfxRecipe& s) { s.bytes = {{122, {0xBC}}}; }), 4},
        {"118-byte file", with([](VfxRecipe& s) { s.fileSize = 118; }), 4},
        {"format 04 00", with([](VfxRecipe& s) { s.bytes = {{114, {0x04, 0x00}}}; }), 0},
        {"format 00 04", with([](VfxRecipe& s) { s.bytes = {{114, {0x00, 0x04}}}; }), 5},
        {"format 04 01", with([](VfxRecipe& s) { s.format = 0x0401; }), 5},
        {"area from 0, length = size",
         with([&](VfxRecipe& s) { s.words = {{71, 0}, {83, static_cast<std::uint32_t>(size)}}; }), 7},
        {"area from 0, length = size - 1",
         with([&](VfxRecipe& s) { s.words = {{71, 0}, {83, static_cast<std::uint32_t>(size - 1)}}; }), 10},
        {"length 0, low half of the CRC word set", with([](VfxRecipe& s) { s.words = {{83, 0}, {96, 0x0000BEEF}}; }),
         0},
        {"length 0, CRC 0x0001", with([](VfxRecipe& s) { s.words = {{83, 0}, {96, 0x00010000}}; }), 10},
        {"area runs 4 bytes past the end",
         with([&](VfxRecipe& s) { s.words = {{71, static_cast<std::uint32_t>(size - 5)}, {83, 9}}; }), 9},
    };
    // An area from 0 as long as the file stops at step 7, while one byte less reaches the CRC step
    // 10; start size - 5 with length 9 ends at size + 4 and stops at step 9; an empty area passes
    // with a high CRC half of 0, whatever the low half holds.
    for (const auto& c : cases) EXPECT_EQ(StepOf(c.recipe), c.step) << c.what;
}

TEST_F(CheckTest, TheCrcCoversExactlyTheArea) {
    const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Only the high half of word 96 is compared: 0xD64E1234 passes with its low half ignored,
    // 0xD64F0000 fails step 10, and the value computed over the nine digits is 0xD64E both times.
    for (const auto& [word96, step] : {std::pair{0xD64E1234u, 0}, std::pair{0xD64F0000u, 10}}) {
        VfxRecipe recipe;
        recipe.bytes = {{1024, digits}};
        recipe.words = {{71, 1024}, {83, 9}, {96, word96}};
        VfxPackage package;
        const VfxCheck check = package.Check(Write(recipe));
        EXPECT_EQ(static_cast<int>(check.failedStep), step) << std::hex << word96;
        EXPECT_EQ(check.computedCrc, 0xD64E);
        EXPECT_EQ(check.storedCrc, word96 >> 16);
    }
}

TEST_F(CheckTest, OneFlippedByteInA64KiBAreaFails) {
    VfxRecipe recipe;
    // The parts add up to 16384 + 3 × 8192 + 16384 + 8192 = 65536 bytes, the area length word 83
    // is expected to hold.
    recipe.partSizes = {16384, 8192, 8192, 8192, 16384, 8192};
    const Bytes clean = BuildVfx(recipe);
    ASSERT_EQ(VfxWordAt(clean, 83), 65536u);
    EXPECT_EQ(StepOf(recipe), 0);
    // Flips the low bit of the byte 40000 bytes into the area, which starts at 1024.
    recipe.bytes = {{1024 + 40000, {static_cast<std::uint8_t>(clean[1024 + 40000] ^ 0x01)}}};
    VfxPackage package;
    const VfxCheck check = package.Check(Write(recipe));
    EXPECT_EQ(check.failedStep, VfxStep::kCrc);
    EXPECT_NE(check.computedCrc, check.storedCrc);
    EXPECT_EQ(package.ReadVfxWord(104), 0u);  // no copy kept
}

TEST_F(CheckTest, AShortFileWithAnEmptyAreaPassesWithMainVersionZero) {
    VfxRecipe recipe;
    // A 400-byte file with an empty area and a zero stored CRC passes, and its main version then
    // reads as 0.
    recipe.fileSize = 400;
    recipe.words = {{83, 0}, {96, 0}};
    VfxPackage package;
    EXPECT_TRUE(package.CheckVfxFile(Write(recipe)));
    EXPECT_EQ(package.GetPackageMainVersion(), 0u);
}

TEST_F(CheckTest, TheImageCheckAgreesWithTheFileCheck) {
    VfxRecipe recipe;
    EXPECT_TRUE(CheckVfxImage(BuildVfx(recipe)).Passed());
    recipe.format = 0x0004;
    EXPECT_EQ(CheckVfxImage(BuildVfx(recipe)).failedStep, VfxStep::kFormat);
    // An empty image stops at the model step, just as a file too short for the model bytes does.
    EXPECT_EQ(CheckVfxImage({}).failedStep, VfxStep::kModel);
}

}  // namespace
}  // namespace firmware::testing
