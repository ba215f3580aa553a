/*
 * Tests VfxPackage's readers on packages the fixture builds from a VfxRecipe. Nothing reads until
 * CheckVfxFile passes, and a later failing check drops what the earlier pass allowed. Reads are
 * bounded by the copy taken at check time, even for offsets and lengths near 2^64, and later
 * changes to the file do not reach them.
 */
#include <filesystem>

#include "package_fixture.h"

namespace firmware::testing {
namespace {

using ReadersTest = PackageFixture;

// The four bytes at offset 416 read most significant first as the main version, 0x01020003. The
// text form prints the top byte in hex unpadded, the next byte as two hex digits and the low 16
// bits as four, in lower case.
TEST_F(ReadersTest, VersionWordsAndTheirUserForm) {
    VfxRecipe recipe;
    recipe.bytes = {{416, {0x01, 0x02, 0x00, 0x03}}};
    VfxPackage package;
    ASSERT_TRUE(package.CheckVfxFile(Write(recipe)));
    EXPECT_EQ(package.GetPackageMainVersion(), 0x01020003u);
    EXPECT_EQ(FormatVersionText(package.GetPackageMainVersion()), "1.02.0003");
    EXPECT_EQ(FormatVersionText(0x1A0B000C), "1a.0b.000c");
    EXPECT_EQ(FormatVersionText(0), "0.00.0000");
}

// ReadVfxWord indexes by four-byte word: size / 4 - 1 is the last whole word, and size / 4 is past
// the end and reads 0. ReadVfxBytes refuses any range that ends past the copy, whether by one byte
// (size - 15 with 16) or by a length near 2^64. A zero length passes even with a null buffer.
TEST_F(ReadersTest, RangesAreReadInsideTheCopyOnly) {
    const std::vector<std::uint8_t> image = BuildVfx(VfxRecipe());
    const std::uint64_t size = image.size();
    VfxPackage package;
    ASSERT_TRUE(package.CheckVfxFile(Write(VfxRecipe())));

    EXPECT_EQ(package.ReadVfxWord(size / 4 - 1), VfxWordAt(image, size / 4 - 1));
    EXPECT_EQ(package.ReadVfxWord(size / 4), 0u);
    EXPECT_EQ(package.ReadVfxWord(0xFFFFFFFFFFFFFFFFu), 0u);

    std::vector<std::uint8_t> buffer(16, 0xAA);
    EXPECT_TRUE(package.ReadVfxBytes(size - 16, 16, buffer.data()));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), image.end() - 16));
    EXPECT_FALSE(package.ReadVfxBytes(size - 15, 16, buffer.data()));
    EXPECT_FALSE(package.ReadVfxBytes(0xFFFFFFFF, 2, buffer.data()));
    EXPECT_FALSE(package.ReadVfxBytes(2, 0xFFFFFFFFFFFFFFFFu, buffer.data()));
    EXPECT_TRUE(package.ReadVfxBytes(0xFFFFFFFF, 0, nullptr));

    const auto span = package.PackageBytes(1024, 12);
    ASSERT_TRUE(span.has_value());
    EXPECT_TRUE(std::equal(span->begin(), span->end(), image.begin() + 1024));
    EXPECT_FALSE(package.PackageBytes(size, 1).has_value());
}

TEST_F(ReadersTest, WithoutAPassingCheckNothingIsRead) {
    std::uint8_t byte = 0;
    VfxPackage fresh;
    EXPECT_EQ(fresh.ReadVfxWord(29), 0u);
    EXPECT_FALSE(fresh.ReadVfxBytes(0, 1, &byte));
    EXPECT_FALSE(fresh.PackageBytes(0, 1).has_value());

    VfxPackage package;
    ASSERT_TRUE(package.CheckVfxFile(Write(VfxRecipe())));
    VfxRecipe broken;
    broken.format = 0;
    // The failing check still records the new path, but words now read 0 and byte reads fail; the
    // earlier pass is not kept.
    EXPECT_FALSE(package.CheckVfxFile(Write(broken, "broken.vfx")));
    EXPECT_EQ(package.PackagePath(), PathOf("broken.vfx"));
    EXPECT_EQ(package.ReadVfxWord(29), 0u);
    EXPECT_EQ(package.GetPackageMainVersion(), 0u);
    EXPECT_FALSE(package.ReadVfxBytes(0, 1, &byte));
}

// The sending reads the package that was checked, whatever became of the
// file since.
TEST_F(ReadersTest, WordsAndPartsComeFromTheCheckedCopy) {
    VfxRecipe first;
    first.versions = {0x01000000, 0x01000001, 0x01000002, 0x01000003, 0x01000004, 0x01000005};
    VfxRecipe second = first;
    second.versions[0] = 0x02000000;
    second.seed = 7;
    const std::vector<std::uint8_t> firstImage = BuildVfx(first);
    // Words 151 and 162 of the first image give the offset and size of the part compared below.
    const std::uint32_t offset = VfxWordAt(firstImage, 151), size = VfxWordAt(firstImage, 162);

    VfxPackage package;
    const std::string path = Write(first);
    ASSERT_TRUE(package.CheckVfxFile(path));
    const auto expectFirst = [&](const char* when) {
        EXPECT_EQ(package.GetPackageMainVersion(), 0x01000000u) << when;
        std::vector<std::uint8_t> part(size);
        ASSERT_TRUE(package.ReadVfxBytes(offset, size, part.data())) << when;
        EXPECT_TRUE(std::equal(part.begin(), part.end(), firstImage.begin() + offset)) << when;
    };
    std::filesystem::remove(path);
    expectFirst("after the file was removed");
    Write(second);
    expectFirst("after the file was replaced");
    ASSERT_TRUE(package.CheckVfxFile(path));
    EXPECT_EQ(package.GetPackageMainVersion(), 0x02000000u);
}

// With versions 1 to 6, each component's version word is paired with its part id; part id 4 never
// appears. Each part's tag carries that id at byte 4 and, for these small versions, the version at
// byte 11.
TEST_F(ReadersTest, TheComponentTableLinksVersionsToPartIds) {
    VfxRecipe recipe;
    recipe.versions = {1, 2, 3, 4, 5, 6};
    VfxPackage package;
    ASSERT_TRUE(package.CheckVfxFile(Write(recipe)));
    std::vector<std::pair<std::uint32_t, std::int32_t>> seen;
    for (const FirmwareComponent& c : kFirmwareComponents) {
        seen.emplace_back(package.ReadVfxWord(c.versionWord), c.partId);
        // Each part begins with its tag: "QZFW", the part id, the version.
        const auto part = package.PackageBytes(package.ReadVfxWord(c.offsetWord), package.ReadVfxWord(c.sizeWord));
        ASSERT_TRUE(part.has_value() && part->size() >= kPartTagSize) << c.name;
        EXPECT_EQ(std::string(part->begin(), part->begin() + 4), "QZFW");
        EXPECT_EQ((*part)[4], c.partId);
        EXPECT_EQ((*part)[11], seen.back().first);
        EXPECT_EQ(c.firstId >> 8, c.partId);
        EXPECT_EQ(c.lastId >> 8, c.partId);
    }
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {{1, 1}, {2, 2}, {3, 3},
                                                                          {4, 5}, {5, 6}, {6, 7}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace firmware::testing
