/*
 * Tests for ReadFileVersion, which scans a file's bytes for a version record and returns the file
 * version it holds, or none. Records are built at run time with MakeVersionRecord and copied byte
 * for byte, and the fixture writes them into numbered files under a temporary root, with Filler
 * padding to place each record at a chosen offset. The cases cover built programs stamped with a
 * version, files with no record or a cut-off one, records spoiled in one field, records across
 * kVersionScanChunk boundaries, and which record wins when several appear.
 */
#include "platform/fileversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using qz::FileVersion;

// Read at run time, so no complete valid record is ever among this program's
// constants: its own file must hold its own record only.
volatile std::uint32_t gProgramType = qz::kVersionTypeProgram;

Bytes RecordBytes(FileVersion version) {
    const qz::VersionRecord record = qz::MakeVersionRecord(version, gProgramType);
    Bytes bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// A valid record with one 32-bit field replaced.
Bytes RecordWith(std::size_t offset, std::uint32_t value) {
    Bytes bytes = RecordBytes({9, 9, 9, 9});
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}

// Filler that holds no signature byte.
Bytes Filler(std::size_t size) {
    Bytes bytes(size);
    // Values cycle through 0 to 0xAF, e.g. byte 176 is 0 again.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i % 0xB0);
    return bytes;
}

// Takes a by value, so a + b builds a new buffer and leaves both operands unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

FileVersion ParseVersion(const std::string& text) {
    std::istringstream in(text);
    std::uint16_t parts[4] = {};
    char dot;
    in >> parts[0] >> dot >> parts[1] >> dot >> parts[2] >> dot >> parts[3];
    return {parts[0], parts[1], parts[2], parts[3]};
}

class FileVersionFiles : public ::testing::Test {
protected:
    fs::path Write(const Bytes& bytes) {
        // count_ gives each written file a new name within one test.
        const fs::path path = root_.path() / ("file" + std::to_string(count_++));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    qz::testing::TempRoot root_;
    int count_ = 0;
};

TEST(FileVersionOfBuiltFiles, StampedProgramsReadTheirVersion) {
    // Each probe program is expected to carry the version spelled in its macro's name.
    EXPECT_EQ(qz::ReadFileVersion(QZ_PROBE_1_2_3_4), (FileVersion{1, 2, 3, 4}));
    EXPECT_EQ(qz::ReadFileVersion(QZ_PROBE_4_1_300_5), (FileVersion{4, 1, 300, 5}));
}

TEST(FileVersionOfBuiltFiles, EveryTestProgramAndThePlatformCarryTheProjectVersion) {
    const FileVersion project = ParseVersion(QZ_PROJECT_VERSION);
    const fs::path bin = fs::path(QZ_PROBE_1_2_3_4).parent_path();
    // /proc/self/exe is this test program itself.
    EXPECT_EQ(qz::ReadFileVersion("/proc/self/exe"), project);
    EXPECT_EQ(qz::ReadFileVersion(bin / "libqzplatform.so"), project);
    int programs = 0;
    for (const auto& entry : fs::directory_iterator(bin)) {
        const std::string name = entry.path().filename().string();
        // Only regular files named qzrc or ending in _test with something before the suffix count;
        // the size check excludes a file named just _test.
        if (!entry.is_regular_file() ||
            !(name == "qzrc" || (name.size() > 5 && name.ends_with("_test")))) {
            continue;
        }
        ++programs;
        EXPECT_EQ(qz::ReadFileVersion(entry.path()), project) << name;
    }
    // Guards against the loop having checked nothing.
    EXPECT_GE(programs, 1);
}

TEST_F(FileVersionFiles, NoRecordReadsAsNone) {
    const Bytes signature = {0xBD, 0x04, 0xEF, 0xFE};
    // Empty, long signature-free, a bare signature with nothing valid around it, and a signature
    // at the very end with no room for a record: all read as none.
    EXPECT_EQ(qz::ReadFileVersion(Write({})), std::nullopt);
    EXPECT_EQ(qz::ReadFileVersion(Write(Filler(200000))), std::nullopt);
    EXPECT_EQ(qz::ReadFileVersion(Write(Filler(100) + signature + Filler(100))), std::nullopt);
    EXPECT_EQ(qz::ReadFileVersion(Write(Filler(100) + signature)), std::nullopt);
}

TEST_F(FileVersionFiles, TheProductVersionComesFromTheSameRecord) {
    // The MS word holds the first two parts in its high and low 16 bits and LS the other two, so
    // 4<<16|1 and 7<<16|2 read as product 4.1.7.2.
    Bytes record = RecordWith(offsetof(qz::VersionRecord, productVersionMS), 4u << 16 | 1u);
    const std::uint32_t ls = 7u << 16 | 2u;
    std::memcpy(record.data() + offsetof(qz::VersionRecord, productVersionLS), &ls, 4);
    FileVersion product;
    EXPECT_EQ(qz::ReadFileVersion(Write(Filler(100) + record), &product), (FileVersion{9, 9, 9, 9}));
    EXPECT_EQ(product, (FileVersion{4, 1, 7, 2}));
    // A failed read leaves the product output as it was.
    FileVersion untouched{1, 1, 1, 1};
    EXPECT_EQ(qz::ReadFileVersion(Write(Filler(100)), &untouched), std::nullopt);
    EXPECT_EQ(untouched, (FileVersion{1, 1, 1, 1}));
}

TEST(FileVersionPaths, UnreadablePathsReadAsNone) {
    qz::testing::TempRoot dir;
    EXPECT_EQ(qz::ReadFileVersion(dir.path() / "missing"), std::nullopt);
    // A directory reads as none too, not as an error.
    EXPECT_EQ(qz::ReadFileVersion(dir.path()), std::nullopt);
}

TEST_F(FileVersionFiles, RecordAtTheStartOrTheEndIsFound) {
    EXPECT_EQ(qz::ReadFileVersion(Write(RecordBytes({1, 2, 3, 4}))), (FileVersion{1, 2, 3, 4}));
    EXPECT_EQ(qz::ReadFileVersion(Write(Filler(777) + RecordBytes({5, 6, 7, 8}))),
              (FileVersion{5, 6, 7, 8}));
}

// Each field that makes a record valid, spoiled alone.
struct Spoiled {
    const char* name;
    std::size_t offset;
    std::uint32_t value;
};
// The first loop below expects none for each entry, so each value breaks the record on its own.
const Spoiled kSpoiled[] = {
    {"signature", offsetof(qz::VersionRecord, signature), 0xFEEF04BCu},
    {"structVersion", offsetof(qz::VersionRecord, structVersion), 0x00020000u},
    {"flagsMask", offsetof(qz::VersionRecord, flagsMask), 0x17u},
    {"os", offsetof(qz::VersionRecord, os), 0x00000004u},
    {"type 0", offsetof(qz::VersionRecord, fileType), 0u},
    {"type 3", offsetof(qz::VersionRecord, fileType), 3u},
};

TEST_F(FileVersionFiles, RecordWithAWrongFieldIsPassedOver) {
    Bytes all;
    for (const auto& s : kSpoiled) {
        EXPECT_EQ(qz::ReadFileVersion(Write(Filler(10) + RecordWith(s.offset, s.value))),
                  std::nullopt)
            << s.name;
        // Laid back to back, so the scan must step past every spoiled record to reach the valid
        // one.
        all = all + RecordWith(s.offset, s.value);
    }
    // All of them, then a valid one: the valid one.
    EXPECT_EQ(qz::ReadFileVersion(Write(all + RecordBytes({7, 8, 9, 10}))),
              (FileVersion{7, 8, 9, 10}));
}

TEST_F(FileVersionFiles, BareSignatureAndJunkBeforeAValidRecord) {
    const Bytes signature = {0xBD, 0x04, 0xEF, 0xFE};
    // Bytes that start like the signature but break off, placed just before a real record, so a
    // scan resuming after a failed partial match must still find it.
    const Bytes lead = {0xBD, 0xBD, 0x04};
    // The valid record follows the bare signature at once, overlapping the
    // 52 bytes a record starting at the signature would span.
    EXPECT_EQ(qz::ReadFileVersion(Write(signature + RecordBytes({2, 0, 1, 7}))),
              (FileVersion{2, 0, 1, 7}));
    EXPECT_EQ(qz::ReadFileVersion(
                  Write(Filler(30) + signature + Filler(61) + lead + RecordBytes({2, 0, 1, 7}))),
              (FileVersion{2, 0, 1, 7}));
}

TEST_F(FileVersionFiles, FirstValidRecordWins) {
    // Two valid records with different versions: the earlier one is returned.
    EXPECT_EQ(qz::ReadFileVersion(Write(Filler(3) + RecordBytes({1, 1, 1, 1}) + Filler(5) +
                                        RecordBytes({2, 2, 2, 2}))),
              (FileVersion{1, 1, 1, 1}));
    // Also when the first lies in a later chunk than the file's start.
    EXPECT_EQ(qz::ReadFileVersion(Write(Filler(qz::kVersionScanChunk + 9) +
                                        RecordBytes({3, 3, 3, 3}) + RecordBytes({4, 4, 4, 4}))),
              (FileVersion{3, 3, 3, 3}));
}

TEST_F(FileVersionFiles, RecordStraddlingAChunkBoundaryIsFound) {
    const std::size_t chunk = qz::kVersionScanChunk;
    // Start offsets relative to the first and the second boundary: the
    // signature cut, the body cut, the last byte cut, ending on the boundary
    // and starting on it.
    const std::size_t starts[] = {chunk - 1,      chunk - 2,     chunk - 3,  chunk - 26,
                                  chunk - 51,     chunk - 52,    chunk,      chunk + 1,
                                  2 * chunk - 30, 2 * chunk - 51};
    // The 40 trailing filler bytes keep every record clear of the file's end, so only the chunk
    // split is tested.
    for (const std::size_t start : starts) {
        EXPECT_EQ(qz::ReadFileVersion(Write(Filler(start) + RecordBytes({6, 5, 4, 3}) + Filler(40))),
                  (FileVersion{6, 5, 4, 3}))
            << "record at " << start;
    }
}

TEST_F(FileVersionFiles, FileEndingInsideARecordHasNone) {
    const Bytes record = RecordBytes({1, 2, 3, 4});
    const std::size_t chunk = qz::kVersionScanChunk;
    // Puts the cut record at the start, across a boundary, right on one, and deep in a later
    // chunk.
    const std::size_t prefixes[] = {0, 100, chunk - 30, chunk, 3 * chunk - 20};
    // 4 keeps only the signature; 51 is one byte short of the 52-byte record.
    const std::size_t keeps[] = {4, 40, 51};
    for (const std::size_t prefix : prefixes) {
        for (const std::size_t keep : keeps) {
            // The truncated record is always the file's last bytes.
            const Bytes cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(keep));
            EXPECT_EQ(qz::ReadFileVersion(Write(Filler(prefix) + cut)), std::nullopt)
                << prefix << " + " << keep;
        }
    }
}

}  // namespace
