#include "platform/root.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// ---- A root no other user can swap -----------------------------------------

// What taking a root in a child process came to.
struct Outcome {
    int status = -1;   // the exit status: 0 when the root was taken, 77 when `become` failed
    std::string said;  // standard error
    std::string root;  // the root taken, when it was
};

// How the child is set up before it takes the root: `become` first, where
// given (a switch of user), then its environment (a value of nullopt unsets
// the variable).
struct ChildSetup {
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    std::function<bool()> become;
};

std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// The machine root taken in a child process, which ends when it is refused.
Outcome TakeRootInChild(const ChildSetup& setup) {
    int err[2], out[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return {};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(err[0]);
        ::close(err[1]);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], 2);
        if (setup.become && !setup.become()) ::_exit(77);
        for (const auto& [name, value] : setup.env) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        const std::string root = qz::MachineRoot().native();
        if (::write(out[1], root.data(), root.size()) != static_cast<ssize_t>(root.size())) ::_exit(3);
        ::_exit(0);
    }
    ::close(err[1]);
    ::close(out[1]);
    Outcome outcome;
    outcome.said = ReadToEnd(err[0]);
    outcome.root = ReadToEnd(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

Outcome TakeRootInChild(const fs::path& root, std::function<bool()> become = {}) {
    return TakeRootInChild({{{"QZ_ROOT", root.native()}}, std::move(become)});
}

// The words a refusal of `root` gives, up to the remedy that follows them.
std::string Refusing(const fs::path& root, const std::string& why) {
    return "refusing the machine root " + root.native() + ": " + why + "; ";
}

// The entries of a test's tree, made as the test says: a folder with its
// mode (and owner), a link with its target (and owner).
void MakeFolder(const fs::path& path, unsigned mode, uid_t uid = ::geteuid(), gid_t gid = ::getegid()) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void MakeLink(const fs::path& path, const std::string& target, uid_t uid = ::geteuid()) {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    ASSERT_EQ(::lchown(path.c_str(), uid, static_cast<gid_t>(-1)), 0) << path;
}

// What a case of a table expects: the root taken (`taken`, every folder of
// it 0700) or refused with `why`, and entries that must not have been made.
struct Expected {
    fs::path taken;
    std::string why;
    std::vector<fs::path> notMade;
};

void ExpectOutcome(const fs::path& given, const Outcome& outcome, const Expected& expected) {
    if (!expected.taken.empty()) {
        EXPECT_EQ(outcome.status, 0) << outcome.said;
        EXPECT_EQ(outcome.said, "");
        EXPECT_EQ(outcome.root, expected.taken.native());
        EXPECT_EQ(ModeOf(expected.taken), 0700u);
        ExpectDirectoryMap(expected.taken);
    } else {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.said.find(Refusing(given, expected.why)), std::string::npos) << outcome.said;
        EXPECT_EQ(outcome.root, "");
    }
    for (const fs::path& path : expected.notMade) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path << " was made";
    }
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

// A root in a folder that others could change under the programs is
// refused, in words that name the folder and what is wrong, before
// anything is made in it.
TEST_F(PrivateRootTest, ARootInAFolderOthersMayWriteIsRefused) {
    const struct {
        const char* what;
        unsigned holderMode;
        std::string why;
    } cases[] = {
        {"open to all, not sticky", 0777,
         "the folder " + holder_.string() + " on the way to it is writable by group and others (mode 0777)"},
        {"open to others", 0757, "the folder " + holder_.string() + " on the way to it is writable by others (mode 0757)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.holderMode, 0750);
        const Outcome outcome = TakeRootInChild(root_);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.said.find(Refusing(root_, c.why)), std::string::npos) << outcome.said;
        EXPECT_NE(outcome.said.find("set QZ_ROOT"), std::string::npos) << outcome.said;
        EXPECT_FALSE(fs::exists(root_ / "Windows"));
        EXPECT_EQ(ModeOf(root_), 0750u);  // refused as it is, not changed
        fs::permissions(holder_, fs::perms::owner_all);
        fs::remove_all(holder_);
    }
}

// The roots a careful user has: in a sticky folder open to all (as /tmp),
// or one of the user's own, whatever its mode, which is then closed to
// others.
TEST_F(PrivateRootTest, ARootOfTheUsersOwnIsTakenAndClosedToOthers) {
    const struct {
        const char* what;
        unsigned holderMode, rootMode;
    } cases[] = {
        {"in a sticky folder open to all", 01777, 0700},
        {"open to others for reading", 0755, 0755},
        {"open to its group", 0755, 0775},
        {"open to all", 0755, 0777},
        {"open to others for writing", 0755, 0703},
        {"closed already", 0700, 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.holderMode, c.rootMode);
        // Folders of the map an earlier version made open to others, and a
        // file in one.
        for (const char* loose : {"registry", "Windows", "Windows/System32", "Windows/System32/spool"}) {
            ASSERT_EQ(::mkdir((root_ / loose).c_str(), 0755), 0);
            ASSERT_EQ(::chmod((root_ / loose).c_str(), 0775), 0);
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

// Every folder from "/" down is looked at, those still to be made among
// them, and every link on the way is followed to a place that is there.
TEST_F(MachineRootTest, TheWholeWayIsCheckedAndItsLinksResolved) {
    const fs::path top = temp_.path() / "top";
    const fs::path open = top / "open", sticky = top / "sticky", real = top / "real";
    MakeFolder(top, 0755);
    MakeFolder(open, 0777);
    MakeFolder(open / "a", 0700);
    MakeFolder(sticky, 01777);
    MakeFolder(real, 0700);
    MakeLink(sticky / "link", "../real");  // relative, through ".."
    MakeLink(top / "hop", (top / "hop2").native());
    MakeLink(top / "hop2", real.native());
    MakeLink(top / "dangle", (top / "gone").native());
    MakeLink(top / "loop", "loop");
    WriteFile(top / "file", "");
    const std::string openToAll =
        "the folder " + open.native() + " on the way to it is writable by group and others (mode 0777)";
    const std::string dangling = (top / "gone").native() + ", which does not exist";
    const struct {
        const char* what;
        fs::path given;
        Expected expected;
    } cases[] = {
        {"a root two folders below one others may write", open / "a/qz", {{}, openToAll, {open / "a/qz"}}},
        {"folders to make below one others may write", open / "b/qz", {{}, openToAll, {open / "b"}}},
        {"through the user's link in a sticky folder", sticky / "link/qz", {real / "qz", "", {}}},
        {"through a link to a link", top / "hop/qz2", {real / "qz2", "", {}}},
        {"a root that is a link to nothing", top / "dangle", {{}, "it is a link to " + dangling, {top / "gone"}}},
        {"a link to nothing on the way",
         top / "dangle/qz",
         {{}, "the link " + (top / "dangle").native() + " on the way to it points to " + dangling, {top / "gone"}}},
        {"a link that leads to itself",
         top / "loop/qz",
         {{},
          "the link " + (top / "loop").native() + " on the way to it cannot be followed: " + std::strerror(ELOOP),
          {}}},
        {"a file on the way", top / "file/qz", {{}, "the entry " + (top / "file").native() + " on the way to it is not a folder", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOutcome(c.given, TakeRootInChild(c.given), c.expected);
    }
}

// The rest of the process uses the path the root led to when it was taken:
// a link on the way changed meanwhile changes nothing the process opens.
TEST_F(MachineRootTest, ALinkChangedLaterChangesNothingTheProcessOpens) {
    const fs::path first = temp_.path() / "first", second = temp_.path() / "second", link = temp_.path() / "link";
    fs::create_directory(first);
    fs::create_directory(second);
    fs::create_symlink(first, link);
    ScopedEnv env("QZ_ROOT", (link / "qz").c_str());
    ASSERT_EQ(qz::MachineRoot(), first / "qz");
    fs::remove(link);
    fs::create_symlink(second, link);
    EXPECT_EQ(qz::MachineRoot(), first / "qz");
    EXPECT_EQ(win::GetSystemDirectory(), qz::Utf8ToUtf16((first / "qz/Windows/System32").native()));
    std::FILE* f = win::FileOpenW(u"C:\\after.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(first / "qz/after.txt"));
    EXPECT_TRUE(fs::is_empty(second));
}

// A user of the machine that no entry of the user database names: the
// first uid from 4242 on that has none.
uid_t UnknownUid() {
    uid_t uid = 4242;
    while (::getpwuid(uid) != nullptr) ++uid;
    return uid;
}

// Switches the child to user `uid` (its group the same number, no others).
bool Become(uid_t uid, gid_t gid) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

TEST_F(PrivateRootTest, ARootOrHolderOfAnotherUserIsRefused) {
    if (!qz::testing::CanActAsOtherUser()) GTEST_SKIP() << qz::testing::kNoOtherUser;
    const std::string notMine = "belongs to nobody (uid 65534), not to root (uid 0)";
    const struct {
        const char* what;
        fs::path given;
        std::string why;
    } cases[] = {
        {"the root", root_, "it " + notMine},
        {"the folder holding it", holder_, "the folder " + holder_.string() + " on the way to it " + notMine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(0755, 0700);
        ASSERT_TRUE(qz::testing::GiveToOtherUser(c.given));
        const Outcome outcome = TakeRootInChild(root_);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.said.find(Refusing(root_, c.why)), std::string::npos) << outcome.said;
        EXPECT_FALSE(fs::exists(root_ / "Windows"));
        fs::remove_all(holder_);
    }
}

// Another user's folder or link anywhere on the way, or in the root, is
// refused; root's and the user's own are taken. Run as a user of the test's
// own (a uid no one has), with "nobody" as the other user.
TEST_F(MachineRootTest, AnotherUsersFolderOrLinkOnTheWayIsRefused) {
    if (!qz::testing::CanActAsOtherUser()) GTEST_SKIP() << qz::testing::kNoOtherUser;
    const uid_t me = UnknownUid();
    const gid_t myGroup = me;
    using qz::testing::kOtherGid;
    using qz::testing::kOtherUid;
    fs::permissions(temp_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path base = temp_.path() / "others";
    const fs::path shared = base / "shared", sticky = base / "sticky", mine = base / "mine";
    const fs::path planted = base / "planted", trap = base / "trap";
    MakeFolder(base, 0755, 0, 0);
    MakeFolder(shared, 0777, kOtherUid, kOtherGid);
    MakeFolder(sticky, 01777, 0, 0);
    MakeFolder(mine, 0700, me, myGroup);
    MakeFolder(sticky / "theirs", 0755, kOtherUid, kOtherGid);
    MakeFolder(base / "theirs-root", 0700, kOtherUid, kOtherGid);
    MakeLink(sticky / "theirs-link", mine.native(), kOtherUid);
    MakeLink(sticky / "my-link", mine.native(), me);
    MakeLink(sticky / "root-link", mine.native(), 0);
    // A root of the user's that was open to all, and a link another user
    // put in it in place of a folder of its map.
    MakeFolder(planted, 0777, me, myGroup);
    MakeFolder(trap, 0777, kOtherUid, kOtherGid);
    MakeLink(planted / "registry", trap.native(), kOtherUid);
    const std::string notMine = "belongs to nobody (uid 65534), not to uid " + std::to_string(me);
    const struct {
        const char* what;
        fs::path given;
        Expected expected;
    } cases[] = {
        {"below another user's open folder",
         shared / "A/qz",
         {{}, "the folder " + shared.native() + " on the way to it " + notMine, {shared / "A"}}},
        {"through another user's link in a sticky folder",
         sticky / "theirs-link/qz",
         {{}, "the link " + (sticky / "theirs-link").native() + " on the way to it " + notMine, {mine / "qz"}}},
        {"through the user's own link in a sticky folder", sticky / "my-link/qz", {mine / "qz", "", {}}},
        {"through root's link", sticky / "root-link/qz2", {mine / "qz2", "", {}}},
        {"in another user's folder in a sticky one",
         sticky / "theirs/qz",
         {{}, "the folder " + (sticky / "theirs").native() + " on the way to it " + notMine, {sticky / "theirs/qz"}}},
        {"another user's root", base / "theirs-root", {{}, "it " + notMine, {base / "theirs-root/Windows"}}},
        {"another user's link in the root",
         planted,
         {{}, "the link " + (planted / "registry").native() + " in it " + notMine, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = TakeRootInChild(c.given, [&] { return Become(me, myGroup); });
        ASSERT_NE(outcome.status, 77) << "could not switch to uid " << me;
        ExpectOutcome(c.given, outcome, c.expected);
    }
    EXPECT_TRUE(fs::is_empty(trap));
}

// ---- Groups of one user --------------------------------------------------------

// A user database of the test's own: users and groups for the cases below.
// alice's group is hers alone; erin's names bob as a member too; carol
// shares her primary group, team, with dave; frank's first entry names no
// one, a second entry of the same number (ops) names bob.
constexpr char kPasswd[] =
    "root:x:0:0:root:/root:/bin/sh\n"
    "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
    "alice:x:4242:4242::/home/alice:/bin/sh\n"
    "bob:x:4243:4243::/home/bob:/bin/sh\n"
    "carol:x:4244:4250::/home/carol:/bin/sh\n"
    "dave:x:4245:4250::/home/dave:/bin/sh\n"
    "erin:x:4246:4246::/home/erin:/bin/sh\n"
    "frank:x:4247:4247::/home/frank:/bin/sh\n";
constexpr char kGroup[] =
    "root:x:0:\n"
    "nogroup:x:65534:\n"
    "alice:x:4242:\n"
    "bob:x:4243:\n"
    "team:x:4250:\n"
    "erin:x:4246:erin,bob\n"
    "frank:x:4247:\n"
    "ops:x:4247:bob\n";
constexpr uid_t kAlice = 4242, kBob = 4243, kCarol = 4244, kErin = 4246, kFrank = 4247;
constexpr gid_t kTeam = 4250;

// In a mount namespace of the child's own, the files of the test's user
// database in place of the system's (/etc/passwd, /etc/group).
bool UseUserDatabase(const fs::path& passwd, const fs::path& group) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(group.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0) {
        std::fprintf(stderr, "cannot put a user database of the test's own in place: %s", std::strerror(errno));
        return false;
    }
    return true;
}

// An access list in the form the kernel keeps it (extended attribute
// system.posix_acl_access), little-endian: a header of version 2, then one
// entry {u16 tag, u16 permissions, u32 id} for the owner, user `other`, the
// owning group, the mask and others, in that order. Owner, group and mask
// rwx, others r-x: the folder's mode reads 0775 and `other` may write it.
std::string AccessListLettingWrite(uid_t other) {
    std::string bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    constexpr std::uint32_t kNoId = 0xFFFFFFFF;
    const struct {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    } entries[] = {{0x01, 7, kNoId}, {0x02, 7, other}, {0x04, 7, kNoId}, {0x10, 7, kNoId}, {0x20, 5, kNoId}};
    put(2, 4);
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.permissions, 2);
        put(e.id, 4);
    }
    return bytes;
}

// A folder writable by its group is taken when the group is the user's
// private one (a home under umask 002), and refused when another user is
// in it, by an entry of the group or as primary group, or when an access
// list on the folder may let another user write it.
TEST_F(MachineRootTest, AHomeOfTheUsersPrivateGroupIsTakenASharedGroupsRefused) {
    if (!qz::testing::CanActAsOtherUser()) GTEST_SKIP() << qz::testing::kNoOtherUser;
    fs::permissions(temp_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path passwd = temp_.path() / "passwd", group = temp_.path() / "group";
    WriteFile(passwd, kPasswd);
    WriteFile(group, kGroup);
    const fs::path base = temp_.path() / "homes";
    const fs::path alice = base / "alice", erin = base / "erin", carol = base / "carol", lent = base / "lent";
    MakeFolder(base, 0755, 0, 0);
    MakeFolder(alice, 0775, kAlice, kAlice);
    MakeFolder(alice / ".local", 0775, kAlice, kAlice);
    MakeFolder(alice / "qz", 0775, kAlice, kAlice);
    MakeFolder(erin, 0775, kErin, kErin);
    MakeFolder(carol, 0775, kCarol, kTeam);
    MakeFolder(lent, 0775, kAlice, kBob);  // alice's, in bob's group
    const fs::path frank = base / "frank", listed = base / "listed";
    MakeFolder(frank, 0775, kFrank, kFrank);
    MakeFolder(listed, 0775, kAlice, kAlice);  // alice's, and bob's by its access list
    const std::string list = AccessListLettingWrite(kBob);
    const bool listSet = ::setxattr(listed.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0;
    ASSERT_TRUE(listSet || errno == ENOTSUP) << std::strerror(errno);
    if (listSet) {
        ASSERT_EQ(ModeOf(listed), 0775u);  // the mask, in the group bits
    }
    const auto groupOf = [](const fs::path& folder, const std::string& group, const std::string& user) {
        return "the folder " + folder.native() + " on the way to it is writable by group (mode 0775), and that group, " +
               group + ", is not the private group of " + user;
    };
    const struct {
        const char* what;
        uid_t user;
        gid_t group;
        std::optional<std::string> home, root;
        Expected expected;
    } cases[] = {
        {"the default root in a home of the user's private group", kAlice, kAlice, alice.native(), std::nullopt,
         {alice / ".local/share/qzk8n", "", {}}},
        {"the user's own root open to that group", kAlice, kAlice, alice.native(), (alice / "qz").native(),
         {alice / "qz", "", {}}},
        {"a group whose entry names another member", kErin, kErin, erin.native(), (erin / "qz").native(),
         {{}, groupOf(erin, "erin (gid 4246)", "erin (uid 4246)"), {erin / "qz"}}},
        {"a group that is another user's primary group too", kCarol, kTeam, carol.native(), (carol / "qz").native(),
         {{}, groupOf(carol, "team (gid 4250)", "carol (uid 4244)"), {carol / "qz"}}},
        {"a group other than the user's own", kAlice, kAlice, lent.native(), (lent / "qz").native(),
         {{}, groupOf(lent, "bob (gid 4243)", "alice (uid 4242)"), {lent / "qz"}}},
        {"a group a second entry of which names another member", kFrank, kFrank, frank.native(),
         (frank / "qz").native(), {{}, groupOf(frank, "frank (gid 4247)", "frank (uid 4247)"), {frank / "qz"}}},
        {"a folder of the user's private group with an access list letting another user write it", kAlice, kAlice,
         alice.native(), (listed / "qz").native(),
         {{},
          "the folder " + listed.native() + " on the way to it has an access list that may let others write it (mode "
          "0775)",
          {listed / "qz"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool byList = c.root == (listed / "qz").native();
        if (byList && !listSet) {
            std::printf("the file system keeps no access lists: \"%s\" not run\n", c.what);
            continue;
        }
        const Outcome outcome = TakeRootInChild(
            {{{"HOME", c.home}, {"QZ_ROOT", c.root}},
             [&] { return UseUserDatabase(passwd, group) && Become(c.user, c.group); }});
        if (outcome.status == 77) GTEST_SKIP() << outcome.said;
        ExpectOutcome(c.root ? fs::path(*c.root) : alice / ".local/share/qzk8n", outcome, c.expected);
        if (byList) {
            EXPECT_NE(outcome.said.find("; remove the list (setfacl -b " + listed.native() +
                                        ") or close the folder to its group (chmod g-w " + listed.native() + ")"),
                      std::string::npos)
                << outcome.said;
        }
    }
    // The home and the folder the user made in it are not the programs' to
    // change.
    EXPECT_EQ(ModeOf(alice), 0775u);
    EXPECT_EQ(ModeOf(alice / ".local"), 0775u);
    EXPECT_EQ(ModeOf(alice / ".local/share"), 0700u);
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
