#include "platform/root.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;

// Sets (or unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadAll(std::FILE* f) {
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    return out;
}

void ExpectDirectoryMap(const fs::path& root) {
    for (const char* dir : {"Windows", "Windows/System32", "Windows/System32/spool/drivers/x64/3",
                            "ProgramData", "AppData/Local", "registry", "spool", "objects"}) {
        EXPECT_TRUE(fs::is_directory(root / dir)) << dir;
    }
}

class MachineRootTest : public ::testing::Test {
protected:
    qz::testing::TempRoot temp_;
};

class FileOpenTest : public MachineRootTest {
protected:
    FileOpenTest() { qz::MachineRoot(); }  // the directory map, for files made directly
};

TEST_F(MachineRootTest, WithoutQzRootItIsUnderHome) {
    const fs::path home = temp_.path() / "home";
    fs::create_directory(home);
    ScopedEnv homeEnv("HOME", home.c_str());
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv rootEnv("QZ_ROOT", unset);
        EXPECT_EQ(qz::MachineRoot(), home / ".local/share/qzk8n");
    }
    ExpectDirectoryMap(home / ".local/share/qzk8n");
}

TEST_F(MachineRootTest, FirstUseMakesTheDirectoryMap) {
    EXPECT_EQ(qz::MachineRoot(), temp_.path());
    ExpectDirectoryMap(temp_.path());
}

TEST_F(MachineRootTest, EveryCallFollowsQzRoot) {
    const fs::path a = temp_.path() / "a";
    const fs::path b = temp_.path() / "b";
    {
        ScopedEnv env("QZ_ROOT", a.c_str());
        EXPECT_EQ(qz::MachineRoot(), a);
        EXPECT_EQ(win::GetWindowsDirectory(), qz::Utf8ToUtf16((a / "Windows").native()));
    }
    {
        ScopedEnv env("QZ_ROOT", (b.native() + "//").c_str());  // trailing separators go
        EXPECT_EQ(qz::MachineRoot(), b);
        EXPECT_EQ(win::GetWindowsDirectory(), qz::Utf8ToUtf16((b / "Windows").native()));
    }
    ExpectDirectoryMap(a);
    ExpectDirectoryMap(b);
}

TEST_F(MachineRootTest, RootRemovedWhileRunningIsMadeAgain) {
    const fs::path root = temp_.path() / "again";
    ScopedEnv env("QZ_ROOT", root.c_str());
    qz::MachineRoot();
    fs::remove_all(root);
    qz::MachineRoot();
    ExpectDirectoryMap(root);
}

TEST_F(MachineRootTest, FoldersAreUtf16WithoutTrailingSlash) {
    const std::string root = temp_.path().native();
    EXPECT_EQ(win::GetWindowsDirectory(), qz::Utf8ToUtf16(root + "/Windows"));
    EXPECT_EQ(win::GetSystemDirectory(), qz::Utf8ToUtf16(root + "/Windows/System32"));
    EXPECT_EQ(qz::CommonAppDataDir(), qz::Utf8ToUtf16(root + "/ProgramData"));
    EXPECT_EQ(qz::LocalAppDataDir(), qz::Utf8ToUtf16(root + "/AppData/Local"));
}

TEST_F(MachineRootTest, RootWithNonAsciiNameIsUtf8OnDiskAndUtf16InNames) {
    const fs::path root = temp_.path() / "caf\xC3\xA9";
    ScopedEnv env("QZ_ROOT", root.c_str());
    EXPECT_EQ(win::GetWindowsDirectory(),
              qz::Utf8ToUtf16(temp_.path().native()) + u"/caf\u00E9/Windows");
    ExpectDirectoryMap(root);
}

TEST(OsPath, BackslashesBecomeSlashesAndTextBecomesUtf8) {
    const struct {
        std::u16string wide;
        std::string os;
    } cases[] = {
        {u"dir\\sub\\file.txt", "dir/sub/file.txt"},
        {u"/root/Windows\\qzdata.qzd", "/root/Windows/qzdata.qzd"},
        {u"\\\\double", "//double"},
        {u"caf\u00E9\\\u65E5", "caf\xC3\xA9/\xE6\x97\xA5"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        EXPECT_EQ(qz::OsPath(c.wide).native(), c.os);
    }
    EXPECT_EQ(qz::OsPathA("caf\xE9\\\x80.txt").native(), "caf\xC3\xA9/\xE2\x82\xAC.txt");
}

TEST_F(MachineRootTest, DriveCIsTheMachineRoot) {
    const std::string root = temp_.path().native();
    const struct {
        std::u16string wide;
        std::string os;
    } cases[] = {
        {u"C:\\SendMon.dat", root + "/SendMon.dat"},
        {u"c:\\Windows\\qzdata.qzd", root + "/Windows/qzdata.qzd"},
        {u"C:/Windows", root + "/Windows"},
        {u"C:\\", root},
        {u"C:", "C:"},                    // no separator: a plain name
        {u"D:\\x", "D:/x"},             // other drives are not mapped
        {u"dir\\C:\\x", "dir/C:/x"},  // only at the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        EXPECT_EQ(qz::OsPath(c.wide).native(), c.os);
    }
    EXPECT_EQ(qz::OsPathA("C:\\caf\xE9").native(), root + "/caf\xC3\xA9");
    // A file made through the mapped name lies under the root.
    std::FILE* f = win::FileOpenW(u"C:\\mapped.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(temp_.path() / "mapped.txt"));
}

// An ANSI path for every file on the machine: the plain name where the code
// page has its letters, drive C: for the root's own letters where it has not.
TEST_F(MachineRootTest, AnsiPathOfKeepsEveryLetterOrSaysItCannot) {
    const std::string plain = temp_.path().native() + "/caf\xC3\xA9";  // "café": in the code page
    const std::string wide = temp_.path().native() + "/a\xE6\x97\xA5\xE6\x9C\xAC" "b";  // "a日本b": not
    struct Case {
        std::string root;
        std::u16string path;
        std::optional<std::string> ansi;
    };
    const std::vector<Case> cases = {
        {plain, qz::Utf8ToUtf16(plain + "/Windows/x.dat"), qz::Utf16ToAnsi(qz::Utf8ToUtf16(plain)) + "/Windows/x.dat"},
        {wide, qz::Utf8ToUtf16(wide + "/Windows/System32/spool/drivers/x64/3/"),
         "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\"},
        {wide, qz::Utf8ToUtf16(wide + "/spool/fileport/7.tmp"), "C:\\spool\\fileport\\7.tmp"},
        {wide, u"C:\\Windows\\caf\u00e9.dat", "C:\\Windows\\caf\xE9.dat"},
        {wide, qz::Utf8ToUtf16(wide + "/\xE6\x97\xA5.dat"), std::nullopt},  // a letter below the root
        {wide, qz::Utf8ToUtf16(wide + "x/a.dat"), std::nullopt},            // beside the root, not under it
        {wide, u"/elsewhere/\u65e5.dat", std::nullopt},
        {wide, u"/elsewhere/caf\u00e9.dat", "/elsewhere/caf\xE9.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qz::Utf16ToUtf8(c.path));
        ScopedEnv root("QZ_ROOT", c.root.c_str());
        const std::optional<std::string> ansi = qz::AnsiPathOf(c.path);
        EXPECT_EQ(ansi, c.ansi);
        if (ansi) {
            EXPECT_EQ(qz::OsPathA(*ansi), qz::OsPath(c.path));
        }
    }
    // A file opens through the drive-C: form.
    ScopedEnv root("QZ_ROOT", wide.c_str());
    WriteFile(fs::path(wide) / "Windows" / "qzdata.qzd", "messenger");
    const std::optional<std::string> ansi = qz::AnsiPathOf(qz::Utf8ToUtf16(wide + "/Windows/qzdata.qzd"));
    ASSERT_TRUE(ansi);
    std::FILE* f = win::FileOpenA(*ansi, "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "messenger");
    std::fclose(f);
}

TEST_F(FileOpenTest, WindowsDirectoryFileOpensUnderTheRoot) {
    WriteFile(temp_.path() / "Windows" / "qzdata.qzd", "messenger");
    // Open it by the name components build.
    std::FILE* f = win::FileOpenW(win::GetWindowsDirectory() + u"\\qzdata.qzd", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "messenger");
    std::fclose(f);
}

TEST_F(FileOpenTest, AnsiNameOpensTheUtf8File) {
    WriteFile(temp_.path() / "caf\xC3\xA9 \xE2\x82\xAC.txt", "ansi");
    const std::string ansiRoot = qz::Utf16ToAnsi(qz::Utf8ToUtf16(temp_.path().native()));
    std::FILE* f = win::FileOpenA(ansiRoot + "\\caf\xE9 \x80.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "ansi");
    std::fclose(f);
}

TEST_F(FileOpenTest, WritingCreatesTheConvertedName) {
    std::FILE* f = win::FileOpenW(qz::LocalAppDataDir() + u"\\\u00FCber.bin", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(temp_.path() / "AppData/Local/\xC3\xBC" "ber.bin"));
}

TEST_F(FileOpenTest, DescriptorIsClosedOnExec) {
    WriteFile(temp_.path() / "f", "");
    for (const char* mode : {"r", "rb", "re", "r+"}) {
        SCOPED_TRACE(mode);
        std::FILE* f = win::FileOpenA(temp_.path().native() + "/f", mode);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);
        std::fclose(f);
    }
}

TEST_F(FileOpenTest, NameHoldingNulIsRefusedNotCut) {
    WriteFile(temp_.path() / "a", "short name");
    const std::string root = temp_.path().native();
    errno = 0;
    EXPECT_EQ(win::FileOpenA(root + std::string("/a\0b", 4), "rb"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(win::FileOpenW(qz::Utf8ToUtf16(root) + std::u16string(u"/a\0b", 4), "rb"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(FileOpenTest, MissingFileFailsWithErrno) {
    errno = 0;
    EXPECT_EQ(win::FileOpenW(win::GetWindowsDirectory() + u"\\missing.qzd", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
