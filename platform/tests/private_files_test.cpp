#include "platform/private_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform_testing/file_modes.h"
#include "platform_testing/other_user.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;
using qz::testing::ModeOf;
using qz::testing::ScopedUmask;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const fs::path& path, const std::string& text, unsigned mode) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, static_cast<fs::perms>(mode));
}

class PrivateFilesTest : public ::testing::Test {
protected:
    qz::testing::TempRoot temp_;
    const fs::path dir_ = temp_.path() / "d";
    void SetUp() override { ASSERT_EQ(::mkdir(dir_.c_str(), 0755), 0); }
};

// Every folder made is 0700 whatever the umask; the folder asked for, when
// it is there, is closed to others, and the folders above it that were
// there are left as they are.
TEST_F(PrivateFilesTest, FoldersAreMadePrivateAndTheOneAskedForIsTightened) {
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    for (const mode_t mask : {022, 077, 0}) {
        SCOPED_TRACE(mask);
        ScopedUmask umask(mask);
        std::error_code ec;
        ASSERT_TRUE(qz::MakePrivateFolders(dir_ / "a/b/c/", ec)) << ec.message();
        for (const char* made : {"a", "a/b", "a/b/c"}) EXPECT_EQ(ModeOf(dir_ / made), 0700u) << made;
        EXPECT_EQ(ModeOf(dir_), 0755u);

        // A folder an earlier version left open to others, with a file in it.
        ASSERT_EQ(::chmod((dir_ / "a/b").c_str(), 0755), 0);
        WriteText(dir_ / "a/b/kept", "kept", 0600);
        ASSERT_TRUE(qz::MakePrivateFolders(dir_ / "a/b", ec));
        EXPECT_EQ(ModeOf(dir_ / "a/b"), 0700u);
        EXPECT_EQ(ReadText(dir_ / "a/b/kept"), "kept");
        fs::remove_all(dir_ / "a");
    }
    WriteText(dir_ / "file", "", 0600);
    std::error_code ec;
    EXPECT_FALSE(qz::MakePrivateFolders(dir_ / "file", ec));
    EXPECT_EQ(ec, std::errc::not_a_directory);
    EXPECT_FALSE(qz::MakePrivateFolders(dir_ / "file/below", ec));
}

// A file is made 0600 whatever the umask; one of the user's own that was
// open to others is tightened and keeps what it holds; a link, a pipe or a
// folder in its place is refused and left as it is.
TEST_F(PrivateFilesTest, FilesAreMadePrivateAndNothingPlantedIsOpened) {
    for (const mode_t mask : {022, 077, 0}) {
        SCOPED_TRACE(mask);
        ScopedUmask umask(mask);
        const int fd = qz::OpenPrivateFile(dir_ / "new", O_WRONLY | O_CREAT);
        ASSERT_GE(fd, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        ::close(fd);
        EXPECT_EQ(ModeOf(dir_ / "new"), 0600u);
        fs::remove(dir_ / "new");
    }

    WriteText(dir_ / "loose", "kept", 0644);
    int fd = qz::OpenPrivateFile(dir_ / "loose", O_RDWR | O_CREAT | O_APPEND);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(dir_ / "loose"), 0600u);
    EXPECT_EQ(ReadText(dir_ / "loose"), "kept");
    fd = qz::OpenPrivateFile(dir_ / "loose", O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ReadText(dir_ / "loose"), "");

    WriteText(dir_ / "target", "target", 0644);
    fs::create_symlink(dir_ / "target", dir_ / "link");
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0666), 0);
    fs::create_directory(dir_ / "folder");
    const struct {
        const char* name;
        int flags;
        int error;
    } refused[] = {
        {"link", O_WRONLY | O_CREAT | O_TRUNC, ELOOP},
        {"pipe", O_RDONLY | O_NONBLOCK, EINVAL},
        {"folder", O_RDONLY, EISDIR},
        {"folder", O_RDWR | O_CREAT, EISDIR},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        errno = 0;
        EXPECT_EQ(qz::OpenPrivateFile(dir_ / r.name, r.flags), -1);
        EXPECT_EQ(errno, r.error);
    }
    EXPECT_EQ(ReadText(dir_ / "target"), "target");
    EXPECT_EQ(ModeOf(dir_ / "target"), 0644u);
}

// A file another user made is never opened for the user, not even to be
// emptied: it keeps its bytes and its mode.
TEST_F(PrivateFilesTest, AFileOfAnotherUserIsRefused) {
    if (!qz::testing::CanActAsOtherUser()) GTEST_SKIP() << qz::testing::kNoOtherUser;
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const fs::path theirs = dir_ / "theirs";
    WriteText(theirs, "their bytes", 0666);
    ASSERT_TRUE(qz::testing::GiveToOtherUser(theirs));
    for (const int flags : {O_WRONLY | O_CREAT | O_TRUNC, O_RDWR | O_CREAT | O_APPEND, O_RDONLY}) {
        SCOPED_TRACE(flags);
        errno = 0;
        EXPECT_EQ(qz::OpenPrivateFile(theirs, flags), -1);
        EXPECT_EQ(errno, EACCES);
    }
    EXPECT_EQ(ReadText(theirs), "their bytes");
    EXPECT_EQ(ModeOf(theirs), 0666u);
}

}  // namespace
