/*
 * Tests the file operations: no-sharing opens through ExclusiveFile, CopyFileW and DeleteFileW
 * with their Windows-style error codes, whole-file replacement through ReplaceFileContents and the
 * streaming ReplacementFile, the current directory, and the documents folder and removable-drive
 * probe. Each test works inside the fixture's TempRoot, and paths reach the Windows-style calls as
 * UTF-16 converted from the native UTF-8 path. Many tests count the folder's entries afterwards,
 * so a temporary file left behind by any operation fails them. Others open a descriptor on the
 * target before a copy or replacement and read it afterwards: seeing the old bytes there shows the
 * name now points at a new file and the old one was never written.
 */
#include "platform/fileops.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/replace_file.h"
#include "platform/text.h"
#include "platform/userdirs.h"
#include "platform_testing/other_user.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;
using qz::ExclusiveFile;

// Converts the native UTF-8 path into the UTF-16 string that the Windows-style calls and
// ExclusiveFile take.
std::u16string W(const fs::path& p) { return qz::Utf8ToUtf16(p.native()); }

// Binary mode, so no newline translation. The temporary stream is flushed and closed at the end of
// the statement, before the caller goes on.
void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A file that cannot be opened yields an empty string, because both iterators then compare equal;
// the replacement tests rely on this to mean "absent".
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets its own TempRoot, and dir() is the folder everything below is made in.
class FileOpsTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
    fs::path dir() const { return root_.path(); }
};

// --- no-sharing opens -------------------------------------------------------

TEST_F(FileOpsTest, SecondNoSharingOpenFailsUntilTheFirstCloses) {
    const fs::path file = dir() / "qzdata.qzd";
    WriteText(file, "record");
    // Saved so the mode after the later create-always write can be compared with the mode the file
    // had first.
    const fs::perms before = fs::status(file).permissions();
    ExclusiveFile reader = ExclusiveFile::Open(W(file), ExclusiveFile::Mode::kReadExisting);
    ASSERT_TRUE(reader.is_open());
    // While the first handle is open, both a second reader and a would-be writer are refused with
    // a sharing violation. The last error is cleared first so a stale value cannot satisfy the
    // check.
    for (auto mode : {ExclusiveFile::Mode::kReadExisting, ExclusiveFile::Mode::kWriteCreateAlways}) {
        win::SetLastError(0);
        EXPECT_FALSE(ExclusiveFile::Open(W(file), mode).is_open());
        EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
    }
    // The refused writer emptied nothing.
    EXPECT_EQ(ReadText(file), "record");
    // The first reader still sees all six bytes of "record", so the refused opens did not disturb
    // its handle.
    char buffer[16] = {};
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 6);
    EXPECT_TRUE(reader.Close());
    // Only after Close does the create-always open succeed; it truncates the file, and "new"
    // replaces "record".
    ExclusiveFile writer = ExclusiveFile::Open(W(file), ExclusiveFile::Mode::kWriteCreateAlways);
    ASSERT_TRUE(writer.is_open());
    EXPECT_TRUE(writer.Write("new", 3));
    writer.Close();
    EXPECT_EQ(ReadText(file), "new");
    // Masking the earlier mode with owner_all keeps only the owner's bits, so any group or others
    // access the file had before is gone after the write.
    EXPECT_EQ(fs::status(file).permissions(), before & fs::perms::owner_all) << "a written file is closed to others";
}

TEST_F(FileOpsTest, NoSharingOpenFailures) {
    struct Case {
        const char* what;
        fs::path path;
        ExclusiveFile::Mode mode;
        std::uint32_t error;
    };
    // A folder to open as a file, for the case that must fail with access denied.
    fs::create_directories(dir() / "folder");
    // A link planted in the file's place is not followed, to read or write.
    WriteText(dir() / "elsewhere", "the user's file");
    fs::create_symlink(dir() / "elsewhere", dir() / "link");
    // Each case pairs a path and mode with the error GetLastError must report. A missing file and
    // a missing folder give different codes, for reads and for writes alike.
    const Case cases[] = {
        {"a link", dir() / "link", ExclusiveFile::Mode::kReadExisting, win::ERROR_ACCESS_DENIED},
        {"a link, write", dir() / "link", ExclusiveFile::Mode::kWriteCreateAlways, win::ERROR_ACCESS_DENIED},
        {"missing file", dir() / "none", ExclusiveFile::Mode::kReadExisting, win::ERROR_FILE_NOT_FOUND},
        {"missing folder", dir() / "no" / "file", ExclusiveFile::Mode::kReadExisting, win::ERROR_PATH_NOT_FOUND},
        {"missing folder, write", dir() / "no" / "file", ExclusiveFile::Mode::kWriteCreateAlways, win::ERROR_PATH_NOT_FOUND},
        {"a folder", dir() / "folder", ExclusiveFile::Mode::kReadExisting, win::ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win::SetLastError(0);
        EXPECT_FALSE(ExclusiveFile::Open(W(c.path), c.mode).is_open());
        EXPECT_EQ(win::GetLastError(), c.error);
    }
    // The refused write through the link left the file it points to unchanged.
    EXPECT_EQ(ReadText(dir() / "elsewhere"), "the user's file");
    // A new file is the owner's alone.
    ExclusiveFile made = ExclusiveFile::Open(W(dir() / "made"), ExclusiveFile::Mode::kWriteCreateAlways);
    ASSERT_TRUE(made.is_open());
    // A file newly made by a create-always open has exactly owner read and write.
    EXPECT_EQ(fs::status(dir() / "made").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// --- copy and delete ----------------------------------------------------------

TEST_F(FileOpsTest, CopyReplacesTheTargetWithoutDisturbingItsReaders) {
    const fs::path source = dir() / "new.bin";
    const fs::path target = dir() / "module.so";
    WriteText(source, "new contents");
    WriteText(target, "old");
    // The source is 0744 and the target 0600. The modes differ so the checks below can tell which
    // one each copy took.
    fs::permissions(source, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // A reader of the old target (as a loaded module is).
    const int reader = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(win::CopyFileW(W(source).c_str(), W(target).c_str(), 0));
    EXPECT_EQ(ReadText(target), "new contents");
    char old[8] = {};
    // The descriptor opened before the copy still reads the three old bytes. The target's name now
    // points at a new file, and the old file was never overwritten.
    EXPECT_EQ(::pread(reader, old, sizeof old, 0), 3);
    EXPECT_STREQ(old, "old");
    ::close(reader);
    // The replaced target keeps its own mode (a private file stays private);
    // a new one takes the owner's bits of the source's, a program's execute
    // bit among them, and is open to no one else.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A target that does not exist yet: the source's owner bits (7 of 0744) give 0700, and the
    // group and others read bits are dropped.
    ASSERT_TRUE(win::CopyFileW(W(source).c_str(), W(dir() / "new.so").c_str(), 0));
    EXPECT_EQ(ReadText(dir() / "new.so"), "new contents");
    EXPECT_EQ(fs::status(dir() / "new.so").permissions() & fs::perms::all, fs::perms::owner_all);
    // A target of the user's own that others could read is closed to them.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_TRUE(win::CopyFileW(W(source).c_str(), W(target).c_str(), 0));
    // The existing target was 0604 and comes out 0600: others lose their read bit while the
    // target's owner bits stay as they were.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // No temporary file stays behind.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir())) entries += entry.is_regular_file();
    // Only new.bin, module.so and new.so are regular files here, so any temporary file a copy left
    // behind would raise the count above three.
    EXPECT_EQ(entries, 3);
}

// Save As onto a file another user made in a folder open to all: the copy
// is a new file of the user's, private as the source is, and the other
// user's file is never written.
TEST_F(FileOpsTest, CopyOntoAnotherUsersFileIsTheUsersOwnWithTheSourcesMode) {
    // The test needs a way to hand a file to another user, so it is skipped where that is not
    // possible.
    if (!qz::testing::CanActAsOtherUser()) GTEST_SKIP() << qz::testing::kNoOtherUser;
    const fs::path shared = dir() / "shared";
    fs::create_directories(shared);
    // The shared folder is open to all (0777), so this user can replace entries in it even when
    // those entries belong to someone else.
    fs::permissions(shared, fs::perms::all);
    const fs::path source = dir() / "job.tmp";
    const fs::path theirs = shared / "job.ymk8";
    WriteText(source, "the user's job");
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);
    WriteText(theirs, "theirs");
    // Their file is writable by everyone, so writing into it in place would succeed. The checks
    // below show that this did not happen.
    fs::permissions(theirs, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    ASSERT_TRUE(qz::testing::GiveToOtherUser(theirs));
    // Holds the other user's original file open, so it can be read again after the copy.
    const int held = ::open(theirs.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);

    ASSERT_TRUE(win::CopyFileW(W(source).c_str(), W(theirs).c_str(), 0)) << win::GetLastError();
    struct stat st {};
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    // The name now belongs to this user with the source's 0600 mode, so it points at a file this
    // user made rather than at theirs.
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadText(theirs), "the user's job");
    char kept[16] = {};
    // The held descriptor still reads the six bytes of "theirs", so the other user's file was
    // never written.
    EXPECT_EQ(::pread(held, kept, sizeof kept, 0), 6);
    EXPECT_STREQ(kept, "theirs");
    ::close(held);
}

TEST_F(FileOpsTest, CopyFailures) {
    const fs::path source = dir() / "a";
    WriteText(source, "a");
    WriteText(dir() / "exists", "keep");
    struct Case {
        const char* what;
        fs::path from, to;
        win::BOOL failIfExists;
        std::uint32_t error;
    };
    // Only the last case asks to fail when the target exists. The others pass 0, so their failures
    // come from the missing paths alone.
    const Case cases[] = {
        {"missing source", dir() / "none", dir() / "b", 0, win::ERROR_FILE_NOT_FOUND},
        {"missing source folder", dir() / "no" / "a", dir() / "b", 0, win::ERROR_PATH_NOT_FOUND},
        {"missing target folder", source, dir() / "no" / "b", 0, win::ERROR_PATH_NOT_FOUND},
        {"target exists", source, dir() / "exists", 1, win::ERROR_FILE_EXISTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win::SetLastError(0);
        EXPECT_FALSE(win::CopyFileW(W(c.from).c_str(), W(c.to).c_str(), c.failIfExists));
        EXPECT_EQ(win::GetLastError(), c.error);
    }
    EXPECT_EQ(ReadText(dir() / "exists"), "keep");
    // Root bypasses folder permissions, so the read-only-folder case runs only for other users.
    if (::geteuid() != 0) {
        fs::create_directories(dir() / "ro");
        // A 0500 folder can be listed and entered, but no entry can be made in it, so the copy is
        // refused.
        fs::permissions(dir() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(win::CopyFileW(W(source).c_str(), W(dir() / "ro" / "b").c_str(), 0));
        EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
        fs::permissions(dir() / "ro", fs::perms::owner_all);
    }
}

TEST_F(FileOpsTest, ReplaceWritesTheWholeFileWithItsModeBesideItsReaders) {
    const fs::path target = dir() / "hive.dat";
    WriteText(target, "old");
    const int reader = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    // An explicit mode used as given, without the umask, and synced to disk before the rename.
    ASSERT_TRUE(qz::ReplaceFileContents(target, "new contents", {.mode = 0644, .lessUmask = false, .sync = true}));
    EXPECT_EQ(ReadText(target), "new contents");
    char old[8] = {};
    // The reader opened before the replacement still sees "old", so the new contents went to a new
    // file that took the name.
    EXPECT_EQ(::pread(reader, old, sizeof old, 0), 3);
    ::close(reader);
    // Only the permission bits, as a number, so they can be compared with octal literals.
    const auto perms = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all); };
    EXPECT_EQ(perms(target), 0644u);

    // Without options the file is private whatever the umask; asked for,
    // the umask applies as to any other new file.
    const mode_t previous = ::umask(022);
    const bool made = qz::ReplaceFileContents(dir() / "made.json", "{}");
    const bool lessUmask = qz::ReplaceFileContents(dir() / "build.cpp", "//", {.mode = 0666, .lessUmask = true});
    ::umask(previous);
    ASSERT_TRUE(made);
    ASSERT_TRUE(lessUmask);
    // By default the file is 0600, although a umask of 022 alone would have allowed more.
    EXPECT_EQ(perms(dir() / "made.json"), 0600u);
    EXPECT_EQ(ReadText(dir() / "made.json"), "{}");
    // With lessUmask, 0666 less the umask of 022 gives 0644.
    EXPECT_EQ(perms(dir() / "build.cpp"), 0644u);

    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir())) entries += entry.is_regular_file();
    // hive.dat, made.json and build.cpp are the only regular files, so no temporary file remains.
    EXPECT_EQ(entries, 3);
}

TEST_F(FileOpsTest, ReplaceFailuresLeaveNoTemporaryFile) {
    // errno is cleared so the check below sees only what the call itself set.
    errno = 0;
    EXPECT_FALSE(qz::ReplaceFileContents(dir() / "no" / "file", "x"));
    EXPECT_EQ(errno, ENOENT);
    // A folder cannot be replaced by a file: the rename fails after the write.
    fs::create_directories(dir() / "folder" / "inner");
    errno = 0;
    EXPECT_FALSE(qz::ReplaceFileContents(dir() / "folder", "x"));
    EXPECT_NE(errno, 0);
    // The failed rename left the folder and its contents in place.
    EXPECT_TRUE(fs::is_directory(dir() / "folder" / "inner"));
    int entries = 0;
    // Counts everything except folders, so a leftover temporary file would be seen. Only "folder"
    // should be here.
    for (const auto& entry : fs::directory_iterator(dir())) entries += !entry.is_directory();
    EXPECT_EQ(entries, 0);
}

// The streaming form: what the caller does between creation and commit, and
// what the target and its folder hold afterwards.
TEST_F(FileOpsTest, ReplacementFileCommitsWholeOrLeavesTheTargetAsItWas) {
    // Each case runs one use of a ReplacementFile and then checks the target's contents and mode,
    // plus errno when the use failed.
    struct Case {
        const char* what;
        const char* target;  // under dir(); "old" is there beforehand
        qz::ReplaceOptions options;
        // Writes through the file; false when the test did not commit.
        std::function<bool(qz::ReplacementFile&)> use;
        bool committed;
        std::string contents;  // the target's afterwards ("" when absent)
        unsigned mode;         // the target's mode when committed
        int error;             // errno after a failure
    };
    // Makes a use function that writes through the stdio stream and then commits. A failing fputs
    // skips the commit through the short-circuit, and the case then reports that nothing was
    // committed.
    const auto writeAndCommit = [](const char* bytes) {
        return [bytes](qz::ReplacementFile& f) {
            return std::fputs(bytes, f.stream()) >= 0 && f.Commit();
        };
    };
    // The loop sets a umask of 027, so the second case's 0666 less that umask gives 0640.
    const Case cases[] = {
        {"stream, private by default", "a.png", {}, writeAndCommit("new"), true, "new", 0600, 0},
        {"stream, mode less the umask", "a.cpp", {.mode = 0666, .lessUmask = true}, writeAndCommit("new"), true, "new",
         0640, 0},
        {"stream, fixed mode, synced", "b.dat", {.mode = 0604, .lessUmask = false, .sync = true},
         writeAndCommit("new"), true, "new", 0604, 0},
        {"descriptor released and closed by the caller, fixed mode, synced", "c.job",
         {.mode = 0640, .lessUmask = false, .sync = true},
         [](qz::ReplacementFile& f) {
             // Until the commit the file is its owner's alone.
             struct stat st {};
             // The temporary file is 0600 even though 0640 was asked for; the requested mode is
             // checked on the target only after the commit.
             EXPECT_EQ(::stat(f.temporaryPath().c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0600u);
             // After Release the caller owns the descriptor and closes it itself. Commit must
             // still work after that close.
             const int fd = f.Release();
             const bool written = qz::WriteAll(fd, "released", 8);
             return ::close(fd) == 0 && written && f.Commit();
         },
         true, "released", 0640, 0},
        {"abandoned after a write", "old.txt", {},
         [](qz::ReplacementFile& f) {
             // Writes through the raw descriptor and then abandons the file, so the target keeps
             // "old".
             EXPECT_TRUE(qz::WriteAll(f.fd(), "partial", 7));
             f.Abandon();
             return false;
         },
         false, "old", 0, 0},
        {"destroyed without a commit", "old.txt", {},
         [](qz::ReplacementFile& f) { return !qz::WriteAll(f.fd(), "partial", 7); }, false, "old", 0, 0},
        // A file size limit of 4 bytes makes the buffered write fail at the
        // commit's flush.
        {"a write that fails at the flush", "old.txt", {},
         [](qz::ReplacementFile& f) {
             // Saved so the limit can be put back once the commit has been tried.
             struct rlimit before {};
             ::getrlimit(RLIMIT_FSIZE, &before);
             struct rlimit small = before;
             small.rlim_cur = 4;
             // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the
             // test process.
             const auto previous = std::signal(SIGXFSZ, SIG_IGN);
             ::setrlimit(RLIMIT_FSIZE, &small);
             // The sixteen bytes stay in the stdio buffer, so the limit is hit only when Commit
             // flushes them.
             std::fputs("longer than four", f.stream());
             const bool committed = f.Commit();
             // errno is saved before setrlimit and signal can change it, then restored so the loop
             // can check it.
             const int error = errno;
             ::setrlimit(RLIMIT_FSIZE, &before);
             std::signal(SIGXFSZ, previous);
             errno = error;
             return committed;
         },
         false, "old", 0, EFBIG},
    };
    const auto perms = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all); };
    const fs::path folder = dir() / "replace";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh folder that holds only old.txt.
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteText(folder / "old.txt", "old");
        // A umask of 027 for the case, restored only after the ReplacementFile has been destroyed.
        const mode_t previous = ::umask(027);
        bool committed = false;
        {
            // Inner scope, so the ReplacementFile is destroyed before the target is read. The
            // uncommitted cases rely on that destruction leaving the target as it was.
            qz::ReplacementFile file(folder / c.target, c.options);
            ASSERT_TRUE(file.isOpen());
            // The temporary file sits beside the target under a hidden name: for "a.png", the path
            // starts with the folder, then "/.a.png.".
            EXPECT_EQ(file.temporaryPath().rfind((folder / ".").native() + c.target + ".", 0), 0u);
            errno = 0;
            committed = c.use(file);
            // Failing cases that expect an error of 0 do not check errno.
            if (!committed && c.error != 0) {
                EXPECT_EQ(errno, c.error);
            }
        }
        ::umask(previous);
        EXPECT_EQ(committed, c.committed);
        // An uncommitted new target such as "a.png" is absent, so ReadText yields "".
        EXPECT_EQ(ReadText(folder / c.target), c.contents);
        if (c.committed) {
            EXPECT_EQ(perms(folder / c.target), c.mode);
        }
        // Only the target (and the old file) remain: no temporary file.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected{"old.txt"};
        // old.txt is always expected. The target is added only when it was committed and differs
        // from old.txt.
        if (c.committed && std::string(c.target) != "old.txt") expected.insert(expected.begin(), c.target);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
    // The target's folder missing: no file is made.
    errno = 0;
    // The target's folder is missing, so the file never opens and errno must read ENOENT.
    qz::ReplacementFile missing(folder / "no" / "file");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(missing.fd(), -1);
    // Committing a file that never opened fails and makes nothing.
    EXPECT_FALSE(missing.Commit());
}

// Every name the file system takes can be replaced: the temporary name is
// cut to fit one file name, at a character's start.
TEST_F(FileOpsTest, ReplaceTakesEveryNameTheFileSystemTakes) {
    // Builds a name of exactly `bytes` bytes: repeats `letter` while it and the 5-byte ".ymk8"
    // still fit, fills the gap with 'x', then adds ".ymk8". Example: 254 bytes of a three-byte
    // letter gives 83 letters (249 bytes), no 'x', and ".ymk8".
    const auto named = [](std::size_t bytes, const std::string& letter) {
        std::string name;
        while (name.size() + letter.size() + 5 <= bytes) name += letter;
        name += std::string(bytes - 5 - name.size(), 'x');
        return name + ".ymk8";
    };
    struct Case {
        const char* what;
        std::string name;
    };
    const std::string japanese = "\u65e5";  // three bytes
    // The cases include names at the 255-byte limit and multibyte letters placed where the
    // temporary name has to be cut.
    const Case cases[] = {
        {"247 bytes", named(247, "a")},
        {"248 bytes", named(248, "a")},
        {"254 bytes", named(254, "a")},
        {"255 bytes", named(255, "a")},
        {"83 three-byte letters and .ymk8: 254 bytes", named(254, japanese)},
        {"a three-byte letter across the cut", std::string(246, 'a') + japanese + "bbbbb"},
        {"two-byte letters, 255 bytes", named(255, "\u00fc")},
        {"a four-byte letter across the cut", std::string(245, 'a') + "\U0001F600" + "bbbbbb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), 255u);
        const fs::path target = dir() / c.name;
        WriteText(target, "old");
        {
            qz::ReplacementFile file(target);
            ASSERT_TRUE(file.isOpen()) << std::strerror(errno);
            const std::string temporary = fs::path(file.temporaryPath()).filename().native();
            EXPECT_LE(temporary.size(), 255u);
            // "." + a leading part of the name that ends before a character + "." + 6 letters.
            const std::size_t kept = temporary.size() - 8;
            EXPECT_EQ(temporary.substr(0, kept + 2), "." + c.name.substr(0, kept) + ".");
            // The byte after the kept part is not a UTF-8 continuation byte (10xxxxxx), so the cut
            // falls at a character's start, unless the whole name was kept.
            EXPECT_TRUE(kept == c.name.size() || (static_cast<unsigned char>(c.name[kept]) & 0xC0) != 0x80);
            ASSERT_TRUE(qz::WriteAll(file.fd(), "new", 3));
            ASSERT_TRUE(file.Commit());
        }
        EXPECT_EQ(ReadText(target), "new");
        fs::remove(target);
        // Once the target is removed the folder is empty, so no temporary file remains.
        EXPECT_TRUE(fs::is_empty(dir()));
    }
}

TEST_F(FileOpsTest, DeleteRemovesAFileButNotAHeldOneOrAFolder) {
    const fs::path file = dir() / "job.tmp";
    WriteText(file, "x");
    {
        // While this no-sharing handle is open, deleting the file fails with a sharing violation.
        ExclusiveFile held = ExclusiveFile::Open(W(file), ExclusiveFile::Mode::kReadExisting);
        EXPECT_FALSE(win::DeleteFileW(W(file).c_str()));
        EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
    }
    EXPECT_TRUE(win::DeleteFileW(W(file).c_str()));
    EXPECT_FALSE(fs::exists(file));
    // Deleting the now missing file again reports file not found.
    EXPECT_FALSE(win::DeleteFileW(W(file).c_str()));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
    fs::create_directories(dir() / "d");
    // A folder is refused with access denied and is not removed.
    EXPECT_FALSE(win::DeleteFileW(W(dir() / "d").c_str()));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

// --- current directory ----------------------------------------------------------

TEST_F(FileOpsTest, CurrentDirectoryRoundTripsAndReportsTheSizeItNeeds) {
    const fs::path before = fs::current_path();
    // The folder's name has a two-byte UTF-8 letter, so the UTF-16 round trip covers more than
    // ASCII.
    const fs::path target = dir() / "caf\xC3\xA9";
    fs::create_directories(target);
    ASSERT_TRUE(win::SetCurrentDirectoryW(W(target).c_str()));
    // Compared with the canonical path, because the reported current directory has links resolved.
    const std::u16string expected = W(fs::canonical(target));
    // With no buffer, or with one too small as below, the result is the size needed including the
    // terminating zero.
    EXPECT_EQ(win::GetCurrentDirectoryW(0, nullptr), expected.size() + 1);
    char16_t small[4];
    EXPECT_EQ(win::GetCurrentDirectoryW(4, small), expected.size() + 1);
    std::u16string buffer(expected.size() + 1, u'?');
    // With enough room the call returns the length without the zero and writes the zero after the
    // text.
    EXPECT_EQ(win::GetCurrentDirectoryW(static_cast<win::DWORD>(buffer.size()), buffer.data()),
              expected.size());
    EXPECT_EQ(buffer, expected + u'\0');
    EXPECT_FALSE(win::SetCurrentDirectoryW(W(dir() / "none").c_str()));
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
    // Restores the process's current directory so later tests do not run inside the temporary
    // root.
    fs::current_path(before);
}

// --- user folders --------------------------------------------------------------------

class UserDirsTest : public FileOpsTest {
protected:
    // HOME points at the temporary root and XDG_CONFIG_HOME is unset, so the lookups read the
    // root's .config folder.
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) oldHome_ = home;
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = config;
        setenv("HOME", dir().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        setenv("HOME", oldHome_.c_str(), 1);
        // XDG_CONFIG_HOME is set again only if it had a non-empty value before.
        if (!oldConfig_.empty()) setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    }
    std::string oldHome_, oldConfig_;
};

TEST_F(UserDirsTest, DocumentsFolderFallsBackStepByStep) {
    // With neither a configured folder nor a Documents folder, the result is HOME itself.
    EXPECT_EQ(qz::DocumentsFolder(), W(dir())) << "neither configured nor Documents";
    fs::create_directories(dir() / "Documents");
    EXPECT_EQ(qz::DocumentsFolder(), W(dir() / "Documents"));
    fs::create_directories(dir() / ".config");
    // The configuration names $HOME/Dokumente. While that folder does not exist, the result stays
    // at Documents.
    WriteText(dir() / ".config" / "user-dirs.dirs",
              "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(qz::DocumentsFolder(), W(dir() / "Documents")) << "configured folder missing";
    fs::create_directories(dir() / "Dokumente");
    EXPECT_EQ(qz::DocumentsFolder(), W(dir() / "Dokumente"));
    // While it is in scope, the injected path overrides every lookup.
    qz::ScopedDocumentsFolder injected(u"/injected");
    EXPECT_EQ(qz::DocumentsFolder(), u"/injected");
}

TEST_F(UserDirsTest, RemovableProbeIsInjectableAndFalseWithoutABlockDevice) {
    // /proc is not on a block device, so the default probe answers false.
    EXPECT_FALSE(qz::IsOnRemovableDrive("/proc"));
    // While it is in scope, the injected probe replaces the real one, and only /media/stick counts
    // as removable.
    qz::ScopedRemovableProbe probe([](const fs::path& p) { return p == "/media/stick"; });
    EXPECT_TRUE(qz::IsOnRemovableDrive("/media/stick"));
    EXPECT_FALSE(qz::IsOnRemovableDrive("/home"));
}

}  // namespace
