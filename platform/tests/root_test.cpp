#include "platform/root.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform_testing/file_modes.h"
#include "platform_testing/other_user.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;
using qz::testing::ModeOf;
using qz::testing::ScopedUmask;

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

// ---- A root of the user's own --------------------------------------------------

struct Outcome {
    int status = -1;  // the exit status; 0 when the root was taken
    std::string said;  // standard error
};

// The machine root `root` taken in a child process, which ends when the
// root is refused.
Outcome TakeRootInChild(const fs::path& root) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[1], 2);
        ::setenv("QZ_ROOT", root.c_str(), 1);
        qz::MachineRoot();
        ::_exit(0);
    }
    ::close(pipe[1]);
    Outcome outcome;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) outcome.said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

class PrivateRootTest : public MachineRootTest {
protected:
    // A holder folder and the root in it, each with its mode.
    void Make(unsigned holderMode, unsigned rootMode) {
        ASSERT_EQ(::mkdir(holder_.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(root_.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(root_.c_str(), rootMode), 0);
        ASSERT_EQ(::chmod(holder_.c_str(), holderMode), 0);
    }

    const fs::path holder_ = temp_.path() / "holder";
    const fs::path root_ = holder_ / "root";
};

// A root that others could change under the programs is refused, in words
// that name the folder and what is wrong, before anything is made in it.
TEST_F(PrivateRootTest, ARootOthersMayWriteIsRefused) {
    const std::string refusing = "refusing the machine root " + root_.string() + ": ";
    const struct {
        const char* what;
        unsigned holderMode, rootMode;
        std::string said;
    } cases[] = {
        {"root open to all", 0755, 0777, refusing + "it is writable by group and others (mode 0777)"},
        {"root open to its group", 0755, 0770, refusing + "it is writable by group (mode 0770)"},
        {"root open to others", 0700, 0703, refusing + "it is writable by others (mode 0703)"},
        {"holder open to all, not sticky", 0777, 0700,
         refusing + "the folder holding it, " + holder_.string() + ", is writable by group and others (mode 0777)"},
        {"holder open to its group", 0775, 0700,
         refusing + "the folder holding it, " + holder_.string() + ", is writable by group (mode 0775)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.holderMode, c.rootMode);
        const Outcome outcome = TakeRootInChild(root_);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.said.find(c.said), std::string::npos) << outcome.said;
        EXPECT_NE(outcome.said.find("set QZ_ROOT"), std::string::npos) << outcome.said;
        EXPECT_FALSE(fs::exists(root_ / "Windows"));
        EXPECT_EQ(ModeOf(root_), c.rootMode);  // refused as it is, not changed
        fs::permissions(holder_, fs::perms::owner_all);
        fs::remove_all(holder_);
    }
}

// The roots a careful user has: in a sticky folder open to all (as /tmp),
// or one that others may read, which is then closed to them.
TEST_F(PrivateRootTest, ARootOfTheUsersOwnIsTakenAndClosedToOthers) {
    const struct {
        const char* what;
        unsigned holderMode, rootMode;
    } cases[] = {
        {"in a sticky folder open to all", 01777, 0700},
        {"open to others for reading", 0755, 0755},
        {"closed already", 0700, 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.holderMode, c.rootMode);
        // Folders of the map an earlier version made open to others, and a
        // file in one.
        for (const char* loose : {"registry", "Windows", "Windows/System32", "Windows/System32/spool"}) {
            ASSERT_EQ(::mkdir((root_ / loose).c_str(), 0755), 0);
            ASSERT_EQ(::chmod((root_ / loose).c_str(), 0755), 0);
        }
        WriteFile(root_ / "registry/HKLM.hive", "[K]\n");
        const Outcome outcome = TakeRootInChild(root_);
        EXPECT_EQ(outcome.status, 0) << outcome.said;
        EXPECT_EQ(outcome.said, "");
        EXPECT_EQ(ModeOf(root_), 0700u);
        EXPECT_EQ(ModeOf(holder_), c.holderMode);  // not the programs' to change
        ExpectDirectoryMap(root_);
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            if (entry.is_directory()) {
                EXPECT_EQ(ModeOf(entry.path()), 0700u) << entry.path();
            }
        }
        std::ifstream hive(root_ / "registry/HKLM.hive");
        std::string kept;
        std::getline(hive, kept);
        EXPECT_EQ(kept, "[K]");
        fs::remove_all(holder_);
    }
}

TEST_F(PrivateRootTest, ARootOrHolderOfAnotherUserIsRefused) {
    if (!qz::testing::CanActAsOtherUser()) GTEST_SKIP() << qz::testing::kNoOtherUser;
    const std::string refusing = "refusing the machine root " + root_.string() + ": ";
    const std::string notMine = "belongs to nobody (uid 65534), not to root (uid 0)";
    const struct {
        const char* what;
        fs::path given;
        std::string said;
    } cases[] = {
        {"the root", root_, refusing + "it " + notMine},
        {"the folder holding it", holder_, refusing + "the folder holding it, " + holder_.string() + ", " + notMine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(0755, 0700);
        ASSERT_TRUE(qz::testing::GiveToOtherUser(c.given));
        const Outcome outcome = TakeRootInChild(root_);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.said.find(c.said), std::string::npos) << outcome.said;
        EXPECT_FALSE(fs::exists(root_ / "Windows"));
        fs::remove_all(holder_);
    }
}

// The default root and every folder on the way to it are the user's alone,
// though the umask would open them to others; the home folder is left as
// it is.
TEST_F(MachineRootTest, TheDefaultRootAndTheFoldersOnTheWayArePrivate) {
    const fs::path home = temp_.path() / "home";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv rootEnv("QZ_ROOT", nullptr);
    for (const mode_t mask : {022, 077}) {
        SCOPED_TRACE(mask);
        ScopedUmask umask(mask);
        ASSERT_EQ(qz::MachineRoot(), home / ".local/share/qzk8n");
        EXPECT_EQ(ModeOf(home), 0755u);
        for (const char* made : {".local", ".local/share", ".local/share/qzk8n"}) {
            EXPECT_EQ(ModeOf(home / made), 0700u) << made;
        }
        for (const auto& entry : fs::recursive_directory_iterator(home / ".local/share/qzk8n")) {
            EXPECT_EQ(ModeOf(entry.path()), 0700u) << entry.path();
        }
        fs::remove_all(home / ".local");
    }
}

}  // namespace
