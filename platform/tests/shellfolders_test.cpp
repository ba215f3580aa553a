// Shell folders, temporary file names, the message-box entry and the fixed
// computer of QZ_FIXED_SYSINFO.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "platform/random_seed.h"
#include "platform/root.h"
#include "platform/shellfolders.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/winerror.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;

TEST(ShellFolders, LocalApplicationDataIsUnderTheRoot) {
    qz::testing::TempRoot root;
    std::u16string path;
    // The folder path is built under the TempRoot directory, so the expected value follows
    // root.path() rather than any real profile.
    ASSERT_EQ(win::SHGetFolderPathW(win::CSIDL_LOCAL_APPDATA, path), win::S_OK);
    EXPECT_EQ(qz::OsPath(path), root.path() / "AppData" / "Local");
    // A folder id other than local application data is rejected with E_INVALIDARG, and the output
    // string is left empty rather than keeping the previous path.
    EXPECT_EQ(win::SHGetFolderPathW(0x0005, path), win::E_INVALIDARG);
    EXPECT_TRUE(path.empty());
}

TEST(TempFileNames, EachCallCreatesANewFileWithThePrefix) {
    qz::testing::TempRoot root;
    const std::u16string dir = qz::LocalAppDataDir();
    std::set<std::u16string> names;
    for (int i = 0; i < 50; ++i) {
        std::u16string path;
        // The prefix passed is four characters, but only its first three reach the name, as the
        // next checks show.
        const std::uint32_t n = win::GetTempFileNameW(dir, u"KSYZ", 0, path);
        ASSERT_NE(n, 0u);
        const std::string name = qz::OsPath(path).filename().string();
        EXPECT_EQ(name.substr(0, 3), "KSY");
        // The name is three prefix characters, four hex digits and ".tmp", eleven characters in
        // all.
        EXPECT_EQ(name.size(), 3u + 4u + 4u);
        EXPECT_EQ(name.substr(7), ".tmp");
        EXPECT_TRUE(fs::is_regular_file(qz::OsPath(path)));
        // With number 0 each call creates a fresh file, so fifty calls give fifty distinct paths.
        EXPECT_TRUE(names.insert(path).second);
    }
    std::u16string path;
    // A directory that does not exist makes the call return 0 and set ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(win::GetTempFileNameW(dir + u"\\missing", u"KSY", 0, path), 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
    // A given number only forms the name. The 50 names above start from a
    // random number and may have made KSY01AB.tmp there: this one is asked
    // in a folder of its own.
    const std::u16string given = dir + u"\\given";
    ASSERT_TRUE(fs::create_directory(qz::OsPath(given)));
    // A nonzero number is returned unchanged and written as four uppercase hex digits: 0x1AB
    // becomes 01AB.
    EXPECT_EQ(win::GetTempFileNameW(given, u"KSY", 0x1AB, path), 0x1ABu);
    EXPECT_EQ(qz::OsPath(path).filename(), "KSY01AB.tmp");
    EXPECT_FALSE(fs::exists(qz::OsPath(path)));
    // The folder stays empty, proving that a given number creates no file.
    EXPECT_TRUE(fs::is_empty(qz::OsPath(given)));
}

// The first number tried comes from the seed (its low 16 bits); while a name
// is taken the next number is tried, past FFFF on to 0001, never 0000.
TEST(TempFileNames, TakenNamesAreSkippedFromTheSeededNumber) {
    // Each case lists files made before the seed is set and the numbers that three seeded calls
    // must return.
    const struct {
        const char* what;
        std::uint32_t seed;
        std::vector<std::uint32_t> taken;     // made before
        std::vector<std::uint32_t> expected;  // three calls in a row
    } cases[] = {
        {"free", 0x1234, {}, {0x1234, 0x1235, 0x1236}},
        {"taken ones skipped", 0x1234, {0x1234, 0x1236}, {0x1235, 0x1237, 0x1238}},
        {"high bits ignored", 0xABCD1234, {}, {0x1234, 0x1235, 0x1236}},
        {"past FFFF", 0xFFFE, {}, {0xFFFE, 0xFFFF, 0x0001}},
        {"0000 never", 0x10000, {0x0001}, {0x0002, 0x0003, 0x0004}},
    };
    for (const auto& c : cases) {
        qz::testing::TempRoot root;
        const std::u16string dir = qz::LocalAppDataDir();
        std::u16string path;
        // Asking with a given number only yields the path; the stream then creates the file with a
        // marker word.
        for (std::uint32_t n : c.taken) {
            win::GetTempFileNameW(dir, u"KSY", n, path);
            std::ofstream(qz::OsPath(path)) << "taken";
        }
        // The seed is set only after the taken files exist. Take "0000 never": seed 0x10000 keeps
        // low bits 0000, which is skipped, and 0001 is taken, so the first call gets 0002.
        const qz::ScopedRandomSeed seed(c.seed);
        std::vector<std::uint32_t> numbers;
        for (int i = 0; i < 3; ++i) {
            numbers.push_back(win::GetTempFileNameW(dir, u"KSY", 0, path));
            EXPECT_TRUE(fs::is_regular_file(qz::OsPath(path))) << c.what;
        }
        EXPECT_EQ(numbers, c.expected) << c.what;
        // The names taken before are left as they were.
        for (std::uint32_t n : c.taken) {
            // The same given number gives the same path again, so the marker can be read back to
            // check it was not overwritten.
            win::GetTempFileNameW(dir, u"KSY", n, path);
            std::ifstream in(qz::OsPath(path));
            std::string text;
            in >> text;
            EXPECT_EQ(text, "taken") << c.what;
        }
    }
}

TEST(MessageBoxEntry, TheInstalledEntryAnswers) {
    std::u16string seen;
    std::uint32_t type = 0;
    // The returned previous entry is kept and put back further down.
    auto previous = qz::ReplaceMessageBoxEntry([&](void*, std::u16string_view text, std::u16string_view caption,
                                                   std::uint32_t t) {
        seen = std::u16string(caption) + u": " + std::u16string(text);
        type = t;
        return 6;
    });
    EXPECT_EQ(win::MessageBoxW(nullptr, u"text", u"caption", win::MB_SYSTEMMODAL | win::MB_ICONERROR), 6);
    EXPECT_EQ(seen, u"caption: text");
    // The type reaches the entry unchanged, as the bitwise OR of the two flags.
    EXPECT_EQ(type, 0x1010u);
    qz::ReplaceMessageBoxEntry(previous);
    ::testing::internal::CaptureStderr();
    // With the previous entry restored, the box goes to stderr as "caption: text", with the
    // newline turned into a space, and the call returns 1.
    EXPECT_EQ(win::MessageBoxW(nullptr, u"two\nlines", u"box", 0), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "box: two lines\n");
}

TEST(FixedSysinfo, OneComputerInEveryProcess) {
    // The third argument 1 overwrites any value already set.
    setenv("QZ_FIXED_SYSINFO", "1", 1);
    std::string brand;
    // Leaves 0x80000002 to 0x80000004 give twelve registers whose bytes, lowest first, form the
    // brand string.
    for (std::uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
        const qz::CpuidRegs r = qz::Cpuid(leaf);
        for (const std::uint32_t w : {r.eax, r.ebx, r.ecx, r.edx})
            for (int i = 0; i < 4; ++i) brand += static_cast<char>((w >> (8 * i)) & 0xFF);
    }
    // Only the text before the first NUL byte is compared.
    EXPECT_EQ(brand.substr(0, brand.find('\0')), "QZ Test CPU");
    EXPECT_EQ(qz::Cpuid(0x80000000u).eax, 0x80000004u);
    win::MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    ASSERT_TRUE(win::GlobalMemoryStatusEx(&m));
    // Shifting right by 20 gives whole MiB: 16384 MiB of physical memory in total.
    EXPECT_EQ(m.ullTotalPhys >> 20, 16384u);
    EXPECT_EQ(m.ullAvailPhys >> 20, 8192u);
    EXPECT_EQ(m.ullAvailVirtual >> 20, 65535u);
    win::OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_EQ(win::RtlGetVersion(&v), win::STATUS_SUCCESS);
    EXPECT_EQ(v.dwMajorVersion, 10u);
    EXPECT_EQ(v.dwBuildNumber, 19045u);
    unsetenv("QZ_FIXED_SYSINFO");
}

}  // namespace
