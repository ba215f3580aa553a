// qzmessage, run as its own process, against a stand-in messenger.
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_messenger.h"
#include "platform_testing/temp_root.h"

// Passed to posix_spawn, so each qzmessage gets the test's environment, including the TMPDIR that
// SetUp sets.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace qz::messenger;
using qz::messengertest::FakeMessenger;

class QzmessageTest : public ::testing::Test {
protected:
    // TMPDIR points at a fresh folder so that TempFiles counts only what qzmessage leaves behind
    // there.
    void SetUp() override {
        temp_ = root_.path() / "tmp";
        fs::create_directories(temp_);
        setenv("TMPDIR", temp_.c_str(), 1);
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    // argv holds pointers into the strings of args, which therefore have to outlive the spawn; the
    // result is the exit status, or -1 when the spawn fails or the child ends by a signal.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), QZMESSAGE_PATH);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, QZMESSAGE_PATH, nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int TempFiles() {
        int n = 0;
        // Only regular files are counted, so subfolders of the temp folder do not count.
        for (const auto& entry : fs::directory_iterator(temp_)) n += entry.is_regular_file();
        return n;
    }

    qz::testing::TempRoot root_;
    fs::path temp_;
};

TEST_F(QzmessageTest, PreviewHandsOverACopyWithItsSuggestedName) {
    const fs::path job = root_.path() / "job.ymk8f";
    // The nine bytes are four NULs followed by "print"; the length is given explicitly because a C
    // string would end at the first NUL.
    std::ofstream(job, std::ios::binary) << std::string("\0\0\0\0print", 9);
    // Group and others get read access here, so the check on the copy's mode shows that the copy
    // does not inherit this mode.
    fs::permissions(job, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
    FakeMessenger messenger;
    std::string copied;
    fs::perms copyMode = fs::perms::unknown;
    // The fake messenger already serves before qzmessage is spawned; its handler reads the copy's
    // mode and bytes while the copy exists, then removes it.
    std::thread serve([&] {
        messenger.Serve([&](const MESSENGER_DATA& record) {
            const auto request = SplitOpenFileRecord(record);
            ASSERT_TRUE(request.has_value());
            copyMode = fs::status(request->tempPath).permissions() & fs::perms::all;
            std::ifstream in(request->tempPath, std::ios::binary);
            copied.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            fs::remove(request->tempPath);  // as the messenger does
        });
    });
    // The suggested name is passed in UTF-8, where é is C3 A9, and must reach the messenger in
    // ANSI as the single byte E9.
    EXPECT_EQ(Run({"preview", job.native(), "C:\\prints\\caf\xC3\xA9.ymk8f"}), 0);
    // The serving thread is joined first, so copied and copyMode are written before they are
    // compared.
    serve.join();
    EXPECT_EQ(copied, std::string("\0\0\0\0print", 9));
    // While it is viewed, the copy is its owner's alone, whatever the print file's mode.
    EXPECT_EQ(copyMode, fs::perms::owner_read | fs::perms::owner_write);
    const auto request = SplitOpenFileRecord(messenger.records().at(0));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->suggestedName, "C:\\prints\\caf\xE9.ymk8f");  // ANSI
    EXPECT_FALSE(request->noViewerText.empty());
    EXPECT_FALSE(request->saveAsFailedText.empty());
}

TEST_F(QzmessageTest, ErrorTextArrivesInAnsi) {
    FakeMessenger messenger;
    std::thread serve([&] { messenger.Serve(); });
    // The literal is split so that the hex escape \xB6 does not swallow the following "ff"; the
    // UTF-8 ö (C3 B6) is expected to arrive as the ANSI byte F6.
    EXPECT_EQ(Run({"error", "Datei \xC3\xB6" "ffnen fehlgeschlagen.(-4)"}), 0);
    serve.join();
    EXPECT_EQ(messenger.texts().at(0), "Datei \xF6" "ffnen fehlgeschlagen.(-4)");
    EXPECT_EQ(messenger.records().at(0).nType, MSG_TYPE_ERROR);
}

TEST_F(QzmessageTest, WithoutMessengerNothingStaysBehind) {
    const fs::path job = root_.path() / "job.ymk8f";
    std::ofstream(job) << "x";
    // With no messenger running, the exit code is 1 and the temporary copy is gone; a missing
    // print file or an unknown command gives 2.
    EXPECT_EQ(Run({"preview", job.native()}), 1);
    EXPECT_EQ(TempFiles(), 0);
    EXPECT_EQ(Run({"error", "dropped"}), 1);
    EXPECT_EQ(Run({"preview", (root_.path() / "missing").native()}), 2);
    EXPECT_EQ(TempFiles(), 0);
    EXPECT_EQ(Run({"bogus"}), 2);
}

}  // namespace
